// Two moments of a combo box that the dialog builder does not report and
// that the Databases and Index dialogs act on: the box is about to drop
// down its list (a click on its arrow, F4 or Alt+Down), and its field
// loses the focus to another control of the dialog.
#pragma once

#include <functional>

namespace tess::platform::qt {
class TemplateDialog;
}

namespace tess::app {

struct ComboEvents {
    std::function<void()> dropping_down;
    std::function<void()> focus_lost;
};

// Watches combo box id of d.  The handlers run under the dialog's guard,
// and never once the dialog has ended.
void watch_combo(platform::qt::TemplateDialog &d, int id, ComboEvents events);

}  // namespace tess::app
