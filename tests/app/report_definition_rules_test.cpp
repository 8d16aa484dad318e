// The rules of the report definitions without their dialogs: number
// fields, keys and labels, the checks of groups, expressions and
// headlines in field order, the keyed Set, the labels a headline spans,
// and the expressions made from browse columns.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/reports/report_definitions.h"

namespace tess::test {
namespace {

using app::ExpressionField;
using app::GroupField;
using app::HeadlineField;
using app::ReportExpression;
using app::ReportGroup;

// unsigned_field trims blanks around the number and gives an empty optional for everything else
// that is not plain digits, a sign included. 65535 is the top of uint16_t, so 65536 must be
// refused and not wrapped to 0. 99999999999 does not fit in 32 bits either, which catches a parser
// that narrows before it compares.
TEST(ReportRules, NumberFieldsTakeUnsignedSixteenBitIntegersOnly) {
    const struct {
        const char *typed;
        std::optional<uint16_t> value;
    } cases[] = {
        {"0", 0},
        {" 12 ", 12},
        {"65535", 65535},
        {"65536", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"99999999999", std::nullopt},
    };
    // The quotes around the typed text make the rows of nothing but blanks readable in a failure
    // message.
    for (const auto &c : cases)
        EXPECT_EQ(app::unsigned_field(c.typed), c.value) << '"' << c.typed << '"';
}

// Keys and labels are normalized in opposite directions: report_key trims and raises to upper
// case, report_label trims and lowers. Only the label comes with a verdict, since a key is made to
// fit and a label can be refused.
TEST(ReportRules, NamesAndLabelsAreNormalizedAndLabelsChecked) {
    EXPECT_EQ(app::report_key("  sales by region "), "SALES BY REGION");
    EXPECT_EQ(app::report_key("caf\xe9"), "CAF\xc9");  // code page 1252 upper case
    // An overlong key is cut, not refused: 70 letters come back as 63.
    EXPECT_EQ(app::report_key(std::string(70, 'a')), std::string(63, 'A'));

    // A refused label still carries its normalized text, so a message can quote it. An empty label
    // is not invalid, because it means that there is nothing to store.
    const struct {
        const char *typed;
        const char *text;
        bool invalid;
    } labels[] = {
        {" Region ", "region", false}, {"city_2", "city_2", false},      {"", "", false},
        {"a-b", "a-b", true},          {"two words", "two words", true}, {"\xc4rea", "\xe4rea", true},
    };
    for (const auto &l : labels) {
        const app::Label got = app::report_label(l.typed);
        EXPECT_EQ(got.text, l.text) << l.typed;
        EXPECT_EQ(got.invalid, l.invalid) << l.typed;
    }

    // group_line writes one tab for each level passed to it. The level is an argument and not the
    // group's own indent, which stays untouched here.
    ReportGroup g;
    g.label.set("city");
    EXPECT_EQ(app::group_line(g, 0), "city");
    EXPECT_EQ(app::group_line(g, 2), "\t\tcity");
}

// check_group looks at label, indent, above and below in that order and reports the first that
// fails: "re-gion" with indent "x" gives Label, not Indent. An empty label ends the check before
// the numbers are looked at, so three bad numbers still give None.
TEST(ReportRules, AGroupIsCheckedFieldByFieldAndAnEmptyLabelStoresNothing) {
    const struct {
        app::GroupInput in;
        GroupField invalid;
    } cases[] = {
        {{"region", "0", "1", "2"}, GroupField::None},   {{"", "x", "x", "x"}, GroupField::None},  // nothing to store
        {{"re-gion", "x", "0", "0"}, GroupField::Label}, {{"region", "x", "0", "0"}, GroupField::Indent},
        {{"region", "0", "-1", "0"}, GroupField::Above}, {{"region", "0", "0", ""}, GroupField::Below},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::check_group(c.in).invalid, c.invalid) << c.in.label << "/" << c.in.indent;
    // The accepted values come back already normalized, so a caller can store them without
    // trimming or converting again.
    const app::GroupValues v = app::check_group({" Region ", " 4", "1 ", "2"});
    EXPECT_EQ(v.label.text, "region");
    EXPECT_EQ(v.indent, 4);
    EXPECT_EQ(v.above, 1);
    EXPECT_EQ(v.below, 2);
}

// The number of lines is checked first and needs no label, because it belongs to the whole report.
// After it an empty label ends the check. The line must lie between 0 and the number of lines:
// with "2" lines, "2" passes and "3" gives AtLine. A width of 0 is refused.
TEST(ReportRules, AnExpressionIsCheckedAgainstItsLinesPerRecord) {
    const struct {
        app::ExpressionInput in;
        ExpressionField invalid;
    } cases[] = {
        {{"2", "amount", "2", "0", "1"}, ExpressionField::None},
        {{"2", "amount", "0", "0", "1"}, ExpressionField::None},  // never printed
        {{"2", "amount", "3", "0", "1"}, ExpressionField::AtLine},
        {{"0", "amount", "1", "0", "1"}, ExpressionField::Lines},
        {{"0", "", "1", "0", "1"}, ExpressionField::Lines},  // checked without a label too
        {{"2", "", "9", "x", "0"}, ExpressionField::None},   // nothing else to store
        {{"2", "am.t", "1", "0", "1"}, ExpressionField::Label},
        {{"2", "amount", "1", "", "1"}, ExpressionField::Offset},
        {{"2", "amount", "1", "0", "0"}, ExpressionField::Width},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::check_expression(c.in).invalid, c.invalid)
            << c.in.lines << "/" << c.in.label << "/" << c.in.at_line << "/" << c.in.width;
    const app::ExpressionValues v = app::check_expression({"3", "Amount", "2", "5", "12"});
    EXPECT_EQ(v.lines, 3);
    EXPECT_EQ(v.label.text, "amount");
    EXPECT_EQ(v.at_line, 2);
    EXPECT_EQ(v.offset, 5);
    EXPECT_EQ(v.width, 12);
    // The number of lines is returned even when the other fields are empty, so it can be stored
    // without an expression.
    EXPECT_EQ(app::check_expression({"4", "", "", "", ""}).lines, 4);
}

TEST(ReportRules, AHeadlineNeedsItsTextBothEndsAndALineWithinTheHeadLines) {
    const struct {
        app::HeadlineInput in;
        HeadlineField invalid;
    } cases[] = {
        {{"2", "2", true, true, true}, HeadlineField::None},   {{"0", "0", true, true, true}, HeadlineField::None},
        {{"x", "1", true, true, true}, HeadlineField::Lines},  {{"2", "1", false, true, true}, HeadlineField::Text},
        {{"2", "1", true, false, true}, HeadlineField::From},  {{"2", "1", true, true, false}, HeadlineField::To},
        {{"1", "2", true, true, true}, HeadlineField::AtLine},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::check_headline(c.in).invalid, c.invalid) << c.in.lines << "/" << c.in.at_line;

    // Only the first of the two groups gets a label. The other must be left out of the labels
    // below, or a headline could span to an empty name.
    std::vector<ReportGroup> groups(2);
    groups[0].label.set("region");
    std::vector<ReportExpression> expressions(2);
    expressions[0].label.set("amount");
    expressions[1].label.set("qty");
    const std::vector<std::string> labels = app::span_labels(groups, expressions);
    EXPECT_EQ(labels, (std::vector<std::string>{"First Col", "region", "amount", "qty", "Last Col"}));
    // The last argument tells which end is looked up. A label that is gone falls back to the
    // outermost column of its end: index 0 for From, index 4 of the five labels for To.
    EXPECT_EQ(app::span_choice(labels, "qty", false), 3u);
    EXPECT_EQ(app::span_choice(labels, "gone", false), 0u);
    EXPECT_EQ(app::span_choice(labels, "gone", true), 4u);
}

// Joins the labels in list order, so one comparison checks both the order and the number of
// groups.
std::string labels_of(const std::vector<ReportGroup> &list) {
    std::string out;
    for (const ReportGroup &g : list)
        out += g.label.str() + ";";
    return out;
}

TEST(ReportRules, SetUpdatesTheSameKeyInPlaceAndInsertsANewOneBeforeTheSelectedLine) {
    std::vector<ReportGroup> list(2);
    list[0].label.set("region");
    list[0].indent = 7;
    list[1].label.set("city");
    // The writer sets the label and blank_above only. That leaves indent as a witness: its 7
    // survives an update in place but would be lost if the group were replaced by a fresh one.
    auto fill = [](const char *label, uint16_t above) {
        return [=](ReportGroup &g) {
            g.label.set(label);
            g.blank_above = above;
        };
    };

    // The same label, selected elsewhere: updated where it stands, keeping
    // what Set does not write.
    app::SetResult r = app::keyed_set(list, 1, "region", fill("region", 3));
    EXPECT_EQ(r.outcome, app::SetOutcome::Stored);
    EXPECT_EQ(r.stored, 0);
    EXPECT_FALSE(r.inserted);
    EXPECT_EQ(labels_of(list), "region;city;");
    EXPECT_EQ(list[0].indent, 7);
    EXPECT_EQ(list[0].blank_above, 3);

    // A key not in the list goes in at the selected index: with 1 selected, "street" takes place 1
    // and "city" moves to 2.
    r = app::keyed_set(list, 1, "street", fill("street", 0));
    EXPECT_EQ(r.stored, 1);
    EXPECT_TRUE(r.inserted);
    EXPECT_EQ(labels_of(list), "region;street;city;");

    // The empty line after the records, or no selection: at the end.
    app::keyed_set(list, 3, "zip", fill("zip", 0));
    app::keyed_set(list, -1, "box", fill("box", 0));
    EXPECT_EQ(labels_of(list), "region;street;city;zip;box;");

    // An empty key is turned away before the list changes, so the five groups remain.
    EXPECT_EQ(app::keyed_set(list, 0, "", fill("", 0)).outcome, app::SetOutcome::NothingToStore);
    EXPECT_EQ(list.size(), 5u);
}

// The code bytes are filled in so that the test can show they are not carried over to an
// expression, while the text is.
app::ColumnEntry column(const char *expression, const char *heading, uint16_t width, char align, bool disabled) {
    app::ColumnEntry c;
    c.expression.text = expression;
    c.expression.code = {1, 2, 3};
    c.heading.text = heading;
    c.width = width;
    c.alignment = align;
    c.disabled = disabled ? 1 : 0;
    return c;
}

// Labels count the expressions made and not the columns: "Price" is the second column but gets
// "1", as the disabled "Name" makes none.
TEST(ReportRules, ExpressionsFromColumnsSkipDisabledColumnsAndNumberThoseMade) {
    const std::vector<app::ColumnEntry> columns = {
        column("Name", "\"Name\"", 20, 'L', true),
        column("Price", "\"Price\"", 9, 'R', false),
        column("Born", "\"Born\"", 0, 'C', false),
    };
    const std::vector<ReportExpression> made = app::expressions_from_columns(columns);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].label.str(), "1");
    EXPECT_EQ(made[1].label.str(), "2");
    // The window's first column is disabled: no expression starts at 0.
    EXPECT_EQ(made[0].offset, 1);
    EXPECT_EQ(made[0].expression.text, "Price");
    EXPECT_TRUE(made[0].expression.code.empty());
    EXPECT_EQ(made[0].heading.text, "\"Price\"");
    EXPECT_EQ(made[0].width, 9);
    EXPECT_EQ(made[0].align, 'R');
    EXPECT_EQ(made[0].at_line, 1);
    EXPECT_EQ(made[0].print_total, 0);
    // A width left to the run is no printable width.
    EXPECT_EQ(made[1].width, app::kDefaultWidth);
    EXPECT_EQ(made[1].align, 'C');

    // The counterpart to the disabled first column: when it is enabled, its expression starts at
    // offset 0.
    const std::vector<ReportExpression> all = app::expressions_from_columns({column("A", "\"A\"", 3, 'L', false)});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].offset, 0);

    // default_report takes both name and alias from the database's alias and the same expressions
    // as expressions_from_columns, so the two must not drift apart.
    app::DatabaseEntry db;
    db.alias.set("CLIENT");
    const app::ReportDefinition r = app::default_report(db, columns);
    EXPECT_EQ(r.name.str(), "CLIENT");
    EXPECT_EQ(r.alias.str(), "CLIENT");
    EXPECT_EQ(r.lines_per_record, 1);
    EXPECT_EQ(r.page_range, 'A');
    EXPECT_EQ(r.preview, 1);
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.expressions, made);
    EXPECT_TRUE(r.groups.empty());
}

}  // namespace
}  // namespace tess::test
