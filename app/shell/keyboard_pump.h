// Letting the keyboard through during a long loop of the engine: filling
// a browse window's rows, skipping back a page, and the filter callback,
// which runs inside navigation record after record.  Esc sets the abort
// flag, so that the loop can stop.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Delivers what is waiting in the event queue, as far as it cannot start
// other work in the middle of the engine's.  Keys go nowhere but to the
// abort flag: Esc sets it, and every other key would only reach a window
// that ignores keys while busy.  Mouse input, shortcuts and requests to
// close a window are dropped.  Repaints wait until the loop is over: a
// browse window that paints moves its table and, through relations, the
// tables of others, under the loop's feet; so a repaint that comes due
// meanwhile is asked for again afterwards.  Timers run.  At most once in
// a short while, so that a loop over many records stays quick.
void let_keyboard_through(AppState &app);

// True while let_keyboard_through delivers events: a long loop of the
// engine is under way, and work that moves tables must wait for its end.
bool keyboard_pump_active();

}  // namespace tess::app
