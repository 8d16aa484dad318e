// The library's UI services (message boxes and the progress window) in
// Qt, as the table that the program installs with TESSSETUIDLL.
#pragma once

#include "tessdb.h"

namespace tess::platform::qt {

const TessUiServices &qt_ui_services();

}  // namespace tess::platform::qt
