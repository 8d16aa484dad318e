// "SELFILE" (Select Alias) and "SELFUNCTION" (Select Function): the
// database a command acts on, and the function Run Function runs.  Each
// shows only when there is a choice to make.

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/list_editor.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/mdi_frame.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

bool valid_database(const AppState &app, int index) { return index >= 0 && size_t(index) < app.env.databases.size(); }

// The database with that alias, or -1.
int database_of(const AppState &app, const QString &alias) {
    const std::string wanted = to_ansi(alias);
    // Searches the whole list, main or not, and the first match wins.
    for (size_t i = 0; i < app.env.databases.size(); ++i)
        if (same_key(app.env.databases[i].alias.str(), wanted))
            return int(i);
    return -1;
}

// Puts back the current database and the focus however the command ends.
struct SelectionScope {
    AppState &app;
    // Both members are initialised before the constructor body runs, so focus holds the widget
    // that had it before the frame takes it over.
    int current = app.current_database;
    // A QPointer turns null when its widget is destroyed, so the destructor can tell whether the
    // widget outlived the command.
    QPointer<QWidget> focus = QApplication::focusWidget();

    explicit SelectionScope(AppState &a) : app(a) {
        if (app.frame)
            app.frame->setFocus();
    }
    ~SelectionScope() {
        app.current_database = current;
        if (focus)
            focus->setFocus();
    }
    SelectionScope(const SelectionScope &) = delete;
    SelectionScope &operator=(const SelectionScope &) = delete;
};

}  // namespace

// Returns true with app.current_database set to the database to act on, false when there is no
// main database or the user cancels. It does not undo its changes to current_database, even on
// Cancel; with_selected_database does that through its scope.
bool select_database(AppState &app) {
    // A running environment acts on the active browse window's database.
    if (app.running > 0 && valid_database(app, app.current_database))
        return true;
    std::vector<int> mains;
    for (size_t i = 0; i < app.env.databases.size(); ++i)
        if (app.env.databases[i].main)
            mains.push_back(int(i));
    if (mains.empty())
        return false;
    if (!valid_database(app, app.current_database))
        app.current_database = mains.front();
    // With one main database there is nothing to ask, and it replaces a current database that is
    // valid but not main.
    if (mains.size() == 1) {
        app.current_database = mains.front();
        return true;
    }
    platform::qt::DialogProc proc;
    proc.init = [&app, &mains](TemplateDialog &d) {
        int line = 0;
        for (size_t i = 0; i < mains.size(); ++i) {
            d.add_item(kSelectAliasList, from_ansi(app.env.databases[size_t(mains[i])].alias.str()));
            if (mains[i] == app.current_database)
                line = int(i);
        }
        d.set_selection(kSelectAliasList, line);
        // Makes the current database agree with the highlighted line, so that OK works before any
        // line is clicked. If the old current database was not main, no line matched and this
        // moves it to mains[0].
        app.current_database = mains[size_t(line)];
    };
    proc.command = [&app](TemplateDialog &d, int id, int code) {
        if (id == kSelectAliasList && code == platform::qt::LBN_SELCHANGE) {
            on_chosen_line(d, id, [&app, &d](int line) {
                if (const int db = database_of(app, d.item_text(kSelectAliasList, line)); db >= 0)
                    app.current_database = db;
            });
            return true;
        }
        const bool dblclk = id == kSelectAliasList && code == platform::qt::LBN_DBLCLK;
        if (dblclk || (id == platform::qt::IDOK && code == platform::qt::BN_CLICKED)) {
            // The line is read in both cases but applied on a double click alone; OK relies on
            // what init or the last LBN_SELCHANGE stored.
            if (const int line = d.selection(kSelectAliasList); dblclk && line >= 0)
                if (const int db = database_of(app, d.item_text(kSelectAliasList, line)); db >= 0)
                    app.current_database = db;
            // Without a valid database the dialog stays open, though the command still counts as
            // handled.
            if (valid_database(app, app.current_database))
                d.end(1);
            return true;
        }
        if (id == platform::qt::IDCANCEL && code == platform::qt::BN_CLICKED) {
            d.end(0);
            return true;
        }
        return id == kSelectAliasList;
    };
    // Both lambdas refer to locals of this function, so the dialog has to be finished before it
    // returns.
    return run_modal_dialog(app, nullptr, QStringLiteral("SELFILE"), proc) == 1;
}

// The scope is built before the question is asked, so a cancelled choice, a normal return and an
// exception from act all restore the old current database. Whatever act itself stores there is
// undone too.
void with_selected_database(AppState &app, const std::function<void(AppState &)> &act) {
    SelectionScope scope(app);
    if (select_database(app))
        act(app);
}

// chosen goes in as the index to highlight and comes out as an index into env.functions. It
// follows the highlighted line even when the user then cancels, so it counts as an answer only
// when the result is true.
bool select_function(AppState &app, int &chosen) {
    const FunctionList &functions = app.env.functions;
    std::vector<int> runnable;
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].runnable)
            runnable.push_back(int(i));
    // An index out of range falls back to 0, which need not be runnable. With 1 and 3 runnable and
    // chosen 7, it becomes 0, matches no line, and init then sets it to runnable[0], which is 1.
    if (chosen < 0 || size_t(chosen) >= functions.size())
        chosen = 0;
    bool picked = false;
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        // Ends the dialog before runnable[0] would be read from an empty vector; picked stays
        // false.
        if (runnable.empty()) {
            d.end(0);
            return;
        }
        int line = 0;
        for (size_t i = 0; i < runnable.size(); ++i) {
            d.add_item(kSelectFunctionList, from_ansi(functions[size_t(runnable[i])].name.str()));
            if (runnable[i] == chosen)
                line = int(i);
        }
        d.set_selection(kSelectFunctionList, line);
        chosen = runnable[size_t(line)];
        picked = true;
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (id == kSelectFunctionList && code == platform::qt::LBN_SELCHANGE) {
            on_chosen_line(d, id, [&](int line) {
                chosen = runnable[size_t(line)];
                picked = true;
            });
            return true;
        }
        const bool dblclk = id == kSelectFunctionList && code == platform::qt::LBN_DBLCLK;
        if (dblclk || (id == platform::qt::IDOK && code == platform::qt::BN_CLICKED)) {
            if (const int line = d.selection(kSelectFunctionList); dblclk && line >= 0) {
                chosen = runnable[size_t(line)];
                picked = true;
            }
            // init sets picked once the list has a line, so OK accepts the highlighted function
            // without a click.
            d.end(picked ? 1 : 0);
            return true;
        }
        if (id == platform::qt::IDCANCEL && code == platform::qt::BN_CLICKED) {
            d.end(0);
            return true;
        }
        return id == kSelectFunctionList;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("SELFUNCTION"), proc) == 1;
}

}  // namespace tess::app
