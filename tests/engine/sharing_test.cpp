// Shared use with real second processes: programs appending to one table
// with indexes open, record locks against appends and against each other,
// an append locked before its first change, and a program killed before
// it could write the header's record count.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr int64_t kTableLock = 1000000000;  // appends; record n locks kTableLock + n

const std::vector<FieldSpec> kFields = {{"N", 'N', 6}, {"NAME", 'C', 10}};

std::string name_of(int program, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "P%d-%05d  ", program, i);
    return buf;
}

// Whether another open description holds a lock on byte offset of path.
bool byte_locked(const std::string &path, int64_t offset) {
    int fd = open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    bool locked = fd >= 0 && fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    if (fd >= 0)
        close(fd);
    return locked;
}

// The records of a table as stored: NAME of each, in record order.
std::vector<std::string> stored_names(const std::string &path) {
    std::string bytes = read_file(path);
    size_t header = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
    size_t length = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
    std::vector<std::string> out;
    for (size_t at = header; at + length <= bytes.size(); at += length)
        out.push_back(bytes.substr(at + 7, 10));
    return out;
}

// The record count in a table's header.
uint32_t header_count(const std::string &path) {
    std::string bytes = read_file(path);
    uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(4 + i)]);
    return n;
}

struct SharedUse : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("S.DBF");
    std::string by_name = dir.file("BYNAME.NTX");
    std::string by_number = dir.file("BYNUM.NTX");

    // The table and both indexes, holding rows (N, NAME) put in by one
    // program alone.
    void make_files(const std::vector<std::vector<std::string>> &rows = {}) {
        write_rows(table, kFields, {});
        write_empty_ntx(by_name, "NAME", 10);
        write_empty_ntx(by_number, "N", 6);
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        ASSERT_EQ(DBUSEINDEXDLL(engine.h, indexes().c_str()), 0);
        for (const auto &row : rows) {
            ASSERT_EQ(DBAPPENDDLL(engine.h), 0);
            for (size_t i = 0; i < row.size(); ++i)
                ASSERT_EQ(DBREPLACEDLL(engine.h, static_cast<int16_t>(i), row[i].c_str()), 0);
        }
        ASSERT_EQ(DBCLOSEDLL(engine.h), 0);
    }
    std::string indexes() const { return by_name + " " + by_number; }
};

// One program's share of the appends: every record gets a name no other
// program uses and a number of its own.  Exit status 0, or the step that
// failed.
int append_share(const std::string &table, const std::string &indexes, int program, int count, Line &start) {
    Engine engine(4, 1, 0);
    uint16_t h = engine.h;
    if (DBUSEDLL(h, table.c_str()) || DBUSEINDEXDLL(h, indexes.c_str()))
        return 10;
    if (start.receive() != 'g')
        return 11;
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(program * 10000 + i);
        if (DBAPPENDDLL(h))
            return 20;
        if (DBREPLACEDLL(h, 1, name_of(program, i).c_str()))
            return 21;
        if (DBREPLACEDLL(h, 0, number.c_str()))
            return 22;
        // Now and then another index operation between appends: a skip
        // through the controlling order over what the others wrote.
        if (i % 16 == 0 && DBSKIPDLL(h, -1))
            return 23;
    }
    if (DBCLOSEDLL(h))
        return 30;
    return 0;
}

TEST_F(SharedUse, FourProgramsAppendingKeepBothIndexesWhole) {
    constexpr int kPrograms = 4;
    constexpr int kEach = 300;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        make_files();
        Line start;
        std::vector<pid_t> children;
        for (int p = 0; p < kPrograms; ++p)
            children.push_back(start_child([&, p] { return append_share(table, indexes(), p, kEach, start); }));
        for (int p = 0; p < kPrograms; ++p)
            start.send('g');
        std::vector<int> status = wait_children(children, 60);
        for (int p = 0; p < kPrograms; ++p)
            ASSERT_EQ(status[static_cast<size_t>(p)], 0) << "program " << p;

        std::vector<std::string> names = stored_names(table);
        ASSERT_EQ(names.size(), static_cast<size_t>(kPrograms * kEach));
        ASSERT_EQ(header_count(table), names.size());
        std::map<std::string, int> seen;
        for (const std::string &n : names)
            ++seen[n];
        for (int p = 0; p < kPrograms; ++p)
            for (int i = 0; i < kEach; ++i)
                ASSERT_EQ(seen[name_of(p, i)], 1) << name_of(p, i);

        for (const std::string &path : {by_name, by_number}) {
            NtxCheck c = check_ntx(path);
            ASSERT_EQ(c.error, "") << path;
            ASSERT_EQ(c.entries.size(), names.size()) << path;
            std::vector<int> per_record(names.size() + 1, 0);
            for (const NtxEntry &e : c.entries) {
                ASSERT_GE(e.record, 1u);
                ASSERT_LE(e.record, names.size());
                ++per_record[e.record];
                if (path == by_name) {
                    EXPECT_EQ(e.key, names[e.record - 1]) << "record " << e.record;
                }
            }
            for (size_t r = 1; r <= names.size(); ++r)
                ASSERT_EQ(per_record[r], 1) << path << " record " << r;
        }
    }
}

// A record appended in shared use waits for its first write to get its
// keys; locking it before that must neither lose them nor fail to find
// its entry.
TEST_F(SharedUse, AppendedRecordLockedBeforeItsFirstChange) {
    make_files({{"1", "ALPHA"}, {"2", "BETA"}});
    {
        Engine engine(4, 1, 0);
        uint16_t h = engine.h;
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
        ASSERT_EQ(DBUSEINDEXDLL(h, indexes().c_str()), 0);
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        EXPECT_EQ(DBLOCKDLL(h), 0);
        EXPECT_EQ(DBRECNODLL(h), 3);
        EXPECT_EQ(DBUNLOCKDLL(h), 0);
        ASSERT_EQ(DBCLOSEDLL(h), 0);
    }
    for (const std::string &path : {by_name, by_number}) {
        NtxCheck c = check_ntx(path);
        ASSERT_EQ(c.error, "") << path;
        std::vector<uint32_t> records;
        for (const NtxEntry &e : c.entries)
            records.push_back(e.record);
        std::sort(records.begin(), records.end());
        EXPECT_EQ(records, (std::vector<uint32_t>{1, 2, 3})) << path;
    }
}

// Record locks between two programs: the locker is a child process that
// answers each step on a line; this process is the other program, and
// looks at the lock bytes of the file directly as well.
TEST_F(SharedUse, RecordLocksAgainstAnotherProgram) {
    make_files({{"1", "r1"}, {"2", "r2"}, {"3", "r3"}, {"4", "r4"}, {"5", "r5"}});
    Line to_child, from_child;
    Engine engine(4, 1, 0);
    uint16_t h = engine.h;
    // Area 0 stands on record 2, area 1 on record 3, both read before the
    // other program changes them.
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);

    pid_t child = start_child([&] {
        Engine other(4, 1, 0);
        uint16_t o = other.h;
        auto step = [&](bool ok, char next) {
            from_child.send(ok ? next : 'x');
            return ok;
        };
        if (DBUSEDLL(o, table.c_str()) || DBUSEINDEXDLL(o, indexes().c_str()) || DBSETORDERDLL(o, -1) != 0)
            return 1;
        // Holds record 2 and changes it; changes record 3 without a lock.
        bool ok = DBGOTODLL(o, 2) == 0 && DBLOCKDLL(o) == 0 && DBREPLACEDLL(o, 1, "changed2") == 0 &&
                  DBGOTODLL(o, 3) == 0 && DBREPLACEDLL(o, 1, "changed3") == 0;
        if (!step(ok, 'L') || to_child.receive() != 'a')
            return 2;
        // The other program holds record 3 now: no lock for us, but an
        // append goes ahead while record locks are held.
        ok =
            DBLOCKDLL(o) == 42 && DBGETRESULTDLL(o) == 42 && DBAPPENDDLL(o) == 0 && DBREPLACEDLL(o, 1, "appended") == 0;
        if (!step(ok, 'A') || to_child.receive() != 'r')
            return 3;
        // The table lock of another program's append does not stop a
        // record lock; at end of file there is nothing to lock.
        ok = DBGOTODLL(o, 1) == 0 && DBLOCKDLL(o) == 0 && DBBOTTOMDLL(o) == 0 && DBSKIPDLL(o, 1) == 0 && DBEOFDLL(o) &&
             DBLOCKDLL(o) == 0;
        if (!step(ok, 'R') || to_child.receive() != 'u')
            return 4;
        ok = DBGOTODLL(o, 2) == 0 && DBUNLOCKDLL(o) == 0;
        if (!step(ok, 'U') || to_child.receive() != 'e')
            return 5;
        return DBCLOSEDLL(o) == 0 ? 0 : 6;
    });
    ASSERT_GT(child, 0);

    EXPECT_EQ(from_child.receive(), 'L');
    EXPECT_TRUE(byte_locked(table, kTableLock + 2));
    EXPECT_FALSE(byte_locked(table, kTableLock));
    DBSELECTDLL(h, 0);
    EXPECT_EQ(DBLOCKDLL(h), 42);
    EXPECT_EQ(DBGETRESULTDLL(h), 42);
    EXPECT_EQ(field_text(h, 1), "r2        ");
    DBSELECTDLL(h, 1);
    EXPECT_EQ(DBLOCKDLL(h), 0);
    EXPECT_EQ(field_text(h, 1), "changed3  ");

    to_child.send('a');
    EXPECT_EQ(from_child.receive(), 'A');
    EXPECT_EQ(stored_names(table).size(), 6u);

    {
        // This program's append in progress: the table lock held.
        int fd = open(table.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kTableLock;
        fl.l_len = 1;
        ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
        to_child.send('r');
        EXPECT_EQ(from_child.receive(), 'R');
        EXPECT_TRUE(byte_locked(table, kTableLock + 1));
        EXPECT_FALSE(byte_locked(table, kTableLock + 7));
        close(fd);
    }

    to_child.send('u');
    EXPECT_EQ(from_child.receive(), 'U');
    EXPECT_FALSE(byte_locked(table, kTableLock + 2));
    DBSELECTDLL(h, 0);
    EXPECT_EQ(DBLOCKDLL(h), 0);
    EXPECT_EQ(field_text(h, 1), "changed2  ");
    EXPECT_EQ(DBUNLOCKDLL(h), 0);

    to_child.send('e');
    EXPECT_EQ(wait_child(child, 10), 0);
}

// A program killed in shared use never writes its record count; the next
// program, opening without shared use, finds the records in the file.
TEST_F(SharedUse, AProgramKilledAfterAppendingLeavesItsRecordsCounted) {
    make_files({{"1", "r1"}, {"2", "r2"}});
    Line done;
    pid_t child = start_child([&] {
        Engine engine(4, 1, 0);
        uint16_t h = engine.h;
        if (DBUSEDLL(h, table.c_str()) || DBUSEINDEXDLL(h, indexes().c_str()))
            return 1;
        for (int i = 3; i <= 5; ++i)
            if (DBAPPENDDLL(h) || DBREPLACEDLL(h, 0, std::to_string(i).c_str()) ||
                DBREPLACEDLL(h, 1, ("r" + std::to_string(i)).c_str()))
                return 2;
        done.send('d');
        for (;;)
            pause();
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(done.receive(), 'd');
    kill(child, SIGKILL);
    EXPECT_EQ(wait_child(child, 10), -1);
    ASSERT_EQ(header_count(table), 2u);

    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBUSEINDEXDLL(h, indexes().c_str()), 0);
    EXPECT_EQ(DBRECCOUNTDLL(h), 5);
    DBSETORDERDLL(h, -1);
    std::vector<std::string> walked;
    ASSERT_EQ(DBTOPDLL(h), 0);
    while (!DBEOFDLL(h) && walked.size() < 10) {
        walked.push_back(field_text(h, 1));
        ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"r1        ", "r2        ", "r3        ", "r4        ", "r5        "}));
    // The next append comes after them, overwriting none.
    ASSERT_EQ(DBAPPENDDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 6);
    ASSERT_EQ(DBREPLACEDLL(h, 1, "r6"), 0);
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    EXPECT_EQ(header_count(table), 6u);
    std::vector<std::string> names = stored_names(table);
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[2], "r3        ");
    EXPECT_EQ(names[5], "r6        ");
    NtxCheck c = check_ntx(by_name);
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 6u);
}

// A header that counts more records than the file holds belongs to a
// short, damaged file: reading past its end is error 36, and the loops
// over records stop there.
TEST_F(SharedUse, AHeaderCountingMoreRecordsThanTheFileStopsEveryLoop) {
    std::string bytes = table_bytes(kFields, {{{"1", "r1"}}, {{"2", "r2"}}, {{"3", "r3"}}});
    bytes[4] = 5;  // the header says five
    write_file(table, bytes);
    int status = run_child([&] {
        // Bounded by the wait below should a loop never end.
        Engine engine;
        uint16_t h = engine.h;
        if (DBUSEDLL(h, table.c_str()) || DBRECCOUNTDLL(h) != 5)
            return 1;
        if (DBGOTODLL(h, 3) || DBSKIPDLL(h, 1) != 36)
            return 2;
        if (DBGOTODLL(h, 1) || DBDELETEDLL(h, -1) != 36)
            return 3;
        if (DBBOTTOMDLL(h) != 36)
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
