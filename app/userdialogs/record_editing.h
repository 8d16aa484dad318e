// Editing a record through its database's chain of user dialogs, as the
// browse window asks for it: "U" updates the record of the window's
// current row, "N" makes a new record (blanked first, or as a paste has
// already filled the record buffer).  A database without a chain gets
// default dialogs named after its alias, which become its chain.
#pragma once

#include <optional>
#include <string_view>

#include "app/shell/app_state.h"

class QWidget;

namespace tess::app {

// Runs database's chain over its record: the record buffer is copied to
// the work buffer, the MODE variable holds the mode letter while the
// dialogs run, and when the chain ends with OK a new record is inserted
// ("N") or a changed one written ("U"), so that every open index follows;
// then the post-scriptum of every dialog shown runs.  Cancel leaves the
// record buffer and the table as they were.  In shared use a record that
// another program holds locked is not edited: the lock message is shown.
// True when the chain ended with OK.  The browse window refreshes its
// rows afterwards.
bool edit_record(AppState &app, QWidget *browse, int database, char mode, bool blank_first);

// Adds the default dialog named name for the fields first to last of
// database's table (see default_dialog) to the dialog list.  The field
// after its last row (-1 when every field is placed), or none when the
// dialog could not be added (the message has been shown).
std::optional<int> add_default_dialog(AppState &app, int database, std::string_view name, int first, int last);

// The screen's height in the dialog units of the program's dialog font.
int screen_height_in_dialog_units();

}  // namespace tess::app
