// The recently opened environments at the end of the File menu, and
// opening an environment file as Open does, for a recent entry and for a
// file dropped on the frame.
#pragma once

#include <QString>

#include <string>

#include "app/shell/app_state.h"

namespace tess::app {

// The commands of the entries: the first is the newest file.  They follow
// the window list's numbers and have no help string, so the status line
// shows an entry's whole path instead.
constexpr int kCmdFirstRecentFile = 4200;

// Registers the entries' commands, and keeps the list: every environment
// loaded or saved under a new name goes to its front.  Wraps the file
// hooks installed so far, so it comes after every part is installed.
void install_recent_files(AppState &app);

// Builds the entries into the File menu, before "E&xit".
void refresh_recent_menu(AppState &app);

// As Open with the file chosen: a dialog design ends, a changed
// environment may be saved (Cancel opens nothing), then the file is
// loaded and run.  A table (".dbf") opens in a new environment of its own.
void open_environment_file(AppState &app, const std::string &path);

// The file among a drop's local files that opens an environment: the
// environment file (".TPR", any case), else a table (".DBF", any case), or
// an empty text.
QString environment_file_of(const QStringList &local_files);

}  // namespace tess::app
