/*
 * Turns an alias typed into a dialog into a work area and runs a command's expressions over the
 * records of that area. open_alias_area finds the area, and run_over_scope takes it, compiles and
 * then walks inside one recovery point. The selected area and the settings belong to the engine
 * and are shared by its callers, so two guard classes read the old value when built and put it
 * back when destroyed.
 */
#include "app/utilities/record_set_common.h"

#include <vector>

#include "app/dialogs/dialog_text.h"
#include "app/shell/messages.h"
#include "app/shell/recovery.h"
#include "app/utilities/record_set.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kAliasLength = 32;

// The database whose alias the box starts with.
int starting_database(const AppState &app) {
    // Returns 0 when there are no databases too, so the caller must check for an empty list before
    // indexing. A current_database of 5 with 3 databases also gives 0, without the search for a
    // main one.
    const int n = int(app.env.databases.size());
    if (app.current_database >= 0)
        return app.current_database < n ? app.current_database : 0;
    for (int i = 0; i < n; ++i)
        if (app.env.databases[size_t(i)].main && app.env.databases[size_t(i)].browse_window)
            return i;
    for (int i = 0; i < n; ++i)
        if (app.env.databases[size_t(i)].main)
            return i;
    return 0;
}

// The engine's settings of a scope, put back when it ends.
class Setting {
public:
    Setting(uint16_t engine, int16_t setting, int16_t value)
        : engine_(engine), setting_(setting), saved_(DBGETDLL(engine, setting)) {
        DBSETDLL(engine, setting, value);
    }
    ~Setting() { DBSETDLL(engine_, setting_, saved_); }
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    uint16_t engine_;
    int16_t setting_;
    int16_t saved_;
};

class SelectedAgain {
public:
    explicit SelectedAgain(uint16_t engine) : engine_(engine), area_(DBAREADLL(engine)) {}
    ~SelectedAgain() { DBSELECTDLL(engine_, area_); }
    SelectedAgain(const SelectedAgain &) = delete;
    SelectedAgain &operator=(const SelectedAgain &) = delete;

private:
    uint16_t engine_;
    int16_t area_;
};

}  // namespace

void fill_alias_box(AppState &app, TemplateDialog &d, int id) {
    limit_text(d, id, kAliasLength);
    d.clear_items(id);
    for (const DatabaseEntry &db : app.env.databases)
        d.add_item(id, from_ansi(db.alias.str()));
    if (!app.env.databases.empty())
        d.set_text(id, from_ansi(app.env.databases[size_t(starting_database(app))].alias.str()));
}

std::optional<int16_t> open_alias_area(AppState &app, TemplateDialog &d, int id, std::string &alias) {
    std::optional<std::string> typed = read_trimmed(app, d, id);
    if (!typed)
        return std::nullopt;
    alias = ansi_upper(typed->substr(0, kAliasLength));
    // Stays -1 for an empty alias, which gets the same message as one that was searched for and
    // not found.
    int16_t area = -1;
    if (!alias.empty()) {
        // A missing alias is this dialog's to say, in its own words.
        Setting quiet(app.engine, TESS_SET_SHOW_ERRORS, 0);
        area = DBSEARCHALIASDLL(app.engine, alias.c_str());
    }
    if (area < 0) {
        show_message(app, kMsgAliasMissing, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(*typed));
        d.set_focus(id);
        return std::nullopt;
    }
    return area;
}

std::optional<std::string> read_trimmed(AppState &app, TemplateDialog &d, int id) {
    std::optional<std::string> text = read_ansi(app, d, id);
    if (!text)
        return std::nullopt;
    return trim_blanks(*text);
}

void select_pair(TemplateDialog &d, int list, int results, int line) {
    d.set_selection(list, line);
    d.set_selection(results, line);
}

QString number_text(double value, int width, int decimals) {
    std::vector<char> text(size_t(width) + 1, '\0');
    FLOATTOSTR(value, text.data(), int16_t(width), int16_t(decimals));
    return from_ansi(std::string(text.data(), size_t(width)));
}

// Check the result before walk_end: it is not written when the recovery point is not armed or the
// walk is unwound, and after a failed compile it says Completed though no record was visited.
RunEnd run_over_scope(AppState &app, ScopeRecord &scope, int16_t area, const std::string &message, ScopeRun &run,
                      WalkEnd *walk_end) {
    BusyScope busy(app);
    // Declared outside the recovery block, so each return below selects the old area again, the
    // one after an unwound error included.
    SelectedAgain selected(app.engine);
    // Cleared here because begin_walk, which sets it, is not reached when the compile fails;
    // return_from_walk then has nothing left over from an earlier run.
    scope.return_record = 0;
    run.run_failed = false;
    bool compiled = false;
    WalkEnd end = WalkEnd::Completed;
    {
        NestedRecovery point(app);
        if (!point.armed())
            return RunEnd::CompileFailed;
        const int16_t code = point.run([&] {
            LockedEnvironment env(app.parser_env);
            if (!env.get())
                return;
            // begin_walk selects the area too, but compile comes before it and needs the area
            // already.
            DBSELECTDLL(app.engine, area);
            if (!run.compile(env.get()))
                return;
            compiled = true;
            end = walk_scope(app, scope, area, message, [&] { return run.visit(env.get()); });
        });
        if (code != 0)
            return RunEnd::Unwound;
    }
    if (walk_end)
        *walk_end = end;
    if (!compiled)
        return RunEnd::CompileFailed;
    if (run.run_failed) {
        // The failed run left its stack in the environment.
        reset_parser(app);
        return RunEnd::RunFailed;
    }
    return RunEnd::Walked;
}

}  // namespace tess::app
