// Filter (129, after "SELFILE"): the filter expression of the chosen
// database.  With the environment running the filter is installed in the
// database's work area at once and its browse window fills its rows again
// from the current row's record; otherwise only the text is kept, and the
// next Run installs it.  The filter callback compiles the text into the
// database's compiled slot when it first tests a record.

#include "app/browse/browse_window.h"
#include "app/dialogs/dialog_text.h"
#include "app/navigation/navigation.h"
#include "app/run/filter_callback.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/window_styles.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::TemplateDialog;

// The new filter text in the entry, and in the engine when the database
// has a browse window; then the window fills from the current row's
// record.
void apply_filter(AppState &app, int d, TextWord text) {
    DatabaseEntry &db = app.env.databases[size_t(d)];
    const bool shown = app.running > 0 && db.browse_window != 0;
    const bool present = text && !text->empty();
    set_text(db.filter, present ? std::move(text) : TextWord());
    if (shown) {
        DBSELECTDLL(app.engine, db.area);
        if (present) {
            const TessFilterFn callback = filter_callback(app);
            DBSETFILTERARGDLL(app.engine, int32_t(d));
            DBSETFILTERDLL(app.engine, callback);
        } else {
            DBSETFILTERDLL(app.engine, nullptr);
        }
        if (db.rows_filled > 0 && db.rows[size_t(db.current_row)] != 0)
            DBGOTODLL(app.engine, db.rows[size_t(db.current_row)]);
        if (present)
            leave_hidden_record(app, d);
        db.current_row = 0;
        db.rows_filled = 0;
        refill(app, d);
    }
    app.dirty = true;
}

}  // namespace

void run_filter_dialog(AppState &app) {
    if (app.env.databases.empty())
        return;
    const int d = current_database(app);
    platform::qt::DialogProc proc;
    proc.init = [&app, d](TemplateDialog &dlg) {
        const DatabaseEntry &db = app.env.databases[size_t(d)];
        dlg.setWindowTitle(platform::qt::from_ansi(db.caption.empty() ? db.table.str() : db.caption.str()));
        zoom_fields(app, dlg, {kFilterField});
        show_expression(dlg, kFilterField, db.filter.text);
    };
    proc.command = [&app, d](TemplateDialog &dlg, int id, int code) {
        if (id == platform::qt::IDOK && code == platform::qt::BN_CLICKED) {
            if (std::optional<TextWord> text = read_expression(app, dlg, kFilterField)) {
                apply_filter(app, d, std::move(*text));
                dlg.end(1);
            }
            return true;
        }
        if (id == platform::qt::IDCANCEL && code == platform::qt::BN_CLICKED) {
            dlg.end(0);
            return true;
        }
        return false;
    };
    run_modal_dialog(app, nullptr, QStringLiteral("FILTER"), proc);
}

}  // namespace tess::app
