// Connects the environment file's load and save to the frame: the
// command-line file, Save over a named file, and the save question's Yes.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

void install_file_hooks(AppState &app);

}  // namespace tess::app
