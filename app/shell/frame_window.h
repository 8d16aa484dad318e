// The frame window: created with its menu, accelerators, MDI client and
// status line, and the messages the program gives meaning to.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Position of the "&Window" popup, whose list of windows starts at 4100.
constexpr int kWindowMenuPosition = 4;

// Creates and shows the frame (WM_CREATE included); false when the menu
// or accelerator scripts cannot be read.
bool create_frame(AppState &app);

// WM_CLOSE: refused while output is active; otherwise dialog design ends,
// the save question is asked (Cancel refuses), the run is closed and the
// frame may go.  True when it may.
bool frame_close_requested(AppState &app);

// Destroys the frame if it still exists.
void destroy_frame_window(AppState &app);

}  // namespace tess::app
