// "REPHEADLINES" (Report Headlines...): the number of headline lines of a
// report and its headlines, each an expression printed on one of those
// lines over a span of the report's columns.  Headlines have no key:
// "&Set" always inserts one, and a headline is changed by setting a new
// one and clearing the old.  OK stores the number of lines and the list,
// never the headline the fields show.

#include <QLineEdit>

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

// One alignment button and the character a headline stores for it.
struct AlignButton {
    int id;
    char align;
};
constexpr AlignButton kAlignButtons[] = {{kHeadLeft, 'L'}, {kHeadCenter, 'C'}, {kHeadRight, 'R'}};

// Positions tie the parts together: line i of the list is copy[i], with one blank line after the
// last, and the choices of From and To are indexes into labels. After each change of copy, fill
// and then select must run to bring list and fields back in step.
struct HeadlinesDialog {
    AppState &app;
    ReportDefinition &report;
    std::vector<Headline> copy;
    std::vector<std::string> labels;  // what From and To offer
    FontSpec font;                    // the font the next Set gives its headline

    HeadlinesDialog(AppState &a, ReportDefinition &r)
        : app(a), report(r), copy(copy_headlines(r.headlines)), labels(span_labels(r.groups, r.expressions)) {}

    // The empty line added at the end has the index copy.size() and stands for no headline; with
    // it selected, Set appends.
    void fill(TemplateDialog &d) const {
        d.clear_items(kHeadList);
        for (const Headline &h : copy)
            d.add_item(kHeadList, from_ansi(h.text.text.value_or(std::string())));
        d.add_item(kHeadList, QString());
    }

    void show(TemplateDialog &d, const Headline *h) {
        show_expression(d, kHeadText, h ? h->text.text : TextWord());
        d.set_selection(kHeadFrom, int(span_choice(labels, h ? h->from_label.str() : kFirstColumn, false)));
        d.set_selection(kHeadTo, int(span_choice(labels, h ? h->to_label.str() : kLastColumn, true)));
        d.set_text(kHeadAtLine, QString::number(h ? h->at_line : 1));
        const char align = h ? h->align : kDefaultHeadlineAlign;
        bool any = false;
        for (const AlignButton &b : kAlignButtons) {
            d.set_check(b.id, b.align == align ? 1 : 0);
            any = any || b.align == align;
        }
        // An align that matches none of the three buttons is shown as centered, the same default
        // checked_align falls back on.
        if (!any)
            d.set_check(kHeadCenter, 1);
        // The pending font starts from the shown headline's, but without its font_object and
        // font_in_use, so a headline made by Set does not carry over those two values.
        font = h ? h->font : FontSpec{};
        font.font_object = 0;
        font.font_in_use = 0;
    }

    // Accepts any index: one outside copy, such as the blank line's, shows the defaults and
    // disables Clear. The text is selected so that typing replaces it.
    void select(TemplateDialog &d, int at) {
        d.set_selection(kHeadList, at);
        const bool record = at >= 0 && size_t(at) < copy.size();
        show(d, record ? &copy[size_t(at)] : nullptr);
        d.enable(kHeadClear, record);
        d.set_focus(kHeadText);
        if (auto *e = qobject_cast<QLineEdit *>(d.control(kHeadText)))
            e->selectAll();
    }

    void init(TemplateDialog &d) {
        d.set_text(kHeadLines, QString::number(shown_at_least_one(report.headline_lines)));
        // Both lists get the labels in vector order, because set uses the selected index directly
        // on labels.
        for (const std::string &l : labels) {
            d.add_item(kHeadFrom, from_ansi(l));
            d.add_item(kHeadTo, from_ansi(l));
        }
        zoom_fields(app, d, {kHeadText});
        fill(d);
        select(d, 0);
    }

    char checked_align(const TemplateDialog &d) const {
        for (const AlignButton &b : kAlignButtons)
            if (d.check(b.id) == 1)
                return b.align;
        return kDefaultHeadlineAlign;
    }

    // Reads and checks everything first, and a refused field returns before the report or copy
    // changes. An existing headline is not altered, even when it is the selected one.
    void set(TemplateDialog &d) {
        const std::optional<std::string> lines = read_ansi(app, d, kHeadLines);
        if (!lines)
            return;
        const std::optional<TextWord> text = read_expression(app, d, kHeadText);
        if (!text)
            return;
        const std::optional<std::string> at_line = read_ansi(app, d, kHeadAtLine);
        if (!at_line)
            return;
        const int from = d.selection(kHeadFrom);
        const int to = d.selection(kHeadTo);
        // A negative selection means that no label is chosen. It is refused here, which is what
        // allows from and to to index labels further down.
        const HeadlineValues v = check_headline({*lines, *at_line, text->has_value(), from >= 0, to >= 0});
        switch (v.invalid) {
        case HeadlineField::None: break;
        case HeadlineField::Lines: refuse_field(app, d, kHeadLines); return;
        case HeadlineField::Text: refuse_field(app, d, kHeadText); return;
        case HeadlineField::From: refuse_field(app, d, kHeadFrom); return;
        case HeadlineField::To: refuse_field(app, d, kHeadTo); return;
        case HeadlineField::AtLine: refuse_field(app, d, kHeadAtLine); return;
        }
        // Taken with each accepted Set and written straight to the report, so it stays even if the
        // dialog is then cancelled.
        report.headline_lines = v.lines;
        const int selected = d.selection(kHeadList);
        // The new headline goes before the selected one; the blank line, or no selection, gives
        // copy.size(), the end of the list.
        const size_t at = selected >= 0 && size_t(selected) < copy.size() ? size_t(selected) : copy.size();
        try {
            Headline h{};
            set_text(h.text, *text);
            h.at_line = v.at_line;
            h.align = checked_align(d);
            h.from_label.set(labels[size_t(from)]);
            h.to_label.set(labels[size_t(to)]);
            h.font = font;
            copy.insert(copy.begin() + std::ptrdiff_t(at), std::move(h));
        } catch (const std::bad_alloc &) {
            show_message(app, kMsgReportNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return;
        }
        fill(d);
        select(d, int(at) + 1);
    }

    void clear(TemplateDialog &d) {
        const int at = d.selection(kHeadList);
        // The blank line has no headline behind it, so clearing it does nothing.
        if (at < 0 || size_t(at) >= copy.size())
            return;
        copy.erase(copy.begin() + at);
        fill(d);
        select(d, at);
    }

    // False keeps the dialog open. The list is moved only after the number is accepted, because
    // copy is empty afterwards and could not be edited further.
    bool ok(TemplateDialog &d) {
        const std::optional<std::string> lines = read_ansi(app, d, kHeadLines);
        if (!lines)
            return false;
        const std::optional<uint16_t> n = check_headline_lines(*lines);
        if (!n) {
            refuse_field(app, d, kHeadLines);
            return false;
        }
        report.headline_lines = *n;
        report.headlines = std::move(copy);
        return true;
    }

    bool command(TemplateDialog &d, int id, int code) {
        // Every event of the list counts as handled, but only a changed selection loads another
        // headline into the fields.
        if (id == kHeadList) {
            if (code == platform::qt::LBN_SELCHANGE)
                on_chosen_line(d, kHeadList, [this, &d](int at) { select(d, at); });
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kHeadSet: set(d); return true;
        case kHeadClear: clear(d); return true;
        // Edits the pending font, not the selected headline's, so it takes effect with the next
        // Set and is lost when another line is selected first.
        case kHeadFont: run_report_fonts_dialog(app, font, report.name.str()); return true;
        case platform::qt::IDOK:
            if (ok(d))
                d.end(1);
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

int run_report_headlines_dialog(AppState &app, ReportDefinition &report) {
    const std::unique_ptr<HeadlinesDialog> state = make_dialog_state<HeadlinesDialog>(app, app, report);
    // Cancel and a state that could not be made both give 0.
    return state && run_dialog_state(app, QStringLiteral("REPHEADLINES"), *state) == 1 ? 1 : 0;
}

}  // namespace tess::app
