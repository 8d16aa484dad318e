// Run Function: a user function without arguments run from the menu.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Runs the function at position in the environment's list under a
// recovery point of its own, its text compiled on first use and its value
// discarded; says "Function %s was executed successfully." when it ran
// through.  True when it did.
bool run_function(AppState &app, int position);

}  // namespace tess::app
