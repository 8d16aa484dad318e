// "LOCATE" (Locate Record...) and "SCAN" (Scan Records...): one text run
// on each record of the scope.  Locate stops at the first record whose
// condition holds and stays there; Scan stops after the first record whose
// expression gives false, and goes back.

#include <memory>
#include <vector>

#include "app/dialogs/dialog_text.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/utilities/record_set.h"
#include "app/utilities/record_set_common.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr int kTextLength = 255;

// The text of a field stored as the command's text: an empty field
// removes it.  False when the field's text cannot be stored.
bool store_text(AppState &app, TemplateDialog &d, int id, TextWord &stored) {
    // On failure stored keeps its earlier text; an empty field, in contrast, succeeds and clears
    // it.
    std::optional<std::string> text = read_trimmed(app, d, id);
    if (!text)
        return false;
    stored = text->empty() ? TextWord() : TextWord(*text);
    return true;
}

// The main database browsed in area: its browse window shows the found
// record as its first row.
void show_found_record(AppState &app, int16_t area, const BrowseRefill &refill) {
    // Only the first main database in this area is refilled; when none matches, nothing changes.
    for (size_t i = 0; i < app.env.databases.size(); ++i) {
        DatabaseEntry &db = app.env.databases[i];
        if (!db.main || db.area != area)
            continue;
        db.current_row = 0;
        db.rows_filled = 0;
        db.rows[0] = 0;
        if (refill)
            refill(app, int(i));
        return;
    }
}

// The condition and scope live in the caller's state, not here, so they outlast the dialog and the
// condition is shown again when it next opens.
struct LocateDialog {
    AppState &app;
    RecordSetState &state;
    BrowseRefill refill;

    void init(TemplateDialog &d) {
        fill_alias_box(app, d, kLocateAlias);
        limit_text(d, kLocateCondition, kTextLength);
        zoom_fields(app, d, {kLocateCondition});
        show_expression(d, kLocateCondition, state.locate);
    }

    // The dialog closes only when a record is found. After a failure or an unsuccessful search it
    // stays open, so the condition can be changed and run again.
    void run(TemplateDialog &d) {
        std::string alias;
        const std::optional<int16_t> area = open_alias_area(app, d, kLocateAlias, alias);
        // The checks run left to right: a bad alias leaves the stored condition alone, while an
        // empty condition clears it and ends the run without a walk.
        if (!area || !store_text(app, d, kLocateCondition, state.locate) || !state.locate)
            return;
        state.locate_scope.alias.set(alias);
        std::vector<char> code, value;
        bool found = false;
        ScopeRun work;
        // code is filled here and then used by visit for each record, so both lambdas hold it by
        // reference and it has to outlive the walk.
        work.compile = [&](TessParserEnv *env) { return compile_text(env, *state.locate, code); };
        work.visit = [&](TessParserEnv *env) {
            RunValue v;
            if (!run_code(env, code, value, v)) {
                // visit returns false both for a match and for a failed run; this flag tells the
                // two apart, and found stays false.
                work.run_failed = true;
                return false;
            }
            found = text_begins_with_t(app, v);
            return !found;
        };
        // Only a walk that reports Completed brings up the end-of-scope message below.
        WalkEnd end = WalkEnd::Stopped;
        const RunEnd ran = run_over_scope(app, state.locate_scope, *area,
                                          to_ansi(platform::qt::load_string(kMsgLocating)), work, &end);
        // This path returns before return_from_walk, which would move the table off the record
        // just found. The refill also depends on that, since it starts from the table's current
        // record.
        if (ran == RunEnd::Walked && found) {
            d.end(1);
            show_found_record(app, *area, refill);
            return;
        }
        // A walk that used up its scope without a match gets the message; a failed run does not,
        // because the interpreter has already reported it.
        if (ran == RunEnd::Walked && end == WalkEnd::Completed)
            show_message(app, kMsgEndOfLocate, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return_from_walk(app.engine, state.locate_scope);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        // The Scope dialog writes straight into the kept state on its OK, so cancelling Locate
        // afterwards does not undo the new scope.
        case kLocateScope: run_scope_dialog(app, &d, state.locate_scope); return true;
        case platform::qt::IDOK: run(d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

// Scan follows Locate's path but has no result to show: it does not refill a browse window, and
// its dialog closes only through Cancel.
struct ScanDialog {
    AppState &app;
    RecordSetState &state;

    void init(TemplateDialog &d) {
        fill_alias_box(app, d, kScanAlias);
        limit_text(d, kScanExpression, kTextLength);
        zoom_fields(app, d, {kScanExpression});
        show_expression(d, kScanExpression, state.scan);
    }

    void run(TemplateDialog &d) {
        std::string alias;
        const std::optional<int16_t> area = open_alias_area(app, d, kScanAlias, alias);
        if (!area || !store_text(app, d, kScanExpression, state.scan) || !state.scan)
            return;
        state.scan_scope.alias.set(alias);
        std::vector<char> code, value;
        ScopeRun work;
        work.compile = [&](TessParserEnv *env) { return compile_text(env, *state.scan, code); };
        work.visit = [&](TessParserEnv *env) {
            RunValue v;
            if (!run_code(env, code, value, v)) {
                work.run_failed = true;
                return false;
            }
            // Only a logical false stops the scan. A number 0, the text "F" or an empty value lets
            // it go on, unlike Locate, which judges the result's text whatever its type.
            return !(v.type == 'L' && !v.bytes.empty() && v.bytes[0] == 'F');
        };
        // The outcome is not looked at, because the table is sent back whether the walk completed,
        // stopped or failed.
        run_over_scope(app, state.scan_scope, *area, to_ansi(platform::qt::load_string(kMsgScanning)), work);
        return_from_walk(app.engine, state.scan_scope);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kScanScope: run_scope_dialog(app, &d, state.scan_scope); return true;
        case platform::qt::IDOK: run(d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

// Both callbacks share ownership of one dialog object, so it lives as long as either of them and
// they work on the same members. Dialog can be any type with matching init and command methods.
template <typename Dialog>
void run_text_dialog(AppState &app, const QString &name, std::shared_ptr<Dialog> dialog) {
    platform::qt::DialogProc proc;
    proc.init = [dialog](TemplateDialog &d) { dialog->init(d); };
    proc.command = [dialog](TemplateDialog &d, int id, int code) { return dialog->command(d, id, code); };
    run_modal_dialog(app, nullptr, name, proc);
}

}  // namespace

// refill is copied into the dialog, while app and state are held by reference and have to outlive
// it.
void run_locate_dialog(AppState &app, RecordSetState &state, const BrowseRefill &refill) {
    run_text_dialog(app, QStringLiteral("LOCATE"), std::make_shared<LocateDialog>(LocateDialog{app, state, refill}));
}

void run_scan_dialog(AppState &app, RecordSetState &state) {
    run_text_dialog(app, QStringLiteral("SCAN"), std::make_shared<ScanDialog>(ScanDialog{app, state}));
}

}  // namespace tess::app
