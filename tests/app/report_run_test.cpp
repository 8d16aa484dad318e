// Reports run over a table the test makes, to the clipboard (compared line
// by line with what the test computes on its own) and to a PDF file; the
// run options dialog, Run Report and the REPORT function; and the pure
// rules of the run.

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/printer_context.h"
#include "app/output/output_job.h"
#include "app/output/output_windows.h"
#include "app/reports/report_print.h"
#include "app/reports/report_run.h"
#include "app/reports/report_run_rules.h"
#include "app/shell/commands.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/printing.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using app::ReportDefinition;
using app::ReportExpression;
using app::ReportGroup;

// ---------------------------------------------------------------------
// The rules
// ---------------------------------------------------------------------

TEST(ReportColumns, PlacesColumnsLineByLine) {
    // An input holds, in order, the line, the offset, the width in characters, the column's own
    // character width and whether the column is permitted. In the first case the second column
    // starts at 50 + 2 * 10 = 70 and is 3 * 8 = 24 wide, so the report is 94 wide.
    struct Case {
        const char *what;
        std::vector<app::ColumnInput> inputs;
        std::vector<std::pair<int, int>> places;  // left, width
        int report_width;
    };
    // Offsets are multiplied by this width even where a column has another character width. The
    // first case gives its second column a width of 8 so that mixing up the two shows in the
    // result.
    const int cw = 10;  // the report font's character
    const Case cases[] = {
        {"one line, offsets in the report's characters, widths in the column's",
         {{1, 0, 5, 10, true}, {1, 2, 3, 8, true}},
         {{0, 50}, {70, 24}},
         94},
        {"a greater line starts again at 0; the widest line is the width",
         {{1, 1, 4, 10, true}, {2, 0, 10, 10, true}, {2, 1, 2, 10, true}},
         {{10, 40}, {0, 100}, {110, 20}},
         130},
        {"a column not permitted takes no room and starts no line",
         {{1, 0, 4, 10, true}, {2, 0, 9, 10, false}, {1, 1, 2, 10, true}},
         {{0, 40}, {0, 0}, {50, 20}},
         70},
        {"a smaller line goes on where the last one ended",
         {{2, 0, 3, 10, true}, {1, 1, 3, 10, true}},
         {{0, 30}, {40, 30}},
         70},
    };
    // Places come back one for each input, in input order, with 0, 0 for a column not permitted.
    // The sizes are asserted first because the loop indexes both vectors together.
    for (const Case &c : cases) {
        const app::ColumnLayout layout = app::place_columns(c.inputs, cw);
        ASSERT_EQ(layout.columns.size(), c.places.size()) << c.what;
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(layout.columns[i].left, c.places[i].first) << c.what << ", column " << i;
            EXPECT_EQ(layout.columns[i].width, c.places[i].second) << c.what << ", column " << i;
        }
        EXPECT_EQ(layout.report_width, c.report_width) << c.what;
    }
}

// The left edge comes from the label named first, the right edge from the second, and a label may
// name a group as well as a column. Labels match without regard to case, and one that matches
// nothing leaves its side at the edge of the report, 0 or 300.
TEST(ReportHeadlines, SpanFromColumnToColumn) {
    app::SpanSources s;
    s.report_width = 300;
    s.groups = {{"region", {20, 280}, true}};
    // Spans are given as left and width, so "wide" ends at 200 + 90 = 290, and that is where "Last
    // Col" ends. The label "amount" stands twice, the second time not permitted, to make the
    // search step back over "note" to the span 110 to 160.
    s.columns = {{"name", {0, 100}, true},
                 {"amount", {110, 50}, true},
                 {"note", {170, 60}, false},
                 {"amount", {240, 40}, false},
                 {"wide", {200, 90}, true}};
    struct Case {
        const char *from, *to;
        int left, right;
    };
    const Case cases[] = {
        {"First Col", "First Col", 0, 300},
        {"first col", "Last Col", 0, 290},  // the permitted column reaching furthest right
        {"name", "name", 0, 100},
        {"region", "name", 20, 100},
        {"AMOUNT", "amount", 110, 160},  // the last "amount" is not permitted: the nearest permitted before it
        {"note", "note", 110, 160},
        {"nothing", "nothing", 0, 300},
    };
    for (const Case &c : cases) {
        const app::Span span = app::headline_span(c.from, c.to, s);
        EXPECT_EQ(span.left, c.left) << c.from << " .. " << c.to;
        EXPECT_EQ(span.right, c.right) << c.from << " .. " << c.to;
    }
}

// The result is the index of the outermost group that changed, or -1 when none did. When A, 1
// becomes B, 2 both levels differ and the answer is 0, since a break in an outer group ends the
// groups inside it too.
TEST(ReportBreaks, FirstGroupWhoseWholeTextChanged) {
    using Values = std::vector<std::optional<std::string>>;
    struct Case {
        Values stored, now;
        int broken;
    };
    const Case cases[] = {
        {{"A", "1"}, {"A", "1"}, -1},
        {{"A", "1"}, {"A", "2"}, 1},
        {{"A", "1"}, {"B", "2"}, 0},
        {{"100"}, {"10"}, 0},                           // the whole text, not a prefix
        {{std::nullopt, "1"}, {std::nullopt, "2"}, 1},  // no break expression never breaks
        {{std::nullopt, "1"}, {std::nullopt, "1"}, -1},
        {{"", "x"}, {"", "y"}, 1},  // an empty value is a value
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::first_broken_group(c.stored, c.now), c.broken);
}

// With two groups there are three levels: 0 is the grand total and 2 the innermost. A record adds
// to the innermost level; closing a level returns its sum, sets it to zero and adds the sum to the
// next level out. Inner levels therefore have to be closed before outer ones.
TEST(ReportSums, LevelsHandTheirSumsOutwards) {
    app::Accumulator a(2);
    a.add(1.5);
    a.add(2.0);
    EXPECT_DOUBLE_EQ(a.close(2), 3.5);
    a.add(4.0);
    EXPECT_DOUBLE_EQ(a.close(2), 4.0);
    EXPECT_DOUBLE_EQ(a.levels[2], 0.0);
    // Level 1 has received 3.5 and 4.0 from the two closes of level 2, which makes 7.5.
    EXPECT_DOUBLE_EQ(a.close(1), 7.5);
    a.add(1.0);
    EXPECT_DOUBLE_EQ(a.close(2), 1.0);
    EXPECT_DOUBLE_EQ(a.close(1), 1.0);
    // The grand total is what level 1 handed out: 7.5 from its first close and 1.0 from its
    // second.
    EXPECT_DOUBLE_EQ(a.close(0), 8.5);
    app::Accumulator none(0);  // without groups a record adds into the grand total
    none.add(2.0);
    EXPECT_DOUBLE_EQ(none.close(0), 2.0);
}

TEST(ReportPrintRules, PrinterLineAndNumbers) {
    // The text holds device, driver and port between commas. The format receives the device and
    // the port, the blank before the port is dropped, and a text with fewer than three parts gives
    // no line at all.
    EXPECT_EQ(app::printer_line("Laser,PSCRIPT, LPT1:", "%s on %s"), QString("Laser on LPT1:"));
    EXPECT_FALSE(app::printer_line("Laser,PSCRIPT", "%s on %s"));
    EXPECT_FALSE(app::printer_line("", "%s on %s"));
    EXPECT_EQ(app::parse_count(" 3 "), 3);
    EXPECT_FALSE(app::parse_count("-1"));
    EXPECT_FALSE(app::parse_count("x"));
    // 70000 is a well-formed number but does not fit in 16 bits, so it is refused rather than cut
    // down.
    EXPECT_FALSE(app::parse_count("70000"));
    EXPECT_EQ(app::parse_signed("-2"), -2);
    EXPECT_FALSE(app::parse_signed("1.5"));
}

// ---------------------------------------------------------------------
// Runs over a table
// ---------------------------------------------------------------------

struct Sale {
    const char *region, *city, *name;
    double amount;
};
// Rows of one region, and of one city within it, must stand together: the run and
// expected_sales_lines both start a group where a value differs from the row before. Exactly one
// amount, bob's 20.25, is above 20, and the tests with a failing expression depend on that.
const Sale kSales[] = {
    {"EAST", "BOSTON", "ann", 10.50}, {"EAST", "BOSTON", "bob", 20.25}, {"EAST", "SALEM", "cy", 5.00},
    {"WEST", "DENVER", "dan", 7.75},  {"WEST", "DENVER", "eve", 1.00},  {"WEST", "RENO", "fay", 3.30},
};

// The test on the size keeps the unsigned subtraction from wrapping around when s is already
// longer than n; such a text comes back unchanged.
std::string padded(const std::string &s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

// A number as the test expects a sum printed: width 10, 2 decimals.
std::string money(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%10.2f", v);
    return text;
}

// A line of the clipboard's text: every cell preceded by a tab.
std::string cells(std::initializer_list<std::string> texts) {
    // The tab comes before each cell, so a line with a single cell still begins with one, and an
    // empty cell leaves a bare tab behind.
    std::string line;
    for (const std::string &t : texts)
        line += "\t" + t;
    return line;
}

// The text and the heading are both expressions, so a fixed heading needs its own quotes, as in
// "'Name'". A column adds to the group and grand totals only when sum is set.
ReportExpression column(const std::string &label, const std::string &text, const std::string &heading, int width,
                        char align = 'L', bool sum = false) {
    ReportExpression e;
    e.label.set(label);
    e.at_line = 1;
    e.offset = 1;
    e.expression.text = text;
    e.heading.text = heading;
    e.width = uint16_t(width);
    e.align = align;
    e.print_total = sum ? 1 : 0;
    return e;
}

// Leaving out break_expr gives a level that does not break between records. Leaving out subtotal
// gives the standard label "*** Sub-Total *** " when the report has a summed column.
ReportGroup group(const std::string &label, const app::TextWord &break_expr, const app::TextWord &to_print,
                  const app::TextWord &subtotal = std::nullopt) {
    ReportGroup g;
    g.label.set(label);
    g.break_expr.text = break_expr;
    g.to_print.text = to_print;
    g.subtotal.text = subtotal;
    return g;
}

class ReportRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code gone;
        // The error code form does not throw when the current directory no longer exists; the
        // temporary directory then serves as the place to go back to.
        saved_ = std::filesystem::current_path(gone);
        if (gone)
            saved_ = std::filesystem::temp_directory_path();
        // The tests create their tables by bare name, so the working directory has to be the
        // test's own before the program starts and any table is made.
        std::filesystem::current_path(dir.path());
        p = std::make_unique<ProgramDriver>();
        ASSERT_TRUE(p->started());
        // A marker text: a test that finds it still there afterwards knows that the run put
        // nothing on the clipboard.
        QGuiApplication::clipboard()->setText("untouched");
    }
    void TearDown() override {
        // The program is shut down while its directory is still the current one, and the directory
        // is left before the member dir is destroyed. GoogleTest calls TearDown even when an
        // assertion in SetUp failed.
        p.reset();
        std::filesystem::current_path(saved_);
    }

    app::AppState &app() { return p->app(); }
    uint16_t engine() { return app().engine; }

    // A table opened in a free area under its own name as alias.
    void open_table(const std::string &name, const std::string &structure,
                    const std::vector<std::vector<std::string>> &rows) {
        // The structure lists name, type and length for each field, with decimals after the length
        // of a numeric one. DBCREATEDLL only makes the table; it is opened afterwards in an area
        // that DBFREEDLL reports as free, so tables already open stay open.
        ASSERT_EQ(DBCREATEDLL(engine(), name.c_str(), structure.c_str()), 0);
        DBSELECTDLL(engine(), DBFREEDLL(engine()));
        ASSERT_EQ(DBUSEDLL(engine(), name.c_str()), 0);
        for (const auto &row : rows) {
            ASSERT_EQ(DBAPPENDDLL(engine()), 0);
            // Fields are addressed by position from 0, so the values of a row must stand in the
            // order of the structure.
            for (size_t f = 0; f < row.size(); ++f)
                ASSERT_EQ(DBREPLACEDLL(engine(), int16_t(f), row[f].c_str()), 0);
        }
        // Appending leaves the last record current, so the table is set back to its first.
        DBTOPDLL(engine());
    }

    void open_sales() {
        std::vector<std::vector<std::string>> rows;
        for (const Sale &s : kSales) {
            char amount[16];
            std::snprintf(amount, sizeof amount, "%8.2f", s.amount);  // numeric fields hold right-aligned text
            rows.push_back({s.region, s.city, s.name, amount});
        }
        open_table("SALES", "REGION C 6 CITY C 8 NAME C 10 AMOUNT N 8 2", rows);
    }

    // Names and amounts, by region and city, summed in every level.
    ReportDefinition sales_report() {
        // The region group has its own sub-total text and the city group has none, so one run
        // covers both the given and the standard label. Tests change single fields of the returned
        // copy before they add it.
        ReportDefinition r;
        r.name.set("SALES");
        r.alias.set("SALES");
        r.lines_per_record = 1;
        r.page_range = 'A';
        r.copies = 1;
        r.clipboard = 1;
        r.print_total = 1;
        r.expressions = {column("name", "NAME", "'Name'", 10), column("amount", "AMOUNT", "'Amount'", 10, 'R', true)};
        r.groups = {group("region", "REGION", "'Region ' + REGION", "'Total ' + TRIM(REGION)"),
                    group("city", "CITY", "CITY")};
        r.headline_lines = 1;
        app::Headline h;
        h.text.text = "'Sales by region'";
        h.at_line = 1;
        h.align = 'C';
        h.from_label.set("First Col");
        h.to_label.set("Last Col");
        r.headlines = {h};
        return r;
    }

    // Returns the index that run_report expects. Adding a report can move the stored ones in
    // memory, so references into the list should not be kept across a call.
    int add_report(ReportDefinition r) {
        app().env.reports.push_back(std::move(r));
        return int(app().env.reports.size()) - 1;
    }

    // The clipboard's text in lines (CR LF ends each).
    std::vector<std::string> clipboard_lines() {
        const std::string text = QGuiApplication::clipboard()->text().toStdString();
        std::vector<std::string> lines;
        size_t at = 0;
        // A CR LF at the very end gives no empty last line, because the loop stops when at reaches
        // the size. Text after the last CR LF is kept as a line of its own.
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            if (end == std::string::npos) {
                lines.push_back(text.substr(at));
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    }

    // The wrap-up tests use this as their witness: an assignment in the wrap-up leaves a variable
    // behind if it ran. The result is held in a local so that the environment can be unlocked
    // before returning.
    bool has_variable(const std::string &name) {
        TessParserEnv *env = DBPARSERLOCKENV(app().parser_env);
        const bool found = DBPARSERSEEKVAR(env, name.c_str()) >= 0;
        DBPARSERUNLOCKENV(app().parser_env);
        return found;
    }

    // Runs text in the program's environment, as a script would.
    void execute(const std::string &text) {
        // The environment stays locked across both compiling and executing, since both work on it.
        // The size of the code buffer goes along with it as the limit for the compiled text.
        TessParserEnv *env = DBPARSERLOCKENV(app().parser_env);
        std::vector<char> code(4096);
        char value[64] = {};
        const char *source = text.c_str();
        ASSERT_EQ(DBPARSERCOMPILE(env, &source, code.data(), uint16_t(code.size())), 0);
        EXPECT_EQ(DBPARSEREXECUTE(env, code.data(), nullptr, 0, value, sizeof value), 0);
        DBPARSERUNLOCKENV(app().parser_env);
    }

    // Declared before p, so it is destroyed after it.
    TempDir dir;
    std::unique_ptr<ProgramDriver> p;

private:
    std::filesystem::path saved_;
};

// What the two-level sales report prints, computed from the rows: a group
// header where a region or a city starts, the records, a sub-total line
// where a city or a region ends (innermost first) and the grand total.
std::vector<std::string> expected_sales_lines(bool listing) {
    // The headline and the column headings come once at the top: output to the clipboard is not
    // divided into pages.
    std::vector<std::string> out = {cells({"Sales by region"}), cells({"Name", "Amount"})};
    std::map<std::string, double> by_city, by_region;
    double all = 0;
    for (const Sale &s : kSales) {
        // The key joins region and city, so cities of the same name in two regions would keep
        // separate sums.
        by_city[std::string(s.region) + s.city] += s.amount;
        by_region[s.region] += s.amount;
        all += s.amount;
    }
    for (size_t i = 0; i < std::size(kSales); ++i) {
        const Sale &s = kSales[i];
        const bool new_region = i == 0 || std::strcmp(kSales[i - 1].region, s.region) != 0;
        // A new region starts a new city even if the city's name stays the same, as a break in an
        // outer group restarts the inner ones.
        const bool new_city = new_region || std::strcmp(kSales[i - 1].city, s.city) != 0;
        if (new_region)
            out.push_back(cells({"Region " + padded(s.region, 6)}));
        if (new_city)
            out.push_back(cells({padded(s.city, 8)}));
        // Record lines are all that a summary leaves out; headers, sub-totals and the grand total
        // are the same in both forms.
        if (listing) {
            char amount[16];
            std::snprintf(amount, sizeof amount, "%8.2f", s.amount);
            out.push_back(cells({padded(s.name, 10), amount}));
        }
        const bool last = i + 1 == std::size(kSales);
        const bool region_ends = last || std::strcmp(kSales[i + 1].region, s.region) != 0;
        const bool city_ends = region_ends || std::strcmp(kSales[i + 1].city, s.city) != 0;
        // The city is closed before its region. After cy, for example, come SALEM's 5.00 and then
        // EAST's 35.75, which is BOSTON's 30.75 plus 5.00. The last row closes both levels, and
        // the grand total of 47.80 follows.
        if (city_ends) {
            out.push_back(cells({"*** Sub-Total *** "}));
            out.push_back(cells({money(by_city[std::string(s.region) + s.city])}));
        }
        if (region_ends) {
            // The region stands here without padding because the sub-total expression trims it,
            // whereas the group header prints the field at its full 6 characters.
            out.push_back(cells({std::string("Total ") + s.region}));
            out.push_back(cells({money(by_region[s.region])}));
        }
    }
    out.push_back(cells({"*** Total ***"}));
    out.push_back(cells({money(all)}));
    return out;
}

TEST_F(ReportRunTest, TwoGroupLevelsToTheClipboard) {
    open_sales();
    // Another area is made current first, so the run has to find its table through the report's
    // alias and go back afterwards.
    const int16_t other = DBFREEDLL(engine());
    DBSELECTDLL(engine(), other);
    const int at = add_report(sales_report());
    EXPECT_TRUE(app::run_report(app(), nullptr, at));
    EXPECT_EQ(clipboard_lines(), expected_sales_lines(true));
    EXPECT_EQ(DBAREADLL(engine()), other);  // the area that was current is current again
    EXPECT_EQ(app::current_output(), nullptr);
    EXPECT_TRUE(p->boxes().empty());
}

TEST_F(ReportRunTest, SummaryOnlyPrintsHeadersAndTotals) {
    open_sales();
    ReportDefinition r = sales_report();
    r.summary_only = 1;
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    EXPECT_EQ(clipboard_lines(), expected_sales_lines(false));
}

TEST_F(ReportRunTest, WithoutGroupsRecordsAndOneGrandTotal) {
    open_sales();
    ReportDefinition r = sales_report();
    r.groups.clear();
    r.headlines.clear();
    r.headline_lines = 0;
    // The label is an expression like the headings, hence the inner quotes; it takes the place of
    // "*** Total ***".
    r.total_label.emplace("'All sales'");
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    std::vector<std::string> expected = {cells({"Name", "Amount"})};
    double all = 0;
    for (const Sale &s : kSales) {
        char amount[16];
        std::snprintf(amount, sizeof amount, "%8.2f", s.amount);
        expected.push_back(cells({padded(s.name, 10), amount}));
        all += s.amount;
    }
    expected.push_back(cells({"All sales"}));
    expected.push_back(cells({money(all)}));
    EXPECT_EQ(clipboard_lines(), expected);
}

TEST_F(ReportRunTest, SumsAreTakenFromThePrintedText) {
    // A quarter of 3 prints as "1" with no decimals; three of them sum to
    // 3, where the exact values would make 2.25.
    open_table("PARTS", "QTY N 5 0", {{"    3"}, {"    3"}, {"    3"}});
    ReportDefinition r;
    r.name.set("PARTS");
    r.alias.set("PARTS");
    r.lines_per_record = 1;
    r.clipboard = 1;
    r.print_total = 1;
    r.expressions = {column("q", "QTY / 4", "'Q'", 10, 'R', true)};
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    const std::vector<std::string> lines = clipboard_lines();
    // Six lines are the heading, three records, the total label and the sum.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], cells({"         1"}));
    EXPECT_EQ(lines[4], cells({"*** Total ***"}));
    EXPECT_EQ(lines[5], cells({"         3"}));
}

TEST_F(ReportRunTest, BreaksCompareWholeTextsAndLevelsWithoutBreakNeverBreak) {
    // "100" then "10": a prefix of the stored value is a new group.  The
    // outer group has no break expression: its header comes once, its
    // sub-total once at the end, while the inner level breaks.
    open_table("CODES", "CODE C 5 N N 4 0", {{"100", "   1"}, {"100", "   2"}, {"10", "   4"}, {"1", "   8"}});
    // print_total is not set, so the output ends with the outer group's sub-total and no grand
    // total follows.
    ReportDefinition r;
    r.name.set("CODES");
    r.alias.set("CODES");
    r.lines_per_record = 1;
    r.clipboard = 1;
    r.expressions = {column("n", "N", "'N'", 6, 'R', true)};
    r.groups = {group("all", std::nullopt, "'All codes'", "'All'"),
                group("code", "TRIM(CODE)", "'Code ' + TRIM(CODE)", "'Code'")};
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    // Records keep the field's own 4 characters while sums are printed at the column's width of 6.
    // The inner groups give 1 + 2 = 3, 4 and 8, and the outer one their sum, 15.
    const std::vector<std::string> expected = {
        cells({"N"}),      cells({"All codes"}), cells({"Code 100"}), cells({"   1"}), cells({"   2"}),
        cells({"Code"}),   cells({"     3"}),    cells({"Code 10"}),  cells({"   4"}), cells({"Code"}),
        cells({"     4"}), cells({"Code 1"}),    cells({"   8"}),     cells({"Code"}), cells({"     8"}),
        cells({"All"}),    cells({"    15"}),
    };
    EXPECT_EQ(clipboard_lines(), expected);
}

TEST_F(ReportRunTest, LongBreakValuesStillCompareEqual) {
    // A break value longer than a record line's text belongs to one group.
    const std::string note(200, 'x');
    open_table("NOTES", "NOTE C 200 N N 4 0", {{note, "   1"}, {note, "   2"}});
    ReportDefinition r;
    r.name.set("NOTES");
    r.alias.set("NOTES");
    r.lines_per_record = 1;
    r.clipboard = 1;
    r.expressions = {column("n", "N", "'N'", 4)};
    // The column is not summed, so the group prints its header but no sub-total lines. A second
    // "Group" line would show that the two equal notes had been taken for different ones.
    r.groups = {group("note", "NOTE", "'Group'")};
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    const std::vector<std::string> expected = {cells({"N"}), cells({"Group"}), cells({"   1"}), cells({"   2"})};
    EXPECT_EQ(clipboard_lines(), expected);
}

TEST_F(ReportRunTest, PrefaceFalsePrintsNothingButRunsTheWrapUp) {
    open_sales();
    ReportDefinition r = sales_report();
    // A false preface is not an error: run_report returns true, shows no box and still runs the
    // wrap-up.
    r.preface.emplace(".F.");
    r.wrapup.emplace("WRAPPED := 1");
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("untouched"));
    EXPECT_TRUE(has_variable("WRAPPED"));
    EXPECT_TRUE(p->boxes().empty());
}

TEST_F(ReportRunTest, WhatStopsARunBeforeItPrints) {
    open_sales();
    // No expression at all.
    ReportDefinition empty = sales_report();
    empty.expressions.clear();
    // Each of the three reports assigns a variable of its own in its wrap-up, so the checks at the
    // end can tell which wrap-ups ran. The boxes add up over the test, hence the counts 1, 2 and
    // 3.
    empty.wrapup.emplace("EMPTYWRAP := 1");
    EXPECT_FALSE(app::run_report(app(), nullptr, add_report(std::move(empty))));
    ASSERT_EQ(p->boxes().size(), 1u);
    EXPECT_EQ(p->boxes()[0].text, QString("Total [SALES] does not have any expression information"));
    // An alias that is not open: no wrap-up either.
    ReportDefinition lost = sales_report();
    lost.alias.set("GONE");
    lost.wrapup.emplace("LOSTWRAP := 1");
    EXPECT_FALSE(app::run_report(app(), nullptr, add_report(std::move(lost))));
    ASSERT_EQ(p->boxes().size(), 2u);
    EXPECT_EQ(p->boxes()[1].text, QString("Alias [GONE] missing or not found"));
    // A text that does not compile: reported, nothing printed, the wrap-up runs.
    ReportDefinition broken = sales_report();
    broken.expressions[0].expression.text = "NAME +";
    broken.wrapup.emplace("BROKENWRAP := 1");
    // The answer has to be queued before the run, because the error box appears while run_report
    // is still working.
    p->answer({TESS_IDYES});
    EXPECT_FALSE(app::run_report(app(), nullptr, add_report(std::move(broken))));
    EXPECT_EQ(p->boxes().size(), 3u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("untouched"));
    EXPECT_FALSE(has_variable("EMPTYWRAP"));
    EXPECT_FALSE(has_variable("LOSTWRAP"));
    EXPECT_TRUE(has_variable("BROKENWRAP"));
}

TEST_F(ReportRunTest, AFailingColumnStaysEmptyAndAddsNothing) {
    open_sales();
    ReportDefinition r = sales_report();
    r.groups.clear();
    r.headlines.clear();
    r.headline_lines = 0;
    // Fails on the one record above 20.
    r.expressions[1].expression.text = "IF (AMOUNT > 20) 1 + 'a' ELSE AMOUNT";
    p->answer({TESS_IDYES});  // "Continue running the program"
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));
    EXPECT_EQ(p->boxes().size(), 1u);
    const std::vector<std::string> lines = clipboard_lines();
    // The three extra lines are the heading, the total label and the sum. Index 0 is the heading
    // and 1 is ann, so bob stands at 2, with his name printed and his amount empty.
    ASSERT_EQ(lines.size(), std::size(kSales) + 3);
    EXPECT_EQ(lines[2], cells({padded("bob", 10), ""}));
    double rest = 0;
    for (const Sale &s : kSales)
        if (s.amount <= 20)
            rest += s.amount;
    // 47.80 less bob's 20.25 leaves 27.55. The single box shows that the failing text was reported
    // once and the run then went on.
    EXPECT_EQ(lines.back(), cells({money(rest)}));
}

TEST_F(ReportRunTest, AnErrorAnsweredNoEndsOnlyTheRun) {
    open_sales();
    const int16_t other = DBFREEDLL(engine());
    DBSELECTDLL(engine(), other);
    ReportDefinition r = sales_report();
    r.expressions[1].expression.text = "IF (AMOUNT > 20) 1 + 'a' ELSE AMOUNT";
    r.wrapup.emplace("AFTERNO := 1");
    // The catch point is noted before the run so that the test can see it put back: answering No
    // leaves the run in the middle of a record, and later errors must reach the program's own
    // handler again.
    const uint16_t main_point = DBGETCATCHDLL(engine());
    p->answer({TESS_IDNO});
    EXPECT_FALSE(app::run_report(app(), nullptr, add_report(std::move(r))));
    EXPECT_EQ(app::current_output(), nullptr);  // the job is closed
    EXPECT_EQ(DBGETCATCHDLL(engine()), main_point);
    EXPECT_EQ(DBGETDLL(engine(), TESS_SET_SHOW_ERRORS), 1);
    EXPECT_EQ(DBAREADLL(engine()), other);
    EXPECT_FALSE(has_variable("AFTERNO"));
    // The parser is usable again: the same report runs once the text is right.
    app().env.reports.back().expressions[1].expression = {std::string("AMOUNT"), {}};
    app().env.reports.back().wrapup.reset();
    EXPECT_TRUE(app::run_report(app(), nullptr, int(app().env.reports.size()) - 1));
    EXPECT_EQ(clipboard_lines(), expected_sales_lines(true));
}

TEST_F(ReportRunTest, TheReportFunctionRunsItByName) {
    open_sales();
    add_report(sales_report());
    // The name is matched without regard to case: 'sales' finds the report SALES. An unknown name
    // does nothing and shows no box.
    execute("REPORT('sales')");
    EXPECT_EQ(clipboard_lines(), expected_sales_lines(true));
    QGuiApplication::clipboard()->setText("untouched");
    execute("REPORT('nothing')");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("untouched"));
    EXPECT_TRUE(p->boxes().empty());
}

TEST_F(ReportRunTest, ToPdfItPaginatesWithHeadingsOnEveryPage) {
    const std::string pdf = dir.file("report.pdf");
    // The profile has to be in place before the run, as it sends the printer's output to this
    // file.
    PdfProfile profile(pdf);
    const int count = 120;
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i) {
        char name[16], amount[8];
        std::snprintf(name, sizeof name, "person %03d", i);
        std::snprintf(amount, sizeof amount, "%6d", i);
        // Persons 1 to 60 form group A and 61 to 120 group B, so the forced page break falls
        // between 060 and 061.
        rows.push_back({i <= count / 2 ? "A" : "B", name, amount});
    }
    open_table("PEOPLE", "GRP C 1 NAME C 12 AMOUNT N 6 0", rows);
    ReportDefinition r;
    r.name.set("PEOPLE");
    r.alias.set("PEOPLE");
    r.lines_per_record = 1;
    r.print_total = 1;
    r.top_margin = 2;
    r.left_margin = 4;
    r.expressions = {column("name", "NAME", "'Name'", 12), column("amount", "AMOUNT", "'Amount'", 8, 'R', true)};
    r.groups = {group("grp", "GRP", "'Group ' + GRP")};
    r.groups[0].eject = 1;
    r.headline_lines = 1;
    app::Headline h;
    h.text.text = "'People list'";
    h.at_line = 1;
    h.from_label.set("First Col");
    h.to_label.set("Last Col");
    r.headlines = {h};
    EXPECT_TRUE(app::run_report(app(), nullptr, add_report(std::move(r))));

    const std::vector<std::string> pages = pdf_pages(pdf);
    ASSERT_GE(pages.size(), 3u) << "120 lines and a page break after group A";
    size_t next = 1;  // the people appear once each, in order, across the pages
    size_t group_b_page = 0;
    for (size_t n = 0; n < pages.size(); ++n) {
        const std::string &page = pages[n];
        const size_t headline = page.find("People list");
        const size_t heading = page.find("Name");
        ASSERT_NE(headline, std::string::npos) << "page " << n + 1;
        ASSERT_NE(heading, std::string::npos) << "page " << n + 1;
        EXPECT_LT(headline, heading);
        EXPECT_NE(page.find("Amount"), std::string::npos) << "page " << n + 1;
        // "person " is 7 characters long, so the three digits begin at at + 7. Counting next
        // across all pages catches a record that is lost, repeated or out of order where pages
        // meet.
        for (size_t at = page.find("person "); at != std::string::npos; at = page.find("person ", at + 1)) {
            EXPECT_EQ(std::stoi(page.substr(at + 7, 3)), int(next)) << "page " << n + 1;
            EXPECT_GT(at, heading);
            ++next;
        }
        if (page.find("Group B") != std::string::npos)
            group_b_page = n;
    }
    EXPECT_EQ(next, size_t(count) + 1);
    // Group A ejects after its sub-total: group B starts a page of its own.
    ASSERT_GT(group_b_page, 0u);
    // 060 is the last record of group A: it must be on the page before and not on the one where
    // group B begins.
    EXPECT_EQ(pages[group_b_page].find("person 060"), std::string::npos);
    EXPECT_NE(pages[group_b_page - 1].find("person 060"), std::string::npos);
    EXPECT_NE(pages.back().find("*** Total ***"), std::string::npos);
    // Eight characters and the ending zero. The sum is 120 * 121 / 2 = 7260; its leading blanks
    // are cut off before searching, so the match does not depend on how the page pads the number.
    char sum[9] = {};  // in the local form, as the total line prints it
    FLOATTOSTR(count * (count + 1) / 2, sum, 8, 0);
    EXPECT_NE(pages.back().find(std::string(sum).substr(std::string(sum).find_first_not_of(' '))), std::string::npos)
        << pages.back();
}

TEST_F(ReportRunTest, APreviewLeftWithPrintPrintsAgainToThePrinter) {
    const std::string pdf = dir.file("again.pdf");
    PdfProfile profile(pdf);
    open_sales();
    ReportDefinition r = sales_report();
    r.clipboard = 0;
    r.preview = 1;
    const int at = add_report(std::move(r));
    // Presses the preview's "Print" once it waits; gives up (as "Cancel")
    // after a while so that the test never waits without bound.
    int tries = 0;
    bool pressed = false;
    QTimer presser;
    // run_report does not return while the preview waits, so the button has to be pressed from a
    // timer that fires in the meantime.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        app::OutputJob *job = app::current_output();
        if (!job)
            return;
        // Ticks count only while an output job exists. At 10 ms each, 200 of them give the preview
        // about two seconds.
        if (++tries > 200) {
            app::end_preview_wait(*job);
            return;
        }
        QWidget *preview = app::preview_window(*job);
        if (!preview)
            return;
        for (QPushButton *b : preview->findChildren<QPushButton *>())
            if (b->text() == "Print" && b->isVisible()) {
                pressed = true;
                // The timer is stopped before the click, so no further tick can act on a preview
                // that is closing, and the handler returns without looking at the remaining
                // buttons.
                presser.stop();
                b->click();
                return;
            }
    });
    presser.start(10);
    EXPECT_TRUE(app::run_report(app(), nullptr, at));
    presser.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("untouched"));
    const std::vector<std::string> pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("Sales by region"), std::string::npos);
    EXPECT_NE(pages[0].find("Total WEST"), std::string::npos);
    // Printing after the preview must not write the changed destination back into the report, or
    // its next run would skip the preview.
    EXPECT_EQ(app().env.reports[size_t(at)].preview, 1);  // the stored option stays
}

// ---------------------------------------------------------------------
// Run Report and its options dialog
// ---------------------------------------------------------------------

TEST_F(ReportRunTest, RunReportStoresTheOptionsAndRuns) {
    open_sales();
    // A second report in front gives the list a real choice and puts SALES at index 1, which the
    // later checks rely on.
    ReportDefinition other = sales_report();
    other.name.set("OTHER");
    add_report(std::move(other));
    ReportDefinition r = sales_report();
    r.clipboard = 0;
    r.preview = 1;
    r.copies = 0;
    add_report(std::move(r));
    // The handler is set before the command is sent, because send runs the command and the dialog
    // is answered inside that call.
    p->on_dialogs({[](platform::qt::TemplateDialog &d) {
        EXPECT_EQ(list_items(d, app::kRepPrintList), QStringList({"OTHER", "SALES"}));
        ASSERT_TRUE(choose_item(d, app::kRepPrintList, "SALES"));
        EXPECT_EQ(d.text(app::kRepPrintCopies), QString("1"));  // 0 shows as 1
        EXPECT_EQ(d.check(app::kRepPrintPreview), 1);
        d.press(app::kRepPrintClipboard);  // takes the preview's place
        EXPECT_EQ(d.check(app::kRepPrintPreview), 0);
        d.set_text(app::kRepPrintLeft, "-2");
        d.press(platform::qt::IDOK);
    }});
    p->send(app::kCmdRunReport);
    EXPECT_EQ(p->unexpected_dialogs(), 0);
    // OK stores what the dialog shows: the 0 copies become the 1 displayed, and clipboard and
    // preview change places.
    const ReportDefinition &stored = app().env.reports[1];
    EXPECT_EQ(stored.copies, 1);
    EXPECT_EQ(stored.clipboard, 1);
    EXPECT_EQ(stored.preview, 0);
    EXPECT_EQ(stored.left_margin, -2);
    EXPECT_EQ(clipboard_lines(), expected_sales_lines(true));

    // The report run last is chosen again; a number that is no number stays.
    QGuiApplication::clipboard()->setText("untouched");
    p->on_dialogs({[this](platform::qt::TemplateDialog &d) {
        EXPECT_EQ(d.selection(app::kRepPrintList), 1);
        d.set_text(app::kRepPrintCopies, "many");
        d.press(platform::qt::IDOK);
        // OK with a bad number reports it and keeps the dialog open, so it takes Cancel to leave,
        // and nothing is printed.
        EXPECT_FALSE(d.ended());
        ASSERT_EQ(p->boxes().size(), 1u);
        EXPECT_EQ(p->boxes()[0].text, QString("Invalid Information"));
        d.press(platform::qt::IDCANCEL);
    }});
    p->send(app::kCmdRunReport);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("untouched"));
}

TEST_F(ReportRunTest, WithoutReportsItOffersOneFromTheColumns) {
    open_sales();
    app::DatabaseEntry db;
    db.alias.set("SALES");
    db.columns.resize(1);
    db.columns[0].expression.text = "NAME";
    db.columns[0].heading.text = "'Who'";
    db.columns[0].width = 10;
    // This entry describes the browse columns of SALES; the offered report is built from its
    // single column.
    app().env.databases.push_back(db);
    // No: nothing is made, nothing runs.
    p->answer({TESS_IDNO});
    p->send(app::kCmdRunReport);
    EXPECT_TRUE(app().env.reports.empty());
    EXPECT_TRUE(p->dialogs_seen().empty());
    // Yes: the report is made, listed and run where the dialog sends it.
    p->answer({TESS_IDYES});
    p->on_dialogs({[](platform::qt::TemplateDialog &d) {
        EXPECT_EQ(list_items(d, app::kRepPrintList), QStringList({"SALES"}));
        // The dialog's clipboard option is chosen so that the new report's output can be read back
        // by the test.
        d.press(app::kRepPrintClipboard);
        d.press(platform::qt::IDOK);
    }});
    p->send(app::kCmdRunReport);
    ASSERT_EQ(app().env.reports.size(), 1u);
    ASSERT_EQ(p->boxes().size(), 2u);
    EXPECT_EQ(p->boxes()[0].text, QString("There is no REPORT defined.\nCreate from current browse window"));
    const std::vector<std::string> lines = clipboard_lines();
    // One heading and six records: the column made from the browse entry is not summed, so no
    // total lines follow.
    ASSERT_EQ(lines.size(), std::size(kSales) + 1);
    EXPECT_EQ(lines[0], cells({"Who"}));
    EXPECT_EQ(lines[1], cells({padded("ann", 10)}));
}

}  // namespace
}  // namespace tess::test
