// The one routine through which every modal dialog of the program runs:
// it puts string 11901 on the status line, marks the program as inside a
// dialog, and puts everything back afterwards.
#pragma once

#include <QString>

#include "app/shell/app_state.h"
#include "platform/qt/dialog_builder.h"

class QWidget;

namespace tess::app {

// Runs the template named name (from the program's resources) with proc,
// owned by owner (the frame when null).  Returns the dialog's result, or
// -1 when there is no such template.
int run_modal_dialog(AppState &app, QWidget *owner, const QString &name, platform::qt::DialogProc proc);

// The same for a template made at run time (the users' dialogs).
int run_modal_template(AppState &app, QWidget *owner, const platform::qt::DialogTemplate &t,
                       platform::qt::DialogProc proc);

}  // namespace tess::app
