// Natural-order navigation: top, bottom, skip, go-to, visibility, the
// flush before every move, commits that reach the disk, push and pop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// A record is 7 bytes: one for the deletion flag, 2 for N and 4 for NAME. Tests that read the file
// directly rely on these widths.
const std::vector<FieldSpec> kFields = {{"N", 'N', 2}, {"NAME", 'C', 4}};

// Builds records numbered from 1, with N equal to the record number, so that a test can tell from
// the field alone which record is loaded. The numbers in deleted count from 1 too: records(5, {3})
// flags the third of five.
std::vector<RecordSpec> records(int count, const std::vector<int> &deleted = {}) {
    std::vector<RecordSpec> out;
    for (int i = 1; i <= count; ++i) {
        RecordSpec r{{std::to_string(i), "r" + std::to_string(i)}};
        for (int d : deleted)
            r.deleted |= d == i;
        out.push_back(r);
    }
    return out;
}

int current_n(uint16_t h) { return std::atoi(field_text(h, 0).c_str()); }

// Writes a table into a temporary directory and opens it in the test's own engine. Settings that
// must hold while the table is opened, such as shared use, have to be made before open().
struct NavigationTest : ::testing::Test {
    TempDir dir;
    Engine engine;
    uint16_t h = engine.h;
    void open(const std::vector<RecordSpec> &recs, const std::string &name = "NAV.DBF") {
        std::string path = dir.file(name);
        write_table(path, kFields, recs);
        ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    }
    // Compares the whole record, the deletion flag byte included, with spaces. The length comes
    // from the engine, so this works for a table of any record size.
    bool blank_buffer() {
        const char *b = DBBUFFERADLL(h);
        return std::string(b, static_cast<size_t>(DBRECSIZEDLL(h))) == std::string(DBRECSIZEDLL(h), ' ');
    }
};

TEST_F(NavigationTest, EmptyTable) {
    open({});
    EXPECT_EQ(DBEOFDLL(h), 1);
    EXPECT_EQ(DBBOFDLL(h), 1);
    EXPECT_EQ(DBRECNODLL(h), 0);
    EXPECT_TRUE(blank_buffer());
    // The unary plus turns each lambda into a plain function pointer. Without it the four lambdas
    // would have four different types and the list could not be deduced.
    for (auto move : {+[](uint16_t e) { return DBTOPDLL(e); }, +[](uint16_t e) { return DBBOTTOMDLL(e); },
                      +[](uint16_t e) { return DBSKIPDLL(e, 1); }, +[](uint16_t e) { return DBSKIPDLL(e, -1); }}) {
        EXPECT_EQ(move(h), 0);
        EXPECT_TRUE(DBEOFDLL(h) || DBBOFDLL(h));
        EXPECT_TRUE(blank_buffer());
    }
    // The loop accepts either flag, as a skip need not leave both set. A fresh top on an empty
    // table must set both again.
    EXPECT_EQ(DBTOPDLL(h), 0);
    EXPECT_EQ(DBEOFDLL(h), 1);
    EXPECT_EQ(DBBOFDLL(h), 1);
    EXPECT_EQ(DBGOTODLL(h, 1), 36);
}

// The table has records but none is visible. Top then reports only end of file, while bottom
// reports both ends, unlike the empty table, where top sets both as well.
TEST_F(NavigationTest, EveryRecordDeletedWithSkipDeleted) {
    open(records(3, {1, 2, 3}));
    DBSETDLL(h, TESS_SET_SKIP_DELETED, 1);
    EXPECT_EQ(DBTOPDLL(h), 0);
    EXPECT_EQ(DBEOFDLL(h), 1);
    EXPECT_EQ(DBBOFDLL(h), 0);
    EXPECT_EQ(DBBOTTOMDLL(h), 0);
    EXPECT_EQ(DBEOFDLL(h), 1);
    EXPECT_EQ(DBBOFDLL(h), 1);
    EXPECT_TRUE(blank_buffer());
}

// Each case: start record (0 = top), a skip, and where it ends.
TEST_F(NavigationTest, SkipsInNaturalOrder) {
    open(records(5, {3}));
    struct Case {
        int32_t start;
        int32_t count;
        bool skip_deleted;
        // Where the skip must end: 0 stands for before the first record and 6, the count plus one,
        // for past the last. With record 3 deleted and hidden, 4 skip -2 passes over 3, counts 2
        // and 1, and ends on 1.
        int32_t recno;
        bool eof, bof;
    } cases[] = {
        {1, 1, false, 2, false, false}, {1, 2, false, 3, false, false}, {1, 2, true, 4, false, false},
        {1, -1, false, 0, false, true}, {5, 1, false, 6, true, false},  {5, 10, false, 6, true, false},
        {4, -2, true, 1, false, false}, {4, -5, false, 0, false, true}, {2, 0, false, 2, false, false},
        {5, -4, true, 0, false, true},
    };
    for (const Case &c : cases) {
        DBSETDLL(h, TESS_SET_SKIP_DELETED, c.skip_deleted);
        // The go-to also clears the end flags the previous case left. Without it a case that
        // follows one ending at either end would not move at all.
        ASSERT_EQ(DBGOTODLL(h, c.start), 0);
        EXPECT_EQ(DBSKIPDLL(h, c.count), 0);
        EXPECT_EQ(DBRECNODLL(h), c.recno) << c.start << " skip " << c.count;
        EXPECT_EQ(DBEOFDLL(h), c.eof) << c.start << " skip " << c.count;
        EXPECT_EQ(DBBOFDLL(h), c.bof) << c.start << " skip " << c.count;
        if (c.eof || c.bof)
            EXPECT_TRUE(blank_buffer());
        else
            EXPECT_EQ(current_n(h), c.recno);
    }
}

TEST_F(NavigationTest, AtTheEndsTheStateStays) {
    open(records(3));
    DBGOTODLL(h, 3);
    DBSKIPDLL(h, 1);
    ASSERT_EQ(DBEOFDLL(h), 1);
    // A skip backwards from end of file stays at end of file.
    EXPECT_EQ(DBSKIPDLL(h, -1), 0);
    EXPECT_EQ(DBEOFDLL(h), 1);
    EXPECT_EQ(DBRECNODLL(h), 4);
    DBGOTODLL(h, 1);
    DBSKIPDLL(h, -1);
    ASSERT_EQ(DBBOFDLL(h), 1);
    EXPECT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBBOFDLL(h), 1);
    // Neither end can be left by a skip: the number stays 0 here, as it stayed at 4 (three records
    // plus one) at the other end.
    EXPECT_EQ(DBRECNODLL(h), 0);
    // Top and bottom clear both.
    EXPECT_EQ(DBBOTTOMDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    EXPECT_EQ(DBEOFDLL(h) + DBBOFDLL(h), 0);
}

int32_t g_hidden = 0;
// Returns 1 whatever the record, so no record is hidden. It only keeps the argument it was last
// called with, which lets the test check that the engine passes on the value set for the filter.
int16_t hide_one(int32_t arg) {
    // arg is the record number to hide; the filter reads the current
    // record through the engine like the program's filter does.
    g_hidden = arg;
    return 1;
}

// A filter receives nothing but its argument, so the engine handle has to reach it through this
// global. It must be set before the first move with the filter on.
uint16_t g_engine = 0;
int16_t hide_even(int32_t arg) {
    char buf[4];
    DBGETFIELDDLL(g_engine, 0, buf, sizeof buf);
    // Even numbers give 0 and are hidden; odd ones give the argument itself. An argument of 1
    // therefore shows the odd records, and 0 hides those as well.
    return (std::atoi(buf) % 2 == 0) ? 0 : static_cast<int16_t>(arg);
}

TEST_F(NavigationTest, FilterHidesRecordsButNotAGoTo) {
    open(records(6, {5}));
    g_engine = h;
    EXPECT_EQ(DBSETFILTERDLL(h, hide_even), nullptr);
    EXPECT_EQ(DBGETFILTERDLL(h), hide_even);
    EXPECT_EQ(DBSETFILTERARGDLL(h, 1), 0);
    EXPECT_EQ(DBGETFILTERARGDLL(h), 1);
    DBSETDLL(h, TESS_SET_SKIP_DELETED, 1);
    DBTOPDLL(h);
    std::vector<int> seen;
    for (; !DBEOFDLL(h); DBSKIPDLL(h, 1))
        seen.push_back(current_n(h));
    // Of six records the filter drops 2, 4 and 6, and the deletion flag drops 5.
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    DBBOTTOMDLL(h);
    EXPECT_EQ(current_n(h), 3);
    // A go-to applies neither the filter nor the deletion flag.
    EXPECT_EQ(DBGOTODLL(h, 4), 0);
    EXPECT_EQ(current_n(h), 4);
    EXPECT_EQ(DBGOTODLL(h, 5), 0);
    EXPECT_EQ(DBDELETEDDLL(h), 1);
    // The argument reaches the filter: 0 hides everything.
    DBSETFILTERARGDLL(h, 0);
    DBTOPDLL(h);
    EXPECT_EQ(DBEOFDLL(h), 1);
    DBSETFILTERDLL(h, hide_one);
    DBSETFILTERARGDLL(h, 42);
    DBTOPDLL(h);
    EXPECT_EQ(g_hidden, 42);
}

// A skip of 0 does not move, yet it flushes the changed record as any other move does.
TEST_F(NavigationTest, SkipZeroWritesThePendingChange) {
    open(records(3));
    DBGOTODLL(h, 2);
    ASSERT_EQ(DBREPLACEDLL(h, 1, "new"), 0);
    std::string before = read_file(dir.file("NAV.DBF"));
    EXPECT_EQ(before.find("new "), std::string::npos);  // written lazily
    EXPECT_EQ(DBSKIPDLL(h, 0), 0);
    EXPECT_EQ(DBRECNODLL(h), 2);
    std::string after = read_file(dir.file("NAV.DBF"));
    // The header takes 32 bytes, 32 for each of the two fields and one closing byte, 97 in all.
    // Record 1 fills the next 7, so record 2 starts at 104: a blank deletion flag, N
    // right-aligned, then NAME padded to 4.
    size_t record2 = 32 * 2 + 33 + 7;
    EXPECT_EQ(after.substr(record2, 7), "  2new ");
}

TEST_F(NavigationTest, ResetReachesTheDiskForAnotherProcess) {
    open(records(2));
    DBSETDLL(h, TESS_SET_SHARED, 1);  // shared: the second process may open it too
    DBUSEDLL(h, "");
    ASSERT_EQ(DBUSEDLL(h, dir.file("NAV.DBF").c_str()), 0);
    DBSETDLL(h, TESS_SET_SHARED, 0);  // keep writes lazy for the test
    ASSERT_EQ(DBREPLACEDLL(h, 1, "seen"), 0);
    // Opens the table afresh in a child process, so it sees what is in the file and not this
    // engine's buffer. The exit code is 1 for the new value, 0 for the old one and 2 when the open
    // fails, so a failed open matches neither expectation.
    auto other_sees = [&] {
        return run_child([&] {
            Engine other(4, 1, 0);
            if (DBUSEDLL(other.h, dir.file("NAV.DBF").c_str()) != 0)
                return 2;
            return field_text(other.h, 1) == "seen" ? 1 : 0;
        });
    };
    EXPECT_EQ(other_sees(), 0);
    EXPECT_EQ(DBRESETDLL(h), 0);
    EXPECT_EQ(other_sees(), 1);
    EXPECT_EQ(DBRESETALLDLL(h), 0);
}

TEST_F(NavigationTest, SharedUseRecomputesTheCount) {
    // Set before open(), so that the table is opened shared and the child can open it at the same
    // time.
    DBSETDLL(h, TESS_SET_SHARED, 1);
    open(records(2));
    EXPECT_EQ(DBRECCOUNTDLL(h), 2);
    int status = run_child([&] {
        Engine other(4, 1, 0);
        if (DBUSEDLL(other.h, dir.file("NAV.DBF").c_str()) != 0)
            return 2;
        return DBAPPENDDLL(other.h) == 0 && DBREPLACEDLL(other.h, 0, " 3") == 0 && DBRESETDLL(other.h) == 0 ? 0 : 3;
    });
    ASSERT_EQ(status, 0);
    // The table was not reopened here: the count follows the record the child appended, and bottom
    // then lands on that record.
    EXPECT_EQ(DBRECCOUNTDLL(h), 3);
    DBBOTTOMDLL(h);
    EXPECT_EQ(current_n(h), 3);
}

TEST_F(NavigationTest, PushUseAnotherTablePop) {
    open(records(4));
    DBGOTODLL(h, 3);
    uint16_t block = DBPUSHDLL(h);
    ASSERT_NE(block, 0);
    // The push took the table out of the area, which leaves the area free to use another one.
    EXPECT_EQ(DBFILESOPENEDDLL(h), 0);

    std::string other = dir.file("OTHER.DBF");
    write_table(other, {{"X", 'C', 3}}, {{{"abc"}}});
    ASSERT_EQ(DBUSEDLL(h, other.c_str()), 0);
    EXPECT_EQ(field_text(h, 0), "abc");

    EXPECT_EQ(DBPOPDLL(h, block), 0);
    // The pop brings back the position along with the table, and the skip below shows that
    // navigation goes on from there.
    EXPECT_EQ(DBRECNODLL(h), 3);
    EXPECT_EQ(current_n(h), 3);
    EXPECT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(current_n(h), 4);
    // Pop with 0 only empties the area.
    EXPECT_EQ(DBPOPDLL(h, 0), 0);
    EXPECT_EQ(DBFILESOPENEDDLL(h), 0);
}

// Moves in an area without a table fail with 64, while the queries just answer 0. Both end flags
// are 0 here, whereas an open table without records sets both.
TEST_F(NavigationTest, EmptyAreaReports64) {
    DBSELECTDLL(h, 7);
    EXPECT_EQ(DBTOPDLL(h), 64);
    EXPECT_EQ(DBSKIPDLL(h, 1), 64);
    EXPECT_EQ(DBGOTODLL(h, 1), 64);
    EXPECT_EQ(DBRECNODLL(h), 0);
    EXPECT_EQ(DBEOFDLL(h), 0);
    EXPECT_EQ(DBBOFDLL(h), 0);
    EXPECT_EQ(DBPUSHDLL(h), 0);
}

}  // namespace
