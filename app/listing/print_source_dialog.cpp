// "PRINTSOURCE" and "PRINTSOURCE2" (TESSARYPRINTSOURCE): the print
// options of the source listing, and with "&Options" the sections to list
// and the keyword and source fonts.

#include <algorithm>
#include <memory>
#include <string>

#include "app/dialogs/dialog_text.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/dialogs/printer_context.h"
#include "app/listing/print_source.h"
#include "app/listing/source_labels.h"
#include "app/shell/commands.h"
#include "app/shell/modal_dialog.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

// Edits the listing's print options in one or two modal templates and starts the listing after OK.
// Values travel through a working copy: show fills the controls from it, read takes them back, and
// run_template connects both to the dialog's clicks. "&Options" ends the first template and opens
// the larger one on the same copy, so typed values carry over. The caller's state is replaced only
// on OK, and the installed command handler keeps that state for the next opening.
constexpr int kNumberLength = 6;
// Must agree with the bits of SourceSection (0 to 8) and with the consecutive ids from
// kPrintFirstSection (4120 to 4128).
constexpr int kSectionCount = 9;

long number_in(const TemplateDialog &d, int id) {
    const std::string text = to_ansi(d.text(id));
    return STRTOLONG(text.c_str(), int16_t(text.size()));
}

// Clamps before narrowing, so 70000 becomes 65535 instead of wrapping to 4464, and -3 becomes 0.
// Zero is accepted, for copies and pages too.
uint16_t unsigned_in(const TemplateDialog &d, int id) {
    return uint16_t(std::clamp<long>(number_in(d, id), 0, UINT16_MAX));
}

int16_t signed_in(const TemplateDialog &d, int id) {
    return int16_t(std::clamp<long>(number_in(d, id), INT16_MIN, INT16_MAX));
}

void show(TemplateDialog &d, const PrintSourceState &s, bool options) {
    const PrintOptions &o = s.options;
    d.set_text(kPrintPrinter, profile_printer_line());
    // Six characters are enough for the longest value a field can show, "-32768".
    for (int id : {kPrintCopies, kPrintFromPage, kPrintToPage, kPrintLeft, kPrintTop, kPrintRight, kPrintBottom})
        limit_text(d, id, kNumberLength);
    d.set_text(kPrintCopies, QString::number(o.copies));
    d.set_check(kPrintAll, o.page_range != 'F');
    d.set_check(kPrintFrom, o.page_range == 'F');
    d.set_text(kPrintFromPage, QString::number(o.from_page));
    d.set_text(kPrintToPage, QString::number(o.to_page));
    d.set_check(kPrintDraft, o.draft);
    // The two boxes exclude each other, so clipboard wins if the state has both set.
    d.set_check(kPrintPreview, o.preview && !o.clipboard);
    d.set_check(kPrintClipboard, o.clipboard);
    d.set_text(kPrintLeft, QString::number(o.left));
    d.set_text(kPrintTop, QString::number(o.top));
    d.set_text(kPrintRight, QString::number(o.right));
    d.set_text(kPrintBottom, QString::number(o.bottom));
    if (!options)
        return;
    for (int i = 0; i < kSectionCount; ++i)
        d.set_check(kPrintFirstSection + i, (s.sections & (1u << i)) != 0);
}

void read(const TemplateDialog &d, PrintSourceState &s, bool options) {
    PrintOptions &o = s.options;
    o.copies = unsigned_in(d, kPrintCopies);
    o.page_range = d.check(kPrintFrom) ? 'F' : 'A';
    o.from_page = unsigned_in(d, kPrintFromPage);
    o.to_page = unsigned_in(d, kPrintToPage);
    o.draft = d.check(kPrintDraft) != 0;
    o.preview = d.check(kPrintPreview) != 0;
    o.clipboard = d.check(kPrintClipboard) != 0;
    o.left = signed_in(d, kPrintLeft);
    o.top = signed_in(d, kPrintTop);
    o.right = signed_in(d, kPrintRight);
    o.bottom = signed_in(d, kPrintBottom);
    // Without section boxes the earlier choice must survive; going on would rebuild it from zero.
    if (!options)
        return;
    // Starting from zero drops the bits of unchecked boxes: boxes 0 and 2 alone give 1 | 4 = 5,
    // databases and filter.
    s.sections = 0;
    for (int i = 0; i < kSectionCount; ++i)
        if (d.check(kPrintFirstSection + i))
            s.sections |= 1u << i;
}

// Runs one of the two templates on a copy of the state; 1 on OK, 2 on
// "&Options", 0 on Cancel.
int run_template(AppState &app, PrintSourceState &copy, bool options) {
    platform::qt::DialogProc proc;
    proc.init = [&copy, options](TemplateDialog &d) { show(d, copy, options); };
    proc.command = [&app, &copy, options](TemplateDialog &d, int id, int code) {
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kPrintPreview:
            // Only checking a box clears the other; unchecking leaves both off.
            if (d.check(kPrintPreview))
                d.set_check(kPrintClipboard, 0);
            return true;
        case kPrintClipboard:
            if (d.check(kPrintClipboard))
                d.set_check(kPrintPreview, 0);
            return true;
        // The fonts go straight into the copy, not through read, so Cancel here still discards
        // them.
        case kPrintKeywordFont: run_print_source_fonts_dialog(app, copy.keyword); return true;
        case kPrintSourceFont: run_print_source_fonts_dialog(app, copy.source); return true;
        case kPrintOptions:
            // Must run before the dialog ends, so that the second template's show starts from what
            // was typed.
            read(d, copy, options);
            d.end(2);
            return true;
        case platform::qt::IDOK:
            read(d, copy, options);
            d.end(1);
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    };
    return run_modal_dialog(app, nullptr, QString::fromLatin1(options ? "PRINTSOURCE2" : "PRINTSOURCE"), proc);
}

}  // namespace

int run_print_source_dialog(AppState &app, PrintSourceState &state) {
    PrintSourceState copy = state;
    int result = run_template(app, copy, false);
    if (result == 2)
        result = run_template(app, copy, true);
    if (result != 1)
        return 0;
    state = copy;
    return 1;
}

void install_print_source(AppState &app) {
    // Shared ownership keeps the state alive inside the handler after this function returns.
    auto state = std::make_shared<PrintSourceState>();
    set_command_handler(app, kCmdPrintSource, [state](AppState &a, int) {
        if (run_print_source_dialog(a, *state))
            print_source(a, *state);
    });
}

}  // namespace tess::app
