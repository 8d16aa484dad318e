// The tessary module in a connection of the test's own: results against
// figures computed here, index plans against the walk without an index,
// changes judged by the independent checker, and the record locks of
// shared use against a second process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sql/vtab.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// An in-memory database with the tessary module registered, which has to happen before the first
// CREATE VIRTUAL TABLE. The tables themselves stay in their DBF files, so a later Connection can
// declare them anew and see the changes of an earlier one.
struct Connection {
    sqlite3 *db = nullptr;
    explicit Connection(bool shared = true) {
        sqlite3_open(":memory:", &db);
        tess::sql::ModuleOptions options;
        options.shared = shared;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor does
        // not allow that.
        EXPECT_EQ(tess::sql::register_module(db, options, &error), SQLITE_OK) << error;
    }
    ~Connection() { sqlite3_close(db); }

    // SQLITE_OK, or the failure with SQLite's message in *error.
    int exec(const std::string &sql, std::string *error = nullptr) {
        char *message = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        if (error)
            *error = message ? message : "";
        // The text is copied into *error before this; on success message is null, *error becomes
        // empty and sqlite3_free does nothing.
        sqlite3_free(message);
        return rc;
    }
    // The rows as text ("NULL" for null); a failing query fails the test.
    Rows rows(const std::string &sql) {
        Rows out;
        sqlite3_stmt *stmt = nullptr;
        // The test goes on after a failed prepare: stmt is then null, sqlite3_step reports misuse,
        // the loop ends with no rows and the check after it fails as well.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char *t = sqlite3_column_text(stmt, i);
                row.emplace_back(t ? reinterpret_cast<const char *>(t) : "NULL");
            }
            out.push_back(row);
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sql << ": " << sqlite3_errmsg(db);
        // Needed before the destructor runs, as sqlite3_close refuses to close a connection that
        // still has statements.
        sqlite3_finalize(stmt);
        return out;
    }
};

// Quotes are not doubled, so s must not contain one.
std::string sql_text(const std::string &s) { return "'" + s + "'"; }

// Builds the index with an engine of its own. A failed ASSERT here leaves just this function; the
// caller's SetUp goes on.
void make_index(const std::string &table, const std::string &ntx, const std::string &key) {
    Engine e;
    DBSELECTDLL(e.h, 0);
    ASSERT_EQ(DBUSEDLL(e.h, table.c_str()), 0);
    ASSERT_EQ(DBINDEXDLL(e.h, ntx.c_str(), key.c_str()), 0);
    DBCLOSEDLL(e.h);
}

// One buffer for all calls to fmt(): a second call overwrites the first result, so use or copy it
// before calling again and never call fmt() twice in one expression. The callers therefore format
// amounts and dates into arrays of their own.
char text_buffer[32];
const char *fmt(const char *format, int n) {
    std::snprintf(text_buffer, sizeof text_buffer, format, n);
    return text_buffer;
}

// ---------------------------------------------------------------------

struct Orders : ::testing::Test {
    // The functions below are the single source of the data: SetUp writes the tables from them and
    // the test computes its expected figures from them, without asking the module.
    TempDir dir;
    static constexpr int kCustomers = 50;
    static constexpr int kOrders = 400;
    static constexpr const char *kCities[] = {"Bern", "Lyon", "Porto", "Graz"};

    static bool deleted(int i) { return i % 11 == 0; }
    static bool blank_amount(int i) { return i % 17 == 0; }
    // 7 and 50 share no factor, so each customer gets the same share of the 400 orders, namely 8.
    // Order 10 belongs to 70 % 50 = 20.
    static int customer(int i) { return (i * 7) % kCustomers; }
    // Whole cents from -20000 to 79999, so that sums can be computed exactly. Order 1 gives 3701 -
    // 20000 = -16299, written to the table as -162.99.
    static int cents(int i) { return (i * 3701) % 100000 - 20000; }

    void SetUp() override {
        std::vector<RecordSpec> customers, orders;
        for (int k = 0; k < kCustomers; ++k)
            customers.push_back({{fmt("C%03d", k), std::string("Name ") + std::to_string(k), kCities[k % 4]}});
        for (int i = 0; i < kOrders; ++i) {
            char amount[16];
            std::snprintf(amount, sizeof amount, "%.2f", cents(i) / 100.0);
            orders.push_back({{std::to_string(i), fmt("C%03d", customer(i)), blank_amount(i) ? "" : amount, "20230101"},
                              deleted(i)});
        }
        write_table(dir.file("CUST.DBF"), {{"CUSTNO", 'C', 4}, {"NAME", 'C', 20}, {"CITY", 'C', 10}}, customers);
        write_table(dir.file("ORDERS.DBF"),
                    {{"ORDERNO", 'N', 6}, {"CUSTNO", 'C', 4}, {"AMOUNT", 'N', 9, 2}, {"DAY", 'D', 8}}, orders);
        // Comes after write_table, since the index is built from the records in the file. ORDERS
        // gets no index, so the join has one for the customers alone.
        make_index(dir.file("CUST.DBF"), dir.file("CUSTNO.NTX"), "CUSTNO");
    }
};

TEST_F(Orders, JoinWithGroupByGivesTheFiguresComputedHere) {
    struct Figures {
        int count = 0;
        long long cents = 0;
    };
    std::map<std::string, Figures> expected;
    for (int i = 0; i < kOrders; ++i) {
        if (deleted(i))
            continue;
        // Customer k lives in kCities[k % 4], the same rule SetUp used.
        Figures &f = expected[kCities[customer(i) % 4]];
        ++f.count;
        // A blank amount reads as NULL, which SUM leaves out while COUNT(*) still counts the
        // order; hence 0 cents here but a count above.
        f.cents += blank_amount(i) ? 0 : cents(i);
    }
    Connection c;
    ASSERT_EQ(c.exec("CREATE VIRTUAL TABLE cust USING tessary(" + sql_text(dir.file("CUST.DBF")) + ", " +
                     sql_text(dir.file("CUSTNO.NTX")) + ");" + "CREATE VIRTUAL TABLE orders USING tessary(" +
                     sql_text(dir.file("ORDERS.DBF")) + ")"),
              SQLITE_OK);
    // The amounts are summed as floating-point numbers; rounding to whole cents makes the result
    // comparable with the exact sum.
    Rows got = c.rows(
        "SELECT c.city, COUNT(*), CAST(ROUND(SUM(o.amount) * 100) AS INTEGER) FROM orders o JOIN cust c "
        "ON o.custno = c.custno GROUP BY c.city ORDER BY c.city");
    ASSERT_EQ(got.size(), expected.size());
    size_t r = 0;
    // std::map iterates in key order, which matches ORDER BY c.city: Bern, Graz, Lyon, Porto.
    for (const auto &[city, f] : expected) {
        EXPECT_EQ(got[r], (std::vector<std::string>{city, std::to_string(f.count), std::to_string(f.cents)}));
        ++r;
    }
    // Deleted records are there when asked for, and say so.
    ASSERT_EQ(c.exec("CREATE VIRTUAL TABLE every USING tessary(" + sql_text(dir.file("ORDERS.DBF")) + ", 'deleted=1')"),
              SQLITE_OK);
    int deleted_count = 0;
    for (int i = 0; i < kOrders; ++i)
        deleted_count += deleted(i);
    // All 400 records, of which 37 are deleted: the multiples of 11 from 0 to 396.
    EXPECT_EQ(c.rows("SELECT COUNT(*), SUM(_deleted) FROM every"),
              (Rows{{std::to_string(kOrders), std::to_string(deleted_count)}}));
    // Without deleted=1 the table hides deleted records even from a query that asks for them.
    EXPECT_EQ(c.rows("SELECT COUNT(*) FROM orders WHERE _deleted = 1"), (Rows{{"0"}}));
}

// ---------------------------------------------------------------------

struct Seeks : ::testing::Test {
    // Row i of the loop becomes record i + 1, so the code K01234 is in record 1235. The codes are
    // all different.
    TempDir dir;
    static constexpr int kRecords = 3000;
    std::string table = dir.file("ITEMS.DBF");

    void SetUp() override {
        std::vector<RecordSpec> records;
        for (int i = 0; i < kRecords; ++i) {
            // Every 100th code begins with a letter outside ASCII; every
            // 13th amount and date is blank, every 9th record deleted.
            std::string code = i % 100 == 0 ? std::string("\xC9") + fmt("%04d", i / 10) : fmt("K%05d", i);
            char amount[16];
            // Gives values from -1000.0 to 999.9 in scattered order, so record order and key order
            // differ. 7919 and 20000 share no factor, so no value repeats within the 3000 records.
            std::snprintf(amount, sizeof amount, "%.1f", ((i * 7919) % 20000 - 10000) / 10.0);
            char day[16];
            // The day stays at 28 or below, so it exists in every month.
            std::snprintf(day, sizeof day, "2023%02d%02d", 1 + i % 12, 1 + i % 28);
            bool blank = i % 13 == 0;
            records.push_back({{code, blank ? "" : amount, blank ? "" : day}, i % 9 == 0});
        }
        write_table(table, {{"CODE", 'C', 6}, {"AMOUNT", 'N', 8, 1}, {"DAY", 'D', 8}}, records);
        make_index(table, dir.file("CODE.NTX"), "CODE");
        make_index(table, dir.file("AMOUNT.NTX"), "AMOUNT");
        make_index(table, dir.file("DAY.NTX"), "DAY");
    }
};

TEST_F(Seeks, IndexedConditionsGiveTheRowsOfAFullWalkReadingFewRecords) {
    Connection c;
    // The same file is declared twice: ix has the three indexes, and plain has none and serves as
    // the yardstick.
    ASSERT_EQ(
        c.exec("CREATE VIRTUAL TABLE ix USING tessary(" + sql_text(table) + ", " + sql_text(dir.file("CODE.NTX")) +
               ", " + sql_text(dir.file("AMOUNT.NTX")) + ", " + sql_text(dir.file("DAY.NTX")) + ");" +
               "CREATE VIRTUAL TABLE plain USING tessary(" + sql_text(table) + ")"),
        SQLITE_OK);
    // How many records a condition may read: few (the index or the record
    // number finds them), all (the natural walk), or not judged (a blank
    // number has the key of 0, so a range around 0 reads the blanks too).
    enum Reads { Few, All, Some };
    struct Case {
        const char *where;
        Reads reads;
    } cases[] = {
        {"code = 'K01234'", Few},
        {"code = '\xC3\x89"
         "0010'",
         Few},                      // a key outside ASCII, found whole
        {"code = 'K0123'", Few},    // a prefix is no match
        {"code = 'K012345'", Few},  // longer than the field: none
        {"code BETWEEN 'K00100' AND 'K00120'", Few},
        {"code > 'K02990'", Few},
        {"code < 'K00005'", Few},
        {"code >= '\xC3\x89'", All},  // a bound outside ASCII: the natural walk
        {"amount = 12.5", Few},
        {"amount BETWEEN -5 AND 5", Some},
        {"amount BETWEEN 5 AND 15", Few},
        {"amount > 990", Few},
        {"amount < -990", Few},
        {"amount <= -999.9", Few},
        {"amount < 'x'", All},
        {"day = '2023-02-03'", Few},
        {"day BETWEEN '2023-03-01' AND '2023-03-04'", Few},
        {"day < '2023-01-03'", Few},
        {"day = 'soon'", Few},
        {"code = 'K01234' AND amount > 0", Few},
        {"rowid = 17", Few},
        {"rowid = 18", Few},  // deleted: not there
    };
    for (const Case &k : cases) {
        std::string where = k.where;
        // Both queries sort by rowid, because an index delivers rows in key order and the walk in
        // record order.
        Rows expected = c.rows("SELECT rowid, code, amount, day FROM plain WHERE " + where + " ORDER BY rowid");
        // The counter runs on across queries, so it is read after the plain query has finished;
        // the full walk of that query would otherwise count against ix.
        uint64_t before = tess::sql::records_visited();
        Rows got = c.rows("SELECT rowid, code, amount, day FROM ix WHERE " + where + " ORDER BY rowid");
        uint64_t visited = tess::sql::records_visited() - before;
        EXPECT_EQ(got, expected) << where;
        if (k.reads == Few) {
            // The margin leaves room for deleted records inside the range and a step past its end.
            // K00100 to K00120 finds 20 codes, as record 101 has a code with the other initial;
            // 108 and 117 are deleted, so 18 rows come back and up to 41 reads pass.
            EXPECT_LE(visited, 2 * expected.size() + 5) << where;
        } else if (k.reads == All) {
            EXPECT_GE(visited, static_cast<uint64_t>(kRecords)) << where;
        }
    }
    Rows plan = c.rows("EXPLAIN QUERY PLAN SELECT * FROM ix WHERE code = 'K01234'");
    ASSERT_FALSE(plan.empty());
    // The plan's text is the last column. Index 0 is the first index file named in the
    // declaration, here CODE.NTX.
    EXPECT_NE(plan[0].back().find("index 0 on CODE"), std::string::npos) << plan[0].back();
}

// Two cursors on one table (a self-join) keep their own places.
TEST_F(Seeks, CursorsOfOneTableKeepTheirPlaces) {
    Connection c;
    ASSERT_EQ(c.exec("CREATE VIRTUAL TABLE ix USING tessary(" + sql_text(table) + ", " +
                     sql_text(dir.file("CODE.NTX")) + ")"),
              SQLITE_OK);
    // For each row of a the query seeks in b by code. If the two cursors shared a position, that
    // seek would move a as well and rows would be lost or repeated.
    Rows got =
        c.rows("SELECT a.rowid, b.rowid FROM ix a JOIN ix b ON b.code = a.code WHERE a.rowid < 40 ORDER BY a.rowid");
    Rows expected;
    // Record r holds row r - 1, so records 1, 10, 19, 28 and 37 are deleted and 34 of 39 remain.
    // Each code occurs once, so a record matches itself alone.
    for (int r = 1; r < 40; ++r)
        if ((r - 1) % 9 != 0)
            expected.push_back({std::to_string(r), std::to_string(r)});
    EXPECT_EQ(got, expected);
}

// ---------------------------------------------------------------------

struct Changes : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("PEOPLE.DBF");
    std::string name_ntx = dir.file("NAME.NTX"), age_ntx = dir.file("AGE.NTX");

    // The indexes are made while the table is empty, so every key that check() later judges was
    // written through the module.
    void SetUp() override {
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, table.c_str(), "NAME C 10 AGE N 3 BORN D OK L NOTE M"), 0);
        make_index(table, name_ntx, "NAME");
        make_index(table, age_ntx, "AGE");
    }
    // extra goes in before the closing bracket and must bring its own comma, as in ",
    // 'deleted=1'".
    std::string declare(const std::string &extra = "") {
        return "CREATE VIRTUAL TABLE people USING tessary(" + sql_text(table) + ", " + sql_text(name_ntx) + ", " +
               sql_text(age_ntx) + extra + ")";
    }
    // Runs tess check in a process of its own and gives its exit status, or -1 if it did not exit
    // normally. The report stays in check.txt for the failure message.
    int check() {
        std::string command = "timeout 60 " + std::string(TESS_CLI) + " check " + table + " " + name_ntx + " " +
                              age_ntx + " >" + dir.file("check.txt") + " 2>&1";
        int st = std::system(command.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
};

TEST_F(Changes, InsertUpdateAndDeleteKeepEveryIndexAndMemoSound) {
    {
        // Closed at the end of this block, so the checker reads the files after the connection is
        // done with them.
        Connection c;
        ASSERT_EQ(c.exec(declare()), SQLITE_OK);
        std::string insert = "INSERT INTO people (name, age, born, ok, note) VALUES ";
        for (int i = 0; i < 200; ++i)
            insert += std::string(i ? ", " : "") + "('P" + std::to_string(i) + "', " + std::to_string(i % 90) +
                      ", '2001-01-" + fmt("%02d", 1 + i % 28) + "', " + std::to_string(i % 2) + ", 'note " +
                      std::to_string(i) + "')";
        std::string error;
        ASSERT_EQ(c.exec(insert, &error), SQLITE_OK) << error;
        // The condition and the change concern the same indexed field, so a raised age moves its
        // key ahead in the index. Each row must still change once: P50 becomes P50x with 55, not
        // P50xx with 60.
        ASSERT_EQ(c.exec("UPDATE people SET name = name || 'x', age = age + 5, note = note || ' \xE2\x82\xAC' "
                         "WHERE age > 40",
                         &error),
                  SQLITE_OK)
            << error;
        ASSERT_EQ(c.exec("UPDATE people SET born = NULL WHERE rowid = 3", &error), SQLITE_OK) << error;
        ASSERT_EQ(c.exec("DELETE FROM people WHERE name LIKE 'P1%'", &error), SQLITE_OK) << error;
        // Found again through the changed keys.
        EXPECT_EQ(c.rows("SELECT rowid, age, note FROM people WHERE name = 'P50x'"),
                  (Rows{{"51", "55", "note 50 \xE2\x82\xAC"}}));
        // Ages 41 to 89 became 46 to 94. P41 to P89 are the 49 left; the second set, P131 to P179,
        // went with the DELETE.
        EXPECT_EQ(c.rows("SELECT COUNT(*) FROM people WHERE age BETWEEN 46 AND 94"), (Rows{{"49"}}));
    }
    EXPECT_EQ(check(), 0) << read_file(dir.file("check.txt"));
    Connection c;
    ASSERT_EQ(c.exec(declare(", 'deleted=1'")), SQLITE_OK);
    // The DELETE met P1, P10 to P19 and P100 to P199: 1 + 10 + 100 = 111. The records stay in the
    // file, so the total is still 200.
    EXPECT_EQ(c.rows("SELECT COUNT(*), SUM(_deleted) FROM people"), (Rows{{"200", "111"}}));
    EXPECT_EQ(c.rows("SELECT name, age, born, ok, note FROM people WHERE rowid IN (2, 3) ORDER BY rowid"),
              (Rows{{"P1", "1", "2001-01-02", "1", "note 1"}, {"P2", "2", "NULL", "0", "note 2"}}));
    // Recalled through the hidden column.
    ASSERT_EQ(c.exec("UPDATE people SET _deleted = 0 WHERE rowid = 2"), SQLITE_OK);
    EXPECT_EQ(c.rows("SELECT _deleted FROM people WHERE rowid = 2"), (Rows{{"0"}}));
}

TEST_F(Changes, RefusedChangesSaySoAndLeaveTheTable) {
    Connection c;
    ASSERT_EQ(c.exec(declare()), SQLITE_OK);
    ASSERT_EQ(c.exec("INSERT INTO people (name, age) VALUES ('Ann', 30)"), SQLITE_OK);
    // message is a part of the expected text, not all of it. The two cases that set rowid are
    // refused because it is the record number, which SQL may not choose or change.
    struct Case {
        const char *sql;
        int rc;
        const char *message;
    } cases[] = {
        {"INSERT INTO people (name) VALUES ('much too long')", SQLITE_CONSTRAINT, "NAME is longer than its 10"},
        {"INSERT INTO people (name, born) VALUES ('Bo', '31.12.2001')", SQLITE_CONSTRAINT, "BORN is not a date"},
        {"INSERT INTO people (rowid, name) VALUES (9, 'Bo')", SQLITE_CONSTRAINT, "number"},
        {"UPDATE people SET rowid = 5 WHERE rowid = 1", SQLITE_CONSTRAINT, "number"},
        {"UPDATE people SET age = 1000 WHERE rowid = 1", SQLITE_CONSTRAINT, "AGE does not fit"},
        {"CREATE VIRTUAL TABLE nope USING tessary('NO-SUCH.DBF')", SQLITE_ERROR, "NO-SUCH.DBF"},
        {"CREATE VIRTUAL TABLE nope USING tessary()", SQLITE_ERROR, "name the table"},
    };
    for (const Case &k : cases) {
        std::string error;
        EXPECT_EQ(c.exec(k.sql, &error), k.rc) << k.sql;
        EXPECT_NE(error.find(k.message), std::string::npos) << k.sql << ": " << error;
    }
    // One row with its old age shows that no refused INSERT left a record behind and no refused
    // UPDATE changed a field.
    EXPECT_EQ(c.rows("SELECT rowid, name, age FROM people"), (Rows{{"1", "Ann", "30"}}));
}

// In shared use a record another program holds locked is not changed.
TEST_F(Changes, ARecordLockedByAnotherProgramIsBusy) {
    {
        // Closed before the fork below, since an SQLite connection must not be carried into a
        // child process.
        Connection c;
        ASSERT_EQ(c.exec(declare()), SQLITE_OK);
        ASSERT_EQ(c.exec("INSERT INTO people (name, age) VALUES ('Ann', 30), ('Bob', 40)"), SQLITE_OK);
    }
    // The child reports through locked that it holds the record; the parent ends the child's wait
    // through release.
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(locked[0]);
        // The child has to give up its copy of the write end, or its read below would never see
        // end of file when the parent closes its own.
        close(release[1]);
        uint16_t e = 0;
        DBINITDLL(4, 0, 0, 0, 20, 1, 0, &e);
        DBSELECTDLL(e, 0);
        // The steps depend on each other and stop at the first failure, which sends n and fails
        // the parent's ASSERT.
        char ok = DBUSEDLL(e, table.c_str()) == 0 && DBGOTODLL(e, 2) == 0 && DBLOCKDLL(e) == 0 ? 'y' : 'n';
        if (write(locked[1], &ok, 1) != 1)
            _exit(2);
        // No byte is ever sent; the read returns when the parent closes release[1].
        char done;
        alarm(30);  // never outlives a parent that stopped waiting
        (void)!read(release[0], &done, 1);
        DBUNLOCKDLL(e);
        DBTHEENDDLL(&e);
        // _exit leaves without the exit handlers and unflushed output the child inherited from the
        // test program.
        _exit(0);
    }
    // With this copy closed, a child that dies early gives the read below end of file instead of
    // blocking it for good.
    close(locked[1]);
    close(release[0]);
    char ok = 'n';
    // Waits until the lock is held, so the UPDATE below cannot come too early.
    ASSERT_EQ(read(locked[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    {
        Connection c;
        ASSERT_EQ(c.exec(declare()), SQLITE_OK);
        std::string error;
        EXPECT_EQ(c.exec("UPDATE people SET age = 41 WHERE rowid = 2", &error), SQLITE_BUSY);
        EXPECT_NE(error.find("locked by another program"), std::string::npos) << error;
        // The lock covers record 2 alone: record 1 can be changed, and the SELECT after it still
        // reads both.
        EXPECT_EQ(c.exec("UPDATE people SET age = 31 WHERE rowid = 1", &error), SQLITE_OK) << error;
        EXPECT_EQ(c.rows("SELECT age FROM people ORDER BY rowid"), (Rows{{"31"}, {"40"}}));
    }
    // Lets the child unlock and exit; this must come before waitpid, or both would wait until the
    // child's alarm goes off.
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // An exit status of 0 also shows that the alarm did not end the child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(locked[0]);
}

}  // namespace
