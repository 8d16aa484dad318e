// The program's messages: a string of its table in a box captioned with
// the application name.
#pragma once

#include <QString>

#include "app/shell/app_state.h"

namespace tess::app {

// String n (with "%s" replaced by arg when given) under the application
// name; returns the TESS_ID of the answer.
int show_message(AppState &app, int n, unsigned style, const QString &arg = QString());
// A text of the program's own under the application name.
int show_text(AppState &app, const QString &text, unsigned style);

}  // namespace tess::app
