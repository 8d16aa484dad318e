// Letting the keyboard through during a long loop of the engine (the
// filter callback runs inside navigation, record after record), so that
// Esc can set the abort flag and the loop can stop.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Delivers what is waiting in the event queue.  Keys go nowhere but to
// the abort flag: Esc sets it, and every other key would only reach a
// browse window that ignores keys while busy.  Mouse input and requests
// to close a window are dropped, since they would start other work in the
// middle of the engine's; repaints and timers run.  At most once in a
// short while, so that a loop over many records stays quick.
void let_keyboard_through(AppState &app);

}  // namespace tess::app
