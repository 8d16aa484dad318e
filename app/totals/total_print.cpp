/*
 * Prints a built total table as rows of labels and values under page headings. The fonts are
 * realized and the columns placed first, then the sorted table is walked from its top, with a
 * recursive call for the groups below a printed member. The table's record buffer holds the row
 * being printed, while its work buffer keeps the key of the member at hand and the sums of hidden
 * members. Since texts are evaluated between table moves, the table's area is selected again
 * before records are read. The layout functions at the end work on plain numbers and need no
 * output job.
 */
#include "app/totals/total_print.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/dialogs/columns_measure.h"
#include "app/output/output_job.h"
#include "app/totals/total_run.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

// Length limits handed to the executor when it evaluates these texts. kLabelText also cuts the
// label of the aggregate row.
constexpr size_t kHeadlineText = 132;
constexpr size_t kHeadingText = 132;
constexpr size_t kLabelText = 80;
constexpr size_t kRawValueText = 128;
constexpr int kQuarter = 4;  // the gap below a rule: a quarter of a line

// Compares without regard to case, but the lengths must match, so trailing blanks count. The casts
// are needed because toupper is undefined for negative char values.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// A text in app.messages takes precedence over the string table.
std::string message_text(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return platform::qt::to_ansi(it != app.messages.end() ? it->second : platform::qt::load_string(n));
}

// Serves one print run. It writes into the total as it goes: column positions in the fonts, and
// the member counters in the groups.
class TotalPrint {
public:
    TotalPrint(AppState &app, TotalDefinition &t, TotalTable &table, TotalExecutor &x)
        : app_(app), t_(t), table_(table), x_(x), engine_(app.engine) {}

    TotalPrintEnd print(QWidget *owner, bool preview, bool clipboard);

private:
    void lay_out();
    void heading();
    int line_height_at(int line, int fallback) const;
    void print_row(const std::string &label, int g);
    void rule_across();
    bool print_groups(size_t from);
    void set_level_results(size_t p);
    bool level_ended(size_t g);
    bool single_member(size_t g);
    void skip_member(size_t g);
    void border_and_eject(const TotalGroup &g);

    AppState &app_;
    TotalDefinition &t_;
    TotalTable &table_;
    TotalExecutor &x_;
    uint16_t engine_;
    // Set between open_output and close_output in print; the other methods use it unchecked.
    OutputJob *job_ = nullptr;
    TotalLayout layout_;
    // Both flags describe what followed the last printed row, and print_row clears them. They keep
    // nested groups that end at the same record from stacking their blank lines or drawing a
    // second rule.
    bool blank_added_ = false;
    bool rule_drawn_ = false;
};

TotalPrintEnd TotalPrint::print(QWidget *owner, bool preview, bool clipboard) {
    OutputOptions o;
    o.owner = owner;
    o.owner_record = &t_;
    // heading uses job_ and the column positions in the fonts, so it can serve a page only once
    // open_output has returned and lay_out has run.
    o.heading = [this](OutputJob &) { heading(); };
    o.page_range = t_.page_range == 'F' ? 'F' : 'A';
    o.from_page = t_.from_page;
    o.to_page = t_.to_page;
    o.copies = std::max<int>(1, t_.copies);
    o.clipboard = clipboard;
    o.preview = preview;
    o.draft = t_.draft != 0;
    o.title = t_.name.str();
    job_ = open_output(app_, o);
    if (!job_)
        return TotalPrintEnd::NotOpened;
    lay_out();
    set_default_font(*job_, &t_.font);

    const int line = t_.font.line_height;
    DBSELECTDLL(engine_, table_.area);
    if (t_.print_total) {
        DBTOPDLL(engine_);
        // The Total row takes its values from the result fields of the table's first record. They
        // are saved in the work buffer, the leading byte, key and values of the record are
        // cleared, and the results are put back, so texts evaluated on this row find no group
        // labels or level values.
        DBCOPYTOWRKDLL(engine_);
        std::memset(table_.record, ' ', size_t(1 + table_.key_length));
        table_.zero_values(table_.record);
        for (const TotalTable::Expression &f : table_.expressions)
            if (f.result >= 0)
                table_.put(table_.record, f.result, table_.get(table_.work, f.result));
        print_row(message_text(app_, kMsgTotalRow), -1);
        rule_across();
        advance(*job_, line / kQuarter, false);
        // This reads the first group, and print_row does too, so the total must have at least one
        // group. The gap is that group's blank lines above plus one.
        advance(*job_, (t_.groups.front().blank_above + 1) * line, false);
    }
    DBSELECTDLL(engine_, table_.area);
    DBTOPDLL(engine_);
    // Hidden members are summed in the level fields of the work buffer, so these have to start at
    // zero. The result fields are then set from the first record.
    table_.zero_values(table_.work);
    for (const TotalTable::Expression &f : table_.expressions)
        if (f.result >= 0)
            table_.put(table_.work, f.result, table_.get(table_.record, f.result));
    // A print_groups call that is not aborted moves at least one record on, which brings the loop
    // to the end of the table.
    while (!DBEOFDLL(engine_) && !output_aborted(*job_)) {
        if (!print_groups(0))
            break;
        DBSELECTDLL(engine_, table_.area);
    }
    // The job was given a pointer to the total's font; it is taken away before the job closes.
    set_default_font(*job_, nullptr);
    const bool again = close_output(job_);
    job_ = nullptr;
    return again ? TotalPrintEnd::PrintAgain : TotalPrintEnd::Printed;
}

// The total's font is realized first because the other fonts take it as their base. Character
// widths and line heights are read after realizing, with a minimum of 1 so that no column
// collapses to nothing for lack of a metric.
void TotalPrint::lay_out() {
    realize_font(*job_, t_.font, nullptr);
    const ColumnMetrics total{std::max<int>(1, t_.font.char_width), std::max<int>(1, t_.font.line_height)};
    std::vector<ColumnMetrics> fonts;
    for (TotalGroup &g : t_.groups)
        realize_font(*job_, g.font, &t_.font);
    for (TotalExpression &e : t_.expressions) {
        realize_font(*job_, e.font, &t_.font);
        fonts.push_back({std::max<int>(1, e.font.char_width), std::max<int>(1, e.font.line_height)});
    }
    layout_ = lay_out_total(t_, total, fonts);
    t_.label_column_device = int16_t(layout_.group_width);
    // The total's own font spans the full width from the left edge.
    t_.font.left = 0;
    t_.font.column_width = int16_t(layout_.total_width);
    for (size_t g = 0; g < t_.groups.size(); ++g) {
        t_.groups[g].font.left = int16_t(layout_.groups[g].left);
        t_.groups[g].font.column_width = int16_t(layout_.groups[g].width);
    }
    for (size_t e = 0; e < t_.expressions.size(); ++e) {
        t_.expressions[e].font.left = int16_t(layout_.expressions[e].left);
        t_.expressions[e].font.column_width = int16_t(layout_.expressions[e].width);
    }
    // Headlines come after the layout because their spans are made from the finished columns.
    for (Headline &h : t_.headlines) {
        realize_font(*job_, h.font, &t_.font);
        const Column span = headline_span(t_, layout_, h);
        h.font.left = int16_t(span.left);
        h.font.column_width = int16_t(span.width);
    }
    // Margins are stored in characters and lines and converted here with the total font's size: a
    // left margin of 5 at a character width of 8 gives 40.
    set_margins(*job_, t_.left_margin * total.char_width, t_.top_margin * total.line_height,
                t_.right_margin * total.char_width, t_.bottom_margin * total.line_height);
    set_right_edge(*job_, layout_.total_width);
}

// The tallest line height among the printed expressions on line, or
// fallback when none prints there.
int TotalPrint::line_height_at(int line, int fallback) const {
    int height = 0;
    for (const TotalExpression &e : t_.expressions)
        if (expression_printed(e) && e.at_line == line)
            height = std::max<int>(height, e.font.line_height);
    return height > 0 ? height : fallback;
}

// Draws at the current position without moving it, so callers advance afterwards to leave a gap.
void TotalPrint::rule_across() {
    const int y = current_y(*job_);
    rule(*job_, 0, y, printable_width(*job_), y, OutputPen{});
    rule_drawn_ = true;
}

// The top of every page: the headlines, the column headings, a rule.
void TotalPrint::heading() {
    for (int line = 1; line <= t_.headline_lines; ++line) {
        int height = 0;
        for (const Headline &h : t_.headlines)
            if (h.at_line == line)
                height = std::max<int>(height, h.font.line_height);
        // A headline line that no headline names still takes up one line in the total's font.
        if (height == 0)
            height = t_.font.line_height;
        for (const Headline &h : t_.headlines)
            if (h.at_line == line)
                text_cell(*job_, h.font, h.align ? h.align : 'C', x_.text(h.text, kHeadlineText), 0, height);
        advance(*job_, height, true);
    }
    const int groups = int(t_.groups.size());
    // Group headings are stacked one per line while expression headings stand on their own line,
    // so the loop runs to the larger count. With three groups and one line per row, three lines
    // are printed and the expression headings are on the first.
    for (int i = 1; i <= std::max<int>(t_.lines_per_row, 1) || i <= groups; ++i) {
        const int fallback = i <= groups ? t_.groups[size_t(i - 1)].font.line_height : t_.font.line_height;
        const int height = line_height_at(i, fallback);
        if (i <= groups) {
            const TotalGroup &g = t_.groups[size_t(i - 1)];
            text_cell(*job_, g.font, 'L', x_.text(g.heading, kHeadingText), 0, height);
        }
        for (const TotalExpression &e : t_.expressions)
            if (expression_printed(e) && e.at_line == i)
                text_cell(*job_, e.font, e.align ? e.align : 'R', x_.text(e.heading, kHeadingText), 0, height);
        advance(*job_, height, true);
    }
    rule_across();
    advance(*job_, t_.font.line_height, false);
}

// One row: the label in the group's column (g < 0: the "Total" row in the
// total font's), then the values of the printed expressions line by line.
void TotalPrint::print_row(const std::string &label, int g) {
    const FontSpec &label_font = g >= 0 ? t_.groups[size_t(g)].font : t_.font;
    const int first = line_height_at(1, label_font.line_height);
    text_cell(*job_, label_font, 'L', label, 0, first);
    // On the Total row a raw value bound to a group is tested against the first group's label.
    const std::string group_label = t_.groups[g >= 0 ? size_t(g) : 0].label.str();
    for (int line = 1; line <= std::max<int>(t_.lines_per_row, 1); ++line) {
        int height = line_height_at(line, t_.font.line_height);
        if (line == 1)
            height = std::max(height, first);
        for (size_t e = 0; e < t_.expressions.size(); ++e) {
            const TotalExpression &ex = t_.expressions[e];
            if (!expression_printed(ex) || ex.at_line != line)
                continue;
            const char align = ex.align ? ex.align : 'R';
            // Raw values are evaluated now, against the record buffer, instead of being read from
            // the table. At another group than the one they name the cell is left out.
            if (ex.print_mode == 'V') {
                if (raw_value_prints(ex, group_label))
                    text_cell(*job_, ex.font, align, x_.text(ex.result, kRawValueText), 0, height);
                continue;
            }
            const int16_t result = table_.expressions[e].result;
            std::string text;
            if (result >= 0) {
                // A group's row reads the value kept for its level, the Total row the plain result
                // field. Without a result field the cell stays empty.
                const int16_t field = g >= 0 ? TotalTable::level_of(result, size_t(g)) : result;
                text.assign(size_t(ex.width), ' ');
                FLOATTOSTR(table_.get(table_.record, field), text.data(), int16_t(ex.width), int16_t(ex.decimals));
            }
            text_cell(*job_, ex.font, align, text, 0, height);
        }
        advance(*job_, height, true);
    }
    // A row has been printed, so blank lines and a rule may follow again.
    blank_added_ = rule_drawn_ = false;
    DBSELECTDLL(engine_, table_.area);
}

// The result fields of the record read the level's values, so that
// expressions printed on the row find them under the expression's label.
void TotalPrint::set_level_results(size_t p) {
    for (const TotalTable::Expression &f : table_.expressions)
        if (f.result >= 0)
            table_.put(table_.record, f.result, table_.get(table_.record, TotalTable::level_of(f.result, p)));
}

// The member in the work buffer's key is over at the current record: the
// end of the table, a group before g on the work buffer's path that the
// record leaves or labels differently, or g's own LEVEL changing.
bool TotalPrint::level_ended(size_t g) {
    DBSELECTDLL(engine_, table_.area);
    if (DBEOFDLL(engine_))
        return true;
    // Groups before g that were off the work buffer's path are passed over, as they have no label
    // to compare. With city under country, moving from Italy to Spain ends the city level.
    for (size_t h = 0; h < g; ++h) {
        const TotalTable::Group &f = table_.groups[h];
        if (*table_.at(table_.work, f.level_field) != kOnPath)
            continue;
        if (*table_.at(table_.record, f.level_field) != kOnPath ||
            std::memcmp(table_.at(table_.record, f.label_field), table_.at(table_.work, f.label_field),
                        size_t(f.width)) != 0)
            return true;
    }
    // A new label in g itself does not end the level: the record is then the next member beside
    // this one. Callers that need to know whether the member changed compare the label themselves.
    const int16_t level = table_.groups[g].level_field;
    return *table_.at(table_.record, level) != *table_.at(table_.work, level);
}

// Whether the next record in sort order is missing or under another
// parent: the member at hand is then the only one of its level.  The
// table is put back on the record at hand.
bool TotalPrint::single_member(size_t g) {
    DBSELECTDLL(engine_, table_.area);
    const int32_t here = DBRECNODLL(engine_);
    DBSKIPDLL(engine_, 1);
    bool alone = DBEOFDLL(engine_) != 0;
    if (!alone) {
        for (size_t h = 0; h < g && !alone; ++h) {
            const TotalTable::Group &f = table_.groups[h];
            alone = *table_.at(table_.record, f.level_field) != *table_.at(table_.work, f.level_field) ||
                    std::memcmp(table_.at(table_.record, f.label_field), table_.at(table_.work, f.label_field),
                                size_t(f.width)) != 0;
        }
        // The label of g is left out of the comparison, because a next record with another label
        // there is a neighbour, and the member is then not alone.
        const int16_t level = table_.groups[g].level_field;
        alone = alone || *table_.at(table_.record, level) != *table_.at(table_.work, level);
    }
    // Going back reads the record again, so values put into the record buffer before this call are
    // lost. print_groups sets the level results a second time for that reason.
    DBGOTODLL(engine_, here);
    return alone;
}

// Past every record of the member in the work buffer's key: one record
// for a leaf, the records below it for any other group.
void TotalPrint::skip_member(size_t g) {
    // At least one record is passed. For a group that is not a leaf, level_ended is asked before
    // the labels are compared, so the comparison is not made at the end of the table.
    DBSELECTDLL(engine_, table_.area);
    const TotalTable::Group &f = table_.groups[g];
    do {
        DBSKIPDLL(engine_, 1);
    } while (!t_.groups[g].leaf && !level_ended(g) &&
             std::memcmp(table_.at(table_.record, f.label_field), table_.at(table_.work, f.label_field),
                         size_t(f.width)) == 0);
}

void TotalPrint::border_and_eject(const TotalGroup &g) {
    // When an inner group has just drawn its border, the outer group ending at the same place adds
    // none.
    if (g.border && !rule_drawn_) {
        rule_across();
        advance(*job_, t_.font.line_height / kQuarter, false);
    }
    if (g.eject)
        eject(*job_);
}

// The members of the first group at or after from that lies on the
// current record's path, each with the groups below it.  False when the
// output was aborted.
bool TotalPrint::print_groups(size_t from) {
    DBSELECTDLL(engine_, table_.area);
    size_t gi = from;
    // Groups the record does not pass through are stepped over, so a level may be absent between a
    // member and the next group printed below it.
    while (gi < t_.groups.size() && *table_.at(table_.record, table_.groups[gi].level_field) != kOnPath)
        ++gi;
    if (gi >= t_.groups.size()) {
        DBSKIPDLL(engine_, 1);  // a record on no path of these groups
        return true;
    }
    TotalGroup &g = t_.groups[gi];
    const TotalTable::Group &f = table_.groups[gi];
    const int line = t_.font.line_height;
    // The counters start again for each run of members, that is, under each new parent.
    g.members_counted = 0;
    g.aggregated = 0;
    bool printed_any = false;
    do {
        DBSELECTDLL(engine_, table_.area);
        // Only the leading byte and the key go to the work buffer. They identify the member after
        // the table has moved on, and the sums of hidden members in the value fields must survive.
        table_.work[0] = table_.record[0];
        std::memcpy(table_.key(table_.work), table_.key(table_.record), size_t(table_.key_length));
        set_level_results(gi);
        ++g.members_counted;
        bool hidden = false, skipped = false;
        // Members are counted before the filter, so filtered ones use up places. With a top count
        // of 3 and the second member filtered out, the first and third are printed and the fourth
        // is hidden, which makes two rows.
        if (g.top_count > 0 && g.members_counted > g.top_count) {
            hidden = true;
        } else if (!g.filter.code.empty() && x_.gives_false(g.filter)) {
            // A lone member is skipped, not hidden, so its values stay out of the aggregate row.
            // First-level groups are exempt.
            hidden = true;
        } else if (!printed_any && g.level != 1 && g.only_if_more && single_member(gi)) {
            skipped = true;
        } else {
            // The blank lines above go before the first member printed in this run, not between
            // members.
            if (!printed_any)
                advance(*job_, g.blank_above * line, false);
            printed_any = true;
            DBSELECTDLL(engine_, table_.area);
            // Evaluating the filter or looking at the next record may have moved the table or
            // reloaded the record, so the results are set again before the row is printed.
            set_level_results(gi);
            const std::string label = g.print_result
                                          ? std::string(table_.at(table_.record, f.label_field), size_t(f.width))
                                          : x_.text(g.to_print, kLabelText);
            print_row(label, int(gi));
            if (output_aborted(*job_))
                return false;
            // The recursive calls move the table through the member's records until the label or
            // the level changes, so no skip is needed afterwards.
            if (!g.leaf) {
                for (;;) {
                    if (!print_groups(gi + 1))
                        return false;
                    if (level_ended(gi) || std::memcmp(table_.at(table_.record, f.label_field),
                                                       table_.at(table_.work, f.label_field), size_t(f.width)) != 0)
                        break;
                }
            }
            border_and_eject(g);
        }
        DBSELECTDLL(engine_, table_.area);
        // The hidden member's values must be added while its record is still current, before
        // skip_member moves on. Both subexpressions and the result are summed at this group's
        // level.
        if (g.leaf && g.aggregate && hidden) {
            for (const TotalTable::Expression &ef : table_.expressions) {
                if (!ef.permitted || !ef.stored)
                    continue;
                for (int16_t field : {ef.sub[0], ef.sub[1], ef.result}) {
                    const int16_t level = TotalTable::level_of(field, gi);
                    table_.add(table_.work, level, table_.get(table_.record, level));
                }
            }
            g.aggregated = 1;
        }
        // A printed member above other groups was walked by them; any other
        // member is passed over whole (a hidden or skipped one with the
        // records below it).
        if (hidden || skipped || g.leaf)
            skip_member(gi);
    } while (!level_ended(gi));

    if (g.aggregated) {
        DBSELECTDLL(engine_, table_.area);
        // The aggregate row is built in the record buffer, over the next record already read. Its
        // number is kept so that it can be read again after printing.
        const bool at_end = DBEOFDLL(engine_) != 0;
        const int32_t ended_at = at_end ? 0 : DBRECNODLL(engine_);
        std::string label;
        RunValue v;
        // If the label cannot be evaluated, the row is printed with an empty one.
        if (x_.execute_text(g.aggregate_label, v)) {
            label = result_text(app_, v.type, v.decimals, v.bytes);
            if (label.size() > kLabelText)
                label.resize(kLabelText);
        }
        for (size_t e = 0; e < t_.expressions.size(); ++e) {
            const TotalTable::Expression &ef = table_.expressions[e];
            if (!ef.permitted || !ef.stored)
                continue;
            // The summed subexpressions go into the record first, so the result expression is
            // computed from the sums. For a quotient, hidden members of 10 / 2 and 20 / 3 give 30
            // / 5 = 6, not the sum of the two quotients. Modes 'L' and 'D' take the summed results
            // as they are.
            for (int16_t sub : ef.sub)
                table_.put(table_.record, sub, table_.get(table_.work, TotalTable::level_of(sub, gi)));
            if (ef.result < 0)
                continue;
            const char mode = t_.expressions[e].print_mode;
            const double value = mode == 'L' || mode == 'D'
                                     ? table_.get(table_.work, TotalTable::level_of(ef.result, gi))
                                     : x_.number(t_.expressions[e].result);
            table_.put(table_.record, ef.result, value);
            // print_row reads the level's field on a group row, while other expressions read the
            // plain result field, so both get the value.
            table_.put(table_.record, TotalTable::level_of(ef.result, gi), value);
        }
        print_row(label, int(gi));
        DBSELECTDLL(engine_, table_.area);
        // At the end of the table there is no record to go back to, so the buffer is blanked to
        // remove the aggregate values.
        if (at_end)
            std::memset(table_.record, ' ', size_t(table_.record_size));
        else
            DBGOTODLL(engine_, ended_at);
        for (const TotalTable::Expression &ef : table_.expressions) {
            if (!ef.permitted || !ef.stored)
                continue;
            // The sums return to zero for the next run of this group under another parent.
            for (int16_t field : {ef.sub[0], ef.sub[1], ef.result})
                table_.put(table_.work, TotalTable::level_of(field, gi), 0.0);
        }
        border_and_eject(g);
        if (output_aborted(*job_))
            return false;
    }
    // Nested groups ending together leave one gap, that of the innermost group with blank lines
    // below.
    if (g.blank_below && !blank_added_) {
        advance(*job_, g.blank_below * line, false);
        blank_added_ = true;
    }
    return !output_aborted(*job_);
}

}  // namespace

// Layout, headings and rows share this test, so they agree on which expressions have a column. A
// line number of 0 suppresses the expression.
bool expression_printed(const TotalExpression &e) {
    return e.permitted && e.print_mode != ' ' && e.print_mode != '\0' && e.at_line > 0;
}

TotalLayout lay_out_total(const TotalDefinition &t, const ColumnMetrics &total_font,
                          const std::vector<ColumnMetrics> &expression_fonts) {
    TotalLayout out;
    const int cw = total_font.char_width;
    out.group_width = t.group_column_width * cw;
    for (size_t g = 0; g < t.groups.size(); ++g) {
        // An indent counts from the enclosing group, whose column must already be placed, so
        // parents come before their groups. With a group column of 30 characters at width 8, a
        // group indented by 2 under one at 0 starts at 16 and is 224 wide.
        const int parent = enclosing_group(t.groups, g);
        Column c;
        c.left = (parent >= 0 ? out.groups[size_t(parent)].left : 0) + t.groups[g].indent * cw;
        c.width = std::max(0, out.group_width - c.left);
        out.groups.push_back(c);
    }
    int x = out.group_width;
    int line = 0;
    out.total_width = out.group_width;
    for (size_t e = 0; e < t.expressions.size(); ++e) {
        const TotalExpression &ex = t.expressions[e];
        Column c;
        if (expression_printed(ex)) {
            // A higher line number starts again at the right of the group column; an expression
            // with the same or a lower one continues after the column before it.
            if (ex.at_line > line) {
                line = ex.at_line;
                x = out.group_width;
            }
            const int char_width = e < expression_fonts.size() ? expression_fonts[e].char_width : cw;
            // The offset is measured in the total's font and the width in the expression's own.
            // From x = 240, offset 2 at 8 and width 10 at 7 give a column from 256 to 326.
            c.left = x + ex.offset * cw;
            c.width = ex.width * char_width;
            c.line = ex.at_line;
            x = c.left + c.width;
            out.total_width = std::max(out.total_width, x);
        }
        // An expression that is not printed gets an empty column, which keeps positions here equal
        // to those in the total's list.
        out.expressions.push_back(c);
    }
    return out;
}

Column headline_span(const TotalDefinition &t, const TotalLayout &layout, const Headline &h) {
    const Column whole{0, layout.total_width, 0};
    auto column = [&](const std::string &label) -> Column {
        if (same_text(label, kFirstColumn))
            return whole;
        if (same_text(label, kLastColumn)) {
            // The last column is the one reaching furthest right, on whatever line it prints; on a
            // tie the earlier expression is kept.
            int best = -1;
            for (size_t e = 0; e < t.expressions.size(); ++e)
                if (expression_printed(t.expressions[e]) &&
                    (best < 0 || layout.expressions[e].left + layout.expressions[e].width >
                                     layout.expressions[size_t(best)].left + layout.expressions[size_t(best)].width))
                    best = int(e);
            return best >= 0 ? layout.expressions[size_t(best)] : whole;
        }
        for (size_t g = 0; g < t.groups.size(); ++g)
            if (same_text(t.groups[g].label.str(), label))
                return layout.groups[g];
        // Groups have been tried first, so a label used by both names the group. Among expressions
        // the last with the label is taken, and if it is not printed the nearest printed one
        // before it stands in.
        for (size_t e = t.expressions.size(); e-- > 0;) {
            if (!same_text(t.expressions[e].label.str(), label))
                continue;
            for (size_t p = e + 1; p-- > 0;)
                if (expression_printed(t.expressions[p]))
                    return layout.expressions[p];
            return whole;
        }
        return whole;
    };
    const Column from = column(h.from_label.str());
    const Column to = column(h.to_label.str());
    Column span;
    span.left = from.left;
    // The span runs to the right edge of the end column: from 16 to a column at 256 that is 70
    // wide gives 310. Ends in reverse order may give width 0, not a negative one.
    span.width = std::max(0, to.left + to.width - from.left);
    return span;
}

// An expression that names no group prints its raw value at every group.
bool raw_value_prints(const TotalExpression &e, const std::string &group_label) {
    return e.raw_group.empty() || same_text(e.raw_group.str(), group_label);
}

TotalPrintEnd print_total(AppState &app, QWidget *owner, TotalDefinition &t, TotalTable &table, TotalExecutor &x,
                          bool preview, bool clipboard) {
    // The fonts realized for the run stay with the total after this returns, until
    // release_total_fonts is called.
    TotalPrint p(app, t, table, x);
    return p.print(owner, preview, clipboard);
}

// Covers the same fonts that lay_out realizes: the total's own and those of its groups,
// expressions and headlines.
void release_total_fonts(TotalDefinition &t) {
    release_font(t.font);
    for (TotalGroup &g : t.groups)
        release_font(g.font);
    for (TotalExpression &e : t.expressions)
        release_font(e.font);
    for (Headline &h : t.headlines)
        release_font(h.font);
}

}  // namespace tess::app
