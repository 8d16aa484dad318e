// The dialogs that edit the environment's database list and choose the
// database, function or table a command acts on: "FILE" (the databases),
// its sub-dialogs "INDEX", "RELATION" and "FILEOPTIONS", "SELFILE" (Select
// Alias), "SELFUNCTION" (Select Function) and "OPENDB" (the table for
// Create/Modify Data Base), and the commands that open them.
#pragma once

#include <functional>
#include <string>

#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt.
enum DatabaseDialogControl : int {
    // "FILE"
    kFileTable = 801,  // "&File:" combo box, 64 characters
    kFileAlias = 802,  // "&Alias:", 32 characters
    kFileList = 803,
    kFileSet = 804,
    kFileClear = 805,
    kFileView = 806,
    kFileIndex = 807,
    kFileCaption = 808,    // "&Title:", 64 characters
    kFileAuxiliary = 809,  // "Au&xiliar"
    kFileRelations = 810,
    kFileRun = 812,
    kFileOptions = 813,
    // "INDEX"
    kIndexFile = 901,  // "&Index:" combo box, 64 characters
    kIndexKey = 902,   // "&Key Expr:", 256 characters
    kIndexList = 903,
    kIndexSet = 904,
    kIndexClear = 905,
    // "RELATION"
    kRelationExpression = 1200,  // 256 characters
    kRelationAlias = 1201,       // "Into &Alias:" combo box, 32 characters
    kRelationSet = 1202,
    kRelationClear = 1203,
    kRelationList = 1204,
    kRelationDisabled = 1205,
    // "FILEOPTIONS"
    kOptionsAfterOpen = 4102,
    kOptionsDelete = 4104,
    kOptionsRecall = 4106,
    kOptionsKeyDialog = 4108,  // combo box, 31 characters
    kOptionsKeyDisabled = 4110,
    // "SELFILE" and "SELFUNCTION"
    kSelectAliasList = 960,
    kSelectFunctionList = 3400,
    // "OPENDB"
    kOpenDbName = 1480,
    kOpenDbFiles = 1481,
    kOpenDbDirectories = 1482,
    kOpenDbPath = 1483,
};

// The program's strings these dialogs show.
enum DatabaseDialogMessage : int {
    kMsgNoMemory = 102,        // "Low Memory, process cannot be executed"
    kMsgInvalidInfo = 103,     // "Invalid Information"
    kMsgStructureInUse = 134,  // "This file is already opened.  Its structure cannot be modified"
    kMsgCreateTable = 135,     // "File %s not found. Do you want to create it"
    kMsgNotATable = 136,       // "This file is not a data base"
    kMsgNotStorable = 199,     // "Invalid characters in [%s]..."
};

// What "OPENDB" chose for Create/Modify Data Base.
struct TableChoice {
    std::string name;     // the table file name, with its extension
    bool create = false;  // not found, and the user asked to create it
};

// "FILE" (TESSARYFILES): edits a copy of the database list and, on OK or
// "&Run", puts it in place of the environment's.
void run_files_dialog(AppState &app);

// "SELFILE" (TESSARYSELECTFILE): makes the database a command acts on the
// current database.  True when there is one; the dialog shows only when
// there is a choice to make.
bool select_database(AppState &app);

// Commands 129, 202, 304 and 306: the frame gets the focus, the database
// is chosen, act runs on it, and the current database and the focus are
// given back, so that the choice does not move the browse commands.
void with_selected_database(AppState &app, const std::function<void(AppState &)> &act);

// "SELFUNCTION" (TESSARYSELECTFUNCTION): chosen is the position of the
// function in the function list, kept from one call to the next.  True
// when a runnable function was chosen.
bool select_function(AppState &app, int &chosen);

// "OPENDB" (TESSARYOPENDB): true when a table name was accepted.
bool choose_table(AppState &app, TableChoice &choice);

// Registers Data Bases (301), Filter (129), Fonts (202), Columns (304),
// Attach (306), Run Function (223) and Create/Modify Data Base (216).
// What follows the selection in 202, 223, 216, 304 and 306 belongs
// to parts not built yet, which say so.
void install_database_dialogs(AppState &app);

}  // namespace tess::app
