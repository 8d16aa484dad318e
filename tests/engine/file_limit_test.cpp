// The process's file limit: raised at start-up, and, where it is still
// reached, the least-recently-used list closes only files that no other
// program could take over meanwhile.  The program under the limit is a
// child process with a lowered limit; this process is the other program.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/files.h"
#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr int kTables = 8;

// Descriptors this process has open now.
int open_descriptors() {
    int n = 0;
    if (DIR *d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
        n -= 3;  // ".", ".." and the directory's own descriptor
    }
    return n;
}

// Room for only a few more files, soft and hard alike, so that raising
// the soft limit at start-up cannot help.
bool lower_limit(int spare) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(open_descriptors() + spare);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

struct FileLimit : ::testing::Test {
    TempDir dir;
    std::vector<std::string> tables;
    void SetUp() override {
        for (int i = 0; i < kTables; ++i) {
            tables.push_back(dir.file("T" + std::to_string(i) + ".DBF"));
            write_rows(tables.back(), {{"NAME", 'C', 8}}, {{"a"}, {"b"}, {"c"}});
        }
    }
};

TEST(FileLimitRule, WhatTheLeastRecentlyUsedListMayClose) {
    using tess::engine::keeps_descriptor;
    struct Case {
        unsigned mode;
        unsigned locks;
        bool keeps;
    } cases[] = {
        {TESS_OF_READWRITE | TESS_OF_SHARE_COMPAT, 0, false},
        {TESS_OF_READWRITE | TESS_OF_SHARE_DENY_NONE, 0, false},
        {TESS_OF_READ | TESS_OF_SHARE_DENY_NONE, 0, false},
        {TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE, 0, true},
        {TESS_OF_READWRITE | TESS_OF_SHARE_DENY_WRITE, 0, true},
        {TESS_OF_READWRITE | TESS_OF_SHARE_DENY_READ, 0, true},
        {TESS_OF_READWRITE | TESS_OF_SHARE_DENY_NONE, 1, true},
        {TESS_OF_READWRITE | TESS_OF_SHARE_COMPAT, 3, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keeps_descriptor(c.mode, c.locks), c.keeps) << std::hex << c.mode << " locks " << c.locks;
}

TEST(FileLimitRaise, StartUpRaisesTheSoftLimitToTheHardLimit) {
    int status = run_child([] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 64)
            return 1;
        limit.rlim_cur = 32;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 2;
        Engine engine;
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        return now.rlim_cur == limit.rlim_max ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
}

// Tables opened for exclusive use stay open however many there are: a
// table that does not fit is refused, and the others stay out of every
// table the program holds.
TEST_F(FileLimit, ExclusiveTablesKeepTheirShareModeUnderTheLimit) {
    Line to_child, from_child;
    pid_t child = start_child([&] {
        if (!lower_limit(4))
            return 1;
        Engine engine(kTables, 0, 1);
        std::vector<bool> opened;
        for (int i = 0; i < kTables; ++i) {
            DBSELECTDLL(engine.h, static_cast<int16_t>(i));
            opened.push_back(DBUSEDLL(engine.h, tables[static_cast<size_t>(i)].c_str()) == 0);
            from_child.send(opened.back() ? 'o' : 'f');
        }
        if (to_child.receive() != 'm')
            return 2;
        for (int i = 0; i < kTables; ++i) {
            DBSELECTDLL(engine.h, static_cast<int16_t>(i));
            if (!opened[static_cast<size_t>(i)])
                continue;
            if (DBTOPDLL(engine.h) != 0 || DBSKIPDLL(engine.h, 2) != 0 || DBRECNODLL(engine.h) != 3)
                return 10 + i;
        }
        return 0;
    });
    ASSERT_GT(child, 0);
    std::vector<bool> held;
    for (int i = 0; i < kTables; ++i)
        held.push_back(from_child.receive() == 'o');
    int count = 0;
    Engine other(1, 0, 1);
    for (int i = 0; i < kTables; ++i) {
        if (!held[static_cast<size_t>(i)])
            continue;
        ++count;
        EXPECT_EQ(DBUSEDLL(other.h, tables[static_cast<size_t>(i)].c_str()), 57) << "table " << i;
    }
    EXPECT_GE(count, 2);
    EXPECT_LT(count, kTables);  // the limit was reached
    to_child.send('m');
    EXPECT_EQ(wait_child(child, 20), 0);
}

// A table opened without a share mode of its own may be closed under the
// limit; when another program has taken it meanwhile, the next move says
// so (57), and so does a commit; once it is free again the table goes on.
TEST_F(FileLimit, ARefusedReopenIsASharingViolation) {
    Line to_child, from_child;
    pid_t child = start_child([&] {
        if (!lower_limit(4))
            return 1;
        Engine engine(kTables, 0, 0);
        for (int i = 0; i < kTables; ++i) {
            DBSELECTDLL(engine.h, static_cast<int16_t>(i));
            if (DBUSEDLL(engine.h, tables[static_cast<size_t>(i)].c_str()) != 0)
                return 2;
        }
        from_child.send('o');
        if (to_child.receive() != 't')
            return 3;
        DBSELECTDLL(engine.h, 0);
        int16_t refused = DBSKIPDLL(engine.h, 1);
        int16_t refused_commit = DBRESETDLL(engine.h);
        from_child.send('s');
        if (refused != 57 || refused_commit != 57 || DBGETRESULTDLL(engine.h) != 57)
            return 4;
        if (to_child.receive() != 'f')
            return 5;
        if (DBTOPDLL(engine.h) != 0 || DBSKIPDLL(engine.h, 1) != 0 || DBRECNODLL(engine.h) != 2)
            return 6;
        return 0;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(from_child.receive(), 'o');
    {
        Engine other(1, 0, 1);
        EXPECT_EQ(DBUSEDLL(other.h, tables[0].c_str()), 0);
        to_child.send('t');
        EXPECT_EQ(from_child.receive(), 's');
    }
    to_child.send('f');
    EXPECT_EQ(wait_child(child, 20), 0);
}

}  // namespace
