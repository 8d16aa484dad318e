// Run and Close: turning the environment's definition into open tables
// with their aliases, relations, indexes, filters and browse windows, and
// ending that again.
#pragma once

#include <functional>

#include "app/shell/app_state.h"

class QMdiSubWindow;

namespace tess::app {

// How Run and Close reach the browse windows.  create makes the window of
// database `database` (its position in the database list): the window
// stores its handle in the entry's browse window.  Run has already counted
// the database in the running count; the window's destruction by the user
// counts it out again, and closes the run when that was the last one and
// the opening flag is clear.  Close sets the entry's browse window to 0
// before it destroys a window, so a window that finds its entry no longer
// naming it counts nothing.  destroy, when empty, takes the window out of
// the MDI client at once and deletes it once the event loop is back (the
// handler that called Close may be the window's own).
struct BrowseWindowHooks {
    std::function<QMdiSubWindow *(AppState &, int database)> create;
    std::function<void(AppState &, int database)> destroy;
};

// Opens every database of the list, last first, and the browse windows of
// the main ones; after a failure the run is closed again.  Nothing happens
// (but the menu's graying) when already running or when no database is
// defined.
void run_environment(AppState &app, const BrowseWindowHooks &windows);

// Ends the run: the wrap-up expression while a table is open, the browse
// windows destroyed, the alias variables deleted and every table closed.
void close_environment(AppState &app, const BrowseWindowHooks &windows);

// Installs Run and Close as the frame's parts (app.parts.run, close_run).
void install_run(AppState &app, BrowseWindowHooks windows = {});

}  // namespace tess::app
