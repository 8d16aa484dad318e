// Run opens the databases from the last entry of the list to the first, so
// that a relation can only lead to a database later in the list (already
// open) or to its own; then it makes the browse windows of the main
// databases, last first, and runs the after-opening expressions.  Close
// undoes it.  Neither sets the dirty flag: what they change in the
// environment (work areas, relation targets, compiled slots, font
// objects, windows, measured columns, default columns of a main database
// that had none) belongs to the run or is made the same way every time.
#include "app/run/run.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/dialogs/columns_measure.h"
#include "app/dialogs/default_columns.h"
#include "app/dialogs/fonts_create.h"
#include "app/run/alias_variables.h"
#include "app/run/filter_callback.h"
#include "app/run/open_databases.h"
#include "app/run/run_expression.h"
#include "app/shell/commands.h"
#include "app/shell/menu_rules.h"
#include "platform/platform.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/window_handles.h"
#include "tessdb.h"

namespace tess::app {
namespace {

// The hourglass for the length of a scope.
class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

// The MDI client hidden while windows come and go, shown again after.
class HiddenClient {
public:
    explicit HiddenClient(AppState &app) : mdi_(app.frame ? app.frame->mdi() : nullptr) {
        if (!mdi_)
            return;
        was_hidden_ = mdi_->isHidden();
        mdi_->hide();
    }
    ~HiddenClient() {
        if (mdi_)
            mdi_->setHidden(was_hidden_);
    }
    HiddenClient(const HiddenClient &) = delete;
    HiddenClient &operator=(const HiddenClient &) = delete;

private:
    QMdiArea *mdi_;
    bool was_hidden_ = false;
};

// The opening flag: while it is set, a browse window that goes does not
// end the run.  Cleared however the scope ends.
class OpeningFlag {
public:
    explicit OpeningFlag(AppState &app) : app_(app) {}
    ~OpeningFlag() { app_.opening = false; }
    OpeningFlag(const OpeningFlag &) = delete;
    OpeningFlag &operator=(const OpeningFlag &) = delete;
    void set() { app_.opening = true; }

private:
    AppState &app_;
};

int last_position(const AppState &app) { return int(app.env.databases.size()) - 1; }

void make_home_current(const AppState &app) {
    const std::string home = app.env.home.str();
    if (!home.empty())
        platform::set_current_directory(home);
}

bool open_databases(AppState &app) {
    for (int i = last_position(app); i >= 0; --i)
        if (!open_database(app, i))
            return false;
    return true;
}

// The row table, the columns and the font of a main database, then its
// window.
bool make_browse_window(AppState &app, const BrowseWindowHooks &windows, int position) {
    DatabaseEntry &db = app.env.databases[size_t(position)];
    db.rows_filled = 0;
    db.rows.fill(0);
    DBSELECTDLL(app.engine, db.area);
    if (db.columns.empty())
        db.columns = default_columns_of_current_area(app);
    if (!compile_and_measure_columns(app, db))
        return false;
    delete_font_object(db.font_object);
    if (!db.font_face.empty())
        db.font_object = create_font(db.font_face.str(), db.font_size, db.font_style, app.frame);
    return !windows.create || windows.create(app, position) != nullptr;
}

bool make_browse_windows(AppState &app, const BrowseWindowHooks &windows) {
    for (int i = last_position(app); i >= 0; --i) {
        const DatabaseEntry &db = app.env.databases[size_t(i)];
        if (db.main && !db.browse_window && !make_browse_window(app, windows, i))
            return false;
    }
    return true;
}

void run_after_opening(AppState &app) {
    for (int i = last_position(app); i >= 0; --i) {
        const DatabaseEntry &db = app.env.databases[size_t(i)];
        if (const auto text = present(db.after_open)) {
            DBSELECTDLL(app.engine, db.area);
            evaluate(app, *text);
        }
    }
}

bool run_steps(AppState &app, const BrowseWindowHooks &windows, OpeningFlag &opening) {
    close_all_tables(app);
    make_home_current(app);
    update_frame_title(app);
    if (const auto preface = present(app.env.preface)) {
        const Evaluation e = evaluate(app, *preface);
        if (e.ran && e.is_false)
            return false;
    }
    if (!open_databases(app))
        return false;
    if (app.running == 0)
        return false;  // only auxiliary databases: nothing to browse
    opening.set();
    if (!make_browse_windows(app, windows))
        return false;
    apply_enabling_rules(app);
    run_after_opening(app);
    return true;
}

void destroy_browse_window(AppState &app, int position) {
    DatabaseEntry &db = app.env.databases[size_t(position)];
    QWidget *w = platform::qt::window_from_handle(db.browse_window);
    db.browse_window = 0;
    QMdiSubWindow *sub = nullptr;
    for (QWidget *up = w; up && !sub; up = up->parentWidget())
        sub = qobject_cast<QMdiSubWindow *>(up);
    QWidget *gone = sub ? sub : w;
    if (!gone)
        return;
    if (sub && sub->mdiArea())
        sub->mdiArea()->removeSubWindow(sub);
    gone->hide();
    gone->deleteLater();
}

void close_browse_windows(AppState &app, const BrowseWindowHooks &windows) {
    OpeningFlag opening(app);
    opening.set();
    HiddenClient client(app);
    for (int i = 0; i <= last_position(app); ++i) {
        if (app.env.databases[size_t(i)].main && app.env.databases[size_t(i)].browse_window) {
            if (windows.destroy)
                windows.destroy(app, i);
            else
                destroy_browse_window(app, i);
            DatabaseEntry &db = app.env.databases[size_t(i)];
            db.browse_window = 0;
            db.record_count = 0;
            db.last_client_height = 0;
            db.rows_filled = 0;
            db.columns_width = 0;
        }
        DatabaseEntry &db = app.env.databases[size_t(i)];
        delete_font_object(db.font_object);
        db.snapshot_context = 0;
        db.snapshot_bitmap = 0;
    }
}

}  // namespace

void run_environment(AppState &app, const BrowseWindowHooks &windows) {
    if (app.running > 0 || app.env.databases.empty() || !app.engine) {
        apply_enabling_rules(app);
        return;
    }
    bool ran = false;
    {
        OpeningFlag opening(app);
        HiddenClient client(app);
        Hourglass hourglass;
        app.running = 0;
        app.busy = 0;
        ran = run_steps(app, windows, opening);
    }
    if (!ran)
        close_environment(app, windows);
}

void close_environment(AppState &app, const BrowseWindowHooks &windows) {
    app.abort = false;
    if (!app.env.databases.empty()) {
        if (const auto wrapup = present(app.env.wrapup); wrapup && app.engine && DBFILESOPENEDDLL(app.engine) > 0)
            // On its own recovery point: answered No, a failing wrap-up
            // must not send the recovery back here to run it again.
            evaluate_on_its_own(app, *wrapup);
        close_browse_windows(app, windows);
    }
    close_all_tables(app);
    release_filter_callback(app);
    app.running = 0;
    apply_enabling_rules(app);
}

void install_run(AppState &app, BrowseWindowHooks windows) {
    app.parts.run = [windows](AppState &a) { run_environment(a, windows); };
    app.parts.close_run = [windows](AppState &a) { close_environment(a, windows); };
}

}  // namespace tess::app
