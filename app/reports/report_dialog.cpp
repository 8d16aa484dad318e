// "REPORT" (Reports...): the reports of the environment by name, and for
// the selected one its description, border, summary and grand-total
// settings.  The dialog works on a copy of the report list; its
// sub-dialogs edit reports of that copy; OK and "&Run" put the copy in
// place of the environment's list, Cancel drops it.

#include <QTimer>

#include <memory>
#include <optional>

#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/reports/report_controls.h"
#include "app/reports/report_definitions.h"
#include "app/reports/report_dialogs.h"
#include "app/reports/report_list_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/event_guard.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/mdi_frame.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

enum class Ending { Cancel, Ok, Run };

struct ReportDialog {
    AppState &app;
    ReportList copy;
    Ending ending = Ending::Cancel;
    KeyedListDialog<ReportDefinition> editor{
        report_list_controls(kReportList, kReportName,
                             {kReportSet, kReportClear, kReportAlias, kReportGroups, kReportExpressions,
                              kReportHeadlines, kReportPreface, kReportFont}),
        copy, [](const ReportDefinition &r, size_t) { return r.name.str(); }, show_report};

    ReportDialog(AppState &a, const ReportList &list) : app(a), copy(copy_report_list(list)) {}

    static void show_report(TemplateDialog &d, const ReportDefinition *r) {
        d.set_text(kReportName, r ? from_ansi(r->name.str()) : QString());
        show_expression(d, kReportDescription, r ? r->description : TextWord());
        d.set_check(kReportBorder, r && r->border ? 1 : 0);
        d.set_check(kReportSummaryOnly, r && r->summary_only ? 1 : 0);
        d.set_check(kReportPrintTotal, r && r->print_total ? 1 : 0);
        show_expression(d, kReportTotalExpr, r ? r->total_label : TextWord());
        print_total_changed(d);
    }

    // "&Total Expr." only means something with a grand-total line.
    static void print_total_changed(TemplateDialog &d) { d.enable(kReportTotalExpr, d.check(kReportPrintTotal) == 1); }

    void init(TemplateDialog &d) {
        limit_text(d, kReportName, int(kReportNameLength));
        zoom_fields(app, d, {kReportTotalExpr});
        editor.fill(d);
        editor.select(d, 0);
    }

    // What "&Set" does, and what OK, "&Run" and the sub-dialogs' buttons
    // do first.  False when the fields were refused.
    bool store(TemplateDialog &d, bool set_button) {
        const std::optional<std::string> name = read_ansi(app, d, kReportName);
        if (!name)
            return false;
        const std::optional<TextWord> description = read_expression(app, d, kReportDescription);
        if (!description)
            return false;
        const std::optional<TextWord> total_label = read_expression(app, d, kReportTotalExpr);
        if (!total_label)
            return false;
        const bool border = d.check(kReportBorder) == 1;
        const bool summary = d.check(kReportSummaryOnly) == 1;
        const bool print_total = d.check(kReportPrintTotal) == 1;
        const std::string key = report_key(*name);
        return store_record(
            app, editor, d, key,
            [&](ReportDefinition &r) {
                r.name.set(key);
                r.description = *description;
                r.border = border ? 1 : 0;
                r.summary_only = summary ? 1 : 0;
                r.print_total = print_total ? 1 : 0;
                r.total_label = *total_label;
            },
            set_button);
    }

    void sub_dialog(TemplateDialog &d, int button) {
        if (!store(d, false))
            return;
        ReportDefinition *r = editor.selected(d);
        if (!r)
            return;
        switch (button) {
        case kReportAlias:
            run_alias_dialog(app, QStringLiteral("REPALIASTORUN"), {r->alias, r->top, r->skip, r->end}, 0);
            break;
        case kReportGroups: run_report_groups_dialog(app, *r); break;
        case kReportExpressions: run_report_expressions_dialog(app, *r); break;
        case kReportHeadlines: run_report_headlines_dialog(app, *r); break;
        case kReportPreface: run_preface_dialog_on(app, r->preface, r->wrapup); break;
        case kReportFont: run_report_fonts_dialog(app, r->font, r->name.str()); break;
        default: break;
        }
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (editor.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kReportPrintTotal: print_total_changed(d); return true;
        case kReportSet: store(d, true); return true;
        case kReportClear: editor.clear(d); return true;
        case kReportAlias:
        case kReportGroups:
        case kReportExpressions:
        case kReportHeadlines:
        case kReportPreface:
        case kReportFont: sub_dialog(d, id); return true;
        case kReportRun:
        case platform::qt::IDOK:
            if (store(d, false)) {
                ending = id == kReportRun ? Ending::Run : Ending::Ok;
                d.end(1);
            }
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }

    // OK and "&Run", once the dialog is gone.  "&Run" posts the shell's
    // Run Report, which runs after this command has returned.
    void install() {
        if (ending == Ending::Cancel)
            return;
        free_report_list(app.env.reports);
        app.env.reports = std::move(copy);
        app.dirty = true;
        if (ending == Ending::Run && app.frame) {
            AppState *a = &app;
            QTimer::singleShot(0, app.frame, guarded(app, [a] { dispatch_command(*a, kCmdRunReport); }));
        }
    }
};

}  // namespace

void run_report_dialog(AppState &app) {
    // The copy is made inside the state's construction, so that running
    // out of memory while copying shows string 102 too.
    const std::unique_ptr<ReportDialog> state = make_dialog_state<ReportDialog>(app, app, app.env.reports);
    if (!state)
        return;
    run_dialog_state(app, QStringLiteral("REPORT"), *state);
    state->install();
}

void install_report_definitions(AppState &app) {
    set_command_handler(app, kCmdReport, [](AppState &a, int) { run_report_dialog(a); });
}

}  // namespace tess::app
