// Close, and the run's end by the last browse window, by a failure inside
// it and by the filter callback.
#include <gtest/gtest.h>

#include "app/environment/environment_file.h"
#include "app/run/filter_callback.h"
#include "run_fixture.h"

namespace tess::test {
namespace {

constexpr int kTestCommand = 214;  // a command the tests give their own work

class RunClose : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        start();
        make_table("customer.dbf", "ID C 4 NAME C 20", {{"C001", "Smith"}, {"C002", "Jones"}, {"C003", "Brown"}});
        make_table("orders.dbf", "NO C 4 CUST C 4", {{"0001", "C002"}, {"0002", "C001"}});
    }

    // The records a walk from the top reaches in alias's area, as the test
    // command does it under the main recovery point.
    std::vector<int32_t> walk(const std::string &alias) {
        std::vector<int32_t> seen;
        app::set_command_handler(app(), kTestCommand, [&](app::AppState &a, int) {
            DBSELECTDLL(a.engine, area_of(alias));
            for (DBTOPDLL(a.engine); !DBEOFDLL(a.engine); DBSKIPDLL(a.engine, 1))
                seen.push_back(DBRECNODLL(a.engine));
        });
        p->send(kTestCommand);
        return seen;
    }
};

TEST_F(RunClose, ClosingTheLastWindowEndsTheRun) {
    add_database("CUSTOMER.DBF", "CUSTOMER");
    add_database("ORDERS.DBF", "ORDERS");
    app().env.wrapup = "WRAPPED := 1";
    run();
    ASSERT_EQ(app().running, 2);
    ASSERT_EQ(windows().size(), 2u);

    // One of two: the other runs on.
    windows().front()->close();
    p->pump();
    EXPECT_EQ(app().running, 1);
    EXPECT_EQ(tables_open(), 2);
    EXPECT_FALSE(has_variable("WRAPPED"));
    EXPECT_TRUE(has_variable("CUSTOMER"));

    // The last one: the wrap-up runs while the tables are open, then
    // every table closes and the alias variables go.
    windows().front()->close();
    p->pump();
    expect_closed();
    EXPECT_EQ(number_of("WRAPPED"), 1);
    EXPECT_FALSE(has_variable("CUSTOMER"));
    EXPECT_FALSE(has_variable("ORDERS"));
    EXPECT_TRUE(p->boxes().empty());
    // The definition stays, ready to run again.
    ASSERT_EQ(app().env.databases.size(), 2u);
    run();
    EXPECT_EQ(app().running, 2);
}

TEST_F(RunClose, CloseDestroysTheWindowsAndClearsTheirRunFields) {
    add_database("CUSTOMER.DBF", "CUSTOMER").font_face.set("DejaVu Sans");
    app().env.databases[0].font_size = 12;
    add_database("ORDERS.DBF", "ORDERS", false);
    app().env.wrapup = "WRAPPED := 1";
    run();
    ASSERT_EQ(windows_made, (std::vector<int>{0}));
    // The main database without columns got its default ones, measured,
    // and its font.
    const app::DatabaseEntry &db = app().env.databases[0];
    ASSERT_EQ(db.columns.size(), 2u);
    EXPECT_EQ(db.columns[1].expression.text.value_or(""), "Name");
    EXPECT_EQ(db.columns[1].width, 20);
    EXPECT_FALSE(db.columns[1].expression.code.empty());
    EXPECT_NE(db.font_object, 0);
    EXPECT_EQ(app().env.databases[1].font_object, 0);
    EXPECT_FALSE(app().dirty);

    close();
    expect_closed();
    EXPECT_EQ(db.font_object, 0);
    EXPECT_EQ(db.rows_filled, 0);
    EXPECT_EQ(number_of("WRAPPED"), 1);
    // Nothing open, so no wrap-up the second time.
    number_of("WRAPPED := 0");
    close();
    EXPECT_EQ(number_of("WRAPPED"), 0);
    EXPECT_FALSE(app().dirty);
}

TEST_F(RunClose, AWrapUpThatFailsAnsweredNoStillClosesTheRunOnce) {
    add_database("CUSTOMER.DBF", "CUSTOMER");
    app().env.wrapup = "1 +";
    run();
    ASSERT_EQ(app().running, 1);
    p->answer({TESS_IDNO});
    close();
    EXPECT_EQ(p->boxes().size(), 1u);
    EXPECT_EQ(p->unexpected_boxes(), 0);
    expect_closed();
    EXPECT_EQ(DBGETCATCHDLL(engine()), app().recovery);
}

TEST_F(RunClose, AnErrorAnsweredNoInsideTheRunClosesIt) {
    add_database("CUSTOMER.DBF", "CUSTOMER");
    // The after-opening expression runs last, with everything open.
    app().env.databases[0].after_open = "NOSUCHFIELD + 1";
    app().env.wrapup = "WRAPPED := 1";
    p->answer({TESS_IDNO});
    run();
    EXPECT_EQ(p->boxes().size(), 1u);
    expect_closed();
    EXPECT_EQ(number_of("WRAPPED"), 1);
    EXPECT_TRUE(p->item(app::kCmdRun).enabled);
    // Answered Yes, the run goes on without it.
    p->answer({TESS_IDYES});
    run();
    EXPECT_EQ(p->boxes().size(), 2u);
    EXPECT_EQ(app().running, 1);
}

TEST_F(RunClose, FiltersHideTheRecordsTheirExpressionRejects) {
    add_database("CUSTOMER.DBF", "CUSTOMER").filter.text = "NAME <> 'Jones'";
    add_database("ORDERS.DBF", "ORDERS", false).filter.text = "CUST = 'C001'";
    run();
    ASSERT_EQ(app().running, 1);
    // Run leaves each area on its first visible record, not on one its
    // filter hides.
    DBSELECTDLL(engine(), int16_t(area_of("ORDERS")));
    EXPECT_EQ(DBRECNODLL(engine()), 2);
    EXPECT_EQ(walk("CUSTOMER"), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(walk("ORDERS"), (std::vector<int32_t>{2}));
    EXPECT_FALSE(app().env.databases[0].filter.code.empty());
    // Esc's abort flag makes every record visible.
    app().abort = true;
    EXPECT_EQ(walk("CUSTOMER"), (std::vector<int32_t>{1, 2, 3}));
    app().abort = false;
    // Each area asks with its own database's position.
    EXPECT_EQ(app::test_filter(app(), 0), 1);
    EXPECT_EQ(app::test_filter(app(), 7), 1);
    EXPECT_TRUE(p->boxes().empty());
}

TEST_F(RunClose, AFilterThatDoesNotCompileIsReportedForEveryRecord) {
    add_database("CUSTOMER.DBF", "CUSTOMER").filter.text = "NAME = ";
    // Run asks the filter about the record it starts on: the first report.
    p->answer({TESS_IDYES});
    run();
    ASSERT_EQ(app().running, 1);
    EXPECT_EQ(p->boxes().size(), 1u);
    // Yes: the record stays visible, and the next one asks again.
    p->answer({TESS_IDYES, TESS_IDYES, TESS_IDYES});
    EXPECT_EQ(walk("CUSTOMER"), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(p->boxes().size(), 4u);
    EXPECT_TRUE(app().env.databases[0].filter.code.empty());
    EXPECT_EQ(app().running, 1);
    // No: the run ends through the recovery point.
    p->answer({TESS_IDNO});
    EXPECT_EQ(walk("CUSTOMER"), (std::vector<int32_t>{}));
    EXPECT_EQ(p->boxes().size(), 5u);
    expect_closed();
    EXPECT_EQ(p->unexpected_boxes(), 0);
}

TEST_F(RunClose, TheCommandLinesEnvironmentRunsAtStart) {
    const std::string file = dir.file("SHOP.TPR");
    {
        app::Environment env;
        for (const char *table : {"ORDERS.DBF", "CUSTOMER.DBF"}) {
            app::DatabaseEntry db;
            db.table.set(table);
            db.main = 1;
            env.databases.push_back(db);
        }
        app::EnvironmentFileState state;
        state.untitled = "(Untitled)";
        state.name = state.untitled;
        ASSERT_EQ(app::save_environment(env, state, {}, file, true), 1);
    }
    p.reset();
    windows_made.clear();
    start({file});
    EXPECT_EQ(app().running, 2);
    EXPECT_EQ(windows_made, (std::vector<int>{1, 0}));
    EXPECT_TRUE(p->boxes().empty());
    // A second run while running only grays the menu.
    run();
    EXPECT_EQ(windows_made.size(), 2u);
    // New closes the run before the environment goes.
    p->send(app::kCmdNew);
    expect_closed();
    EXPECT_TRUE(app().env.databases.empty());
}

}  // namespace
}  // namespace tess::test
