// "EVALUATE" and "SCOPE", and the commands that open the record-set
// dialogs with the state they keep between runs.

#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <vector>

#include "app/dialogs/columns_measure.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/commands.h"
#include "app/shell/modal_dialog.h"
#include "app/shell/recovery.h"
#include "app/utilities/record_set.h"
#include "app/utilities/record_set_common.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr int kEvaluateResultLength = 510;
constexpr int kNextLength = 11;  // a 32-bit number with its sign

// ---------------------------------------------------------------------
// Evaluate
// ---------------------------------------------------------------------

void select_field(TemplateDialog &d, int id) {
    d.set_focus(id);
    if (auto *e = qobject_cast<QLineEdit *>(d.control(id)))
        e->selectAll();
}

// "&Run": the block compiled in the current work area and run once; its
// result goes to the list between braces.
void evaluate(AppState &app, TemplateDialog &d) {
    // A missing or empty text ends the call before any guard is set up.
    std::optional<std::string> text = read_ansi(app, d, kEvaluateText);
    if (!text || text->empty())
        return;
    std::string shown;
    // Two flags because there are three outcomes: a text that does not compile leaves both false,
    // so it adds no line to the list and causes no parser reset.
    bool ran = false, failed = false;
    {
        // The guards live in a block of their own, so they are gone before the parser is reset and
        // before the list is changed below.
        BusyScope busy(app);
        NestedRecovery point(app);
        if (!point.armed())
            return;
        point.run([&] {
            LockedEnvironment env(app.parser_env);
            if (!env.get())
                return;
            std::vector<char> code, value;
            RunValue v;
            if (!compile_text(env.get(), *text, code))
                return;
            if (!run_code(env.get(), code, value, v)) {
                failed = true;
                return;
            }
            shown = result_text(app, v.type, v.decimals, v.bytes).substr(0, kEvaluateResultLength);
            ran = true;
        });
    }
    if (failed)
        reset_parser(app);
    if (ran) {
        // The braces make an empty result visible as {}. add_item gives the new line's index,
        // which is then selected.
        const int at = d.add_item(kEvaluateResults, QStringLiteral("{") + from_ansi(shown) + QStringLiteral("}"));
        d.set_selection(kEvaluateResults, at);
    }
    // Reached after success and failure alike, so that the next text can be typed straight over
    // this one.
    select_field(d, kEvaluateText);
}

// ---------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------

// Count, Sum, Locate and Scan work on the running environment's tables.
bool running_with_databases(const AppState &app) { return app.running > 0 && !app.env.databases.empty(); }

// Assigns into the object instead of making a new one, because the command handlers hold pointers
// to this very object.
void reset_state(RecordSetState &state) { state = RecordSetState{}; }

}  // namespace

void run_evaluate_dialog(AppState &app) {
    platform::qt::DialogProc proc;
    proc.init = [&app](TemplateDialog &d) {
        limit_text(d, kEvaluateText, kCodeCapacity);
        zoom_fields(app, d, {kEvaluateText});
    };
    proc.command = [&app](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        // IDOK evaluates just as the Run button does and leaves the dialog open for the next text;
        // only IDCANCEL ends it here.
        if (id == kEvaluateRun || id == platform::qt::IDOK) {
            evaluate(app, d);
            return true;
        }
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        return false;
    };
    run_modal_dialog(app, nullptr, QStringLiteral("EVALUATE"), proc);
}

// Works on a copy that is written back on IDOK alone, so a cancelled dialog leaves the caller's
// scope as it was. The handlers refer to the local copy and to scope, so the dialog must be over
// before this function returns.
void run_scope_dialog(AppState &app, QWidget *owner, ScopeRecord &scope) {
    ScopeRecord copy = scope;
    platform::qt::DialogProc proc;
    proc.init = [&copy](TemplateDialog &d) {
        for (int id : {kScopeTop, kScopeCurrent, kScopeBottom})
            d.set_check(id, copy.start == id);
        for (int id : {kScopeForward, kScopeBackward})
            d.set_check(id, copy.direction == id);
        limit_text(d, kScopeNext, kNextLength);
        char text[16];
        std::snprintf(text, sizeof text, "%ld", long(copy.limit));
        d.set_text(kScopeNext, QString::fromLatin1(text));
    };
    proc.command = [&copy, &scope](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        // Only these two starts bring a direction with them; kScopeCurrent goes to the default
        // branch and keeps the direction ticked so far. The user may still tick the other
        // direction afterwards.
        case kScopeTop:
        case kScopeBottom:
            // The top is walked forwards, the bottom backwards.
            d.set_check(kScopeForward, id == kScopeTop);
            d.set_check(kScopeBackward, id == kScopeBottom);
            return true;
        case platform::qt::IDOK: {
            for (int16_t id2 : {kScopeTop, kScopeCurrent, kScopeBottom})
                if (d.check(id2))
                    copy.start = id2;
            copy.direction = d.check(kScopeBackward) ? int16_t(kScopeBackward) : int16_t(kScopeForward);
            const std::string next = to_ansi(d.text(kScopeNext));
            // limit_text holds the field to kNextLength characters, so the length fits an int16_t.
            // A result of 0 means no limit to walk_done.
            copy.limit = STRTOLONG(next.c_str(), int16_t(next.size()));
            scope = copy;
            d.end(1);
            return true;
        }
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    };
    run_modal_dialog(app, owner, QStringLiteral("SCOPE"), proc);
}

// Must run after the New handler and the load_environment part have been put in place, since it
// wraps whatever it finds there and skips what is absent. The one state made here is shared by the
// four record-set handlers and both wrappers, and lives as long as one of them does.
void install_record_set_commands(AppState &app, BrowseRefill refill) {
    auto state = std::make_shared<RecordSetState>();
    set_command_handler(app, kCmdEvaluate, [](AppState &a, int) { run_evaluate_dialog(a); });
    set_command_handler(app, kCmdCountRecords, [state](AppState &a, int) {
        if (running_with_databases(a))
            run_count_dialog(a, *state);
    });
    set_command_handler(app, kCmdSumExpressions, [state](AppState &a, int) {
        if (running_with_databases(a))
            run_sum_dialog(a, *state);
    });
    set_command_handler(app, kCmdLocate, [state, refill](AppState &a, int) {
        if (running_with_databases(a))
            run_locate_dialog(a, *state, refill);
    });
    set_command_handler(app, kCmdScanRecords, [state](AppState &a, int) {
        if (running_with_databases(a))
            run_scan_dialog(a, *state);
    });
    // New and Open replace the environment: the conditions, texts and
    // scopes kept for it go with it.  New has gone through when the
    // environment it leaves is the empty one; Open when the load took.
    if (auto it = app.commands.find(kCmdNew); it != app.commands.end()) {
        // A copy of the old handler, taken before the next call replaces the entry; through a
        // reference the wrapper would end up calling itself.
        CommandHandler new_command = it->second;
        set_command_handler(app, kCmdNew, [state, new_command](AppState &a, int command) {
            new_command(a, command);
            if (a.env == Environment{})
                reset_state(*state);
        });
    }
    if (app.parts.load_environment) {
        auto load = app.parts.load_environment;
        app.parts.load_environment = [state, load](AppState &a, const std::string &path) {
            // Load first, then reset: a load that fails leaves the conditions and scopes as they
            // were.
            const bool loaded = load(a, path);
            if (loaded)
                reset_state(*state);
            return loaded;
        };
    }
}

}  // namespace tess::app
