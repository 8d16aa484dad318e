// The headline dialog ("TOTHEADLINES", Total Headlines..., and the
// reports' own template): the number of headline lines of a page and the
// headlines in order, each an expression printed on one of those lines
// across a span of columns.  Headlines have no key: "&Set" always adds
// one, and OK keeps the list as the buttons made it, never the headline
// the fields show.

#include <array>

#include <memory>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/keyed_list_dialog.h"
#include "app/shell/modal_dialog.h"
#include "app/totals/total_controls.h"
#include "app/totals/total_dialogs.h"
#include "app/totals/total_fields.h"

namespace tess::app {
namespace {

using platform::qt::TemplateDialog;

// Edits a list of headlines and the number of lines they share. The view calls show for the
// selected headline; Set gathers the controls with form and hands them to set_headline, which
// works on the copied list. OK gathers them as well but takes only the line count from them. The
// list reaches the target at the very end and only after OK, whereas the count is also written
// there with each Set.
constexpr int kNumberLength = 5;
constexpr char kAlignCodes[] = {'L', 'C', 'R'};
constexpr std::array<int, 3> kAlignButtons{kHeadAlignLeft, kHeadAlignCenter, kHeadAlignRight};
// A position in kAlignCodes and kAlignButtons alike, used when no alignment is known.
constexpr int kCenterAlign = 1;

int field_control(HeadlineField f) {
    switch (f) {
    case HeadlineField::Lines: return kHeadLines;
    case HeadlineField::Text: return kHeadText;
    case HeadlineField::From: return kHeadFrom;
    case HeadlineField::To: return kHeadTo;
    case HeadlineField::AtLine: return kHeadAtLine;
    }
    return kHeadText;
}

// sizeof gives the number of codes only because each is one byte. 'R' gives 2, and an unknown code
// gives 1, the centre.
int align_position(char code) {
    for (size_t i = 0; i < sizeof kAlignCodes; ++i)
        if (kAlignCodes[i] == code)
            return int(i);
    return kCenterAlign;
}

// The state of one open dialog. copy, lines and spans are declared before view, whose callback
// reads lines and spans through this object; the object must therefore stay at its address.
struct HeadlinesDialog {
    AppState &app;
    HeadlineTarget &target;
    std::vector<Headline> copy;
    // The working count that show puts in the field for every headline. A number typed but not yet
    // set is overwritten when another headline is shown.
    uint16_t lines;
    // Worked out once from the labels. Both column lists are filled from it in this order, so
    // position 2 in either of them means spans[2].
    std::vector<std::string> spans;
    KeyedListDialog<Headline> view{{kHeadList},
                                   copy,
                                   [](const Headline &h, size_t) { return h.text.text.value_or(std::string()); },
                                   [this](TemplateDialog &d, const Headline *h) { show(d, h); }};

    HeadlinesDialog(AppState &a, HeadlineTarget &t)
        : app(a),
          target(t),
          copy(copy_headlines(t.headlines)),
          lines(t.headline_lines),
          spans(headline_spans(t.labels)) {}

    void show(TemplateDialog &d, const Headline *h) const {
        const HeadlineForm f = headline_form(h, lines, spans);
        show_field(d, kHeadLines, f.lines);
        show_field(d, kHeadText, f.text);
        d.set_selection(kHeadFrom, f.from);
        d.set_selection(kHeadTo, f.to);
        show_field(d, kHeadAtLine, f.at_line);
        check_one(d, kAlignButtons, align_position(f.align));
    }

    // The column lists have to be filled before the first headline is selected, because show
    // chooses their entries by position.
    void init(TemplateDialog &d) {
        limit_text(d, kHeadLines, kNumberLength);
        limit_text(d, kHeadAtLine, kNumberLength);
        limit_text(d, kHeadText, int(kExpressionLength));
        zoom_fields(app, d, {kHeadText});
        for (const std::string &s : spans) {
            d.add_item(kHeadFrom, platform::qt::from_ansi(s));
            d.add_item(kHeadTo, platform::qt::from_ansi(s));
        }
        view.fill(d);
        view.select(d, 0);
        d.set_focus(kHeadText);
    }

    // The fields as a form; none when a text cannot be stored.
    std::optional<HeadlineForm> form(TemplateDialog &d) {
        HeadlineForm f;
        if (!read_field(app, d, kHeadLines, f.lines) || !read_field(app, d, kHeadText, f.text) ||
            !read_field(app, d, kHeadAtLine, f.at_line))
            return std::nullopt;
        f.from = d.selection(kHeadFrom);
        f.to = d.selection(kHeadTo);
        const int align = checked_of(d, kAlignButtons);
        f.align = kAlignCodes[align < 0 ? kCenterAlign : align];
        return f;
    }

    // Unlike ok, this puts the headline of the fields into the copy. If a text cannot be read,
    // neither the list nor the count changes.
    void set(TemplateDialog &d) {
        const std::optional<HeadlineForm> f = form(d);
        if (!f)
            return;
        const SetResult<HeadlineField> r = set_headline(copy, lines, d.selection(kHeadList), *f, spans);
        // Written before the result is looked at, so the target gets the count as set_headline
        // left it even when the headline is refused. Cancel does not take it back.
        target.headline_lines = lines;
        if (accepted(app, d, r, field_control(r.field)))
            view.stored(d, r, true);
    }

    // The text fields must be readable here too, although only the count is used: form gives
    // nothing if any of them fails, and the dialog then stays open.
    void ok(TemplateDialog &d) {
        const std::optional<HeadlineForm> f = form(d);
        if (!f)
            return;
        const std::optional<uint16_t> n = headline_line_count(*f);
        if (!n) {
            show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
            d.set_focus(kHeadLines);
            return;
        }
        // Kept in the state for now; run_headlines_dialog passes it on once the dialog has ended
        // with 1.
        lines = *n;
        d.end(1);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (view.list_event(d, id, code))
            return true;
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kHeadSet: set(d); return true;
        case kHeadClear: view.clear(d); return true;
        case platform::qt::IDOK: ok(d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

int run_headlines_dialog(AppState &app, const QString &template_name, HeadlineTarget target) {
    // The state refers to target, a parameter of this function, and so must not outlive the call.
    // As a local it is destroyed first.
    const std::unique_ptr<HeadlinesDialog> state = make_dialog_state<HeadlinesDialog>(app, app, target);
    if (!state || run_dialog_state(app, template_name, *state) != 1)
        return 0;
    target.headline_lines = state->lines;
    target.headlines = std::move(state->copy);
    return 1;
}

}  // namespace tess::app
