// The database's key dialog, one of the user dialogs, for Key, Low Value
// and High Value.
#include "app/browse/browse_window.h"
#include "app/navigation/navigation.h"
#include "app/userdialogs/dialog_runtime.h"

namespace tess::app {

KeyDialogEnd run_user_key_dialog(AppState &app, int database) {
    if (database < 0 || size_t(database) >= app.env.databases.size())
        return KeyDialogEnd::NotRun;
    const DatabaseEntry &db = app.env.databases[size_t(database)];
    const int ended = run_dialog(app, browse_window_of(app, database), db.key_dialog.str(), db.area);
    return ended == 1 ? KeyDialogEnd::Ok : KeyDialogEnd::Cancelled;
}

}  // namespace tess::app
