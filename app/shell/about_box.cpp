/*
 * Shows the AboutBox template as a modal dialog whose command handler ends it with 1 on a click of
 * either OK or Cancel, leaving other commands unhandled.
 */
#include "app/shell/about_box.h"

#include "app/shell/modal_dialog.h"

namespace tess::app {

int run_about_box(AppState &app) {
    platform::qt::DialogProc proc;
    proc.command = [](platform::qt::TemplateDialog &d, int id, int code) {
        if (code == platform::qt::BN_CLICKED && (id == platform::qt::IDOK || id == platform::qt::IDCANCEL)) {
            d.end(1);
            return true;
        }
        return false;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("AboutBox"), std::move(proc));
}

}  // namespace tess::app
