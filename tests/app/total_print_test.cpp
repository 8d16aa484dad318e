// Printing a total: the first three of five members with the sum of the
// other two (shares included), a level-2 group left out where it has a
// single member, a raw value only on the rows of its group, one set of
// blank lines and one rule where two levels end together (measured on the
// PDF page), a preview left with "Print" printing again to the printer,
// and the layout rules of the columns and headlines.
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/output/output_job.h"
#include "app/output/output_job_state.h"
#include "app/output/output_windows.h"
#include "app/totals/total_print.h"
#include "app/totals/total_run.h"
#include "support/printing.h"
#include "total_run_fixture.h"

namespace tess::test {
namespace {

// The top of each word on the PDF's first page, by its text.
std::map<std::string, double> word_tops(const std::string &pdf) {
    const std::string html =
        tool_output("pdftotext", {"-bbox", "-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
    std::map<std::string, double> out;
    std::istringstream in(html);
    std::string line;
    while (std::getline(in, line)) {
        const size_t y = line.find("yMin=\"");
        const size_t gt = line.find('>');
        const size_t end = line.find("</word>");
        if (y == std::string::npos || gt == std::string::npos || end == std::string::npos)
            continue;
        out.emplace(line.substr(gt + 1, end - gt - 1), std::stod(line.substr(y + 6)));
    }
    return out;
}

class TotalPrintTest : public TotalFixture {
protected:
    app::TotalDefinition base(const std::string &name, const std::string &alias) {
        app::TotalDefinition t;
        t.name.set(name);
        t.alias.set(alias);
        t.group_column_width = 10;
        t.lines_per_row = 1;
        t.copies = 1;
        t.page_range = 'A';
        t.clipboard = 1;
        return t;
    }
    std::vector<std::string> print(app::TotalDefinition t) {
        app().env.totals.push_back(t);
        EXPECT_TRUE(app::run_total(app(), nullptr, int(app().env.totals.size()) - 1));
        EXPECT_EQ(p.boxes().size(), 0u);
        return lines_of(clipboard());
    }
};

TEST_F(TotalPrintTest, TheFirstThreeOfFiveMembersAndTheSumOfTheOtherTwo) {
    open_table("ITEMS.DBF", "ITEMS", {{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2}},
               {{"A", "10"}, {"B", "50"}, {"C", "30"}, {"D", "20"}, {"E", "40"}});
    app::TotalDefinition t = base("ITEMS", "ITEMS");
    app::TotalGroup g = total_group("name", 1, 6, "ITEMS->NAME", "'Name'");
    g.sort = 'D';
    g.sort_by = std::string("amount");
    g.top_count = 3;
    g.aggregate = 1;
    g.aggregate_label = std::string("'Others'");
    t.groups.push_back(g);
    t.expressions.push_back(total_expression("amount", "ITEMS->AMOUNT", "amount1", 'R', 10, 2, "'Amount'"));
    t.expressions.push_back(total_expression("share", "ITEMS->AMOUNT", "share1", 'D', 7, 1, "'Share'"));
    EXPECT_EQ(print(t), (std::vector<std::string>{
                            "\tName\tAmount\tShare",
                            "\tB     \t" + number(50, 10, 2) + "\t" + number(100.0 / 3, 7, 1),
                            "\tE     \t" + number(40, 10, 2) + "\t" + number(40 / 1.5, 7, 1),
                            "\tC     \t" + number(30, 10, 2) + "\t" + number(20, 7, 1),
                            "\tOthers\t" + number(30, 10, 2) + "\t" + number(20, 7, 1),
                        }));
    // A filter hides a member that still counts for the first n: of B, E
    // and C only B and C print, and E joins the others.
    app::TotalDefinition filtered = t;
    app::set_text(filtered.groups[0].filter, std::string("TMP->NAME <> 'E'"));
    EXPECT_EQ(print(filtered), (std::vector<std::string>{
                                   "\tName\tAmount\tShare",
                                   "\tB     \t" + number(50, 10, 2) + "\t" + number(100.0 / 3, 7, 1),
                                   "\tC     \t" + number(30, 10, 2) + "\t" + number(20, 7, 1),
                                   "\tOthers\t" + number(70, 10, 2) + "\t" + number(70 / 1.5, 7, 1),
                               }));
}

TEST_F(TotalPrintTest, ASingleMemberIsLeftOutAndARawValuePrintsOnItsGroupsRows) {
    open_table("SHOPS.DBF", "SHOPS", {{"REGION", 'C', 5}, {"CITY", 'C', 4}, {"AMOUNT", 'N', 6, 2}},
               {{"EAST", "PORT", "5"}, {"WEST", "ALB", "1"}, {"WEST", "BAY", "2"}, {"WEST", "ALB", "4"}});
    app::TotalDefinition t = base("SHOPS", "SHOPS");
    t.print_total = 1;
    t.groups.push_back(total_group("region", 1, 5, "SHOPS->REGION", "'Region'"));
    app::TotalGroup city = total_group("city", 2, 4, "SHOPS->CITY", "'City'");
    city.only_if_more = 1;
    t.groups.push_back(city);
    t.expressions.push_back(total_expression("amount", "SHOPS->AMOUNT", "amount1", 'R', 8, 2, "'Amount'"));
    app::TotalExpression mark = total_expression("mark", "", "'*' + TRIM(TMP->REGION)", 'V', 6, 0, "'Mark'");
    mark.align = 'L';
    mark.raw_group.set("REGION");
    t.expressions.push_back(mark);
    EXPECT_EQ(print(t), (std::vector<std::string>{
                            "\tRegion\tAmount\tMark",
                            "\tCity",
                            "\tTotal\t" + number(12, 8, 2) + "\t*",  // the first group's rows for a raw value
                            "\tEAST \t" + number(5, 8, 2) + "\t*EAST",
                            "\tWEST \t" + number(7, 8, 2) + "\t*WEST",
                            "\tALB \t" + number(5, 8, 2),
                            "\tBAY \t" + number(2, 8, 2),
                        }));
}

// A hidden member of a group with groups below it is one member, however
// many records lie under it: the filter's A counts once for the first two.
TEST_F(TotalPrintTest, AHiddenMemberAboveOtherGroupsCountsOnce) {
    open_table("SHOPS.DBF", "SHOPS", {{"REGION", 'C', 5}, {"CITY", 'C', 4}, {"AMOUNT", 'N', 6, 2}},
               {{"A", "A1", "1"}, {"A", "A2", "1"}, {"A", "A3", "1"}, {"B", "B1", "2"}, {"C", "C1", "3"}});
    app::TotalDefinition t = base("SHOPS", "SHOPS");
    app::TotalGroup region = total_group("region", 1, 5, "SHOPS->REGION", "'Region'");
    region.top_count = 3;
    app::set_text(region.filter, std::string("TMP->REGION <> 'A'"));
    t.groups.push_back(region);
    t.groups.push_back(total_group("city", 2, 4, "SHOPS->CITY", "'City'"));
    t.expressions.push_back(total_expression("amount", "SHOPS->AMOUNT", "amount1", 'R', 8, 2, "'Amount'"));
    EXPECT_EQ(print(t), (std::vector<std::string>{
                            "\tRegion\tAmount",
                            "\tCity",
                            "\tB    \t" + number(2, 8, 2),
                            "\tB1  \t" + number(2, 8, 2),
                            "\tC    \t" + number(3, 8, 2),
                            "\tC1  \t" + number(3, 8, 2),
                        }));
}

TEST_F(TotalPrintTest, TwoLevelsEndingTogetherGiveOneSetOfBlankLinesAndOneRule) {
    const std::string pdf = dir.file("levels.pdf");
    PdfProfile printer(pdf);
    open_table("LEVELS.DBF", "LEVELS",
               {{"COUNTRY", 'C', 6}, {"REGION", 'C', 6}, {"CITY", 'C', 6}, {"AMOUNT", 'N', 6, 2}},
               {{"CTRYA", "REGA", "XONE", "1"},
                {"CTRYA", "REGA", "XTWO", "2"},
                {"CTRYB", "REGB", "YONE", "3"},
                {"CTRYB", "REGB", "YTWO", "4"}});
    app::TotalDefinition t = base("LEVELS", "LEVELS");
    t.clipboard = 0;
    t.print = 1;
    // Every level draws a rule after its members and two blank lines
    // below itself.
    for (const auto &[label, level] :
         std::vector<std::pair<std::string, uint16_t>>{{"country", 1}, {"region", 2}, {"city", 3}}) {
        app::TotalGroup g = total_group(label, level, 6, "LEVELS->" + label, "'" + label + "'");
        g.border = 1;
        g.blank_below = 2;
        t.groups.push_back(g);
    }
    t.expressions.push_back(total_expression("amount", "LEVELS->AMOUNT", "amount1", 'R', 8, 2, "'Amount'"));
    app().env.totals.push_back(t);
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    const std::map<std::string, double> top = word_tops(pdf);
    for (const char *word : {"REGA", "XONE", "XTWO", "CTRYB"})
        ASSERT_TRUE(top.count(word)) << word;
    const double row = top.at("XONE") - top.at("REGA");     // a row
    const double ruled = top.at("XTWO") - top.at("XONE");   // a row, the city's rule and its gap
    const double ended = top.at("CTRYB") - top.at("XTWO");  // the city's and the region's levels end here
    EXPECT_GT(ruled, row);
    // One rule and the city's two blank lines; region and country add
    // neither.
    EXPECT_NEAR(ended, ruled + 2 * row, 1.0) << row << " " << ruled;
}

TEST_F(TotalPrintTest, APreviewLeftWithPrintPrintsAgainToThePrinter) {
    const std::string pdf = dir.file("again.pdf");
    PdfProfile printer(pdf);
    open_table("ITEMS.DBF", "ITEMS", {{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2}}, {{"APPLE", "10"}, {"PEAR", "5"}});
    app::TotalDefinition t = base("ITEMS", "ITEMS");
    t.clipboard = 0;
    t.preview = 1;
    t.groups.push_back(total_group("name", 1, 6, "ITEMS->NAME", "'Name'"));
    t.expressions.push_back(total_expression("amount", "ITEMS->AMOUNT", "amount1", 'R', 10, 2, "'Amount'"));
    app().env.totals.push_back(t);
    int previews = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        app::OutputJob *job = app::current_output();
        if (!job || !job->waiting || !app::preview_window(*job))
            return;
        ++previews;
        for (QPushButton *b : app::preview_window(*job)->findChildren<QPushButton *>())
            if (b->text() == "Print")
                b->click();
    });
    poll.start(5);
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    poll.stop();
    EXPECT_EQ(previews, 1);
    const std::string text = tool_output("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    EXPECT_NE(text.find("APPLE"), std::string::npos) << text;
    EXPECT_NE(text.find("PEAR"), std::string::npos) << text;
}

// ---------------------------------------------------------------------
// Layout rules
// ---------------------------------------------------------------------

TEST(TotalLayoutRules, ColumnsLinesAndHeadlineSpans) {
    app::TotalDefinition t;
    t.group_column_width = 10;
    t.groups.push_back(total_group("region", 1, 5, "x", "x"));
    t.groups.push_back(total_group("city", 2, 5, "x", "x"));
    t.groups[1].indent = 2;
    t.groups.push_back(total_group("shop", 3, 5, "x", "x"));
    t.groups[2].indent = 1;
    // amount and qty on line 1, hidden (not permitted) between them, note
    // without a print mode, and share on line 2.
    t.expressions.push_back(total_expression("amount", "a", "a", 'R', 8, 2, "x"));
    t.expressions.push_back(total_expression("hidden", "a", "a", 'R', 8, 2, "x"));
    t.expressions.push_back(total_expression("qty", "a", "a", 'R', 4, 0, "x"));
    t.expressions.push_back(total_expression("note", "a", "a", ' ', 4, 0, "x"));
    t.expressions.push_back(total_expression("share", "a", "a", 'L', 6, 1, "x"));
    t.expressions[4].at_line = 2;
    t.expressions[4].offset = 3;
    for (auto &e : t.expressions)
        e.permitted = 1;
    t.expressions[1].permitted = 0;
    const app::ColumnMetrics font{10, 20};
    // qty's font is twice as wide.
    const app::TotalLayout l = app::lay_out_total(t, font, {{10, 20}, {10, 20}, {20, 20}, {10, 20}, {10, 20}});
    EXPECT_EQ(l.group_width, 100);
    EXPECT_EQ(l.groups[0].left, 0);
    EXPECT_EQ(l.groups[1].left, 20);
    EXPECT_EQ(l.groups[2].left, 30);
    EXPECT_EQ(l.groups[2].width, 70);
    EXPECT_EQ(l.expressions[0].left, 110);  // offset 1
    EXPECT_EQ(l.expressions[0].width, 80);
    EXPECT_EQ(l.expressions[1].width, 0);  // not printed
    EXPECT_EQ(l.expressions[2].left, 200);
    EXPECT_EQ(l.expressions[2].width, 80);
    EXPECT_EQ(l.expressions[3].width, 0);
    EXPECT_EQ(l.expressions[4].left, 130);  // a new line starts at the group column
    EXPECT_EQ(l.total_width, 280);

    struct Case {
        const char *from, *to;
        int left, width;
    };
    const Case cases[] = {
        {"First Col", "Last Col", 0, 280}, {"city", "Last Col", 20, 260},
        {"amount", "qty", 110, 170},       {"hidden", "hidden", 110, 80},  // not printed: the printed one before it
        {"share", "share", 130, 60},       {"nothing", "First Col", 0, 280},
    };
    for (const Case &c : cases) {
        app::Headline h;
        h.from_label.set(c.from);
        h.to_label.set(c.to);
        const app::Column span = app::headline_span(t, l, h);
        EXPECT_EQ(span.left, c.left) << c.from << " " << c.to;
        EXPECT_EQ(span.width, c.width) << c.from << " " << c.to;
    }

    app::TotalExpression raw = total_expression("mark", "", "x", 'V', 4, 0, "x");
    EXPECT_TRUE(app::raw_value_prints(raw, "city"));
    raw.raw_group.set("CITY");
    EXPECT_TRUE(app::raw_value_prints(raw, "city"));
    EXPECT_FALSE(app::raw_value_prints(raw, "region"));
}

}  // namespace
}  // namespace tess::test
