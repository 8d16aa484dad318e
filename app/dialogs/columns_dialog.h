// "COLUMNS" (Columns Definition): the columns a database's browse window
// shows, edited as a list of expressions with their headings.
#pragma once

#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the template.
enum ColumnsDialogControl : int {
    kColumnExpression = 1100,  // "&Expression:"
    kColumnHeading = 1101,     // "&Heading:"
    kColumnLeft = 1102,        // alignment buttons
    kColumnCenter = 1103,
    kColumnRight = 1104,
    kColumnWidth = 1105,  // "&Width:", characters; empty = computed at Run
    kColumnList = 1106,   // one line per column (its heading), then an empty line
    kColumnSet = 1107,
    kColumnClear = 1108,
    kColumnUpdate = 1109,
    kColumnModify = 1111,
    kColumnDisabled = 1112,
};

// TESSARYCOLUMNS: edits a copy of the current database's columns and
// installs it on OK (1), marking the environment changed; while the
// database is browsed its columns are compiled and measured again, and a
// failure there closes the run.  0 on Cancel, and at once when there are
// no databases.
int run_columns_dialog(AppState &app);

}  // namespace tess::app
