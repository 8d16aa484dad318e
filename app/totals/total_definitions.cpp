/*
 * Converts between the total definition records and the texts typed in the dialogs, and builds a
 * starting total from a table's fields. The form functions turn a record into field texts; the set
 * functions parse and check those texts, then write the record. Totals, groups and expressions are
 * stored by key through keyed_store, which is reached after every checked field has passed, so a
 * refusal leaves the records as they were. Headlines have no key and are inserted by position. The
 * line counts passed by reference are written ahead of the other checks, so they can change even
 * when the record is refused.
 */
#include "app/totals/total_definitions.h"

#include <algorithm>

#include "app/dialogs/dialog_text.h"

namespace tess::app {

namespace {

constexpr uint16_t kNewExpressionWidth = 10;
constexpr uint16_t kDecimalsMargin = 2;  // width >= decimals + 2: the point and a digit before it
// Serves as both the group's print width and the total's group column width when the table has no
// character field; kLabelColumnMargin is not added to it.
constexpr uint16_t kNoCharacterGroupWidth = 25;
constexpr uint16_t kLabelColumnMargin = 2;
// Added to the length of a numeric field for the width of its default expression: a field of
// length 8 gets width 11.
constexpr uint16_t kNumericWidthMargin = 3;
constexpr char kNoCharacterLabel[] = "group";
constexpr char kNoNumericLabel[] = "expr";
constexpr char kNoNumericHeading[] = "\"Qtty\"";
constexpr char kCountOne[] = "1";

// ASCII only, whatever the code page: an accented letter makes a label invalid. Blanks inside a
// label fail here too, since check_label trims just the ends.
bool is_label_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string number_text(unsigned n) { return std::to_string(n); }

// A text word from a field: an empty field is no text at all.
TextWord word(const TextWord &t) { return t && !t->empty() ? t : TextWord(); }

// A text word can be null, and null counts the same as empty. Nothing is trimmed, so a text of
// blanks alone counts as filled.
bool filled(const TextWord &t) { return t && !t->empty(); }

// Builds the result of a failed check. The field tells the dialog which control gets the focus;
// the label is passed for BadLabel, where the message quotes it.
template <typename Field>
SetResult<Field> refused(SetOutcome outcome, Field field, std::string label = {}) {
    SetResult<Field> r;
    r.outcome = outcome;
    r.field = field;
    r.label = std::move(label);
    return r;
}

}  // namespace

// Accepts digits only, with blanks around them: "65535" passes, "65536" and "-1" do not. Leading
// zeros count towards the length, so "00007" gives 7 but "000007" is refused. An empty field gives
// nullopt rather than 0, so callers refuse a number left blank.
std::optional<uint16_t> parse_unsigned(std::string_view text) {
    const std::string t = trim_blanks(text);
    // Five digits keep the sum at 99999 or less, so the loop cannot overflow before the 16-bit
    // limit is tested after it.
    if (t.empty() || t.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
}

std::string ansi_lower(std::string_view bytes) {
    std::string out(bytes);
    for (char &ch : out) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // comparisons for the accented capitals would not match.
        const auto c = static_cast<unsigned char>(ch);
        // A-Z, and the capitals of code page 1252 (0xC0-0xDE but the
        // multiplication sign) and its three capitals elsewhere.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            ch = char(c + 0x20);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            ch = char(c + 0x10);
        else if (c == 0x9F)
            ch = char(0xFF);
    }
    return out;
}

// Lower-cases before checking, so labels that differ only in case become the same key: " Sum_1 "
// gives "sum_1". An empty label comes back as valid, because all_of is true for no characters;
// callers test for empty first.
LabelCheck check_label(std::string_view typed) {
    LabelCheck r{ansi_lower(trim_blanks(typed)), true};
    r.valid = std::all_of(r.label.begin(), r.label.end(), is_label_char);
    return r;
}

// Total names are keyed in upper case, unlike the labels of groups and expressions, which
// check_label puts in lower case.
std::string total_name_key(std::string_view typed) { return ansi_upper(trim_blanks(typed)); }

// A group can be at most one level deeper than the group before it, and the first group is level 1
// whatever was asked. After a group of level 2, a request for 5 is stored as 3 and a request for 1
// stays 1.
uint16_t stored_group_level(uint16_t requested, const TotalGroup *before) {
    if (!before)
        return 1;
    // Widened before the addition, so a level of 65535 does not wrap to 0 in the minimum.
    const unsigned deepest = unsigned(before->level) + 1;
    return uint16_t(std::min<unsigned>(requested, deepest));
}

// One tab for each level below the first: level 3 gives two tabs before the label. The test keeps
// a level of 0 from turning into a huge tab count.
std::string group_line(const TotalGroup &g) {
    const size_t tabs = g.level > 1 ? size_t(g.level - 1) : 0;
    return std::string(tabs, '\t') + g.label.str();
}

// ---------------------------------------------------------------------
// "Totals..."
// ---------------------------------------------------------------------

TotalForm total_form(const TotalDefinition &t) {
    TotalForm f;
    f.name = t.name.str();
    f.group_column_width = number_text(t.group_column_width);
    f.description = t.description;
    f.output = t.output.str();
    f.print_total = t.print_total != 0;
    return f;
}

// The name is cut to length rather than refused, and it is cut before the store so that the key
// has the same form as the names it is compared with. An empty name ends the call before the width
// is looked at, so nothing is refused in that case.
SetResult<TotalField> set_total(TotalList &list, int selected, const TotalForm &form) {
    const std::string key = total_name_key(form.name).substr(0, kTotalNameLength);
    if (key.empty())
        return {};
    const std::optional<uint16_t> width = parse_unsigned(form.group_column_width);
    if (!width || *width < 1 || *width > kGroupColumnWidthMax)
        return refused(SetOutcome::Invalid, TotalField::GroupColumnWidth);
    const std::string output = trim_blanks(form.output).substr(0, kOutputNameLength);
    return keyed_store<TotalField>(
        list, selected, key, [](const TotalDefinition &t) { return t.name.str(); },
        [&](TotalDefinition &t, size_t) {
            t.name.set(key);
            t.group_column_width = *width;
            t.description = word(form.description);
            t.output.set(output);
            t.print_total = form.print_total ? 1 : 0;
        });
}

// ---------------------------------------------------------------------
// Aliases to run
// ---------------------------------------------------------------------

void store_alias(const AliasForm &form, FixedText<33> &alias, CompiledText &top, CompiledText &skip,
                 CompiledText &end) {
    alias.set(trim_blanks(form.alias));
    set_text(top, word(form.top));
    set_text(skip, word(form.skip));
    set_text(end, word(form.end));
}

// ---------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------

GroupForm group_form(const TotalGroup &g) {
    GroupForm f;
    f.label = g.label.str();
    f.level = number_text(g.level);
    f.indent = number_text(g.indent);
    f.width = number_text(g.width);
    f.blank_above = number_text(g.blank_above);
    f.blank_below = number_text(g.blank_below);
    f.expression = g.group.text;
    f.heading = g.heading.text;
    f.print_result = g.print_result != 0;
    f.to_print = g.to_print.text;
    f.relation = g.relation;
    f.relation_alias = g.relation_alias.str();
    return f;
}

// The checks run in a fixed order and the first failure decides the field reported. An overlong
// label is refused, not cut as a total's name is. Indent and the blank lines may be 0 but not
// empty; level and width must be at least 1.
SetResult<GroupField> set_group(std::vector<TotalGroup> &groups, int selected, const GroupForm &form) {
    const LabelCheck label = check_label(form.label);
    if (label.label.empty())
        return {};
    if (!label.valid || label.label.size() > kLabelLength)
        return refused(SetOutcome::BadLabel, GroupField::Label, label.label);
    const std::optional<uint16_t> level = parse_unsigned(form.level);
    if (!level || *level < 1)
        return refused(SetOutcome::Invalid, GroupField::Level);
    const std::optional<uint16_t> indent = parse_unsigned(form.indent);
    if (!indent)
        return refused(SetOutcome::Invalid, GroupField::Indent);
    const std::optional<uint16_t> width = parse_unsigned(form.width);
    if (!width || *width < 1)
        return refused(SetOutcome::Invalid, GroupField::Width);
    const std::optional<uint16_t> above = parse_unsigned(form.blank_above);
    if (!above)
        return refused(SetOutcome::Invalid, GroupField::BlankAbove);
    const std::optional<uint16_t> below = parse_unsigned(form.blank_below);
    if (!below)
        return refused(SetOutcome::Invalid, GroupField::BlankBelow);
    if (!filled(form.expression))
        return refused(SetOutcome::Invalid, GroupField::Expression);
    if (!filled(form.heading))
        return refused(SetOutcome::Invalid, GroupField::Heading);
    return keyed_store<GroupField>(
        groups, selected, label.label, [](const TotalGroup &g) { return g.label.str(); },
        [&](TotalGroup &g, size_t at) {
            g.label.set(label.label);
            // The level depends on where the record ends up, which is known only inside this
            // callback, so the limit is applied here and not with the checks above. The group at
            // position 0 has none before it and gets level 1.
            g.level = stored_group_level(*level, at > 0 ? &groups[at - 1] : nullptr);
            g.indent = *indent;
            g.width = *width;
            g.blank_above = *above;
            g.blank_below = *below;
            set_text(g.group, word(form.expression));
            set_text(g.heading, word(form.heading));
            g.print_result = form.print_result ? 1 : 0;
            set_text(g.to_print, word(form.to_print));
            g.relation = word(form.relation);
            g.relation_alias.set(trim_blanks(form.relation_alias));
        });
}

SortForm sort_form(const TotalGroup &g) {
    SortForm f;
    // Anything but 'A' or 'D' is shown as no sorting, so the form holds one of three values.
    f.sort = g.sort == 'A' || g.sort == 'D' ? g.sort : ' ';
    f.sort_by = g.sort_by;
    f.top_count = number_text(g.top_count);
    f.filter = g.filter.text;
    f.aggregate = g.aggregate != 0;
    f.aggregate_label = g.aggregate_label;
    f.border = g.border != 0;
    f.only_if_more = g.only_if_more != 0;
    f.eject = g.eject != 0;
    return f;
}

// The only field that can be refused is parsed first, so on false the group is unchanged.
// refused_field is written only on false. A count of 0 is accepted.
bool store_sort(TotalGroup &g, const SortForm &form, SortField &refused_field) {
    const std::optional<uint16_t> top = parse_unsigned(form.top_count);
    if (!top) {
        refused_field = SortField::TopCount;
        return false;
    }
    g.sort = form.sort;
    g.sort_by = word(form.sort_by);
    g.top_count = *top;
    set_text(g.filter, word(form.filter));
    g.aggregate = form.aggregate ? 1 : 0;
    g.aggregate_label = word(form.aggregate_label);
    g.border = form.border ? 1 : 0;
    g.only_if_more = form.only_if_more ? 1 : 0;
    g.eject = form.eject ? 1 : 0;
    return true;
}

// The group's own label comes first, then the expression labels in their stored order; records
// without a label add no choice.
std::vector<std::string> sort_by_choices(const TotalGroup &g, const std::vector<TotalExpression> &expressions) {
    std::vector<std::string> out;
    if (!g.label.empty())
        out.push_back(g.label.str());
    for (const TotalExpression &e : expressions)
        if (!e.label.empty())
            out.push_back(e.label.str());
    return out;
}

// ---------------------------------------------------------------------
// Expressions
// ---------------------------------------------------------------------

ExpressionForm expression_form(const TotalExpression *e, uint16_t lines_per_row) {
    ExpressionForm f;
    // The line count belongs to the whole set of expressions, so it is filled in even for the
    // empty line of the list, where e is null and the other fields keep the form's defaults.
    f.lines = number_text(shown_line_count(lines_per_row));
    if (!e)
        return f;
    f.label = e->label.str();
    f.at_line = number_text(e->at_line);
    f.offset = number_text(e->offset);
    f.sub1 = e->sub1.text;
    f.sub2 = e->sub2.text;
    f.result = e->result.text;
    f.heading = e->heading.text;
    f.print_mode = e->print_mode;
    f.raw_group = e->raw_group.str();
    f.align = e->align;
    f.width = number_text(e->width);
    f.decimals = number_text(e->decimals);
    return f;
}

SetResult<ExpressionField> set_expression(std::vector<TotalExpression> &expressions, uint16_t &lines_per_row,
                                          int selected, const ExpressionForm &form) {
    // The line count is stored before the label is looked at, so it can be changed with no
    // expression typed. An invalid count is ignored while the label is empty and refused once
    // there is one.
    const std::optional<uint16_t> lines = parse_unsigned(form.lines);
    const bool lines_valid = lines && *lines >= 1;
    if (lines_valid)
        lines_per_row = *lines;
    const LabelCheck label = check_label(form.label);
    if (label.label.empty())
        return {};
    if (!lines_valid)
        return refused(SetOutcome::Invalid, ExpressionField::Lines);
    if (!label.valid || label.label.size() > kLabelLength)
        return refused(SetOutcome::BadLabel, ExpressionField::Label, label.label);
    const std::optional<uint16_t> at_line = parse_unsigned(form.at_line);
    if (!at_line || *at_line > *lines)
        return refused(SetOutcome::Invalid, ExpressionField::AtLine);
    const std::optional<uint16_t> offset = parse_unsigned(form.offset);
    if (!offset)
        return refused(SetOutcome::Invalid, ExpressionField::Offset);
    const std::optional<uint16_t> width = parse_unsigned(form.width);
    if (!width || *width < 1)
        return refused(SetOutcome::Invalid, ExpressionField::Width);
    // Width 5 takes 3 decimals (5 is not below 3 + 2) but not 4. The margin applies to 0 decimals
    // as well, so a width of 1 passes the width check and is then refused here, with Decimals as
    // the reported field.
    const std::optional<uint16_t> decimals = parse_unsigned(form.decimals);
    if (!decimals || unsigned(*width) < unsigned(*decimals) + kDecimalsMargin)
        return refused(SetOutcome::Invalid, ExpressionField::Decimals);
    return keyed_store<ExpressionField>(
        expressions, selected, label.label, [](const TotalExpression &e) { return e.label.str(); },
        [&](TotalExpression &e, size_t) {
            e.label.set(label.label);
            e.at_line = *at_line;
            e.offset = *offset;
            set_text(e.sub1, word(form.sub1));
            set_text(e.sub2, word(form.sub2));
            set_text(e.result, word(form.result));
            set_text(e.heading, word(form.heading));
            e.print_mode = form.print_mode;
            e.raw_group.set(trim_blanks(form.raw_group).substr(0, kRawGroupLength));
            e.align = form.align;
            e.width = *width;
            e.decimals = *decimals;
        });
}

// Groups without a label are skipped, so a position in the result need not be the position of the
// group.
std::vector<std::string> group_labels(const std::vector<TotalGroup> &groups) {
    std::vector<std::string> out;
    for (const TotalGroup &g : groups)
        if (!g.label.empty())
            out.push_back(g.label.str());
    return out;
}

// ---------------------------------------------------------------------
// Headlines
// ---------------------------------------------------------------------

std::vector<std::string> headline_spans(const std::vector<std::string> &labels) {
    // The first and last column entries are present even with no labels, so the list has at least
    // two entries. headline_form relies on this order when it falls back to the first or last
    // position.
    std::vector<std::string> out{kFirstColumn};
    for (const std::string &l : labels)
        if (!l.empty())
            out.push_back(l);
    out.push_back(kLastColumn);
    return out;
}

// Turns the stored labels into positions in spans. A label that is no longer there falls back to
// the widest span: from goes to 0 and to goes to the last entry. A null headline gives the line
// count and the last entry for to, the rest being the form's defaults.
HeadlineForm headline_form(const Headline *h, uint16_t headline_lines, const std::vector<std::string> &spans) {
    HeadlineForm f;
    f.lines = number_text(shown_line_count(headline_lines));
    const int last = int(spans.size()) - 1;
    f.to = last;
    if (!h)
        return f;
    auto find = [&](const std::string &label) {
        const auto it = std::find(spans.begin(), spans.end(), label);
        return it == spans.end() ? -1 : int(it - spans.begin());
    };
    f.text = h->text.text;
    const int from = find(h->from_label.str());
    const int to = find(h->to_label.str());
    f.from = from < 0 ? 0 : from;
    f.to = to < 0 ? last : to;
    f.at_line = number_text(h->at_line);
    f.align = h->align;
    return f;
}

// Accepts 0, unlike the line count of expressions, which must be at least 1.
std::optional<uint16_t> headline_line_count(const HeadlineForm &form) { return parse_unsigned(form.lines); }

// Inserts a new headline on each success and never replaces one, since there is no key to match.
// An empty text is therefore a refusal here, not a case of nothing to store.
SetResult<HeadlineField> set_headline(std::vector<Headline> &headlines, uint16_t &headline_lines, int selected,
                                      const HeadlineForm &form, const std::vector<std::string> &spans) {
    const std::optional<uint16_t> lines = headline_line_count(form);
    if (!lines)
        return refused(SetOutcome::Invalid, HeadlineField::Lines);
    headline_lines = *lines;
    if (!filled(form.text))
        return refused(SetOutcome::Invalid, HeadlineField::Text);
    // The positions index spans when the labels are stored, so both must be in range first; -1, a
    // list with no selection, is refused.
    const auto chosen = [&](int i) { return i >= 0 && size_t(i) < spans.size(); };
    if (!chosen(form.from))
        return refused(SetOutcome::Invalid, HeadlineField::From);
    if (!chosen(form.to))
        return refused(SetOutcome::Invalid, HeadlineField::To);
    const std::optional<uint16_t> at_line = parse_unsigned(form.at_line);
    if (!at_line || *at_line > *lines)
        return refused(SetOutcome::Invalid, HeadlineField::AtLine);
    const size_t at = insert_position(headlines.size(), selected);
    try {
        headlines.insert(headlines.begin() + std::ptrdiff_t(at), Headline{});
    } catch (const std::bad_alloc &) {
        return refused(SetOutcome::NoMemory, HeadlineField::Text);
    }
    // Taken after the insert, which may move the elements; the reference holds because the vector
    // is not changed again.
    Headline &h = headlines[at];
    set_text(h.text, word(form.text));
    h.at_line = *at_line;
    h.align = form.align;
    h.from_label.set(spans[size_t(form.from)]);
    h.to_label.set(spans[size_t(form.to)]);
    SetResult<HeadlineField> r;
    r.outcome = SetOutcome::Stored;
    r.stored = int(at);
    // Tells the list on the dialog to add a line instead of deleting the old one first.
    r.inserted = true;
    return r;
}

// ---------------------------------------------------------------------
// The default total
// ---------------------------------------------------------------------

TotalDefinition default_total(const std::string &alias, const std::vector<TableField> &fields,
                              const std::string &total_of_file) {
    TotalDefinition t{};
    t.name.set(alias);
    t.alias.set(alias);
    t.lines_per_row = 1;
    t.page_range = 'A';
    t.copies = 1;
    t.preview = 1;
    const std::string alias_lower = ansi_lower(alias);

    TotalGroup g{};
    g.level = 1;
    g.sort = ' ';
    g.print_result = 1;
    // The first 'C' field in table order becomes the group. With alias SALES and a field CITY of
    // length 15, the group expression is sales->city, the heading is "CITY" in quotes, the width
    // 15 and the group column 17.
    const auto character =
        std::find_if(fields.begin(), fields.end(), [](const TableField &f) { return f.type == 'C'; });
    if (character != fields.end()) {
        const std::string name = ansi_lower(character->name);
        // Only the label is cut to length; the expression below keeps the full field name, which
        // it needs to refer to the field.
        g.label.set(name.substr(0, kLabelLength));
        set_text(g.group, alias_lower + "->" + name);
        set_text(g.heading, "\"" + character->name + "\"");
        g.width = character->length;
        t.group_column_width = uint16_t(character->length + kLabelColumnMargin);
        t.print_total = 1;
    } else {
        // With no character field, total_of_file is used as the group expression; no heading is
        // set and print_total is not switched on.
        g.label.set(kNoCharacterLabel);
        set_text(g.group, total_of_file);
        g.width = kNoCharacterGroupWidth;
        t.group_column_width = kNoCharacterGroupWidth;
    }
    t.groups.push_back(std::move(g));

    TotalExpression e{};
    e.at_line = 1;
    e.print_mode = 'R';
    e.align = 'R';
    // The first 'N' field becomes the expression to total. Without one, the constant "1" takes its
    // place under the "Qtty" heading.
    const auto numeric = std::find_if(fields.begin(), fields.end(), [](const TableField &f) { return f.type == 'N'; });
    if (numeric != fields.end()) {
        const std::string name = ansi_lower(numeric->name);
        e.label.set(name.substr(0, kLabelLength));
        set_text(e.sub1, alias_lower + "->" + name);
        set_text(e.heading, "\"" + numeric->name + "\"");
        e.width = uint16_t(numeric->length + kNumericWidthMargin);
        e.decimals = numeric->decimals;
    } else {
        e.label.set(kNoNumericLabel);
        set_text(e.sub1, std::string(kCountOne));
        set_text(e.heading, std::string(kNoNumericHeading));
        e.width = kNewExpressionWidth;
    }
    // Built from the label as stored, after any cut, so it has to follow both branches: the label
    // amount gives amount1.
    set_text(e.result, e.label.str() + "1");
    t.expressions.push_back(std::move(e));
    return t;
}

}  // namespace tess::app
