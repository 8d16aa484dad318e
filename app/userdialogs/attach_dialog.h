// "ATTACH" (TESSARYATTACH): the chain of user dialogs that edits the
// records of one database, and command 306 that opens it for the database
// chosen in "SELFILE".
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

enum AttachControl {
    kAttachName = 3060,        // combo box: every dialog name and an empty entry
    kAttachPermission = 3061,  // the permission expression
    kAttachDisabled = 3062,
    kAttachList = 3063,  // the chain, then an empty line
    kAttachSet = 3064,
    kAttachClear = 3065,
};

// Edits the chain of the current database in place; Cancel puts back the
// chain as it was.  1 when closed with OK.
int run_attach_dialog(AppState &app);

// The commands of the users' dialogs: 306.
void install_user_dialogs(AppState &app);

}  // namespace tess::app
