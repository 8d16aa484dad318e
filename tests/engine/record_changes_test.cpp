// Record changes: field replacement, the work buffer, appends, deletion
// and recall with counts, and when a change reaches the file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

struct RecordChanges : ::testing::Test {
    TempDir dir;
    Engine engine;
    uint16_t h = engine.h;
    std::string path = dir.file("R.DBF");
    void SetUp() override {
        std::vector<RecordSpec> records;
        for (int i = 1; i <= 5; ++i)
            records.push_back({{std::to_string(i), "r" + std::to_string(i)}});
        write_table(path, {{"N", 'N', 2}, {"NAME", 'C', 10}}, records);
        ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    }
    // The deletion flags of records 1 to 5 as stored in the file.
    std::string flags_on_disk() {
        std::string file = read_file(path);
        std::string out;
        int first = DBFIRSTRECDLL(h);
        int size = DBRECSIZEDLL(h);
        for (int r = 0; r < 5; ++r)
            out += file[static_cast<size_t>(first + r * size)];
        return out;
    }
};

TEST_F(RecordChanges, ReplacePadsAndCuts) {
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 1, "abc"), 0);
    EXPECT_EQ(field_text(h, 1), "abc       ");
    ASSERT_EQ(DBREPLACEDLL(h, 1, "abcdefghijkl"), 0);
    EXPECT_EQ(field_text(h, 1), "abcdefghij");
    EXPECT_EQ(DBREPLACEDLL(h, 7, "x"), 94);
    EXPECT_EQ(DBGETRESULTDLL(h), 94);
    EXPECT_EQ(field_text(h, 1), "abcdefghij");
    // Written lazily: the file has the old text until the next move.
    EXPECT_EQ(read_file(path).find("abcdefghij"), std::string::npos);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_NE(read_file(path).find("abcdefghij"), std::string::npos);
    // At end of file there is no record to change.
    ASSERT_EQ(DBBOTTOMDLL(h), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBREPLACEDLL(h, 1, "x"), 70);
}

TEST_F(RecordChanges, CommitAfterWriteWritesAtOnce) {
    DBSETDLL(h, TESS_SET_COMMIT_AFTER_WRITE, 1);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 1, "now"), 0);
    EXPECT_NE(read_file(path).find("now       "), std::string::npos);
}

TEST_F(RecordChanges, DeleteAndRecallWithCounts) {
    struct Case {
        int32_t start, count;
        bool recall;
        const char *flags;  // records 1 to 5 afterwards
        bool eof;
    };
    const Case cases[] = {
        {4, 3, false, "   **", true},  // the last-but-one and the last, then end of file
        {2, 1, false, " *   ", false}, {2, 0, false, "     ", false},  // a count of 0 marks nothing
        {2, -1, false, " ****", true},                                 // a negative count marks to the end
        {1, 2, false, "**   ", false},
    };
    for (const Case &c : cases) {
        for (int32_t r = 1; r <= 5; ++r) {
            ASSERT_EQ(DBGOTODLL(h, r), 0);
            ASSERT_EQ(DBRECALLDLL(h, 1), 0);
        }
        ASSERT_EQ(DBGOTODLL(h, c.start), 0);
        ASSERT_EQ(DBDELETEDLL(h, c.count), 0) << c.flags;
        EXPECT_EQ(DBEOFDLL(h) != 0, c.eof) << c.flags;
        ASSERT_EQ(DBRESETDLL(h), 0);
        EXPECT_EQ(flags_on_disk(), c.flags);
    }
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    EXPECT_EQ(DBDELETEDDLL(h), 1);
    ASSERT_EQ(DBRECALLDLL(h, 2), 0);
    ASSERT_EQ(DBRESETDLL(h), 0);
    EXPECT_EQ(flags_on_disk(), "*    ");
}

TEST_F(RecordChanges, Appends) {
    ASSERT_EQ(DBAPPENDDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 6);
    EXPECT_EQ(field_text(h, 1), std::string(10, ' '));
    std::memcpy(DBWRKADLL(h, 1), "from work ", 10);
    std::memcpy(DBWRKADLL(h, 0), " 7", 2);
    ASSERT_EQ(DBINSERTDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 7);
    EXPECT_EQ(field_text(h, 1), "from work ");
    ASSERT_EQ(DBBLANKDLL(h), 0);
    std::memcpy(DBADLL(h, 1), "in place", 8);
    ASSERT_EQ(DBINSERTRECORDDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 8);
    EXPECT_EQ(DBRECCOUNTDLL(h), 8);
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    EXPECT_EQ(DBRECCOUNTDLL(h), 8);
    ASSERT_EQ(DBGOTODLL(h, 8), 0);
    EXPECT_EQ(field_text(h, 1), "in place  ");
}

// An appended record that cannot be written when the table is closed
// (the disk is full: in a child process whose file size limit is the
// table's size) is lost, and the header still counts only the records
// the file holds, so that the table opens without a record of garbage.
TEST_F(RecordChanges, AppendThatCannotBeWrittenIsNotCounted) {
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    const std::string before = read_file(path);
    int status = run_child([&] {
        Engine child;
        if (DBUSEDLL(child.h, path.c_str()))
            return 10;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{before.size(), before.size()};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (DBAPPENDDLL(child.h))
            return 11;
        std::memcpy(DBADLL(child.h, 1), "lost      ", 10);
        return DBCLOSEDLL(child.h) == 0 ? 12 : 0;
    });
    ASSERT_EQ(status, 0);
    const std::string after = read_file(path);
    uint32_t count = 0;
    std::memcpy(&count, after.data() + 4, sizeof count);
    EXPECT_EQ(count, 5u);
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    EXPECT_EQ(DBRECCOUNTDLL(h), 5);
    ASSERT_EQ(DBGOTODLL(h, 5), 0);
    EXPECT_EQ(field_text(h, 1), "r5        ");
}

// Blanking the record buffer to prepare a new record writes a pending
// change of the current record first; the blanks never reach the record
// the change was made on.
TEST_F(RecordChanges, BlankAfterAChangeKeepsTheChangedRecord) {
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 1, "changed"), 0);
    ASSERT_EQ(DBBLANKDLL(h), 0);
    EXPECT_EQ(field_text(h, 1), std::string(10, ' '));
    std::memcpy(DBADLL(h, 1), "new", 3);
    ASSERT_EQ(DBINSERTRECORDDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 6);
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(field_text(h, 1), "changed   ");
    ASSERT_EQ(DBGOTODLL(h, 6), 0);
    EXPECT_EQ(field_text(h, 1), "new       ");
}

TEST_F(RecordChanges, TerminatedWorkBuffer) {
    DBSETDLL(h, TESS_SET_TERMINATED, 1);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    ASSERT_EQ(DBWRKBLANKDLL(h), 0);
    ASSERT_EQ(DBUPDATEFROMWRKDLL(h), 0);
    EXPECT_EQ(std::string(DBBUFFERADLL(h), static_cast<size_t>(DBRECSIZEDLL(h))),
              std::string(static_cast<size_t>(DBRECSIZEDLL(h)), ' '));
    std::strcpy(DBWRKADLL(h, 1), "short");
    ASSERT_EQ(DBUPDATEFROMWRKDLL(h), 0);
    EXPECT_EQ(field_text(h, 1), "short     ");
}

}  // namespace
