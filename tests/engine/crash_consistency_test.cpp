// Programs killed with SIGKILL at random moments while they build indexes
// or append records to a table with two indexes, in shared use and
// outside it.  After every kill the table opens with its indexes, every
// key of a record the program had finished (its keys written in shared
// use, a DBRESETDLL returned outside it) is still in each index, and
// `tess check` finds nothing or only the one line of an index that lags
// its table, which a reindex then repairs.  A killed build leaves the
// old index or the new one whole, never a short one.
//
// Each suite runs in several rounds, each with moments of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"
#include "tools/check/ntx_verify.h"

using namespace tess::test;

namespace {

constexpr int kBaseRecords = 3000;    // in the table before an append run
constexpr int kBuildRecords = 40000;  // in the table of the build runs
constexpr int kKills = 24;            // per operation and round
constexpr int kResetEvery = 25;       // records between DBRESETDLL outside shared use

// What a child tells the parent while it works, in memory both share.
struct Progress {
    std::atomic<int> ready{0};
    std::atomic<int> finished{0};  // records whose keys are in the files for good
};

struct SharedProgress {
    Progress *p = nullptr;
    SharedProgress() {
        void *m = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        p = m == MAP_FAILED ? nullptr : new (m) Progress;
    }
    ~SharedProgress() {
        if (p)
            munmap(p, sizeof(Progress));
    }
    SharedProgress(const SharedProgress &) = delete;
    SharedProgress &operator=(const SharedProgress &) = delete;
};

struct Outcome {
    int status = -1;
    std::vector<std::string> lines;
};

// tess with args; its standard output as lines.
Outcome tess(const std::string &args) {
    Outcome r;
    FILE *p = popen(("timeout 60 " + std::string(TESS_CLI) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        r.lines.push_back(line);
    return r;
}

// A kill stops a write at a page boundary of the file, so that an append
// it cuts may leave part of its record after the last whole one: not
// counted, never read, and written over by the next append.
bool torn_append_line(const std::string &line) {
    return line.starts_with("header: ") && line.ends_with(" bytes after the last whole record");
}

std::string lag_line(const std::string &index) {
    return "index " + index + ": may lag the table: 1 program began updating it and did not finish; reindex repairs it";
}

std::string code_of(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "C%07d", i);
    return b;
}

// Names in an order of their own, with many equal ones.
std::string name_of(int i) {
    char b[24];
    std::snprintf(b, sizeof b, "n%05d", (i * 7919) % 4099);
    return b;
}

std::string note_of(int i) { return std::string(static_cast<size_t>(20 + i % 300), static_cast<char>('a' + i % 26)); }

// Appends record i with its code, name and (every third) a memo text.
int16_t append_record(uint16_t h, int i) {
    int16_t rc = DBAPPENDDLL(h);
    if (!rc)
        rc = DBREPLACEDLL(h, 0, code_of(i).c_str());
    if (!rc)
        rc = DBREPLACEDLL(h, 1, name_of(i).c_str());
    if (!rc && i % 3 == 0) {
        std::string note = note_of(i);
        rc = DBSETMEMFIELDDLL(h, 2, note.data(), static_cast<int32_t>(note.size()));
    }
    return rc;
}

class CrashTest : public ::testing::TestWithParam<int> {
protected:
    TempDir dir;
    std::string table = dir.file("T.DBF");
    std::string code = dir.file("CODE.NTX");
    std::string name = dir.file("NAME.NTX");
    std::mt19937 random{static_cast<unsigned>(20261225 + GetParam())};

    std::vector<std::string> files() const { return {table, dir.file("T.DBT"), code, name}; }

    // The table of records 1 to count with both indexes.
    void make(int count) {
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, table.c_str(), "CODE C 8 NAME C 12 NOTE M"), 0);
        ASSERT_EQ(DBUSEDLL(e.h, table.c_str()), 0);
        for (int i = 1; i <= count; ++i)
            ASSERT_EQ(append_record(e.h, i), 0);
        ASSERT_EQ(DBINDEXDLL(e.h, code.c_str(), "CODE"), 0);
        ASSERT_EQ(DBINDEXDLL(e.h, name.c_str(), "UPPER(NAME)"), 0);
    }

    std::vector<std::string> save() const {
        std::vector<std::string> bytes;
        for (const std::string &f : files())
            bytes.push_back(read_file(f));
        return bytes;
    }
    void restore(const std::vector<std::string> &bytes) const {
        std::vector<std::string> names = files();
        for (size_t i = 0; i < names.size(); ++i)
            write_file(names[i], bytes[i]);
    }

    // The child's work: it runs in the test's directory, where the sort's
    // temporary files go too.
    pid_t start(const std::function<int()> &work) const {
        return start_child([&] {
            if (chdir(dir.path().c_str()) != 0)
                return 90;
            return work();
        });
    }

    // Every record up to finished has an entry in each index.
    void expect_finished_keys(int finished) const {
        for (const std::string &index : {code, name}) {
            tess::check::NtxCheck c = tess::check::verify_ntx(index);
            std::set<uint32_t> records;
            for (const auto &e : c.entries)
                records.insert(e.record);
            int missing = 0;
            for (int r = 1; r <= finished; ++r)
                missing += records.count(static_cast<uint32_t>(r)) == 0;
            EXPECT_EQ(missing, 0) << index << ": keys of finished records lost (" << finished << " finished)";
        }
    }

    // The table opens with both indexes (and its count catches up with the
    // records in it); the check finds nothing, or the lag of an index when
    // lag is allowed, and passes after a reindex.  Returns whether an
    // index lagged.
    bool judge(bool lag_allowed) {
        {
            Engine e;
            EXPECT_EQ(DBUSEDLL(e.h, table.c_str()), 0);
            EXPECT_EQ(DBUSEINDEXDLL(e.h, (code + " " + name).c_str()), 0);
        }
        std::string args = table + " " + code + " " + name;
        Outcome r = tess("check " + args);
        bool lagged = false;
        bool torn = false;
        for (const std::string &line : r.lines) {
            bool lag = line == lag_line("CODE.NTX") || line == lag_line("NAME.NTX");
            torn = torn || (lag_allowed && torn_append_line(line));
            EXPECT_TRUE((lag && lag_allowed) || (lag_allowed && torn_append_line(line))) << line;
            lagged = lagged || lag;
        }
        EXPECT_EQ(r.status, r.lines.empty() ? 0 : 1);
        if (!lagged)
            return false;
        {
            Engine e;
            EXPECT_EQ(DBUSEDLL(e.h, table.c_str()), 0);
            EXPECT_EQ(DBUSEINDEXDLL(e.h, (code + " " + name).c_str()), 0);
            EXPECT_EQ(DBREINDEXDLL(e.h), 0);
        }
        r = tess("check " + args);
        EXPECT_EQ(r.status, torn ? 1 : 0);
        EXPECT_EQ(r.lines.size(), torn ? 1u : 0u) << r.lines.front();
        EXPECT_TRUE(r.lines.empty() || torn_append_line(r.lines.front())) << r.lines.front();
        return true;
    }

    // Children appending (shared or not) killed at random moments.
    void kill_appends(int16_t shared) {
        make(kBaseRecords);
        std::vector<std::string> original = save();
        SharedProgress progress;
        ASSERT_NE(progress.p, nullptr);
        Progress &p = *progress.p;
        std::uniform_int_distribution<int> moment_us(0, 120000);
        int lagged = 0;
        for (int kill_number = 0; kill_number < kKills; ++kill_number) {
            SCOPED_TRACE(kill_number);
            restore(original);
            p.ready = 0;
            p.finished = kBaseRecords;
            pid_t child = start([&] {
                Engine e(16, shared, 0);
                if (DBUSEDLL(e.h, table.c_str()) || DBUSEINDEXDLL(e.h, "CODE.NTX NAME.NTX"))
                    return 1;
                p.ready = 1;
                for (int i = kBaseRecords + 1; i <= kBaseRecords + 20000; ++i) {
                    if (append_record(e.h, i))
                        return 2;
                    // In shared use each change is written with its keys at
                    // once; outside it the keys are in the files for good
                    // when DBRESETDLL returns.
                    if (shared)
                        p.finished = i;
                    else if (i % kResetEvery == 0) {
                        if (DBRESETDLL(e.h))
                            return 3;
                        p.finished = i;
                    }
                }
                return 0;
            });
            ASSERT_GT(child, 0);
            for (int waited = 0; p.ready == 0 && waited < 5000; ++waited)
                usleep(1000);
            ASSERT_EQ(p.ready.load(), 1);
            usleep(static_cast<useconds_t>(moment_us(random)));
            kill(child, SIGKILL);
            EXPECT_EQ(wait_child(child, 10), -1) << "the child ended before it was killed";
            expect_finished_keys(p.finished);
            lagged += judge(true);
        }
        // Most kills land while keys are outstanding.
        EXPECT_GT(lagged, 0);
    }
};

TEST_P(CrashTest, AppendsInSharedUseKilledLoseNoWrittenKeyAndShowTheirLag) { kill_appends(1); }

TEST_P(CrashTest, AppendsWithResetsKilledLoseNoFlushedKeyAndShowTheirLag) { kill_appends(0); }

TEST_P(CrashTest, IndexBuildsKilledLeaveTheOldIndexOrTheNewOneWhole) {
    make(kBuildRecords);
    std::string fresh = dir.file("FRESH.NTX");
    std::vector<std::string> original = save();
    auto run = [&] {
        return start([&] {
            Engine e;
            if (DBUSEDLL(e.h, table.c_str()))
                return 1;
            // A new index where there was none, then one over an existing
            // file, then both attached indexes rebuilt in place.
            if (DBINDEXDLL(e.h, "FRESH.NTX", "UPPER(NAME) + CODE") || DBINDEXDLL(e.h, "CODE.NTX", "CODE") ||
                DBUSEINDEXDLL(e.h, "CODE.NTX NAME.NTX") || DBREINDEXDLL(e.h))
                return 2;
            return 0;
        });
    };
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_child(run(), 60), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::uniform_real_distribution<double> unit(0.0, 1.05);
    int fresh_seen = 0;
    int fresh_missing = 0;
    for (int kill_number = 0; kill_number < kKills; ++kill_number) {
        SCOPED_TRACE(kill_number);
        restore(original);
        std::filesystem::remove(fresh);
        pid_t child = run();
        ASSERT_GT(child, 0);
        usleep(static_cast<useconds_t>(static_cast<double>(whole.count()) * unit(random)));
        kill(child, SIGKILL);
        wait_child(child, 10);
        // No index is short: each is the old file, or one that passes.
        std::string args = table + " " + code + " " + name;
        if (std::filesystem::exists(fresh)) {
            ++fresh_seen;
            args += " " + fresh;
        } else {
            ++fresh_missing;
        }
        Outcome r = tess("check " + args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.lines.empty()) << r.lines.front();
        EXPECT_FALSE(judge(false));
    }
    EXPECT_GT(fresh_seen, 0) << "a whole run took " << whole.count() << " us";
    EXPECT_GT(fresh_missing, 0) << "a whole run took " << whole.count() << " us";
}

INSTANTIATE_TEST_SUITE_P(Rounds, CrashTest, ::testing::Values(1, 2, 3));

}  // namespace
