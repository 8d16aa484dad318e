// Run: the databases opened last to first with their aliases and alias
// variables, relations, indexes, starting records, and the failures that
// end a run before it began.
#include <gtest/gtest.h>

#include "app/environment/environment_file.h"
#include "app/run/open_databases.h"
#include "run_fixture.h"
#include "support/child_processes.h"

namespace tess::test {
namespace {

// Checks what Run does between the menu command and the first browse window, and how it backs out
// when a step fails. Each test makes its tables through the engine, describes them in the
// environment's database list, sends Run and then inspects areas, variables, windows and message
// boxes. Answers to expected boxes are queued before Run, since the boxes come up inside it. A
// test that runs repeatedly has to end each successful run with Close first, because Run does not
// start again over a running environment.
class RunOpen : public RunFixture {
protected:
    // The base SetUp makes the scratch directory current, so it comes before the program starts
    // and before tables are created by relative names.
    void SetUp() override {
        RunFixture::SetUp();
        start();
    }

    // The orders point at the customers crosswise: order 0001 belongs to C002, the second record.
    // A relation that failed to move the customer area would show Smith instead of Jones.
    void make_customers_and_orders() {
        make_table("customer.dbf", "ID C 4 NAME C 20", {{"C001", "Smith"}, {"C002", "Jones"}, {"C003", "Brown"}});
        make_table("orders.dbf", "NO C 4 CUST C 4", {{"0001", "C002"}, {"0002", "C001"}});
    }

    // Only the alias and the expression are set; Run resolves the alias to a position in the
    // database list and stores it in target_database.
    app::RelationEntry relation_to(const std::string &alias, const std::string &expression) {
        app::RelationEntry r;
        r.target_alias.set(alias);
        r.expression.set(expression);
        return r;
    }
};

TEST_F(RunOpen, ARelationIntoALaterDatabaseLinksItsAreas) {
    make_customers_and_orders();
    app::DatabaseEntry &orders = add_database("ORDERS.DBF", "ORDERS");
    // Added before the next add_database, whose push_back may move the entries and invalidate this
    // reference.
    orders.relations.push_back(relation_to("CUSTOMER", "CUST"));
    app::DatabaseEntry &customers = add_database("CUSTOMER.DBF", "CUSTOMER");
    app::IndexEntry id;
    id.file_name.set("CUSTID.NTX");
    id.key.set("ID");
    customers.indexes.push_back(id);
    run();

    EXPECT_TRUE(p->boxes().empty());
    EXPECT_EQ(app().running, 2);
    // Opened last first, each in the lowest free area; windows last first.
    EXPECT_EQ(app().env.databases[1].area, 0);
    EXPECT_EQ(app().env.databases[0].area, 1);
    EXPECT_EQ(windows_made, (std::vector<int>{1, 0}));
    EXPECT_EQ(app().env.databases[0].relations[0].target_database, 1);
    // The first order's customer is the related record.
    EXPECT_EQ(field("ORDERS", 1), "C002");
    // Fields count from 0, so 1 is NAME. The value comes back as stored, padded to the field's
    // width: 5 letters and 15 blanks make 20.
    EXPECT_EQ(field("CUSTOMER", 1), "Jones" + std::string(15, ' '));
    EXPECT_FALSE(app().opening);
    EXPECT_TRUE(p->item(app::kCmdClose).enabled);
    EXPECT_FALSE(p->item(app::kCmdRun).enabled);
}

// Databases open last to first, so ORDERS at position 1 is opened while CUSTOMER at position 0 is
// not yet, and its alias cannot be found.
TEST_F(RunOpen, ARelationIntoAnEarlierDatabaseEndsTheRun) {
    make_customers_and_orders();
    add_database("CUSTOMER.DBF", "CUSTOMER");
    add_database("ORDERS.DBF", "ORDERS").relations.push_back(relation_to("CUSTOMER", "CUST"));
    p->answer({TESS_IDOK});
    run();

    ASSERT_EQ(p->boxes().size(), 1u);
    EXPECT_EQ(p->boxes()[0].text, QStringLiteral("Alias [CUSTOMER] missing or not found"));
    EXPECT_TRUE(windows_made.empty());
    expect_closed();
    EXPECT_FALSE(has_variable("ORDERS"));
    EXPECT_TRUE(p->item(app::kCmdRun).enabled);
}

TEST_F(RunOpen, AliasVariablesNameTheAreas) {
    make_customers_and_orders();
    // An empty alias runs under the engine's, the table's base name.
    add_database("CUSTOMER.DBF", "");
    add_database("ORDERS.DBF", "SALES");
    // A variable that already has an alias's name gives way to it.
    ASSERT_EQ(number_of("SALES := 99"), 99);
    run();

    ASSERT_EQ(app().running, 2);
    EXPECT_EQ(area_of("CUSTOMER"), app().env.databases[0].area);
    // The variable holds the area counted from 1. SALES opens first in area 0 and reads 1;
    // CUSTOMER follows in area 1 and reads 2.
    EXPECT_EQ(number_of("CUSTOMER"), app().env.databases[0].area + 1);
    EXPECT_EQ(number_of("SALES"), app().env.databases[1].area + 1);
    TessParserEnv *env = DBPARSERLOCKENV(app().parser_env);
    const int16_t variables = DBPARSERVARCOUNT(env);
    DBPARSERUNLOCKENV(app().parser_env);
    // Had the old SALES stayed beside the alias variable, there would be three.
    EXPECT_EQ(variables, 2);

    close();
    expect_closed();
    EXPECT_FALSE(has_variable("CUSTOMER"));
    EXPECT_FALSE(has_variable("SALES"));
}

TEST_F(RunOpen, IndexesAreOpenedCreatedOrRebuilt) {
    make_table("clients.dbf", "NAME C 10 CITY C 10", {{"smith", "Rome"}, {"Adams", "Oslo"}, {"brown", "Bern"}});
    struct Case {
        const char *stored;  // key of an index file already there, or null
        const char *key;     // the entry's key
        bool rebuilt;
    };
    const Case cases[] = {
        {nullptr, "UPPER(NAME)", true},         // missing: created
        {"NAME", "UPPER(NAME)", true},          // another key: rebuilt
        {"upper(name)", "UPPER(NAME)", false},  // the same key but for case: kept
    };
    app::DatabaseEntry &db = add_database("CLIENTS.DBF", "CLIENTS");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key + std::string(" over ") + (c.stored ? c.stored : "nothing"));
        // Only NAMES.NTX is reset for each case. CITIES.NTX is created by the first run and found
        // again, with the same key, by the later ones.
        std::filesystem::remove("NAMES.NTX");
        if (c.stored) {
            // The index is built in a free area and the table closed again, so that Run opens both
            // files itself.
            DBSELECTDLL(engine(), DBFREEDLL(engine()));
            ASSERT_EQ(DBUSEDLL(engine(), "clients.dbf"), 0);
            ASSERT_EQ(DBINDEXDLL(engine(), "NAMES.NTX", c.stored), 0);
            DBCLOSEDLL(engine());
        }
        const std::string before = read_file("NAMES.NTX");
        app().env.databases[0].indexes.clear();
        for (const char *file : {"NAMES.NTX", "CITIES.NTX"}) {
            app::IndexEntry x;
            x.file_name.set(file);
            x.key.set(std::string(file) == "NAMES.NTX" ? c.key : "CITY");
            app().env.databases[0].indexes.push_back(x);
        }
        run();
        ASSERT_EQ(app().running, 1);
        EXPECT_TRUE(p->boxes().empty());
        DBSELECTDLL(engine(), db.area);
        char stored[257] = {};
        DBINDEXEXPRDLL(engine(), 0, stored);
        // Compared without case because the kept file still holds "upper(name)".
        EXPECT_STRCASEEQ(stored, c.key);
        // A rebuild writes the entry's key into the file.
        EXPECT_EQ(read_file("NAMES.NTX") != before, c.rebuilt);
        // Both open, the first one the order, on its first record.
        EXPECT_EQ(DBINDEXCOUNTDLL(engine()), 2);
        EXPECT_EQ(DBGETORDERDLL(engine()), 0);
        // By UPPER(NAME) the order is ADAMS, BROWN, SMITH, so record 2 comes first. The city order
        // would start at record 3 (Bern), and no order at record 1.
        EXPECT_EQ(DBRECNODLL(engine()), 2);
        EXPECT_TRUE(std::filesystem::exists("CITIES.NTX"));
        close();
    }
}

TEST_F(RunOpen, AnIndexThatCannotBeMadeWithoutReportsEndsTheRun) {
    make_table("clients.dbf", "NAME C 10", {{"smith"}});
    app::IndexEntry x;
    x.file_name.set("NO/SUCH/DIR/NAMES.NTX");
    x.key.set("NAME");
    add_database("CLIENTS.DBF", "CLIENTS").indexes.push_back(x);
    // Nobody is asked about the failed creation, so nothing repeats it.
    DBSETDLL(engine(), TESS_SET_SHOW_ERRORS, 0);
    run();
    EXPECT_TRUE(p->boxes().empty());
    expect_closed();
    // A failed run must leave the caller's setting as it was.
    EXPECT_EQ(DBGETDLL(engine(), TESS_SET_SHOW_ERRORS), 0);
}

TEST_F(RunOpen, AStoredStartingRecordIsUsedWhenTheTableHasIt) {
    make_table("clients.dbf", "NAME C 10", {{"a"}, {"b"}, {"c"}});
    add_database("CLIENTS.DBF", "CLIENTS");
    // Pairs of stored record and expected start in a table of three: 3 is the last one accepted,
    // while 0, 4 and -5 fall back to record 1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {2, 2}, {3, 3}, {4, 1}, {-5, 1}};
    for (const auto &[stored, start] : cases) {
        SCOPED_TRACE(stored);
        // Set anew for each case, since Run clears the row table.
        app().env.databases[0].rows[0] = stored;
        run();
        ASSERT_EQ(app().running, 1);
        DBSELECTDLL(engine(), app().env.databases[0].area);
        EXPECT_EQ(DBRECNODLL(engine()), start);
        // The window starts with an empty row table of its own.
        EXPECT_EQ(app().env.databases[0].rows[0], 0);
        close();
    }
}

// Only main databases get a browse window, so with none there is nothing to keep the run going; it
// ends closed and without a message.
TEST_F(RunOpen, OnlyAuxiliaryDatabasesDoNotRun) {
    make_customers_and_orders();
    add_database("CUSTOMER.DBF", "CUSTOMER", false);
    add_database("ORDERS.DBF", "ORDERS", false);
    run();
    EXPECT_TRUE(p->boxes().empty());
    EXPECT_TRUE(windows_made.empty());
    expect_closed();
    EXPECT_FALSE(has_variable("CUSTOMER"));
    EXPECT_TRUE(p->item(app::kCmdRun).enabled);
}

TEST(RunMessages, ATableThatDoesNotOpenIsToldByItsResult) {
    EXPECT_EQ(app::open_failure_message(57), 138);
    EXPECT_EQ(app::open_failure_message(56), 104);
    for (int16_t other : {3, 32, 64, 999})
        EXPECT_EQ(app::open_failure_message(other), 139);
}

TEST_F(RunOpen, ATableThatDoesNotOpenEndsTheRunWithItsMessage) {
    make_customers_and_orders();
    write_file("BROKEN.DBF", "this is no table at all");
    const struct {
        const char *table;
        QString text;
    } cases[] = {
        {"NOSUCH.DBF", QStringLiteral("File NOSUCH.DBF not found")},
        {"BROKEN.DBF", QStringLiteral("File BROKEN.DBF is not a Data Base File or it is corrupt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        app().env.databases.clear();
        add_database("CUSTOMER.DBF", "CUSTOMER");
        // The failing table sits in the middle: ORDERS is already open when it is reached and has
        // to be closed again, while CUSTOMER has not been opened.
        add_database(c.table, "OTHER");
        add_database("ORDERS.DBF", "ORDERS");
        // The driver keeps the boxes of earlier cases, so each case counts from here.
        const size_t boxes = p->boxes().size();
        p->answer({TESS_IDOK});
        run();
        ASSERT_EQ(p->boxes().size(), boxes + 1);
        EXPECT_EQ(p->boxes().back().text, c.text);
        EXPECT_EQ(p->boxes().back().icon, QStringLiteral("information"));
        EXPECT_EQ(p->boxes().back().caption, QStringLiteral("Tessary"));
        expect_closed();
        EXPECT_FALSE(has_variable("ORDERS"));
    }
}

TEST_F(RunOpen, ATableInUseByAnotherProcessIsTold) {
    make_customers_and_orders();
    add_database("CUSTOMER.DBF", "CUSTOMER");
    Line opened, done;
    // The child opens the table with its own engine, reports 'o' and holds it until it receives
    // 'd'. If opening fails it returns 1 without reporting, and the parent's wait does not get its
    // 'o'.
    const pid_t child = start_child([&] {
        uint16_t h = 0;
        // Exclusive use, not shared.
        if (DBINITDLL(16, 0, 1, 1, 20, 0, 0, &h) != 0 || DBUSEDLL(h, "customer.dbf") != 0)
            return 1;
        opened.send('o');
        done.receive(20);
        DBTHEENDDLL(&h);
        return 0;
    });
    ASSERT_EQ(opened.receive(20), 'o');
    p->answer({TESS_IDOK});
    run();
    // Sent before the box checks, so a failing assertion does not leave the child waiting. Its
    // exit is awaited too, because the second run needs the table released.
    done.send('d');
    EXPECT_EQ(wait_child(child, 20), 0);
    ASSERT_EQ(p->boxes().size(), 1u);
    EXPECT_EQ(p->boxes()[0].text, QStringLiteral("File CUSTOMER.DBF in use by another process"));
    expect_closed();

    // Once the other program has let go, the same run goes through.
    run();
    EXPECT_EQ(app().running, 1);
}

TEST_F(RunOpen, APrefaceThatAnswersFalseCancelsTheRun) {
    make_customers_and_orders();
    add_database("CUSTOMER.DBF", "CUSTOMER");
    // A false preface is a quiet cancel, not an error: no box appears and nothing stays open.
    app().env.preface = ".F.";
    run();
    EXPECT_TRUE(p->boxes().empty());
    EXPECT_TRUE(windows_made.empty());
    expect_closed();
    // Any other value lets it run; the home directory is made current.
    app().env.preface = "1 = 1";
    std::filesystem::create_directory("data");
    // With the table moved, its relative name leads to it only if Run changes to the home
    // directory before opening.
    std::filesystem::rename("customer.dbf", "data/customer.dbf");
    app().env.home.set(dir.file("data"));
    run();
    EXPECT_EQ(app().running, 1);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.file("data")));
}

}  // namespace
}  // namespace tess::test
