/*
 * Lets the user pick a report, edit its run options and run it. The dialog copies the selected
 * definition into its controls, and OK parses them and writes them back into the same definition
 * in app.env.reports. Only the report's position goes on to run_report, which reads copies, page
 * range and margins from the stored definition, so storing has to come before running. The
 * position last chosen is shared with the command handler and preselects the list next time.
 */
#include "app/reports/report_print.h"

#include <memory>

#include "app/dialogs/printer_context.h"
#include "app/reports/report_definitions.h"
#include "app/reports/report_run.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/window_styles.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kStrInvalid = 103;  // "Invalid Information"

// Pairs a margin's edit control with the definition member it edits, so that loading, checking and
// storing walk one table. The local array in store is indexed in step with it.
struct Field {
    int id;
    int16_t ReportDefinition::*margin;
};
constexpr Field kMargins[] = {
    {kRepPrintLeft, &ReportDefinition::left_margin},
    {kRepPrintTop, &ReportDefinition::top_margin},
    {kRepPrintRight, &ReportDefinition::right_margin},
    {kRepPrintBottom, &ReportDefinition::bottom_margin},
};

struct ReportPrintDialog {
    AppState &app;
    // Belongs to the caller and outlives the dialog; it is a position in the report list, not a
    // name.
    int &last;
    int chosen = -1;

    void init(TemplateDialog &d) {
        d.set_text(kRepPrintPrinter, profile_printer_line());
        for (const ReportDefinition &r : app.env.reports)
            d.add_item(kRepPrintList, from_ansi(r.name.str()));
        // The list may have shrunk since the position was remembered: 3 with two reports left
        // falls back to 0.
        if (last < 0 || size_t(last) >= app.env.reports.size())
            last = 0;
        d.set_selection(kRepPrintList, last);
        // Has to follow set_selection, since load asks the list which report is selected.
        load(d);
    }

    // The selected report's options into the controls.
    void load(TemplateDialog &d) {
        const int at = d.selection(kRepPrintList);
        if (at < 0 || size_t(at) >= app.env.reports.size())
            return;
        const ReportDefinition &r = app.env.reports[size_t(at)];
        // A stored count of 0 is shown as 1, as store also writes it.
        d.set_text(kRepPrintCopies, QString::number(r.copies == 0 ? 1 : r.copies));
        // Any page_range other than 'F' counts as all pages.
        d.set_check(kRepPrintAll, r.page_range == 'F' ? 0 : 1);
        d.set_check(kRepPrintFrom, r.page_range == 'F' ? 1 : 0);
        d.set_text(kRepPrintFromPage, QString::number(r.from_page));
        d.set_text(kRepPrintToPage, QString::number(r.to_page));
        d.set_check(kRepPrintDraft, r.draft ? 1 : 0);
        d.set_check(kRepPrintPreview, r.preview ? 1 : 0);
        // With both flags stored, preview wins, so the two boxes never start out checked together.
        d.set_check(kRepPrintClipboard, r.clipboard && !r.preview ? 1 : 0);
        for (const Field &f : kMargins)
            d.set_text(f.id, QString::number(r.*f.margin));
    }

    // A field's number, or the refusal: the message, the focus on it.
    std::optional<int> number(TemplateDialog &d, int id, bool is_signed) {
        const QString text = d.text(id);
        std::optional<int> n = is_signed ? parse_signed(text) : parse_count(text);
        if (!n) {
            show_message(app, kStrInvalid, TESS_MB_OK | TESS_MB_ICONEXCLAMATION);
            d.set_focus(id);
        }
        return n;
    }

    // OK: every option read first, then stored into the report.
    bool store(TemplateDialog &d, int at) {
        // Each refusal returns before the definition is touched, so a bad field leaves the report
        // as it was and the dialog open.
        const std::optional<int> copies = number(d, kRepPrintCopies, false);
        if (!copies)
            return false;
        const std::optional<int> from = number(d, kRepPrintFromPage, false);
        if (!from)
            return false;
        const std::optional<int> to = number(d, kRepPrintToPage, false);
        if (!to)
            return false;
        int16_t margins[std::size(kMargins)] = {};
        for (size_t i = 0; i < std::size(kMargins); ++i) {
            const std::optional<int> m = number(d, kMargins[i].id, true);
            if (!m)
                return false;
            // The narrowing loses nothing: parse_signed has already refused values outside -32768
            // to 32767.
            margins[i] = int16_t(*m);
        }
        ReportDefinition &r = app.env.reports[size_t(at)];
        r.copies = uint16_t(*copies == 0 ? 1 : *copies);
        r.page_range = d.check(kRepPrintFrom) ? 'F' : 'A';
        r.from_page = uint16_t(*from);
        r.to_page = uint16_t(*to);
        r.draft = d.check(kRepPrintDraft) ? 1 : 0;
        r.preview = d.check(kRepPrintPreview) ? 1 : 0;
        r.clipboard = d.check(kRepPrintClipboard) ? 1 : 0;
        for (size_t i = 0; i < std::size(kMargins); ++i)
            r.*kMargins[i].margin = margins[i];
        app.dirty = true;
        return true;
    }

    // Reached by the OK button and by a double click in the list. With no report selected it ends
    // like Cancel; after a refused field it returns without ending the dialog, and last and chosen
    // keep their values.
    void ok(TemplateDialog &d) {
        const int at = d.selection(kRepPrintList);
        if (at < 0 || size_t(at) >= app.env.reports.size()) {
            d.end(0);
            return;
        }
        if (!store(d, at))
            return;
        last = at;
        chosen = at;
        d.end(1);
    }

    bool command(TemplateDialog &d, int id, int code) {
        namespace qt = platform::qt;
        if (id == kRepPrintList && code == qt::LBN_SELCHANGE) {
            load(d);
            return true;
        }
        if (id == kRepPrintList && code == qt::LBN_DBLCLK) {
            ok(d);
            return true;
        }
        if (code != qt::BN_CLICKED)
            return false;
        switch (id) {
        // Preview and clipboard exclude each other: checking one clears the other, while
        // unchecking one leaves the other alone, so both may be off.
        case kRepPrintPreview:
            if (d.check(kRepPrintPreview))
                d.set_check(kRepPrintClipboard, 0);
            return true;
        case kRepPrintClipboard:
            if (d.check(kRepPrintClipboard))
                d.set_check(kRepPrintPreview, 0);
            return true;
        case qt::IDOK: ok(d); return true;
        case qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

// The value is parsed wider than 16 bits, so the limit can be tested before store narrows it: " 12
// " gives 12, 65535 passes, and 65536, "-1" or an empty text give none.
std::optional<int> parse_count(const QString &text) {
    bool ok = false;
    const uint n = text.trimmed().toUInt(&ok);
    if (!ok || n > UINT16_MAX)
        return std::nullopt;
    return int(n);
}

// "-5" gives -5 and 32767 passes, while 32768 gives none.
std::optional<int> parse_signed(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < INT16_MIN || n > INT16_MAX)
        return std::nullopt;
    return n;
}

std::optional<int> run_report_print_dialog(AppState &app, int &last) {
    if (app.env.reports.empty())
        offer_default_report(app);
    // Asked again because the offer may have added no report.
    if (app.env.reports.empty())
        return std::nullopt;
    ReportPrintDialog dialog{app, last};
    platform::qt::DialogProc proc;
    proc.init = [&dialog](TemplateDialog &d) { dialog.init(d); };
    proc.command = [&dialog](TemplateDialog &d, int id, int code) { return dialog.command(d, id, code); };
    // Only ok ends the dialog with 1, and it sets chosen first.
    if (run_modal_dialog(app, nullptr, QStringLiteral("REPPRINT"), proc) != 1 || dialog.chosen < 0)
        return std::nullopt;
    return dialog.chosen;
}

void install_report_run(AppState &app) {
    // Held by the handler itself, so the choice carries over from one use of the command to the
    // next; it starts at the first report.
    auto last = std::make_shared<int>(0);
    set_command_handler(app, kCmdRunReport, [last](AppState &a, int) {
        // Entered before the dialog opens, so the change of directory also stands after Cancel.
        enter_directory(a.env.home.str());
        // The null owner makes run_report use the application's frame.
        if (const std::optional<int> chosen = run_report_print_dialog(a, *last))
            run_report(a, nullptr, *chosen);
    });
}

}  // namespace tess::app
