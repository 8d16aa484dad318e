// Creating and restructuring tables in the program: "CREATE" defines the
// fields of a new table or changes those of an existing one, "STRUCTURE"
// shows a table's fields without changing them.
#pragma once

#include <string>

#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt.
enum CreateControl : int {
    // "CREATE"
    kCreateFields = 1484,
    kCreateName = 1485,  // "F&ield Name:"
    kCreateCharacter = 1486,
    kCreateNumeric = 1487,
    kCreateDate = 1488,
    kCreateLogical = 1489,
    kCreateMemo = 1490,
    kCreateReal = 1491,
    kCreateWidth = 1492,
    kCreateDecimals = 1493,
    kCreateSet = 1494,
    kCreateClear = 1495,
    // "STRUCTURE"
    kStructureFields = 1050,
    kStructureType = 1051,
    kStructureWidth = 1052,
    kStructureDecimals = 1053,
};

// The program's strings these dialogs show.
enum CreateMessage : int {
    kMsgTableMissing = 104,  // "File %s not found"
    kMsgTypeMemo = 105,      // the types as words
    kMsgTypeDate = 106,
    kMsgTypeLogical = 107,
    kMsgTypeNumeric = 108,
    kMsgTypeCharacter = 109,
    kMsgTypeReal = 146,
    kMsgNoField = 137,       // "At least one field must be defined"
    kMsgCreated = 158,       // "Data Base '%s' created/modified successfully"
    kMsgFieldInvalid = 159,  // "Field '%s' is invalid"
    kMsgAreYouSure = 162,    // "Are you sure"
};

// "CREATE" (TESSARYCREATE) on the table "OPENDB" chose: its fields
// defined (create) or changed (not create), then the table created or
// restructured by the engine.  In a restructure the index files the
// environment defines for that table are attached, so that the engine
// rebuilds them from the new records.  1 after OK, 0 after Cancel.
int run_create_dialog(AppState &app, const std::string &table, bool create);

// "STRUCTURE" (TESSARYVIEWFILE): the fields of the table named, read only.
void view_structure(AppState &app, const std::string &table);

}  // namespace tess::app
