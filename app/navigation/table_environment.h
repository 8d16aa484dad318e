// A table looked at without defining anything: a ".dbf" named on the
// command line or dropped on the frame opens in a new untitled
// environment of its own, as its one main database with the default
// columns, and runs at once.
#pragma once

#include <string>

#include "app/shell/app_state.h"

namespace tess::app {

// The program's string for a table whose name the environment cannot keep.
constexpr int kMsgTableNameTooLong = 200;

// True when path names a table: its extension is ".dbf" in any case.
bool is_table_file(const std::string &path);

// A dialog design ends and a changed environment may be saved (Cancel
// opens nothing); the run is closed, the environment replaced by one that
// holds the table at path (its directory the home directory, the alias
// its file name's), and run.
void open_table_environment(AppState &app, const std::string &path);

}  // namespace tess::app
