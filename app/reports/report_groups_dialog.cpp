// "REPGROUPS" (Report Group Levels...): the nested groups of one report,
// outermost first.  The dialog works on a copy of the report's groups and
// puts it in place on OK.

#include <memory>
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

// The order of copy is the nesting, so the place where a group is inserted decides its level.
// Fields reach copy through store, the Font button edits a group of copy directly, and only OK
// moves copy into the report.
struct GroupsDialog {
    AppState &app;
    ReportDefinition &report;
    std::vector<ReportGroup> copy;
    // Constructed from copy, which must therefore be declared first. group_line gets the position
    // as well as the group, as the tabs before a label depend on it.
    KeyedListDialog<ReportGroup> editor{
        report_list_controls(kGroupList, kGroupLabel, {kGroupSet, kGroupClear, kGroupFont}), copy, group_line,
        show_group};

    GroupsDialog(AppState &a, ReportDefinition &r) : app(a), report(r), copy(copy_report_groups(r.groups)) {}

    // g is null when no group is selected; the numbers then show 0, the texts are empty and the
    // eject box is unchecked.
    static void show_group(TemplateDialog &d, const ReportGroup *g) {
        d.set_text(kGroupLabel, g ? from_ansi(g->label.str()) : QString());
        d.set_text(kGroupIndent, QString::number(g ? g->indent : 0));
        d.set_text(kGroupAbove, QString::number(g ? g->blank_above : 0));
        d.set_text(kGroupBelow, QString::number(g ? g->blank_below : 0));
        show_expression(d, kGroupBreak, g ? g->break_expr.text : TextWord());
        show_expression(d, kGroupToPrint, g ? g->to_print.text : TextWord());
        show_expression(d, kGroupSubtotal, g ? g->subtotal.text : TextWord());
        d.set_check(kGroupEject, g && g->eject ? 1 : 0);
    }

    void init(TemplateDialog &d) {
        limit_text(d, kGroupLabel, int(kReportLabelLength));
        zoom_fields(app, d, {kGroupBreak, kGroupToPrint, kGroupSubtotal});
        editor.fill(d);
        editor.select(d, 0);
    }

    // Returns true when the caller may go on, which includes having nothing to store, and false
    // when a field was refused. Every field is read and checked before the record is touched.
    bool store(TemplateDialog &d, bool set_button) {
        std::optional<std::string> typed[4];
        const int number_ids[4] = {kGroupLabel, kGroupIndent, kGroupAbove, kGroupBelow};
        for (int i = 0; i < 4; ++i)
            if (!(typed[i] = read_ansi(app, d, number_ids[i])))
                return false;
        const GroupValues v = check_group({*typed[0], *typed[1], *typed[2], *typed[3]});
        // This test comes before the one for invalid fields, so numbers typed without a label are
        // not refused: with no label and "x" as the indent, OK still closes the dialog and keeps
        // the list as it is.
        if (v.label.text.empty())
            return true;
        switch (v.invalid) {
        case GroupField::None: break;
        case GroupField::Label:
            refuse_field(app, d, kGroupLabel, kMsgReportFieldInvalid, from_ansi(v.label.text));
            return false;
        case GroupField::Indent: refuse_field(app, d, kGroupIndent); return false;
        case GroupField::Above: refuse_field(app, d, kGroupAbove); return false;
        case GroupField::Below: refuse_field(app, d, kGroupBelow); return false;
        }
        std::optional<TextWord> texts[3];
        const int text_ids[3] = {kGroupBreak, kGroupToPrint, kGroupSubtotal};
        // The break, to-print and subtotal texts are read only once label and numbers have passed.
        // Their order in text_ids is the one the fill below relies on for texts[0] to texts[2].
        for (int i = 0; i < 3; ++i)
            if (!(texts[i] = read_expression(app, d, text_ids[i])))
                return false;
        const bool eject = d.check(kGroupEject) == 1;
        // A known label updates its group in place, so its level stays, and its font too, since
        // the fill does not touch it. A new label goes before the selected line: with "dept" and
        // "city" listed and "city" selected, setting "area" gives dept, area, city.
        return store_record(
            app, editor, d, v.label.text,
            [&](ReportGroup &g) {
                g.label.set(v.label.text);
                g.indent = v.indent;
                g.blank_above = v.above;
                g.blank_below = v.below;
                set_text(g.break_expr, *texts[0]);
                set_text(g.to_print, *texts[1]);
                set_text(g.subtotal, *texts[2]);
                g.eject = eject ? 1 : 0;
            },
            set_button);
    }

    void font(TemplateDialog &d) {
        if (!store(d, false))
            return;
        // The group is looked up after store, which may have inserted a record and moved the
        // others in memory. The font is changed in copy, so it reaches the report only with OK.
        if (ReportGroup *g = editor.selected(d))
            run_report_fonts_dialog(app, g->font, report.name.str());
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (editor.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kGroupSet: store(d, true); return true;
        case kGroupClear: editor.clear(d); return true;
        case kGroupFont: font(d); return true;
        case platform::qt::IDOK:
            // A refused field keeps the dialog open with copy intact. Once copy has been moved out
            // it is not used again, as the dialog ends at once.
            if (store(d, false)) {
                report.groups = std::move(copy);
                d.end(1);
            }
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

int run_report_groups_dialog(AppState &app, ReportDefinition &report) {
    // Gives 0 both for Cancel and when the state could not be made.
    const std::unique_ptr<GroupsDialog> state = make_dialog_state<GroupsDialog>(app, app, report);
    return state && run_dialog_state(app, QStringLiteral("REPGROUPS"), *state) == 1 ? 1 : 0;
}

}  // namespace tess::app
