// Opening one database of the list as Run does: its table in the lowest
// free work area, its alias and alias variable, its relations, its
// indexes (created or rebuilt when needed), its starting record and its
// filter.
#pragma once

#include <cstdint>

#include "app/shell/app_state.h"

namespace tess::app {

// The program's messages for a table that does not open.
enum RunMessage : int {
    kMsgTableNotFound = 104,  // "File %s not found"
    kMsgAliasMissing = 119,   // "Alias [%s] missing or not found"
    kMsgTableInUse = 138,     // "File %s in use by another process"
    kMsgNotATable = 139,      // "File %s is not a Data Base File or it is corrupt"
};

// The message for the engine's result of opening a table: in use by
// another program, not found, or anything else.
int open_failure_message(int16_t result);

// Opens entry `position` of the database list in the lowest free work area
// and stores the area in it.  A main database counts in the running count.
// False after a failure, shown with its message or by the engine's own
// report.
bool open_database(AppState &app, int position);

}  // namespace tess::app
