// The navigation commands of a running environment: Top (113), Bottom
// (116), Go To (204, "REGISTRO"), Key (206, "KEY"), the range bounds Low
// Value (118, "LOW") and High Value (119, "HIGH"), and Filter (129,
// "FILTER").  Each acts on the current database's work area and lets its
// browse window fill its rows again from the record it leaves the area
// on.  Skip Deleted (123) is the frame's.
#pragma once

#include <functional>

#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt.
enum NavigationControl : int {
    kGoToLabel = 205,  // "REGISTRO": string 117 with the record count
    kGoToField = 204,
    kKeyField = 1320,    // "KEY": "&Key Value:"
    kLowField = 1380,    // "LOW": "The &Lowest Value:"
    kHighField = 1381,   // "HIGH": "The &Highest Value:"
    kFilterField = 811,  // "FILTER": "&Filter Expression:"
};

// The program's strings these commands show, besides "End of File" and
// "Top of File" (kMsgEndOfFile, kMsgTopOfFile of the browse window).
enum NavigationMessage : int {
    kMsgGoToLabel = 117,     // "Go To Record # (1/%ld):"
    kMsgInvalidRecord = 118  // "Invalid Record Number"
};

// How a database's key dialog ended.  NotRun: there is no way to run it
// (the user dialogs are not there), and nothing is to change.
enum class KeyDialogEnd { NotRun, Ok, Cancelled };

// Runs the key dialog of database `database` in key mode: its fields edit
// the record buffer of the database's work area, from which Key, Low
// Value and High Value build the key they use.
using KeyDialogRunner = std::function<KeyDialogEnd(AppState &, int database)>;

// The key dialog of the user dialogs: the database's key dialog run on its
// work area, over its browse window; its fields edit the record buffer,
// and OK or Cancel says how it ended.  An unknown dialog name says so and
// counts as cancelled.
KeyDialogEnd run_user_key_dialog(AppState &app, int database);

// Registers Top, Bottom, Go To, Key, Low Value and High Value.  Without a
// runner, a database whose key dialog is usable says that the option is
// not implemented yet.
void install_navigation_commands(AppState &app, KeyDialogRunner key_dialog = {});

// "FILTER" (TESSARYFILTER) for the current database, which "SELFILE" has
// chosen: the filter text, installed at once in the running area.
void run_filter_dialog(AppState &app);

}  // namespace tess::app
