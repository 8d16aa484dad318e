#include "app/shell/save_question.h"

#include "app/shell/messages.h"
#include "tessdb.h"

namespace tess::app {

bool ask_save_changes(AppState &app) {
    if (!app.dirty)
        return true;
    const int answer = show_message(app, 125, TESS_MB_YESNOCANCEL | TESS_MB_ICONEXCLAMATION, app.file_name);
    switch (answer) {
    case TESS_IDYES:
        // Without the environment file's part nothing can be saved: saying
        // yes must not lose the changes, so the close is refused.
        if (app.file_name == app.untitled)
            return app.parts.save_as_dialog && app.parts.save_as_dialog(app) != 0;
        return app.parts.save_to_file && app.parts.save_to_file(app, app.file_path) != 0;
    case TESS_IDNO: app.dirty = false; return true;
    default: return false;
    }
}

}  // namespace tess::app
