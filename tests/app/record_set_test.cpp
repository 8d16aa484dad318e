// The record-set commands through the program: Count and Sum against
// counts and sums worked out here from the rows written, the scope walked
// forwards and backwards with a limit, Locate found and not found, Scan
// stopping at false, Evaluate's result texts, an error answered No ending
// the walk with the counts so far, Esc stopping a long walk, and what New
// does to the conditions kept between runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "app/utilities/record_set.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::IDCANCEL;
using platform::qt::IDOK;
using platform::qt::TemplateDialog;

// Prices of the table's records: a spread with no order to it.
double price_of(int record) { return double((record * 37) % 23) * 11.25; }

std::string price_text(double price) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", price);
    return text;
}

std::string name_of(int record) {
    char text[8];
    std::snprintf(text, sizeof text, "N%02d", record);
    return text;
}

// What the result lists show for a number.
QString listed(double value, int width, int decimals) {
    std::vector<char> text(size_t(width) + 1, '\0');
    FLOATTOSTR(value, text.data(), int16_t(width), int16_t(decimals));
    return QString::fromLatin1(text.data(), width);
}

class RecordSets : public ::testing::Test {
protected:
    void SetUp() override {
        // A test before this one may have left the process in a directory
        // that is gone; this one starts from its own either way.
        std::error_code ec;
        saved_ = fs::current_path(ec);
        fs::current_path(fs::canonical(dir_.path()));
        ASSERT_TRUE(p.started());
    }
    void TearDown() override {
        std::error_code ec;
        if (!saved_.empty())
            fs::current_path(saved_, ec);
    }

    // A table of n records (NAME, PRICE), opened in its own work area
    // under its alias as Run opens it, and the environment running.
    void open_prices(int n) {
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r <= n; ++r)
            rows.push_back({name_of(r), price_text(price_of(r))});
        write_rows("PRICES.DBF", {{"NAME", 'C', 10}, {"PRICE", 'N', 8, 2}}, rows);
        app::AppState &a = p.app();
        const int16_t area = DBFREEDLL(a.engine);
        ASSERT_GE(area, 0);
        DBSELECTDLL(a.engine, area);
        ASSERT_EQ(DBUSEDLL(a.engine, "PRICES.DBF"), 0);
        ASSERT_EQ(DBSETALIASDLL(a.engine, "PRICES"), 0);
        app::DatabaseEntry db;
        db.table.set("PRICES.DBF");
        db.alias.set("PRICES");
        db.main = 1;
        db.area = area;
        a.env.databases.push_back(db);
        a.running = 1;
        a.current_database = 0;
    }

    int32_t record() {
        DBSELECTDLL(p.app().engine, p.app().env.databases[0].area);
        return DBRECNODLL(p.app().engine);
    }
    void go_to(int32_t r) {
        DBSELECTDLL(p.app().engine, p.app().env.databases[0].area);
        DBGOTODLL(p.app().engine, r);
    }

    // The Scope dialog, reached from the command's own dialog.
    static ProgramDriver::DialogStep scope(int16_t start, int16_t direction, const char *next) {
        return [=](TemplateDialog &d) {
            d.press(start);
            if (d.check(direction) == 0)
                d.press(direction);
            d.set_text(app::kScopeNext, QString::fromLatin1(next));
            d.press(IDOK);
        };
    }

    // Count with the given conditions typed and Set one by one, after an
    // optional scope; the dialog's count lines after the run.
    QStringList count(const std::vector<QString> &conditions, ProgramDriver::DialogStep scope_step = nullptr) {
        QStringList shown;
        std::vector<ProgramDriver::DialogStep> steps;
        p.on_dialogs({[&](TemplateDialog &d) {
            for (const QString &c : conditions) {
                d.set_text(app::kCountCondition, c);
                d.press(app::kCountSet);
            }
            if (scope_step)
                d.press(app::kCountScope);
            d.press(app::kCountRun);
            shown = list_items(d, app::kCountResults);
            d.press(IDCANCEL);
        }});
        if (scope_step)
            p.on_dialogs({scope_step});
        p.send(app::kCmdCountRecords);
        return shown;
    }

    TempDir dir_;
    fs::path saved_;
    ProgramDriver p;
};

TEST_F(RecordSets, CountMeetsAnIndependentCountForTrueAndANumericCondition) {
    constexpr int kRecords = 40;
    open_prices(kRecords);
    int above = 0;
    for (int r = 1; r <= kRecords; ++r)
        above += price_of(r) > 100 ? 1 : 0;
    ASSERT_GT(above, 0);
    ASSERT_LT(above, kRecords);
    go_to(17);
    QStringList conditions;
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kCountAlias), QStringLiteral("PRICES"));
        // An empty condition on an empty list is ".t.".
        d.press(app::kCountSet);
        EXPECT_EQ(list_items(d, app::kCountList), (QStringList{".t.", ""}));
        // A second empty Set adds nothing.
        d.press(app::kCountSet);
        // Inserted before the selected line.
        d.set_text(app::kCountCondition, QStringLiteral("  PRICE > 100  "));
        d.press(app::kCountSet);
        d.press(app::kCountRun);
        conditions = list_items(d, app::kCountList);
        EXPECT_EQ(list_items(d, app::kCountResults),
                  (QStringList{listed(above, 11, 0), listed(kRecords, 11, 0), QString()}));
        EXPECT_EQ(d.selection(app::kCountList), 0);
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdCountRecords);
    EXPECT_EQ(conditions, (QStringList{"PRICE > 100", ".t.", ""}));
    // The walk went back to the record the table stood on.
    EXPECT_EQ(record(), 17);
    // The conditions and their counts are kept for the next time.
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(list_items(d, app::kCountList), conditions);
        EXPECT_EQ(list_items(d, app::kCountResults)[1], listed(kRecords, 11, 0));
        EXPECT_EQ(d.text(app::kCountCondition), QStringLiteral("PRICE > 100"));
        // Choosing a count line chooses its condition.
        d.set_selection(app::kCountResults, 1);
        d.notify(app::kCountResults, platform::qt::LBN_SELCHANGE);
        EXPECT_EQ(d.selection(app::kCountList), 1);
        EXPECT_EQ(d.text(app::kCountCondition), QStringLiteral(".t."));
        d.press(app::kCountClear);
        EXPECT_EQ(list_items(d, app::kCountList), (QStringList{"PRICE > 100", ""}));
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdCountRecords);
    EXPECT_EQ(p.boxes().size(), 0u);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(RecordSets, SumOfAnEmptyExpressionCountsAndAFieldAddsUp) {
    constexpr int kRecords = 30;
    open_prices(kRecords);
    int above = 0;
    double total = 0;
    for (int r = 1; r <= kRecords; ++r) {
        above += price_of(r) > 100 ? 1 : 0;
        total += price_of(r);
    }
    QStringList lines, sums;
    p.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kSumCondition, QStringLiteral("PRICE > 100"));
        d.press(app::kSumSet);
        d.set_text(app::kSumExpression, QStringLiteral("PRICE"));
        d.set_text(app::kSumCondition, QString());
        d.press(app::kSumSet);
        d.press(app::kSumRun);
        lines = list_items(d, app::kSumList);
        sums = list_items(d, app::kSumResults);
        // A line comes apart into its two fields again.
        ASSERT_TRUE(choose_item(d, app::kSumList, QStringLiteral("1 | PRICE > 100")));
        EXPECT_EQ(d.text(app::kSumExpression), QStringLiteral("1"));
        EXPECT_EQ(d.text(app::kSumCondition), QStringLiteral("PRICE > 100"));
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdSumExpressions);
    EXPECT_EQ(lines, (QStringList{"PRICE | .t.", "1 | PRICE > 100", ""}));
    EXPECT_EQ(sums, (QStringList{listed(total, 18, 2), listed(above, 18, 0), QString()}));
    EXPECT_EQ(p.boxes().size(), 0u);
}

TEST_F(RecordSets, ScopeOfFiveFromTheCurrentRecordForwardsAndBackwards) {
    open_prices(10);
    struct Case {
        int32_t from;
        int16_t direction;
        int walked;  // records the scope holds
        const char *range;
    };
    const Case cases[] = {
        {3, app::kScopeForward, 5, "RECNO() >= 3 .AND. RECNO() <= 7"},
        {8, app::kScopeForward, 3, "RECNO() >= 8"},  // fewer at the end of the file
        {8, app::kScopeBackward, 5, "RECNO() >= 4 .AND. RECNO() <= 8"},
        {2, app::kScopeBackward, 2, "RECNO() <= 2"},
    };
    for (const Case &c : cases) {
        go_to(c.from);
        // Each run lists its new condition first, before those of the
        // cases before it.
        const QStringList shown = count({QString::fromLatin1(c.range)}, scope(app::kScopeCurrent, c.direction, "5"));
        ASSERT_GE(shown.size(), 2) << c.from;
        EXPECT_EQ(shown[0], listed(c.walked, 11, 0)) << c.from << " " << c.direction;
        EXPECT_EQ(record(), c.from);
    }
    // Top chooses forwards, Bottom backwards.
    p.on_dialogs({[&](TemplateDialog &d) {
                      d.press(app::kCountScope);
                      d.press(IDCANCEL);
                  },
                  [&](TemplateDialog &d) {
                      d.press(app::kScopeTop);
                      EXPECT_EQ(d.check(app::kScopeForward), 1);
                      d.press(app::kScopeBottom);
                      EXPECT_EQ(d.check(app::kScopeBackward), 1);
                      EXPECT_EQ(d.check(app::kScopeForward), 0);
                      d.set_text(app::kScopeNext, QStringLiteral("4"));
                      d.press(IDOK);
                  }});
    p.send(app::kCmdCountRecords);
    // Cancel drops what the Scope dialog changed.
    p.on_dialogs({[&](TemplateDialog &d) {
                      d.press(app::kCountScope);
                      d.press(IDCANCEL);
                  },
                  [&](TemplateDialog &d) {
                      EXPECT_EQ(d.check(app::kScopeBottom), 1);
                      EXPECT_EQ(d.text(app::kScopeNext), QStringLiteral("4"));
                      d.press(app::kScopeTop);
                      d.set_text(app::kScopeNext, QStringLiteral("0"));
                      d.press(IDCANCEL);
                  }});
    p.send(app::kCmdCountRecords);
    // The last four records from the bottom: none of them among the first
    // three, all four at or above the seventh.
    const QStringList from_bottom = count({QStringLiteral("RECNO() <= 3"), QStringLiteral("RECNO() >= 7")});
    EXPECT_EQ(from_bottom[0], listed(4, 11, 0));
    EXPECT_EQ(from_bottom[1], listed(0, 11, 0));
    EXPECT_EQ(p.boxes().size(), 0u);
}

TEST_F(RecordSets, LocateFindsAndRefillsTheBrowseOrLeavesTheRecordAlone) {
    open_prices(12);
    std::vector<int> refilled;
    app::install_record_set_commands(p.app(), [&](app::AppState &a, int db) {
        refilled.push_back(db);
        EXPECT_EQ(a.env.databases[size_t(db)].rows_filled, 0);
        EXPECT_EQ(a.env.databases[size_t(db)].current_row, 0);
    });
    p.app().env.databases[0].rows_filled = 5;
    p.app().env.databases[0].current_row = 3;
    go_to(4);
    p.answer({TESS_IDOK});
    p.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kLocateCondition, QStringLiteral("PRICE > 100000"));
        d.press(IDOK);
        EXPECT_FALSE(d.ended());
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdLocate);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("End of locate scope"));
    EXPECT_EQ(record(), 4);
    EXPECT_TRUE(refilled.empty());
    // Found: the table stays there and the browse window starts from it.
    int result = 0;
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kLocateCondition), QStringLiteral("PRICE > 100000"));
        d.set_text(app::kLocateCondition, QStringLiteral("NAME = 'N09'"));
        d.press(IDOK);
        result = d.result_code();
    }});
    p.send(app::kCmdLocate);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(record(), 9);
    EXPECT_EQ(refilled, std::vector<int>{0});
    EXPECT_EQ(p.boxes().size(), 1u);
}

TEST_F(RecordSets, ScanStopsAfterTheRecordThatGivesFalse) {
    open_prices(10);
    {
        TessParserEnv *env = DBPARSERLOCKENV(p.app().parser_env);
        const double zero = 0;
        ASSERT_GE(DBPARSERADDVAR(env, "SEEN", 'R', reinterpret_cast<const char *>(&zero), 8, 0), 0);
        DBPARSERUNLOCKENV(p.app().parser_env);
    }
    auto seen = [&] {
        TessParserEnv *env = DBPARSERLOCKENV(p.app().parser_env);
        const int16_t v = DBPARSERSEEKVAR(env, "SEEN");
        double value = -1;
        char bytes[8] = {};
        if (v >= 0 && DBPARSERGETVAR(env, v, bytes, 8) >= 0)
            std::memcpy(&value, bytes, 8);
        DBPARSERUNLOCKENV(p.app().parser_env);
        return value;
    };
    struct Case {
        const char *expression;
        double seen;  // records run
    };
    const Case cases[] = {
        {"{SEEN := SEEN + 1; .F.}", 1},          // false on the first record
        {"{SEEN := SEEN + 1; RECNO() < 4}", 4},  // false on the fourth
        {"{SEEN := SEEN + 1; 0}", 10},           // never a logical false
    };
    go_to(6);
    for (const Case &c : cases) {
        p.on_dialogs({[&](TemplateDialog &d) {
            d.set_text(app::kScanExpression, QString::fromLatin1(c.expression));
            d.press(IDOK);
            EXPECT_FALSE(d.ended());
            d.press(IDCANCEL);
        }});
        p.send(app::kCmdScanRecords);
        EXPECT_EQ(seen(), c.seen) << c.expression;
        EXPECT_EQ(record(), 6);
        TessParserEnv *env = DBPARSERLOCKENV(p.app().parser_env);
        const double zero = 0;
        DBPARSERUPDATEVAR(env, DBPARSERSEEKVAR(env, "SEEN"), 'R', reinterpret_cast<const char *>(&zero), 8, 0, nullptr);
        DBPARSERUNLOCKENV(p.app().parser_env);
    }
    EXPECT_EQ(p.boxes().size(), 0u);
}

TEST_F(RecordSets, AnErrorAnsweredNoEndsTheWalkWithTheCountsSoFar) {
    open_prices(10);
    go_to(2);
    // The second condition fails on the fourth record.
    p.answer({TESS_IDNO});
    const QStringList shown = count({QStringLiteral(".t."), QStringLiteral("VAL(IIF(RECNO() = 4, 1, '1')) > 0")});
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_NE(p.boxes()[0].text.indexOf(QStringLiteral("507")), -1);
    // The lines are the second condition, then ".t.": three records were
    // counted whole, and the fourth's ".t." had not run yet.
    EXPECT_EQ(shown, (QStringList{listed(3, 11, 0), listed(3, 11, 0), QString()}));
    // The dialog stayed open through the error, the program's own point
    // is registered again, and the table is back where it stood.
    EXPECT_EQ(DBGETCATCHDLL(p.app().engine), p.app().recovery);
    EXPECT_EQ(p.app().running, 1);
    EXPECT_EQ(p.app().busy, 0);
    EXPECT_EQ(record(), 2);
    // Answered Yes, the walk stops there too.
    p.answer({TESS_IDYES});
    const QStringList again = count({});
    EXPECT_EQ(again[0], listed(3, 11, 0));
    // A condition that does not compile stops before the walk: all 0.
    p.answer({TESS_IDYES});
    const QStringList none = count({QStringLiteral("PRICE >")});
    EXPECT_EQ(none[0], listed(0, 11, 0));
    EXPECT_EQ(none[2], listed(0, 11, 0));
    EXPECT_EQ(p.boxes().size(), 3u);
}

TEST_F(RecordSets, EscStopsALongWalk) {
    constexpr int kRecords = 3000;
    open_prices(kRecords);
    QStringList shown;
    p.on_dialogs({[&](TemplateDialog &d) {
        d.press(app::kCountSet);
        QApplication::postEvent(&d, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        d.press(app::kCountRun);
        // Esc stopped the walk, not the dialog.
        EXPECT_FALSE(d.ended());
        shown = list_items(d, app::kCountResults);
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdCountRecords);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_LT(shown[0].trimmed().toInt(), kRecords);
    EXPECT_FALSE(p.app().abort);
}

TEST_F(RecordSets, EvaluateListsResultTextsAndTheCommandsWaitForARun) {
    // Without a running environment the walking commands end at once.
    for (int cmd : {app::kCmdCountRecords, app::kCmdSumExpressions, app::kCmdLocate, app::kCmdScanRecords})
        p.send(cmd);
    EXPECT_TRUE(p.dialogs_seen().empty());
    open_prices(3);
    go_to(2);
    QStringList results;
    p.on_dialogs({[&](TemplateDialog &d) {
        for (const char *text : {"PRICE * 2", "NAME", "PRICE > 1000", "", "1 +"}) {
            d.set_text(app::kEvaluateText, QString::fromLatin1(text));
            d.press(app::kEvaluateRun);
        }
        results = list_items(d, app::kEvaluateResults);
        EXPECT_EQ(d.selection(app::kEvaluateResults), 2);
        EXPECT_EQ(d.focus_id(), app::kEvaluateText);
        d.press(IDCANCEL);
    }});
    p.answer({TESS_IDNO});
    p.send(app::kCmdEvaluate);
    const double doubled = price_of(2) * 2;
    EXPECT_EQ(results, (QStringList{QStringLiteral("{") + listed(doubled, 13, 2) + QStringLiteral("}"),
                                    QStringLiteral("{N02       }"), QStringLiteral("{FALSE}")}));
    // The compile error answered No ended the block, not the program.
    EXPECT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.app().running, 1);
}

TEST_F(RecordSets, NewDiscardsTheKeptConditions) {
    open_prices(3);
    count({QStringLiteral("PRICE > 1")});
    const app::DatabaseEntry db = p.app().env.databases[0];
    p.send(app::kCmdNew);
    ASSERT_TRUE(p.app().env.databases.empty());
    p.app().env.databases.push_back(db);
    p.app().running = 1;
    QStringList kept;
    p.on_dialogs({[&](TemplateDialog &d) {
        kept = list_items(d, app::kCountList);
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdCountRecords);
    EXPECT_EQ(kept, QStringList{QString()});
}

}  // namespace
}  // namespace tess::test
