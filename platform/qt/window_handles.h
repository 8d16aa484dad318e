// 16-bit window handles for the few windows whose identity crosses the
// library's interface (the owner of the progress window and of message
// boxes, setting 15 of the engine).
#pragma once

#include <cstdint>

class QWidget;

namespace tess::platform::qt {

// The handle of w, registered on first use (never 0); 0 for null.
uint16_t window_handle(QWidget *w);
// The window behind h, or null when it is gone or h is 0.
QWidget *window_from_handle(uint16_t h);

}  // namespace tess::platform::qt
