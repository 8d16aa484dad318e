// The rules of the total definitions: what the number and label fields
// accept, how a Set of each list finds, updates or inserts its record, the
// levels of groups, the spans of headlines, and the default total.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/totals/total_definitions.h"

namespace tess::test {
namespace {

using app::SetOutcome;

// Numbers must fit 16 bits unsigned: 65535 passes and 65536 gives no value. Blanks around the
// digits are dropped, while a blank between them, a sign, a letter or an empty field gives no
// value. A label comes back trimmed and in lower case even when it is invalid, so "net sum" can
// still be shown to the user. The byte C9 is lowered to E9 and yet refused, as letters outside
// ASCII are not valid in a label.
TEST(TotalRules, NumbersAndLabels) {
    struct Number {
        const char *typed;
        std::optional<uint16_t> value;
    };
    for (const Number &c : std::initializer_list<Number>{{"12", 12},
                                                         {"  7 ", 7},
                                                         {"0", 0},
                                                         {"65535", 65535},
                                                         {"65536", std::nullopt},
                                                         {"", std::nullopt},
                                                         {"   ", std::nullopt},
                                                         {"-1", std::nullopt},
                                                         {"+1", std::nullopt},
                                                         {"1 2", std::nullopt},
                                                         {"3a", std::nullopt}}) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(app::parse_unsigned(c.typed), c.value);
    }
    struct Label {
        const char *typed;
        const char *label;
        bool valid;
    };
    for (const Label &c : std::initializer_list<Label>{{" Region ", "region", true},
                                                       {"NET_2", "net_2", true},
                                                       {"net sum", "net sum", false},
                                                       {"a-b", "a-b", false},
                                                       {"CAF\xc9", "caf\xe9", false}}) {
        SCOPED_TRACE(c.typed);
        const app::LabelCheck l = app::check_label(c.typed);
        EXPECT_EQ(l.label, c.label);
        EXPECT_EQ(l.valid, c.valid);
    }
}

// A form that set_group accepts as it stands, for example S->region with the heading "region" in
// quotes. Tests change single fields of it, so that a refusal can come only from the changed
// field.
app::GroupForm group(const char *label, const char *level) {
    app::GroupForm f;
    f.label = label;
    f.level = level;
    f.width = "10";
    f.expression = std::string("S->") + label;
    f.heading = std::string("\"") + label + "\"";
    return f;
}

// The groups as the list shows them, joined by semicolons. group_line puts one tab before the
// label for each level below the first, so a single string checks order, labels and levels
// together.
std::string lines(const std::vector<app::TotalGroup> &groups) {
    std::string out;
    for (const app::TotalGroup &g : groups)
        out += app::group_line(g) + ";";
    return out;
}

// A new group goes at most one level deeper than the group before it: typed as 3, 5 and 9, the
// three groups get the levels 1, 2 and 3.
TEST(TotalRules, GroupLevelsFollowTheGroupBefore) {
    std::vector<app::TotalGroup> groups;
    // The first group is level 1 whatever was typed.
    EXPECT_EQ(app::set_group(groups, -1, group("region", "3")).outcome, SetOutcome::Stored);
    // Five after a level 1 is level 2; the same again keeps 3 at most.
    EXPECT_EQ(app::set_group(groups, -1, group("city", "5")).outcome, SetOutcome::Stored);
    EXPECT_EQ(app::set_group(groups, -1, group("shop", "9")).outcome, SetOutcome::Stored);
    EXPECT_EQ(lines(groups), "region;\tcity;\t\tshop;");
    // A sibling inserted before "shop" (line 2 selected) at level 2.
    app::SetResult<app::GroupField> r = app::set_group(groups, 2, group("Dept", "2"));
    // The new group takes index 2, the selected line, and "shop" moves on to index 3.
    EXPECT_EQ(r.stored, 2);
    EXPECT_TRUE(r.inserted);
    EXPECT_EQ(lines(groups), "region;\tcity;\tdept;\t\tshop;");
    // The label of an existing group with another level: updated in place,
    // its place kept, whatever line is selected.
    groups[1].sort = 'D';
    // A made-up compiled code, there only so that its clearing by the next Set can be seen.
    groups[1].group.code = {1, 2, 3};
    // Labels are compared in lower case, so "CITY" finds the stored "city".
    app::GroupForm again = group("CITY", "1");
    again.width = "30";
    // Index 4 lies past the last of the four lines; the label alone decides which record is
    // updated.
    r = app::set_group(groups, 4, again);
    EXPECT_EQ(r.stored, 1);
    EXPECT_FALSE(r.inserted);
    // Only "city" changes its level. "dept" at 2 and "shop" at 3 keep theirs, which still go down
    // one step at a time from level 1.
    EXPECT_EQ(lines(groups), "region;city;\tdept;\t\tshop;");
    EXPECT_EQ(groups[1].width, 30);
    EXPECT_EQ(groups[1].sort, 'D');             // what the dialog does not show is kept
    EXPECT_TRUE(groups[1].group.code.empty());  // its code no longer matches its text
    // The first group stays at level 1 when set again with another level.
    app::set_group(groups, 0, group("region", "2"));
    EXPECT_EQ(groups[0].level, 1);
}

TEST(TotalRules, AGroupSetIsRefusedAtItsFirstInvalidField) {
    struct Case {
        const char *what;
        app::GroupForm form;
        SetOutcome outcome;
        app::GroupField field;
    };
    // Takes the valid "region" form and applies one change, so each case below has exactly one
    // fault.
    auto with = [](auto change) {
        app::GroupForm f = group("region", "1");
        change(f);
        return f;
    };
    // An empty label is kept apart from a bad one: it means there is nothing to store, while a
    // label with a blank inside is an error. Missing text and a zero level or width count as
    // invalid, as does an expression or heading that is not there.
    const Case cases[] = {
        {"empty label: nothing to store", with([](auto &f) { f.label = "  "; }), SetOutcome::NothingToStore,
         app::GroupField::Label},
        {"label with a blank", with([](auto &f) { f.label = "Net Sum"; }), SetOutcome::BadLabel,
         app::GroupField::Label},
        {"level missing", with([](auto &f) { f.level = ""; }), SetOutcome::Invalid, app::GroupField::Level},
        {"level 0", with([](auto &f) { f.level = "0"; }), SetOutcome::Invalid, app::GroupField::Level},
        {"indent not a number", with([](auto &f) { f.indent = "x"; }), SetOutcome::Invalid, app::GroupField::Indent},
        {"width 0, the default of a new group", with([](auto &f) { f.width = "0"; }), SetOutcome::Invalid,
         app::GroupField::Width},
        {"blank lines below negative", with([](auto &f) { f.blank_below = "-1"; }), SetOutcome::Invalid,
         app::GroupField::BlankBelow},
        {"no group expression", with([](auto &f) { f.expression = app::TextWord(""); }), SetOutcome::Invalid,
         app::GroupField::Expression},
        {"no heading", with([](auto &f) { f.heading.reset(); }), SetOutcome::Invalid, app::GroupField::Heading},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<app::TotalGroup> groups;
        const app::SetResult<app::GroupField> r = app::set_group(groups, -1, c.form);
        EXPECT_EQ(r.outcome, c.outcome);
        // With nothing to store no field is at fault, so the field is not compared.
        if (c.outcome != SetOutcome::NothingToStore) {
            EXPECT_EQ(r.field, c.field);
        }
        // A refused Set leaves the list untouched.
        EXPECT_TRUE(groups.empty());
    }
    std::vector<app::TotalGroup> groups;
    // The refused label is handed back in its lower-case form.
    EXPECT_EQ(app::set_group(groups, -1, with([](auto &f) { f.label = "Net Sum"; })).label, "net sum");
}

// The width must leave room for the decimals, the point and a digit before it: 4 decimals need a
// width of 6, and 5 is refused. The line to print at may run from 0 up to the number of lines, so
// 3 of 2 is refused.
TEST(TotalRules, ExpressionSetsCheckLinesWidthAndDecimals) {
    struct Case {
        const char *what;
        const char *lines, *at_line, *width, *decimals;
        SetOutcome outcome;
        app::ExpressionField field;
    };
    // The empty braces in the two stored cases only fill the field member, which is not compared
    // when the outcome is Stored.
    const Case cases[] = {
        {"width 5 with 4 decimals", "1", "1", "5", "4", SetOutcome::Invalid, app::ExpressionField::Decimals},
        {"width 6 with 4 decimals", "1", "1", "6", "4", SetOutcome::Stored, {}},
        {"at line 0: never printed, accepted", "1", "0", "10", "0", SetOutcome::Stored, {}},
        {"at line below the lines", "2", "3", "10", "0", SetOutcome::Invalid, app::ExpressionField::AtLine},
        {"no lines", "0", "0", "10", "0", SetOutcome::Invalid, app::ExpressionField::Lines},
        {"width 0", "1", "1", "0", "0", SetOutcome::Invalid, app::ExpressionField::Width},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<app::TotalExpression> list;
        // The number of lines is kept outside the expressions and passed by reference, since a Set
        // can change it along with the list. It starts again at 1 for each case.
        uint16_t lines = 1;
        // With no expression to show, the form holds the defaults. Given a label, they are enough
        // for a Set to be stored.
        app::ExpressionForm f = app::expression_form(nullptr, lines);
        f.label = "Amount";
        f.lines = c.lines;
        f.at_line = c.at_line;
        f.width = c.width;
        f.decimals = c.decimals;
        const app::SetResult<app::ExpressionField> r = app::set_expression(list, lines, -1, f);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome == SetOutcome::Stored) {
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].label.str(), "amount");
        } else {
            EXPECT_EQ(r.field, c.field);
            EXPECT_TRUE(list.empty());
        }
    }
    // The defaults of a new expression, and "No. of lines" stored by any
    // Set, one with an empty label included.
    uint16_t lines = 0;
    app::ExpressionForm f = app::expression_form(nullptr, lines);
    EXPECT_EQ(f.lines, "1");  // shown as 1 below 1
    EXPECT_EQ(f.at_line, "1");
    EXPECT_EQ(f.offset, "2");
    EXPECT_EQ(f.width, "10");
    EXPECT_EQ(f.decimals, "0");
    EXPECT_EQ(f.print_mode, 'R');
    EXPECT_EQ(f.align, 'R');
    std::vector<app::TotalExpression> list;
    f.lines = "3";
    // The form never got a label, so no expression is added, but the 3 typed as the number of
    // lines still reaches the caller's variable.
    EXPECT_EQ(app::set_expression(list, lines, -1, f).outcome, SetOutcome::NothingToStore);
    EXPECT_EQ(lines, 3);
}

TEST(TotalRules, TotalsAreKeyedByTheirUpperCaseName) {
    // The total starts with two groups, so that the update below can show they survive it.
    app::TotalList list(1);
    list[0].name.set("SALES");
    list[0].groups.resize(2);
    app::TotalForm f;
    // Trimmed and put in upper case, this is the stored name SALES, so the Sets below address the
    // existing total.
    f.name = "  sales ";
    f.group_column_width = "0";
    EXPECT_EQ(app::set_total(list, 1, f).field, app::TotalField::GroupColumnWidth);
    // One above the highest width accepted; the range runs from 1 to 32767, the largest signed
    // 16-bit value.
    f.group_column_width = "32768";
    EXPECT_EQ(app::set_total(list, 1, f).outcome, SetOutcome::Invalid);
    f.group_column_width = "32767";
    f.output = " TOT.DBF ";
    const app::SetResult<app::TotalField> r = app::set_total(list, 1, f);
    EXPECT_EQ(r.outcome, SetOutcome::Stored);
    // The name was found, so the total is updated in place although the selected line, 1, is past
    // the end of the list.
    EXPECT_FALSE(r.inserted);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].group_column_width, 32767);
    EXPECT_EQ(list[0].output.str(), "TOT.DBF");
    EXPECT_EQ(list[0].groups.size(), 2u);  // a total keeps what the dialog does not show
    // A new name goes before the selected line; an empty one stores nothing.
    f.name = "by region";
    EXPECT_TRUE(app::set_total(list, 0, f).inserted);
    EXPECT_EQ(list[0].name.str(), "BY REGION");
    f.name = "   ";
    EXPECT_EQ(app::set_total(list, 0, f).outcome, SetOutcome::NothingToStore);
    EXPECT_EQ(list.size(), 2u);
}

TEST(TotalRules, HeadlinesAreAlwaysAddedAndTheirSpansFallBack) {
    // The empty label in the middle is left out, and the two fixed entries enclose the rest. The
    // form's From and To are indexes into this list, here 0 to 3.
    const std::vector<std::string> spans = app::headline_spans({"region", "", "amount"});
    EXPECT_EQ(spans, (std::vector<std::string>{"First Col", "region", "amount", "Last Col"}));
    std::vector<app::Headline> list;
    uint16_t lines = 0;
    app::HeadlineForm f = app::headline_form(nullptr, lines, spans);
    // A new headline is centred and spans everything, from the first entry to the last.
    EXPECT_EQ(f.from, 0);
    EXPECT_EQ(f.to, 3);
    EXPECT_EQ(f.align, 'C');
    f.lines = "2";
    f.text = "\"Sales\"";
    f.from = 1;
    EXPECT_EQ(app::set_headline(list, lines, -1, f, spans).outcome, SetOutcome::Stored);
    // The very same form is stored a second time: a headline has no key by which an existing one
    // could be found, unlike groups and totals.
    EXPECT_EQ(app::set_headline(list, lines, -1, f, spans).outcome, SetOutcome::Stored);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(lines, 2);
    // The chosen indexes are stored as the labels they stand for: From 1 became "region", and To,
    // left at 3, became "Last Col".
    EXPECT_EQ(list[0].from_label.str(), "region");
    EXPECT_EQ(list[0].to_label.str(), "Last Col");
    // What is refused.
    for (auto change : std::initializer_list<void (*)(app::HeadlineForm &)>{
             [](app::HeadlineForm &h) { h.text.reset(); }, [](app::HeadlineForm &h) { h.from = -1; },
             [](app::HeadlineForm &h) { h.to = 9; }, [](app::HeadlineForm &h) { h.at_line = "3"; },
             [](app::HeadlineForm &h) { h.lines = "x"; }}) {
        app::HeadlineForm bad = f;
        change(bad);
        EXPECT_EQ(app::set_headline(list, lines, -1, bad, spans).outcome, SetOutcome::Invalid);
    }
    EXPECT_EQ(list.size(), 2u);
    // A stored label no longer in the lists: From is "First Col", To the
    // last entry.
    list[0].from_label.set("gone");
    list[0].to_label.set("gone");
    // Going back from labels to indexes, a label that is not found falls to the outer end on its
    // side, so the headline then covers the full width.
    const app::HeadlineForm shown = app::headline_form(&list[0], lines, spans);
    EXPECT_EQ(shown.from, 0);
    EXPECT_EQ(shown.to, 3);
}

TEST(TotalRules, TheDefaultTotalComesFromTheFirstCharacterAndNumericFields) {
    // Each field gives its name, type, width and decimals. The date field comes first and is
    // passed over; REGION wins over CITY because it stands earlier, and QUANTITIES is the only
    // numeric field.
    const app::TotalDefinition t = app::default_total(
        "SALES", {{"SOLD", 'D', 8, 0}, {"REGION", 'C', 12, 0}, {"CITY", 'C', 20, 0}, {"QUANTITIES", 'N', 7, 2}},
        "'Total of File'");
    EXPECT_EQ(t.name.str(), "SALES");
    EXPECT_EQ(t.alias.str(), "SALES");
    EXPECT_EQ(t.lines_per_row, 1);
    EXPECT_EQ(t.page_range, 'A');
    EXPECT_EQ(t.copies, 1);
    EXPECT_EQ(t.preview, 1);
    EXPECT_TRUE(t.output.empty());
    EXPECT_EQ(t.group_column_width, 14);
    EXPECT_EQ(t.print_total, 1);
    ASSERT_EQ(t.groups.size(), 1u);
    const app::TotalGroup &g = t.groups[0];
    EXPECT_EQ(g.level, 1);
    EXPECT_EQ(g.sort, ' ');
    EXPECT_EQ(g.print_result, 1);
    EXPECT_EQ(g.label.str(), "region");
    // Expressions name the field through the alias, both in lower case, while the heading keeps
    // the field name's upper case inside quotes.
    EXPECT_EQ(g.group.text, app::TextWord("sales->region"));
    EXPECT_EQ(g.heading.text, app::TextWord("\"REGION\""));
    EXPECT_EQ(g.width, 12);
    ASSERT_EQ(t.expressions.size(), 1u);
    const app::TotalExpression &e = t.expressions[0];
    EXPECT_EQ(e.label.str(), "quantitie");  // a ten-letter name cut to nine
    // The expression needs the full field name; only the label is cut.
    EXPECT_EQ(e.sub1.text, app::TextWord("sales->quantities"));
    // The result refers to the label as it was cut, with a 1 added, so label and result have to
    // change together.
    EXPECT_EQ(e.result.text, app::TextWord("quantitie1"));
    EXPECT_EQ(e.heading.text, app::TextWord("\"QUANTITIES\""));
    // The width is 10 although the field itself is 7 wide, while the decimals are taken over from
    // the field.
    EXPECT_EQ(e.width, 10);
    EXPECT_EQ(e.decimals, 2);
    EXPECT_EQ(e.at_line, 1);
    EXPECT_EQ(e.print_mode, 'R');
    EXPECT_EQ(e.align, 'R');

    // Neither kind of field: the whole file as one group, counted.
    const app::TotalDefinition bare =
        app::default_total("LOG", {{"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}}, "'Total of File'");
    ASSERT_EQ(bare.groups.size(), 1u);
    EXPECT_EQ(bare.groups[0].label.str(), "group");
    // The group expression is the constant text passed in, the same for each record, so the group
    // never changes and takes in the whole file.
    EXPECT_EQ(bare.groups[0].group.text, app::TextWord("'Total of File'"));
    EXPECT_EQ(bare.groups[0].width, 25);
    EXPECT_EQ(bare.group_column_width, 25);
    // Print total is off here, where the one group already covers the file, and on in the
    // definition above.
    EXPECT_EQ(bare.print_total, 0);
    ASSERT_EQ(bare.expressions.size(), 1u);
    EXPECT_EQ(bare.expressions[0].label.str(), "expr");
    // Adding the constant 1 for each record gives the number of records.
    EXPECT_EQ(bare.expressions[0].sub1.text, app::TextWord("1"));
    EXPECT_EQ(bare.expressions[0].heading.text, app::TextWord("\"Qtty\""));
    EXPECT_EQ(bare.expressions[0].result.text, app::TextWord("expr1"));
    EXPECT_EQ(bare.expressions[0].width, 10);
}

}  // namespace
}  // namespace tess::test
