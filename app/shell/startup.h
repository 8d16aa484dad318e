// The entry point's work: start-up in its order, the message loop and the
// orderly shutdown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/shell/app_state.h"
#include "platform/qt/lock_probe.h"

namespace tess::app {

struct StartOptions {
    // The byte-range locking test; tests put in their own answer.
    std::function<platform::qt::LockProbe()> lock_probe = platform::qt::probe_byte_range_locking;
    // Parts built later register their commands and hooks here, after
    // the frame's own commands and before the menu is first shown.
    std::function<void(AppState &)> install_parts;
};

// Start-up up to the message loop: resources, the engine, the frame and
// its commands, the logo, the expression environment, the main recovery
// point, and the environment file of the command line, loaded and run.
// args are the command-line arguments after the program name; the first
// one, when given, names an environment file.
// False when start-up failed (the program then ends with result 0 after
// shutdown).
bool start_program(AppState &app, const std::vector<std::string> &args, const StartOptions &options = {});

// Shutdown: everything start-up made, in order, down to the engine.
void shutdown_program(AppState &app);

// The whole entry point, inside an existing QApplication: start-up, the
// message loop, shutdown.  Returns the code of the loop's end, or 0 when
// start-up failed.
int run_program(const std::vector<std::string> &args);

// Makes the program's compiled-in resources (":/...") available.
void register_resources();

// The engine, created on first use with the settings kept so far.
uint16_t ensure_engine(AppState &app);

}  // namespace tess::app
