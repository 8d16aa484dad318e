// "AboutBox": the program's name, version and icon, and an "Ok" button.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

int run_about_box(AppState &app);

}  // namespace tess::app
