// "REPEXPR" (Report Expressions...): the lines printed for each record and
// the columns on them.  The dialog works on a copy of the report's
// expressions and puts it in place on OK; "No. of lines" goes into the
// report with every Set.

#include <memory>
#include <new>
#include <optional>

#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/reports/report_controls.h"
#include "app/reports/report_definitions.h"
#include "app/reports/report_dialogs.h"
#include "app/reports/report_list_dialog.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

// Ties an alignment button to the character kept in a record's align, so that showing and reading
// the alignment go through the same table.
struct AlignButton {
    int id;
    char align;
};
constexpr AlignButton kAlignButtons[] = {{kExprLeft, 'L'}, {kExprCenter, 'C'}, {kExprRight, 'R'}};

// Events enter through command, store takes the fields into copy, and OK moves copy into the
// report. Permission and Font edit records of copy too, so Cancel leaves report.expressions as it
// was.
struct ExpressionsDialog {
    AppState &app;
    ReportDefinition &report;
    std::vector<ReportExpression> copy;
    // The database of the report's alias, looked up once on opening: its
    // browse columns are what "From &Columns" takes.
    int columns_database = -1;
    // Members are initialized in declaration order, so copy has to stay above editor, which is
    // constructed from it.
    KeyedListDialog<ReportExpression> editor{
        report_list_controls(kExprList, kExprLabel, {kExprSet, kExprClear, kExprPermission, kExprFont}), copy,
        [](const ReportExpression &e, size_t) { return e.label.str(); }, show_expression_record};

    ExpressionsDialog(AppState &a, ReportDefinition &r)
        : app(a),
          report(r),
          copy(copy_report_expressions(r.expressions)),
          columns_database(report_database(a.env, r.alias.str())) {}

    static void show_expression_record(TemplateDialog &d, const ReportExpression *e) {
        d.set_text(kExprLabel, e ? from_ansi(e->label.str()) : QString());
        d.set_text(kExprAtLine, QString::number(e ? e->at_line : kDefaultAtLine));
        d.set_text(kExprOffset, QString::number(e ? e->offset : kDefaultOffset));
        show_expression(d, kExprExpression, e ? e->expression.text : TextWord());
        show_expression(d, kExprHeading, e ? e->heading.text : TextWord());
        d.set_text(kExprWidth, QString::number(e ? e->width : kDefaultWidth));
        d.set_check(kExprPrintTotal, e && e->print_total ? 1 : 0);
        const char align = e ? e->align : kDefaultExpressionAlign;
        bool any = false;
        for (const AlignButton &b : kAlignButtons) {
            d.set_check(b.id, b.align == align ? 1 : 0);
            any = any || b.align == align;
        }
        // An align other than L, C or R, such as the 0 of a zero-filled record, matches no button.
        // Left is checked for it, and storing the record again then writes 'L'.
        if (!any)
            d.set_check(kExprLeft, 1);
    }

    char checked_align(const TemplateDialog &d) const {
        for (const AlignButton &b : kAlignButtons)
            if (d.check(b.id) == 1)
                return b.align;
        return kDefaultExpressionAlign;
    }

    void init(TemplateDialog &d) {
        // A stored 0 is shown as 1, and the next store that accepts the fields writes that 1 into
        // the report.
        d.set_text(kExprLines, QString::number(shown_at_least_one(report.lines_per_record)));
        limit_text(d, kExprLabel, int(kReportLabelLength));
        zoom_fields(app, d, {kExprExpression, kExprHeading});
        editor.fill(d);
        editor.select(d, 0);
    }

    // Returns false when a field was refused, which stops OK, Permission and Font from going on.
    // The five plain fields are read and checked together, the two expressions only after that,
    // and the record is written last, so a refusal leaves no record half changed.
    bool store(TemplateDialog &d, bool set_button) {
        std::optional<std::string> typed[5];
        // The order must match the members of ExpressionInput, because typed is passed to
        // check_expression by position.
        const int ids[5] = {kExprLines, kExprLabel, kExprAtLine, kExprOffset, kExprWidth};
        for (int i = 0; i < 5; ++i)
            if (!(typed[i] = read_ansi(app, d, ids[i])))
                return false;
        const ExpressionValues v = check_expression({*typed[0], *typed[1], *typed[2], *typed[3], *typed[4]});
        switch (v.invalid) {
        case ExpressionField::None: break;
        case ExpressionField::Lines: refuse_field(app, d, kExprLines); return false;
        case ExpressionField::Label:
            refuse_field(app, d, kExprLabel, kMsgReportFieldInvalid, from_ansi(v.label.text));
            return false;
        case ExpressionField::AtLine: refuse_field(app, d, kExprAtLine); return false;
        case ExpressionField::Offset: refuse_field(app, d, kExprOffset); return false;
        case ExpressionField::Width: refuse_field(app, d, kExprWidth); return false;
        }
        // Written before the label is looked at, so with an empty label Set or OK can change the
        // number of lines alone. It goes to the report and not to copy, so Cancel does not take it
        // back here.
        report.lines_per_record = v.lines;
        if (v.label.text.empty())
            return true;
        const std::optional<TextWord> expression = read_expression(app, d, kExprExpression);
        if (!expression)
            return false;
        const std::optional<TextWord> heading = read_expression(app, d, kExprHeading);
        if (!heading)
            return false;
        const bool print_total = d.check(kExprPrintTotal) == 1;
        const char align = checked_align(d);
        // The normalized label is the key. The fill writes only what the fields show, so an
        // expression updated under its own label keeps its permission and font.
        return store_record(
            app, editor, d, v.label.text,
            [&](ReportExpression &e) {
                e.label.set(v.label.text);
                e.at_line = v.at_line;
                e.offset = v.offset;
                set_text(e.expression, *expression);
                set_text(e.heading, *heading);
                e.width = v.width;
                e.print_total = print_total ? 1 : 0;
                e.align = align;
            },
            set_button);
    }

    void on_selected(TemplateDialog &d, int button) {
        if (!store(d, false))
            return;
        // Fetched after store, because an insertion may move the records of the vector and leave
        // an earlier pointer dangling. Without a selected record there is nothing to edit.
        ReportExpression *e = editor.selected(d);
        if (!e)
            return;
        if (button == kExprPermission)
            run_permission_dialog(app, QStringLiteral("REPPERMISSION"), e->permission, 0);
        else
            run_report_fonts_dialog(app, e->font, report.name.str());
    }

    // The whole list replaced by the columns of the report's database.
    void from_columns(TemplateDialog &d) {
        // The position is -1 when no database has the report's alias, and the button then does
        // nothing. The upper bound is tested before the position is used as an index.
        if (columns_database < 0 || size_t(columns_database) >= app.env.databases.size())
            return;
        const std::vector<ColumnEntry> &columns = app.env.databases[size_t(columns_database)].columns;
        if (columns.empty())
            return;
        try {
            // The new list is complete before it is assigned, so copy keeps its old records when
            // memory runs out. The fields are not stored first: what was typed gives way to the
            // first line of the new list.
            copy = expressions_from_columns(columns);
        } catch (const std::bad_alloc &) {
            show_message(app, kMsgReportNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return;
        }
        editor.fill(d);
        editor.select(d, 0);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (editor.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kExprSet: store(d, true); return true;
        case kExprClear: editor.clear(d); return true;
        case kExprPermission:
        case kExprFont: on_selected(d, id); return true;
        case kExprFromColumns: from_columns(d); return true;
        case platform::qt::IDOK:
            if (store(d, false)) {
                // Moving empties copy, so this comes only after store has succeeded and directly
                // before the dialog ends.
                report.expressions = std::move(copy);
                d.end(1);
            }
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

int run_report_expressions_dialog(AppState &app, ReportDefinition &report) {
    // The state is null when it could not be made, and the result is then 0, the same as for
    // Cancel.
    const std::unique_ptr<ExpressionsDialog> state = make_dialog_state<ExpressionsDialog>(app, app, report);
    return state && run_dialog_state(app, QStringLiteral("REPEXPR"), *state) == 1 ? 1 : 0;
}

}  // namespace tess::app
