/*
 * Fits the application state to the environment file's load and save functions. Each operation
 * works on a copy of the file name, path and dirty flag, with callbacks for messages, the wait
 * cursor and closing the run. The copy goes back into the application state on success, and during
 * a load also whenever file_changed is called; the frame title is refreshed in either case.
 * install_file_hooks puts the load and save operations into app.parts, through which the dialogs
 * reach the load.
 */
#include "app/shell/file_hooks.h"

#include <QApplication>

#include "app/environment/environment_file.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::to_ansi;

// The file state lives in the application state; the environment file's
// code works on a copy that is put back afterwards.
EnvironmentFileState file_state(const AppState &app) {
    EnvironmentFileState s;
    s.untitled = to_ansi(app.untitled);
    s.name = to_ansi(app.file_name);
    s.path = app.file_path;
    s.dirty = app.dirty;
    return s;
}

void put_back(AppState &app, const EnvironmentFileState &s) {
    app.file_name = from_ansi(s.name);
    app.file_path = s.path;
    app.dirty = s.dirty;
}

EnvironmentFileHost file_host(AppState &app) {
    EnvironmentFileHost h;
    h.message = [&app](int number, const std::string &name, unsigned style) {
        return show_message(app, number, style, from_ansi(name));
    };
    // Qt keeps override cursors on a stack, so each call with true needs one with false, or the
    // wait cursor stays.
    h.hourglass = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // The hook is looked up when called, so it may be installed after this host is made.
    h.close_run = [&app] {
        if (app.parts.close_run)
            app.parts.close_run(app);
    };
    return h;
}

}  // namespace

int save_environment_as(AppState &app, const std::string &name) {
    EnvironmentFileState s = file_state(app);
    const EnvironmentFileHost h = file_host(app);
    const int ok = save_environment(app.env, s, h, name, false);
    // After a failed save the application keeps its old name, path and dirty flag.
    if (ok)
        put_back(app, s);
    update_frame_title(app);
    return ok;
}

void install_file_hooks(AppState &app) {
    app.parts.load_environment = [](AppState &a, const std::string &path) {
        EnvironmentFileState s = file_state(a);
        EnvironmentFileHost h = file_host(a);
        // Publishes the state while the load is still running, so a change reported here stays
        // even if the load then fails. The callback refers to the local s and must not be called
        // after this lambda returns.
        h.file_changed = [&a, &s](bool) {
            put_back(a, s);
            update_frame_title(a);
        };
        const int ok = load_environment(a.env, s, h, path);
        if (ok)
            put_back(a, s);
        update_frame_title(a);
        return ok != 0;
    };
    app.parts.save_to_file = [](AppState &a, const std::string &path) {
        EnvironmentFileState s = file_state(a);
        const EnvironmentFileHost h = file_host(a);
        const int ok = save_environment(a.env, s, h, s.name, true, &path);
        if (ok)
            put_back(a, s);
        update_frame_title(a);
        return ok;
    };
    install_file_dialogs(app);
}

}  // namespace tess::app
