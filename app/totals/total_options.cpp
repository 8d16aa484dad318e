/*
 * Runs the run-options dialog for totals and then the chosen total. The command makes sure at
 * least one total exists, shows the dialog over the environment's own list, and passes the chosen
 * position to the run. Picking a line copies that total's stored options into the controls, and OK
 * copies them back before the dialog ends. Edits made before switching to another line are
 * dropped, because storing happens on OK alone. The last total run is remembered by position for
 * the next opening.
 */
#include "app/totals/total_options.h"
#include "app/dialogs/printer_context.h"
#include "app/totals/total_dialogs.h"

#include <QString>

#include <algorithm>
#include <optional>

#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/totals/total_run.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"
#include "platform/qt/window_styles.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr char kDialogName[] = "TOTPRINT";
// The total whose options the dialog shows, kept while the program runs.
int &last_selected() {
    // Returned by reference so that callers assign through it. The list may have become shorter
    // since the last run, so init clamps the position before using it.
    static int index = 0;
    return index;
}

// Text that is not a whole number reads as 0, and so does an empty field.
int number_in(const TemplateDialog &d, int id) { return d.text(id).trimmed().toInt(); }

struct TotalOptionsDialog {
    AppState &app;
    // Stays -1 until ok has stored the options of an existing total.
    int chosen = -1;

    // With no valid selection the controls keep what they show.
    void load(TemplateDialog &d) {
        const int i = d.selection(kTotList);
        if (i < 0 || size_t(i) >= app.env.totals.size())
            return;
        const TotalDefinition &t = app.env.totals[size_t(i)];
        d.set_text(kTotCopies, QString::number(std::max<int>(1, t.copies)));
        // 'F' means a page range; any other stored value shows as all pages.
        const bool range = t.page_range == 'F';
        d.set_check(kTotAll, range ? 0 : 1);
        d.set_check(kTotFrom, range ? 1 : 0);
        d.set_text(kTotFromPage, QString::number(t.from_page));
        d.set_text(kTotToPage, QString::number(t.to_page));
        d.set_check(kTotDraft, t.draft ? 1 : 0);
        d.set_check(kTotPreview, t.preview ? 1 : 0);
        d.set_check(kTotClipboard, t.clipboard ? 1 : 0);
        d.set_text(kTotLeft, QString::number(t.left_margin));
        d.set_text(kTotTop, QString::number(t.top_margin));
        d.set_text(kTotRight, QString::number(t.right_margin));
        d.set_text(kTotBottom, QString::number(t.bottom_margin));
        // A temporary total table is always built and always printed.
        const bool named = !t.output.empty();
        // With no output name both boxes are checked and disabled, whatever the total has stored.
        // store reads the boxes back, so OK then writes 1 to both print and build_file.
        d.set_check(kTotPrint, named ? (t.print ? 1 : 0) : 1);
        d.set_check(kTotBuild, named ? (t.build_file ? 1 : 0) : 1);
        d.enable(kTotPrint, named);
        d.enable(kTotBuild, named);
    }

    void init(TemplateDialog &d) {
        d.set_text(kTotPrinter, profile_printer_line());
        for (const TotalDefinition &t : app.env.totals)
            d.add_item(kTotList, from_ansi(t.name.str()));
        const int n = int(app.env.totals.size());
        d.set_selection(kTotList, std::clamp(last_selected(), 0, n - 1));
        load(d);
    }

    void store(TemplateDialog &d, TotalDefinition &t) {
        const int copies = number_in(d, kTotCopies);
        // Zero, a negative number or unreadable text becomes one copy.
        t.copies = uint16_t(copies > 0 ? copies : 1);
        t.page_range = d.check(kTotFrom) ? 'F' : 'A';
        t.from_page = uint16_t(number_in(d, kTotFromPage));
        t.to_page = uint16_t(number_in(d, kTotToPage));
        t.draft = d.check(kTotDraft) ? 1 : 0;
        t.preview = d.check(kTotPreview) ? 1 : 0;
        t.clipboard = d.check(kTotClipboard) ? 1 : 0;
        t.left_margin = int16_t(number_in(d, kTotLeft));
        t.top_margin = int16_t(number_in(d, kTotTop));
        t.right_margin = int16_t(number_in(d, kTotRight));
        t.bottom_margin = int16_t(number_in(d, kTotBottom));
        t.print = d.check(kTotPrint) ? 1 : 0;
        t.build_file = d.check(kTotBuild) ? 1 : 0;
    }

    // Preview and clipboard exclude each other and both need printing, so checking one sets print
    // and clears the other, while clearing print clears both. Clearing preview or clipboard leaves
    // print as it is.
    bool command(TemplateDialog &d, int id, int code) {
        using namespace platform::qt;
        if (id == kTotList) {
            if (code == LBN_SELCHANGE)
                load(d);
            else if (code == LBN_DBLCLK)
                ok(d);
            return true;
        }
        if (code != BN_CLICKED)
            return false;
        switch (id) {
        case kTotPrint:
            if (!d.check(kTotPrint)) {
                d.set_check(kTotPreview, 0);
                d.set_check(kTotClipboard, 0);
            }
            return true;
        case kTotPreview:
            if (d.check(kTotPreview)) {
                d.set_check(kTotPrint, 1);
                d.set_check(kTotClipboard, 0);
            }
            return true;
        case kTotClipboard:
            if (d.check(kTotClipboard)) {
                d.set_check(kTotPrint, 1);
                d.set_check(kTotPreview, 0);
            }
            return true;
        case IDOK: ok(d); return true;
        case IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }

    void ok(TemplateDialog &d) {
        const int i = d.selection(kTotList);
        // Without a valid selection OK ends like Cancel, with nothing stored.
        if (i < 0 || size_t(i) >= app.env.totals.size()) {
            d.end(0);
            return;
        }
        store(d, app.env.totals[size_t(i)]);
        last_selected() = i;
        chosen = i;
        d.end(1);
    }
};

void run_total_command(AppState &app) {
    // The change of directory comes before the offer of a default total, which may already open a
    // table.
    if (!app.env.home.empty())
        platform::set_current_directory(app.env.home.str());
    if (app.env.totals.empty()) {
        if (!offer_default_total(app))
            return;
        // The default total has just replaced the list, so it stands at position 0.
        last_selected() = 0;
    }
    // The handlers capture this local by reference, which holds because the dialog is modal and
    // has ended before the function returns.
    TotalOptionsDialog dialog{app};
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) { dialog.init(d); };
    proc.command = [&](TemplateDialog &d, int id, int code) { return dialog.command(d, id, code); };
    if (run_modal_dialog(app, nullptr, QString::fromLatin1(kDialogName), proc) != 1 || dialog.chosen < 0)
        return;
    run_total(app, app.frame, dialog.chosen);
}

}  // namespace

void install_total_run(AppState &app) {
    set_command_handler(app, kCmdRunTotal, [](AppState &a, int) { run_total_command(a); });
}

}  // namespace tess::app
