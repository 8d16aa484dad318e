// The main recovery point.  An engine error that the user answers No to
// unwinds (TessUnwind) out of whatever was running; the command
// dispatcher, start-up's environment file and every other entry from the
// message loop catch it here, close what was running, and return to the
// loop with the environment still defined.
#pragma once

#include <functional>

#include "app/shell/app_state.h"

namespace tess::app {

// Runs work under the main recovery point.  Returns 0 when it ran through,
// or the engine's code after an unwind (the recovery steps have then run).
// Out of memory stops the work with string 102 (and returns 47); any other
// exception is reported on stderr and recovered from like an unwind
// (returns -1).  Event handlers use guard_event (event_guard.h), which
// adds the last catch around this.
int run_recovering(AppState &app, const std::function<void()> &work);

// The recovery steps after an unwind: the opening flag cleared, dialog
// design ended, the run closed, the parser reset, output released, show
// errors back on, busy count 0, and the main point registered again.
void recover(AppState &app);

// Called when the parser environment must be reset after a failure.
void reset_parser(AppState &app);

}  // namespace tess::app
