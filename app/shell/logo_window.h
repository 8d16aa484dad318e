// The logo shown at start-up when no environment file was named: a
// window of the bitmap's size over the frame that goes by itself.
#pragma once

#include "app/shell/app_state.h"

class QWidget;

namespace tess::app {

// Milliseconds the logo stays.
constexpr int kLogoMilliseconds = 3500;

// Shows the logo centred horizontally on the frame, its top three menu
// bar heights below the frame's top; the focus stays with the frame.
// Returns the window (it deletes itself), or null without a bitmap.
QWidget *show_logo(AppState &app);

}  // namespace tess::app
