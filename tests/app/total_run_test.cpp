// The total run on a sales table of a few hundred records grouped by
// region and city: the total table's records checked field by field
// against sums worked out here, its clipboard output line by line, the
// same total printed to a PDF file, a table reused without building,
// a corrupt one refused, and the run's rules (the field list, the sort
// key, the group tree, the index name) on tables of cases.
#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/printer_context.h"
#include "app/shell/commands.h"
#include "app/totals/total_options.h"
#include "app/totals/total_run.h"
#include "platform/qt/mdi_frame.h"
#include "total_run_fixture.h"

namespace tess::test {
namespace {

using platform::qt::IDOK;
using platform::qt::TemplateDialog;

// Runs totals over 300 generated sales records and compares the results with sums the tests add up
// themselves. SetUp derives each record from its number, writes it as a row and adds the same
// values to regions, cities and grand. A test takes sales_total, changes the options it is about,
// adds the definition to the environment and runs it by index, menu command or script. The total
// table is checked field by field, the clipboard and PDF against expected_lines. The rule tests at
// the end start no program and call the functions directly.
constexpr int kSales = 300;
const char *const kRegions[] = {"NORTH", "EAST", "SOUTH", "WEST"};

// 7 * i mod 4 runs 3, 2, 1, 0, so records 1 to 4 fall in WEST, SOUTH, EAST and NORTH, and each
// region gets 75 of the 300.
std::string region_of(int i) { return kRegions[(i * 7) % 4]; }
// Region EAST has a single city: every region's cities are a subset of five.
std::string city_of(int i) { return region_of(i) == "EAST" ? "HARBOUR" : "C" + std::to_string((i * 13) % 5); }
// Multiples of 0.25 between 3 and 128: a double holds them exactly and two decimals write them in
// full, so the table and the sums here start from equal values. Record 1 gives 37 * 1.25 + 3 =
// 49.25.
double amount_of(int i) { return ((i * 37) % 101) * 1.25 + 3; }
// Between 1 and 9, so no record adds a zero quantity; record 1 gives 11 % 9 + 1 = 3.
int qty_of(int i) { return (i * 11) % 9 + 1; }

std::string text_of(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Starts at zero, so operator[] on the maps can create an entry that is added to at once.
struct Sums {
    double amount = 0;
    double qty = 0;
};

class TotalRunTest : public TotalFixture {
protected:
    // The base goes first, because open_table writes into the directory it enters. Rows are
    // appended from i = 1, so i is also the record number, which the test of a failing sum relies
    // on.
    void SetUp() override {
        TotalFixture::SetUp();
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= kSales; ++i) {
            rows.push_back({region_of(i), city_of(i), text_of(amount_of(i), 2), std::to_string(qty_of(i))});
            Sums &r = regions[region_of(i)];
            r.amount += amount_of(i);
            r.qty += qty_of(i);
            // Keyed by region first: C0 to C4 occur in each region but EAST and must not be summed
            // across regions. That makes 3 * 5 + 1 = 16 leaves.
            Sums &c = cities[region_of(i)][city_of(i)];
            c.amount += amount_of(i);
            c.qty += qty_of(i);
            grand.amount += amount_of(i);
            grand.qty += qty_of(i);
        }
        open_table("SALES.DBF", "SALES",
                   {{"REGION", 'C', 8}, {"CITY", 'C', 10}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5}}, rows);
    }

    // Regions, then cities within them; amount (sum of AMOUNT), qty (sum
    // of QTY) and share (the amount's share of the enclosing level).
    app::TotalDefinition sales_total(const std::string &output) {
        app::TotalDefinition t;
        t.name.set("SALES");
        t.alias.set("SALES");
        t.output.set(output);
        t.group_column_width = 14;
        t.lines_per_row = 1;
        t.print_total = 1;
        t.build_file = 1;
        t.copies = 1;
        t.page_range = 'A';
        t.groups.push_back(total_group("region", 1, 8, "SALES->REGION", "'Region'"));
        t.groups.push_back(total_group("city", 2, 10, "SALES->CITY", "'City'"));
        t.groups[1].indent = 2;
        // The result amount1 names the field holding the grand sum of sub1: the label followed by
        // 1. The position in this list numbers the level columns, so amount has A1_1, qty A2_1 and
        // share A3_1.
        t.expressions.push_back(total_expression("amount", "SALES->AMOUNT", "amount1", 'R', 12, 2, "'Amount'"));
        t.expressions.push_back(total_expression("qty", "SALES->QTY", "qty1", 'R', 6, 0, "'Qty'"));
        // Mode L divides by the enclosing level: a region by the grand total, a city by its
        // region.
        t.expressions.push_back(total_expression("share", "SALES->AMOUNT", "share1", 'L', 7, 1, "'Share'"));
        app::Headline h;
        app::set_text(h.text, std::string("'Sales by region'"));
        h.at_line = 1;
        h.align = 'C';
        h.from_label.set("First Col");
        h.to_label.set("Last Col");
        t.headline_lines = 1;
        t.headlines.push_back(h);
        return t;
    }

    // The lines the clipboard gets for the sales total.
    std::vector<std::string> expected_lines() {
        // One headline, a heading line for each of the two groups, the total, 4 regions and 16
        // cities make 24 lines.
        std::vector<std::string> out;
        out.push_back("\tSales by region");
        out.push_back("\tRegion\tAmount\tQty\tShare");
        out.push_back("\tCity");
        out.push_back("\tTotal\t" + number(grand.amount, 12, 2) + "\t" + number(grand.qty, 6, 0) + "\t" +
                      number(100, 7, 1));
        for (const auto &[region, r] : regions) {  // in key order, as the sort index has them
            out.push_back("\t" + padded(region, 8) + "\t" + number(r.amount, 12, 2) + "\t" + number(r.qty, 6, 0) +
                          "\t" + number(r.amount / grand.amount * 100, 7, 1));
            // The base is the region's amount, so the only city of EAST shows 100.0. The city's
            // indent does not appear on the clipboard: its text follows the tab directly.
            for (const auto &[city, c] : cities[region])
                out.push_back("\t" + padded(city, 10) + "\t" + number(c.amount, 12, 2) + "\t" + number(c.qty, 6, 0) +
                              "\t" + number(c.amount / r.amount * 100, 7, 1));
        }
        return out;
    }

    // std::map keeps the names sorted, which gives expected_lines the order of the sort index.
    // Each test gets a fresh fixture, so the sums never carry over.
    std::map<std::string, Sums> regions;
    std::map<std::string, std::map<std::string, Sums>> cities;
    Sums grand;
};

TEST_F(TotalRunTest, TheTotalTableHoldsEveryLeafWithTheSumsOfItsLevels) {
    app().env.totals.push_back(sales_total("SALESTOT.DBF"));
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    EXPECT_EQ(p.boxes().size(), 0u);
    EXPECT_LT(DBSEARCHALIASDLL(engine(), "TMP"), 0) << "the total table is closed after the run";

    const std::vector<Record> records = read_table("SALESTOT.DBF");
    size_t leaves = 0;
    for (const auto &[region, list] : cities)
        leaves += list.size();
    // Together with the insert into seen below, an equal count proves that each of the 16 leaves
    // has exactly one record.
    ASSERT_EQ(records.size(), leaves);
    std::set<std::pair<std::string, std::string>> seen;
    for (const Record &r : records) {
        // C fields arrive padded to their width. No region or city contains a blank, so the text
        // before the first blank is the whole name.
        const std::string region = r.at("REGION").substr(0, r.at("REGION").find(' '));
        const std::string city = r.at("CITY").substr(0, r.at("CITY").find(' '));
        SCOPED_TRACE(region + "/" + city);
        EXPECT_EQ(r.at("LEVEL1"), " ");
        EXPECT_EQ(r.at("LEVEL2"), " ");
        // Fatal, because operator[] below would otherwise add an unknown region or city with zero
        // sums and compare against those.
        ASSERT_TRUE(regions.count(region) && cities[region].count(city));
        EXPECT_TRUE(seen.insert({region, city}).second) << "one record per leaf";
        const Sums &rs = regions[region], &cs = cities[region][city];
        // amount: sums per level, results per level, the grand result.
        EXPECT_NEAR(real(r, "A1_1"), rs.amount, 1e-6);
        // Each leaf record carries the sums of both its levels: A1_1 is the same in all records of
        // a region, A1_2 belongs to this city alone.
        EXPECT_NEAR(real(r, "A1_2"), cs.amount, 1e-6);
        EXPECT_NEAR(real(r, "T1_1"), rs.amount, 1e-6);
        EXPECT_NEAR(real(r, "T1_2"), cs.amount, 1e-6);
        EXPECT_NEAR(real(r, "AMOUNT"), grand.amount, 1e-6);
        EXPECT_NEAR(real(r, "A2_1"), rs.qty, 1e-9);
        EXPECT_NEAR(real(r, "A2_2"), cs.qty, 1e-9);
        EXPECT_NEAR(real(r, "QTY"), grand.qty, 1e-9);
        // share of level: the region's share of all, the city's of its region.
        EXPECT_NEAR(real(r, "A3_2"), cs.amount, 1e-6);
        EXPECT_NEAR(real(r, "T3_1"), rs.amount / grand.amount * 100, 1e-9);
        // The base differs from the line above: for EAST, T3_2 is 100 while T3_1 is only its part
        // of the grand amount.
        EXPECT_NEAR(real(r, "T3_2"), cs.amount / rs.amount * 100, 1e-9);
        // At the grand level the amount is divided by itself.
        EXPECT_NEAR(real(r, "SHARE"), 100.0, 1e-12);
    }
    EXPECT_EQ(seen.size(), leaves);
    // The sort index stays beside the named table.
    EXPECT_TRUE(platform::file_exists("SALESTOT.NTX"));
}

TEST_F(TotalRunTest, TheClipboardGetsOneLinePerPrintedRowThroughTheRunOptionsDialog) {
    app::TotalDefinition t = sales_total("");
    t.clipboard = 1;
    app().env.totals.push_back(t);
    // Registered before the command is sent, as the dialog opens while p.send runs. The handler
    // has to press a button for the run to go on.
    p.on_dialogs({[](TemplateDialog &d) {
        EXPECT_EQ(list_items(d, app::kTotList), QStringList{"SALES"});
        // A temporary total table is always built and printed.
        EXPECT_EQ(d.check(app::kTotPrint), 1);
        EXPECT_FALSE(d.is_enabled(app::kTotBuild));
        EXPECT_EQ(d.check(app::kTotClipboard), 1);
        d.press(IDOK);
    }});
    p.send(app::kCmdRunTotal);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
    EXPECT_EQ(p.boxes().size(), 0u);
    const std::vector<std::string> lines = lines_of(clipboard());
    const std::vector<std::string> expected = expected_lines();
    // Fatal, since the loop below indexes both lists with the same i.
    ASSERT_EQ(lines.size(), expected.size()) << clipboard();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    // The temporary table and its index are gone.
    for (const auto &entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("$T", 0), 0u) << entry.path();
}

TEST_F(TotalRunTest, TheTotalFunctionRunsItByNameWithItsStoredOptions) {
    app::TotalDefinition t = sales_total("");
    t.clipboard = 1;
    app().env.totals.push_back(t);
    // As a script runs it: no run-options dialog, the name in any case.
    TessParserEnv *env = DBPARSERLOCKENV(app().parser_env);
    std::vector<char> code(4096);
    char value[64] = {};
    const char *source = "TOTAL('sales')";
    ASSERT_EQ(DBPARSERCOMPILE(env, &source, code.data(), uint16_t(code.size())), 0);
    // Not fatal, so a failing call still reaches the unlock below.
    EXPECT_EQ(DBPARSEREXECUTE(env, code.data(), nullptr, 0, value, sizeof value), 0);
    DBPARSERUNLOCKENV(app().parser_env);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
    EXPECT_EQ(p.boxes().size(), 0u);
    // The same lines as through the dialog: the clipboard option stored in the definition is
    // enough.
    EXPECT_EQ(lines_of(clipboard()), expected_lines());
}

TEST_F(TotalRunTest, WithoutATotalRunTotalOffersTheDefaultOne) {
    // The answer to the question box and the handler for the dialog after it are both queued
    // before the command that opens them.
    p.answer({TESS_IDYES});
    p.on_dialogs({[](TemplateDialog &d) {
        EXPECT_EQ(list_items(d, app::kTotList), QStringList{"SALES"});
        EXPECT_EQ(d.check(app::kTotPreview), 1);
        d.press(platform::qt::IDCANCEL);
    }});
    p.send(app::kCmdRunTotal);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text.toStdString(), "There is no TOTAL defined.\nCreate a default");
    // Cancelling the dialog stops the run but keeps the default definition that was just created.
    ASSERT_EQ(app().env.totals.size(), 1u);
    const app::TotalDefinition &t = app().env.totals[0];
    EXPECT_EQ(t.alias.str(), "SALES");
    EXPECT_EQ(t.group_column_width, 10);
    EXPECT_EQ(t.print_total, 1);
    // The default groups by REGION alone, with that field's width of 8; CITY gets no group.
    ASSERT_EQ(t.groups.size(), 1u);
    EXPECT_EQ(t.groups[0].label.str(), "region");
    EXPECT_EQ(t.groups[0].group.text, std::optional<std::string>("sales->region"));
    EXPECT_EQ(t.groups[0].width, 8);
    // AMOUNT is the one field summed, with its own 2 decimals; QTY gets no expression.
    ASSERT_EQ(t.expressions.size(), 1u);
    EXPECT_EQ(t.expressions[0].sub1.text, std::optional<std::string>("sales->amount"));
    EXPECT_EQ(t.expressions[0].result.text, std::optional<std::string>("amount1"));
    EXPECT_EQ(t.expressions[0].width, 13);
    EXPECT_EQ(t.expressions[0].decimals, 2);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(TotalRunTest, TheSameTotalToAPdfFile) {
    const std::string pdf = dir.file("total.pdf");
    PdfProfile printer(pdf);
    app::TotalDefinition t = sales_total("");
    t.print = 1;
    app().env.totals.push_back(t);
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    // The -layout option keeps the cells of a printed row on one text line, which the search below
    // depends on.
    QProcess tool;
    tool.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    const std::string text = tool.readAllStandardOutput().toStdString();
    EXPECT_NE(text.find("Sales by region"), std::string::npos) << text;
    for (const std::string &line : expected_lines()) {
        // Each printed row's cells appear in order on one line of the page.
        std::vector<std::string> cells;
        // Starts behind the tab that opens every expected line, so no empty first cell arises.
        size_t at = 1;
        while (at <= line.size()) {
            const size_t tab = line.find('\t', at);
            std::string cell = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
            // Only the outer blanks go, since the page need not keep the padding; "Sales by
            // region" stays one cell.
            const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            if (a != std::string::npos)
                cells.push_back(cell.substr(a, b - a + 1));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        bool found = false;
        // Tries each place where the first cell occurs, not just the first: C1 stands under three
        // regions, and only one of those rows has this line's numbers.
        for (size_t start = text.find(cells.front()); start != std::string::npos && !found;
             start = text.find(cells.front(), start + 1)) {
            const size_t end = text.find('\n', start);
            // Limits the match to the rest of this row, so that numbers from a later row cannot
            // complete it.
            const std::string page_line = text.substr(start, end - start);
            size_t pos = 0;
            found = true;
            for (const std::string &c : cells) {
                // Continues behind the previous cell, which enforces the column order and keeps
                // one number from matching two cells.
                pos = page_line.find(c, pos);
                if (pos == std::string::npos) {
                    found = false;
                    break;
                }
                pos += c.size();
            }
        }
        EXPECT_TRUE(found) << line;
    }
}

TEST_F(TotalRunTest, ANamedTableIsReusedWithoutBuildingAndRefusedWhenItNoLongerMatches) {
    app().env.totals.push_back(sales_total("SALESTOT.DBF"));
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    // A reference into the environment's list, so the changes below reach the next runs by index.
    app::TotalDefinition &t = app().env.totals[0];
    t.build_file = 0;
    t.print = 1;
    t.clipboard = 1;
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    // Without a build these lines come from the fields the first run stored, and they must equal
    // those of a fresh total.
    EXPECT_EQ(lines_of(clipboard()), expected_lines());

    // An expression in front moves every field of the others.
    t.expressions.insert(t.expressions.begin(), total_expression("count", "1", "count1", 'R', 6, 0, "'Count'"));
    // With count in front, amount would be read from A2_1, where the file holds the sums of qty.
    // The run refuses the table rather than print them.
    EXPECT_FALSE(app::run_total(app(), nullptr, 0));
    // A single box also shows that the two runs before were quiet.
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text.toStdString(), "Total Database SALESTOT.DBF may be corrupt. You should BUILD it again");
}

TEST_F(TotalRunTest, DefinitionsThatCannotRunSayWhy) {
    app::TotalDefinition none = sales_total("");
    none.groups.clear();
    app::TotalDefinition no_expression = sales_total("");
    no_expression.expressions.clear();
    app::TotalDefinition missing = sales_total("");
    missing.alias.set("NOWHERE");
    // Serves only as the base of refused and is not run itself. Its wrap-up would raise a fourth
    // box if a false preface did not stop the run.
    app::TotalDefinition cancelled = sales_total("");
    cancelled.wrapup = std::string("ERROR('wrap-up')");
    app::TotalDefinition refused = cancelled;
    refused.preface = std::string(".F.");
    for (auto *t : {&none, &no_expression, &missing, &refused})
        app().env.totals.push_back(*t);
    // The index follows the order in which the definitions were added, and the boxes checked below
    // come in that same order.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(app::run_total(app(), nullptr, i));
    ASSERT_EQ(p.boxes().size(), 3u) << "the preface's false is quiet, and the wrap-up does not run";
    EXPECT_EQ(p.boxes()[0].text.toStdString(), "Total [SALES] does not have any group information");
    EXPECT_EQ(p.boxes()[1].text.toStdString(), "Total [SALES] does not have any expression information");
    EXPECT_EQ(p.boxes()[2].text.toStdString(), "Alias [NOWHERE] missing or not found");
}

TEST_F(TotalRunTest, AnEmptyMainScopeBuildsAnEmptyTablePrintsNothingAndRunsTheWrapUp) {
    app::TotalDefinition t = sales_total("EMPTY.DBF");
    // True on the first record already, so the walk ends before a record is counted.
    app::set_text(t.end, std::string(".T."));
    t.wrapup = std::string("ERROR('done')");
    t.print = 1;
    t.clipboard = 1;
    app().env.totals.push_back(t);
    // A marker that tells "nothing was written" apart from "an empty text was written".
    QGuiApplication::clipboard()->setText("untouched");
    // Answers the wrap-up's own box, which is the only one expected.
    p.answer({TESS_IDOK});
    // A run without records still succeeds, unlike one stopped by its preface.
    EXPECT_TRUE(app::run_total(app(), nullptr, 0));
    EXPECT_TRUE(read_table("EMPTY.DBF").empty());
    EXPECT_EQ(clipboard(), "untouched");
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text.toStdString(), "done");
}

// An end expression that stays false would walk for ever on the last
// record: the end of the table ends the walk as well.
TEST_F(TotalRunTest, AnEndExpressionThatStaysFalseEndsAtTheEndOfTheTable) {
    app::TotalDefinition t = sales_total("ENDLESS.DBF");
    app::set_text(t.end, std::string(".F."));
    app().env.totals.push_back(t);
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    const std::vector<Record> records = read_table("ENDLESS.DBF");
    ASSERT_FALSE(records.empty());
    // Equality with the grand sum shows that every record was counted once; a last record walked
    // again would make it larger.
    EXPECT_NEAR(real(records.front(), "AMOUNT"), grand.amount, 1e-6);
}

// A sum that fails on the fourth record: answered Yes it counts 0 and the
// run goes on; answered No the run ends at its own recovery point, with
// the table closed and removed and the program's point registered again.
TEST_F(TotalRunTest, AFailedSumCountsZeroOrEndsTheRunAtItsRecoveryPoint) {
    app::TotalDefinition t = sales_total("FAILED.DBF");
    // Only on record 4 does VAL get a number instead of a text, which raises the error. Elsewhere
    // VAL('0') adds 0 and the amount is unchanged.
    app::set_text(t.expressions[0].sub1, std::string("SALES->AMOUNT + VAL(IIF(RECNO() = 4, 1, '0'))"));
    app().env.totals.push_back(t);
    p.answer({TESS_IDYES});
    ASSERT_TRUE(app::run_total(app(), nullptr, 0));
    ASSERT_EQ(p.boxes().size(), 1u);
    const std::vector<Record> records = read_table("FAILED.DBF");
    ASSERT_FALSE(records.empty());
    // The whole expression counts 0, not just its VAL part, so the total lacks record 4's amount:
    // 47 * 1.25 + 3 = 61.75.
    EXPECT_NEAR(real(records.front(), "AMOUNT"), grand.amount - amount_of(4), 1e-6);

    // The second run uses a temporary table, so the check at the end can show that a run broken
    // off removes its files too.
    app().env.totals[0].output.set("");
    p.answer({TESS_IDNO});
    EXPECT_FALSE(app::run_total(app(), nullptr, 0));
    // The list still holds the box of the first run, so the second run added one.
    ASSERT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(DBGETCATCHDLL(engine()), app().recovery);
    EXPECT_LT(DBSEARCHALIASDLL(engine(), "TMP"), 0);
    // Error display has to be on again even though the run was left through its recovery point.
    EXPECT_EQ(DBGETDLL(engine(), TESS_SET_SHOW_ERRORS), 1);
    for (const auto &entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("$T", 0), 0u) << entry.path();
}

TEST_F(TotalRunTest, EscStopsTheRunBeforeItPrints) {
    app::TotalDefinition t = sales_total("");
    t.clipboard = 1;
    app().env.totals.push_back(t);
    QGuiApplication::clipboard()->setText("untouched");
    // The key waits in the queue until the run lets the keyboard through.
    QTest::qWait(30);
    // Posted after the wait, because qWait processes events and would deliver the key before the
    // run begins. The event comes from new since the queue takes ownership and deletes it.
    QApplication::postEvent(static_cast<QObject *>(app().frame),
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(app::run_total(app(), nullptr, 0));
    EXPECT_EQ(clipboard(), "untouched");
    EXPECT_FALSE(app().abort) << "the flag is the run's own";
}

// ---------------------------------------------------------------------
// Rules
// ---------------------------------------------------------------------

TEST(TotalRules, TheFieldListAndTheSortKey) {
    // Three kinds of expression: amount with two sums, raw as a raw value, and n with a result but
    // no sum.
    app::TotalDefinition t;
    t.groups.push_back(total_group("region", 1, 8, "x", "x"));
    t.groups.push_back(total_group("city", 2, 10, "x", "x"));
    t.groups[0].sort = 'D';
    t.groups[0].sort_by = "AMOUNT";
    t.expressions.push_back(total_expression("amount", "a", "amount1", 'R', 10, 2, "x"));
    app::set_text(t.expressions[0].sub2, std::string("b"));
    t.expressions.push_back(total_expression("raw", "a", "b", 'V', 10, 0, "x"));
    t.expressions.push_back(total_expression("n", "", "1", 'R', 5, 0, "x"));
    // total_expression leaves permitted alone, and the sort key passes over an expression without
    // it.
    for (auto &e : t.expressions)
        e.permitted = 1;
    // For each level there is an A column per sub1, a B column per sub2 and a T column per result,
    // next to a field for the grand value. raw gets no field but keeps its number, so n has T3_1
    // and not T2_1; without sub1, n has no A columns.
    EXPECT_EQ(app::total_table_structure(t),
              "LEVEL1 C 1 region C 8 LEVEL2 C 1 city C 10 "
              "amount1 R A1_1 R A1_2 R amount2 R B1_1 R B1_2 R amount R T1_1 R T1_2 R "
              "n R T3_1 R T3_2 R ");
    // The label follows the amount so that regions with equal amounts stay apart. AMOUNT finds the
    // expression amount in any case, and NTOS gets its width of 10 plus 3 and its 2 decimals.
    EXPECT_EQ(app::total_sort_key(t), "LEVEL1+DESCEND(NTOS(T1_1,13,2))+REGION + LEVEL2+CITY");

    struct Case {
        char sort;
        const char *by;
        bool n_permitted, raw_permitted;
        const char *key;
    };
    // The width added is 3 here as well: n is 5 wide and gives NTOS(T3_1,8,0). A text that names
    // no expression, such as UPPER(region), goes into the key as it stands, and sort ' ' ignores
    // sort_by.
    const Case cases[] = {
        {'A', "amount", true, true, "LEVEL1+NTOS(T1_1,13,2)+REGION + LEVEL2+CITY"},
        {'A', "N", true, true, "LEVEL1+NTOS(T3_1,8,0)+REGION + LEVEL2+CITY"},
        {'A', "region", true, true, "LEVEL1+region + LEVEL2+CITY"},  // the label itself: no label after it
        {'D', "UPPER(region)", true, true, "LEVEL1+DESCEND(UPPER(region))+REGION + LEVEL2+CITY"},
        // Not permitted: the nearest permitted one before it; a raw value
        // has no column, and the text stands for itself.
        {'A', "n", false, false, "LEVEL1+NTOS(T1_1,13,2)+REGION + LEVEL2+CITY"},
        {'A', "n", false, true, "LEVEL1+n+REGION + LEVEL2+CITY"},
        {' ', "amount", true, true, "LEVEL1+REGION + LEVEL2+CITY"},
        {'D', "", true, true, "LEVEL1+DESCEND(REGION) + LEVEL2+CITY"},
    };
    // Each case sets all four values it depends on, so the cases share t without their order
    // mattering. amount stays permitted throughout and is what the fallback reaches.
    for (const Case &c : cases) {
        t.groups[0].sort = c.sort;
        t.groups[0].sort_by = std::string(c.by);
        t.expressions[2].permitted = c.n_permitted;
        t.expressions[1].permitted = c.raw_permitted;
        EXPECT_EQ(app::total_sort_key(t), c.key) << c.by;
    }
}

TEST(TotalRules, TheGroupTreeAndNames) {
    // region (1) with two breakdowns city (2) and product (2) under it,
    // the product broken down by size (3); then a second grouping year (1).
    std::vector<app::TotalGroup> g;
    for (uint16_t level : {1, 2, 2, 3, 1})
        g.push_back(total_group("g", level, 1, "x", "x"));
    // A group is a leaf when the next one is not deeper: the first city, level 2, is followed by
    // another level 2, while product is followed by size at level 3.
    const bool leaf[] = {false, true, false, true, true};
    // The next group of the same level before a shallower one: region skips 2, 2 and 3 to reach
    // year at index 4, while product finds none because year, level 1, ends the search.
    const int sibling[] = {4, 2, -1, -1, -1};
    // The nearest earlier group of a lower level: size goes to product at index 2, and product
    // passes over city to region at 0. -1 means there is none.
    const int parent[] = {-1, 0, 0, 2, -1};
    for (size_t i = 0; i < g.size(); ++i) {
        EXPECT_EQ(app::group_is_leaf(g, i), leaf[i]) << i;
        EXPECT_EQ(app::next_sibling(g, i), sibling[i]) << i;
        EXPECT_EQ(app::enclosing_group(g, i), parent[i]) << i;
    }
    EXPECT_EQ(app::total_index_name("SALESTOT.DBF"), "SALESTOT.NTX");
    // The dot belongs to the directory, so it is not taken for an extension and the name stays as
    // it is.
    EXPECT_EQ(app::total_index_name("data.v2/SALESTOT"), "data.v2/SALESTOT");
    // The first and third parts fill the format; the driver in the middle is left out. Blanks
    // after the commas, as in the next case, are dropped.
    EXPECT_EQ(app::printer_line("Laser,HPPCL,LPT1:", "%s on %s"), QString("Laser on LPT1:"));
    EXPECT_EQ(app::printer_line("Laser, HPPCL, LPT1:", "%s on %s"), QString("Laser on LPT1:"));
    // With only two parts there is no port, so no line is made.
    EXPECT_FALSE(app::printer_line("Laser,HPPCL", "%s on %s"));
    EXPECT_FALSE(app::printer_line("", "%s on %s"));
}

}  // namespace
}  // namespace tess::test
