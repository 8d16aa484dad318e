// The Columns Definition dialog.  The list shows one line per column (its
// heading text) and one empty line after them, where "&Set" appends; the
// fields above it edit one column at a time.  A column is accepted only
// when both texts are there, can be kept in code page 1252 and compile, so
// that what the dialog installs does not stop the next Run.

#include "app/dialogs/columns_dialog.h"

#include <QWidget>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/columns_fields.h"
#include "app/dialogs/columns_measure.h"
#include "app/dialogs/default_columns.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/window_handles.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kMsgNoMemory = 102;  // "Low Memory, process cannot be executed"
constexpr int kMsgInvalid = 103;   // "Invalid Information"
// An expression is read through the program's 10240-byte text buffer.
constexpr qsizetype kExpressionChars = 10240 - 1;

struct ColumnsEdit {
    AppState &app;
    DatabaseEntry &db;
    std::vector<ColumnEntry> columns;  // the edit copy
};

QString heading_line(const ColumnEntry &c) { return c.heading.text ? from_ansi(*c.heading.text) : QString(); }

void fill_list(TemplateDialog &d, const std::vector<ColumnEntry> &columns) {
    d.clear_items(kColumnList);
    for (const ColumnEntry &c : columns)
        d.add_item(kColumnList, heading_line(c));
    d.add_item(kColumnList, QString());
    d.set_selection(kColumnList, 0);
}

// The selected line when it holds a column, else -1.
int selected_column(const ColumnsEdit &e, const TemplateDialog &d) {
    const int line = d.selection(kColumnList);
    return line >= 0 && size_t(line) < e.columns.size() ? line : -1;
}

void enable_changes(TemplateDialog &d, bool on) {
    d.enable(kColumnUpdate, on);
    d.enable(kColumnClear, on);
}

void show_alignment(TemplateDialog &d, char alignment) {
    d.set_check(kColumnLeft, alignment == 'L');
    d.set_check(kColumnCenter, alignment == 'C');
    d.set_check(kColumnRight, alignment == 'R');
}

// "&Modify" and a double click: the selected column into the fields.
void load_selected(ColumnsEdit &e, TemplateDialog &d) {
    const int n = selected_column(e, d);
    if (n < 0) {
        for (int id : {kColumnExpression, kColumnHeading, kColumnWidth})
            d.set_text(id, QString());
        show_alignment(d, 0);
        d.set_check(kColumnDisabled, 0);
        enable_changes(d, false);
        return;
    }
    const ColumnEntry &c = e.columns[size_t(n)];
    d.set_text(kColumnExpression, c.expression.text ? from_ansi(*c.expression.text) : QString());
    d.set_text(kColumnHeading, heading_line(c));
    show_alignment(d, c.alignment);
    d.set_check(kColumnDisabled, c.disabled ? 1 : 0);
    d.set_text(kColumnWidth, QString::number(c.width));
    enable_changes(d, true);
}

// A field's text as the stored form keeps it; none after telling the user
// why not, with the focus on the field.
std::optional<std::string> stored_field(AppState &app, TemplateDialog &d, int id, const QString &text) {
    if (text.isEmpty())
        show_message(app, kMsgInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK);
    std::optional<std::string> bytes = text.isEmpty() ? std::nullopt : ansi_or_refused(app, text);
    if (!bytes || !expression_compiles(app, *bytes)) {
        d.set_focus(id);
        return std::nullopt;
    }
    return bytes;
}

// The fields as a new column; none when they do not make one.
std::optional<ColumnEntry> read_column(AppState &app, TemplateDialog &d) {
    const QString expression = d.text(kColumnExpression).left(kExpressionChars).trimmed();
    const QString heading = d.text(kColumnHeading);
    // Both texts are needed; the first one missing gets the focus.
    if (expression.isEmpty() || heading.isEmpty()) {
        show_message(app, kMsgInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK);
        d.set_focus(expression.isEmpty() ? kColumnExpression : kColumnHeading);
        return std::nullopt;
    }
    const std::optional<std::string> expression_bytes = stored_field(app, d, kColumnExpression, expression);
    if (!expression_bytes)
        return std::nullopt;
    const std::optional<std::string> heading_bytes = stored_field(app, d, kColumnHeading, heading);
    if (!heading_bytes)
        return std::nullopt;
    ColumnEntry c;
    set_text(c.expression, *expression_bytes);
    set_text(c.heading, *heading_bytes);
    c.width = uint16_t(field_number(d.text(kColumnWidth)).value_or(0));
    c.alignment = d.check(kColumnLeft) ? 'L' : d.check(kColumnCenter) ? 'C' : 'R';
    c.disabled = d.check(kColumnDisabled) ? 1 : 0;
    return c;
}

// "&Set": a new column before the selected line, never in place of one.
void set_column(ColumnsEdit &e, TemplateDialog &d) {
    std::optional<ColumnEntry> c = read_column(e.app, d);
    if (!c)
        return;
    const int line = d.selection(kColumnList);
    const size_t at = line >= 0 && size_t(line) <= e.columns.size() ? size_t(line) : e.columns.size();
    const QString text = heading_line(*c);
    try {
        e.columns.insert(e.columns.begin() + ptrdiff_t(at), std::move(*c));
    } catch (const std::bad_alloc &) {
        show_message(e.app, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return;
    }
    d.insert_item(kColumnList, int(at), text);
    d.set_selection(kColumnList, int(at));
    enable_changes(d, true);
}

// "&Update": the selected column replaced by the fields.
void update_column(ColumnsEdit &e, TemplateDialog &d) {
    const int n = selected_column(e, d);
    if (n < 0 || (d.text(kColumnExpression).isEmpty() && d.text(kColumnHeading).isEmpty()))
        return;
    std::optional<ColumnEntry> c = read_column(e.app, d);
    if (!c)
        return;
    e.columns[size_t(n)] = std::move(*c);
    d.delete_item(kColumnList, n);
    d.insert_item(kColumnList, n, heading_line(e.columns[size_t(n)]));
    d.set_selection(kColumnList, n);
}

// "Cl&ear": the selected column removed; the empty line stays.
void clear_column(ColumnsEdit &e, TemplateDialog &d) {
    const int n = selected_column(e, d);
    if (n < 0)
        return;
    e.columns.erase(e.columns.begin() + n);
    d.delete_item(kColumnList, n);
    d.set_selection(kColumnList, n);
    enable_changes(d, size_t(n) < e.columns.size());
}

// The columns of a database that is being browsed are compiled and
// measured again at once; one that no longer compiles ends the run.
void remeasure_browsed(AppState &app, DatabaseEntry &db) {
    const int16_t previous = DBSELECTDLL(app.engine, db.area);
    if (db.columns.empty())
        db.columns = default_columns_of_current_area(app);
    DBSELECTDLL(app.engine, previous);
    if (!compile_and_measure_columns(app, db)) {
        if (app.parts.close_run)
            app.parts.close_run(app);
        return;
    }
    if (app.parts.relayout_browse)
        app.parts.relayout_browse(app, int(&db - app.env.databases.data()));
}

void accept(ColumnsEdit &e, TemplateDialog &d) {
    e.db.columns = std::move(e.columns);
    if (e.db.browse_window && e.app.engine)
        remeasure_browsed(e.app, e.db);
    e.app.dirty = true;
    d.end(1);
}

}  // namespace

int run_columns_dialog(AppState &app) {
    if (app.env.databases.empty())
        return 0;
    ColumnsEdit e{app, app.env.databases[size_t(current_database(app))], {}};
    // The copy shares no compiled code with the columns a run may use.
    e.columns = e.db.columns;
    for (ColumnEntry &c : e.columns) {
        c.expression.code.clear();
        c.heading.code.clear();
    }
    if (e.columns.empty())
        e.columns = default_columns_of_table(app, e.db);

    platform::qt::DialogProc proc;
    proc.init = [&e](TemplateDialog &d) {
        d.setWindowTitle(from_ansi(e.db.caption.empty() ? e.db.table.str() : e.db.caption.str()));
        fill_list(d, e.columns);
        enable_changes(d, false);
        if (e.app.edit_subclass)
            for (int id : {kColumnExpression, kColumnHeading, kColumnWidth})
                if (QWidget *w = d.control(id))
                    e.app.edit_subclass(w);
    };
    proc.command = [&e](TemplateDialog &d, int id, int code) {
        if (id == kColumnList) {
            if (code == platform::qt::LBN_DBLCLK)
                load_selected(e, d);
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kColumnModify: load_selected(e, d); return true;
        case kColumnSet: set_column(e, d); return true;
        case kColumnUpdate: update_column(e, d); return true;
        case kColumnClear: clear_column(e, d); return true;
        case platform::qt::IDOK: accept(e, d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("COLUMNS"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
