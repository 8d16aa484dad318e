// Shared use with memo texts and real second processes: four programs
// appending and editing records with memo texts on one table with two
// indexes, and locks that the lock service itself cannot take.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr int16_t kNumber = 0, kName = 1, kText = 2;
const std::vector<FieldSpec> kFields = {{"N", 'N', 6}, {"NAME", 'C', 10}, {"TEXT", 'M', 10}};

std::string new_memo_file() {
    std::string memo(512, '\0');
    memo[0] = 1;
    return memo + '\x1A';
}

std::string name_of(int program, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "P%d-%05d", program, i);
    return buf;
}

// A text its writer can be recognised by: "<tag>:<length>:" and then the
// tag repeated up to length characters.  Lengths go across block edges.
std::string text_of(const std::string &tag, size_t length) {
    std::string out = tag + ":" + std::to_string(length) + ":";
    while (out.size() < length)
        out += tag;
    out.resize(length);
    return out;
}

size_t length_for(int program, int i) { return 20 + static_cast<size_t>((program * 131 + i * 97) % 1500); }

// Whether text is whole: the text text_of wrote for its own tag and length.
bool whole(const std::string &text, std::string *tag) {
    size_t colon = text.find(':');
    size_t second = colon == std::string::npos ? colon : text.find(':', colon + 1);
    if (second == std::string::npos)
        return false;
    *tag = text.substr(0, colon);
    size_t length = std::strtoul(text.substr(colon + 1, second - colon - 1).c_str(), nullptr, 10);
    return text == text_of(*tag, length);
}

std::string memo_text(uint16_t h) {
    std::vector<char> buf(4096);
    int16_t n = DBGETFIELDDLL(h, kText, buf.data(), static_cast<int16_t>(buf.size()));
    return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

int16_t set_text(uint16_t h, const std::string &text) {
    return DBSETMEMFIELDDLL(h, kText, text.data(), static_cast<int32_t>(text.size()));
}

std::string field(uint16_t h, int16_t f) {
    std::string s(DBADLL(h, f), DBLDLL(h, f));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct SharedMemo : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("M.DBF");
    std::string by_name = dir.file("MNAME.NTX");
    std::string by_number = dir.file("MNUM.NTX");
    std::string indexes() const { return by_name + " " + by_number; }

    // The table with count records for everybody to edit, named S-i.
    void make_files(int count) {
        write_table(table, kFields, {}, 0x83);
        write_file(dir.file("M.DBT"), new_memo_file());
        write_empty_ntx(by_name, "NAME", 10);
        write_empty_ntx(by_number, "N", 6);
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        ASSERT_EQ(DBUSEINDEXDLL(engine.h, indexes().c_str()), 0);
        for (int i = 1; i <= count; ++i) {
            ASSERT_EQ(DBAPPENDDLL(engine.h), 0);
            ASSERT_EQ(DBREPLACEDLL(engine.h, kNumber, std::to_string(i).c_str()), 0);
            ASSERT_EQ(DBREPLACEDLL(engine.h, kName, ("S-" + std::to_string(i)).c_str()), 0);
        }
        ASSERT_EQ(DBCLOSEDLL(engine.h), 0);
    }
};

constexpr int kCommon = 8;  // records every program edits
constexpr int kPrograms = 4;
constexpr int kEach = 200;

// Takes the record lock of record, trying again while another program
// holds it; false when it is not granted within a few seconds.
bool lock_record(uint16_t h, int32_t record) {
    for (int attempt = 0; attempt < 5000; ++attempt) {
        if (DBGOTODLL(h, record))
            return false;
        int16_t rc = DBLOCKDLL(h);
        if (rc == 0)
            return true;
        if (rc != 42)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// One program's work: appends records of its own with texts, and between
// them edits a common record (its name and text, under the record lock)
// and rewrites one of its own texts, longer or shorter.  Exit status 0,
// or the step that failed.
int work(const std::string &table, const std::string &indexes, int program, Line &ready, Line &start) {
    Engine engine(4, 1, 0);
    uint16_t h = engine.h;
    // Natural order: going to a record that another program is changing
    // would look for its key in the index before the lock is taken, while
    // record and index may be between the other program's two writes.
    if (DBUSEDLL(h, table.c_str()) || DBUSEINDEXDLL(h, indexes.c_str()) || DBSETORDERDLL(h, -1) < 0)
        return 10;
    ready.send('r');
    if (start.receive() != 'g')
        return 11;
    std::vector<int32_t> own;
    for (int i = 0; i < kEach; ++i) {
        const std::string name = name_of(program, i);
        if (DBAPPENDDLL(h))
            return 20;
        own.push_back(DBRECNODLL(h));
        if (DBREPLACEDLL(h, kName, name.c_str()) ||
            DBREPLACEDLL(h, kNumber, std::to_string(program * 1000 + i + 100).c_str()))
            return 21;
        if (set_text(h, text_of(name, length_for(program, i))))
            return 22;

        int32_t common = 1 + (program + i) % kCommon;
        if (!lock_record(h, common))
            return 30;
        const std::string editor = "E" + std::to_string(program) + "-" + std::to_string(i);
        if (DBREPLACEDLL(h, kName, editor.c_str()) || set_text(h, text_of(editor, length_for(program + 1, i))))
            return 31;
        if (DBUNLOCKDLL(h))
            return 32;

        if (i % 3 == 2) {  // the final text of an earlier record of its own
            int earlier = i - 2;
            if (!lock_record(h, own[static_cast<size_t>(earlier)]))
                return 40;
            if (set_text(h, text_of(name_of(program, earlier), length_for(program, earlier + 7))) || DBUNLOCKDLL(h))
                return 41;
        }
    }
    return DBCLOSEDLL(h) ? 50 : 0;
}

// The length of program's record i's last text.
size_t final_length(int program, int i) { return length_for(program, i % 3 == 0 && i + 2 < kEach ? i + 7 : i); }

TEST_F(SharedMemo, FourProgramsAppendAndEditTextsWithBothIndexesWhole) {
    make_files(kCommon);
    Line ready, start;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p)
        children.push_back(start_child([&, p] { return work(table, indexes(), p, ready, start); }));
    for (int p = 0; p < kPrograms; ++p)
        ASSERT_EQ(ready.receive(), 'r');
    for (int p = 0; p < kPrograms; ++p)
        start.send('g');

    // Exclusive use while the others hold the table: 57 at once.
    auto before = std::chrono::steady_clock::now();
    int exclusive = run_child([&] {
        Engine engine(4, 0, 1);
        return DBUSEDLL(engine.h, table.c_str());
    });
    EXPECT_EQ(exclusive, 57);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));

    std::vector<int> status = wait_children(children, 60);
    for (int p = 0; p < kPrograms; ++p)
        ASSERT_EQ(status[static_cast<size_t>(p)], 0) << "program " << p;

    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    const int32_t count = DBRECCOUNTDLL(h);
    ASSERT_EQ(count, kCommon + kPrograms * kEach);
    std::map<std::string, int> seen;
    std::vector<std::string> names(static_cast<size_t>(count) + 1);
    for (int32_t r = 1; r <= count; ++r) {
        ASSERT_EQ(DBGOTODLL(h, r), 0);
        names[static_cast<size_t>(r)] = field(h, kName);
        std::string text = memo_text(h), tag;
        ASSERT_TRUE(whole(text, &tag)) << "record " << r << ": " << text.substr(0, 40);
        if (r <= kCommon) {
            // The last editor's name and text went in together.
            EXPECT_EQ(tag, names[static_cast<size_t>(r)]) << "record " << r;
            continue;
        }
        ++seen[names[static_cast<size_t>(r)]];
        EXPECT_EQ(tag, names[static_cast<size_t>(r)]) << "record " << r;
    }
    for (int p = 0; p < kPrograms; ++p)
        for (int i = 0; i < kEach; ++i) {
            ASSERT_EQ(seen[name_of(p, i)], 1) << name_of(p, i);
        }
    for (int32_t r = kCommon + 1; r <= count; ++r) {
        DBGOTODLL(h, r);
        const std::string &name = names[static_cast<size_t>(r)];
        int p = name[1] - '0', i = std::atoi(name.c_str() + 3);
        EXPECT_EQ(memo_text(h).size(), final_length(p, i)) << name;
    }
    ASSERT_EQ(DBCLOSEDLL(h), 0);

    for (const std::string &path : {by_name, by_number}) {
        NtxCheck c = check_ntx(path);
        ASSERT_EQ(c.error, "") << path;
        ASSERT_EQ(c.entries.size(), static_cast<size_t>(count)) << path;
        std::vector<int> per_record(static_cast<size_t>(count) + 1, 0);
        for (const NtxEntry &e : c.entries) {
            ASSERT_GE(e.record, 1u);
            ASSERT_LE(e.record, static_cast<uint32_t>(count));
            ++per_record[e.record];
            if (path == by_name) {
                std::string key = names[e.record];
                key.resize(10, ' ');
                EXPECT_EQ(e.key, key) << "record " << e.record;
            }
        }
        for (int32_t r = 1; r <= count; ++r)
            ASSERT_EQ(per_record[static_cast<size_t>(r)], 1) << path << " record " << r;
    }
}

// Closes every descriptor of this process open on path: the engine's
// descriptor of the file then names no open file, and the lock service
// cannot lock it (a bad descriptor).
int close_descriptors_of(const std::string &path) {
    std::error_code ec;
    const std::string target = std::filesystem::canonical(path, ec).string();
    std::vector<int> fds;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::string link = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && link == target)
            fds.push_back(std::atoi(entry.path().filename().c_str()));
    }
    for (int fd : fds)
        ::close(fd);
    return static_cast<int>(fds.size());
}

// A lock the lock service fails to take, not one another program holds:
// the operation fails with the error of its file at once, where it waited
// without end (append), took it for another program's record lock, or
// tried 10002 times and told the user of an "infinity lock".
struct ServiceFailure {
    const char *what;
    const char *file;  // whose descriptors go
    int (*operation)(uint16_t h);
    int expected;
};

const ServiceFailure kServiceFailures[] = {
    {"append", "M.DBF", [](uint16_t h) -> int { return DBAPPENDDLL(h); }, 37},
    {"record lock", "M.DBF", [](uint16_t h) -> int { return DBLOCKDLL(h); }, 37},
    {"memo write", "M.DBT", [](uint16_t h) -> int { return DBSETFIELDDLL(h, kText, "text"); }, 39},
    {"index operation", "MNAME.NTX", [](uint16_t h) -> int { return DBSKIPDLL(h, 1); }, 38},
};

TEST_F(SharedMemo, ALockTheServiceCannotTakeIsAnErrorAtOnce) {
    make_files(3);
    for (const ServiceFailure &c : kServiceFailures) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file(c.file);
        auto before = std::chrono::steady_clock::now();
        int status =
            wait_child(start_child([&] {
                           Engine engine(4, 1, 0);
                           uint16_t h = engine.h;
                           if (DBUSEDLL(h, table.c_str()) || DBUSEINDEXDLL(h, by_name.c_str()) || DBGOTODLL(h, 1))
                               return 100;
                           if (close_descriptors_of(path) < 1)
                               return 101;
                           int rc = c.operation(h);
                           // The engine's descriptor is gone: leave without closing it.
                           fflush(nullptr);
                           _exit(rc);
                       }),
                       10);
        EXPECT_EQ(status, c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    }
}

}  // namespace
