// Connects the environment file's load and save to the frame: the
// command-line file, Save over a named file, and the save question's Yes.
#pragma once

#include <string>

#include "app/shell/app_state.h"

namespace tess::app {

// Also installs the file dialogs, which Save As and the save question use.
void install_file_hooks(AppState &app);

// Save As: writes the environment to the file `name` as typed (default
// extension applied, relative to the current directory), replacing an
// existing file only when the user agrees.  1 when saved.
int save_environment_as(AppState &app, const std::string &name);

}  // namespace tess::app
