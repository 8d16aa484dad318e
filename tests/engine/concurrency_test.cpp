// Four programs in shared use on one table with two indexes and a memo
// file, at the same time: each appends records with memo texts, edits
// some of its own earlier records (key and memo text), deletes some and
// recalls some of those.  Afterwards every record is there exactly once
// with what its program last wrote, and `tess check` finds nothing: each
// index holds exactly one entry per record, with its key.
//
// The suite runs in several rounds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr int kPrograms = 4;
constexpr int kPerProgram = 500;  // records each program appends
constexpr int16_t kId = 0, kName = 1, kNote = 2;

// What a program does at its step i, after appending its record i:
// edits record i - 2, deletes record i - 3, recalls record i - 8 (deleted
// at step i - 5).
bool edits_at(int step) { return step % 4 == 3; }
bool deletes_at(int step) { return step % 5 == 4; }
bool recalls_at(int step) { return step % 10 == 9; }

std::string id_of(int program, int i) {
    char b[16];
    std::snprintf(b, sizeof b, "P%d-%03d", program, i);
    return b;
}
std::string name_of(int program, int i, bool edited) {
    char b[24];
    std::snprintf(b, sizeof b, "%c%04d", edited ? 'e' : 'n', (i * 37 + program * 11) % 97);
    return b;
}
std::string note_of(int program, int i, bool edited) {
    return std::string(static_cast<size_t>(10 + (i * 13 + program) % 700),
                       static_cast<char>('a' + (i + program) % 26)) +
           (edited ? "/edited" : "");
}

// The state the plan leaves record i of a program in.
struct Expected {
    std::string name;
    std::string note;
    bool deleted = false;
};
Expected expected(int program, int i) {
    bool edited = i + 2 < kPerProgram && edits_at(i + 2);
    bool deleted = i + 3 < kPerProgram && deletes_at(i + 3);
    if (deleted && i + 8 < kPerProgram && recalls_at(i + 8))
        deleted = false;
    return {name_of(program, i, edited), note_of(program, i, edited), deleted};
}

// Goes to record (shared use: locked first, read again), runs change and
// unlocks.  0 or the first failure.
template <typename Change>
int16_t on_record(uint16_t h, int32_t record, Change &&change) {
    int16_t rc = DBGOTODLL(h, record);
    if (!rc)
        rc = DBLOCKDLL(h);
    if (!rc)
        rc = change();
    int16_t uc = DBUNLOCKDLL(h);
    return rc ? rc : uc;
}

int16_t set_note(uint16_t h, const std::string &note) {
    return DBSETMEMFIELDDLL(h, kNote, note.data(), static_cast<int32_t>(note.size()));
}

// One program's whole plan; 0 when every call succeeded.
int run_program(const std::string &table, int program) {
    Engine e(16, 1, 0);
    if (DBUSEDLL(e.h, table.c_str()) || DBUSEINDEXDLL(e.h, "ID.NTX NAME.NTX"))
        return 1;
    std::vector<int32_t> records(kPerProgram, 0);
    for (int i = 0; i < kPerProgram; ++i) {
        if (DBAPPENDDLL(e.h) || DBREPLACEDLL(e.h, kId, id_of(program, i).c_str()) ||
            DBREPLACEDLL(e.h, kName, name_of(program, i, false).c_str()) || set_note(e.h, note_of(program, i, false)))
            return 2;
        records[static_cast<size_t>(i)] = DBRECNODLL(e.h);
        if (edits_at(i) && on_record(e.h, records[static_cast<size_t>(i - 2)], [&] {
                int16_t rc = DBREPLACEDLL(e.h, kName, name_of(program, i - 2, true).c_str());
                return rc ? rc : set_note(e.h, note_of(program, i - 2, true));
            }))
            return 3;
        if (deletes_at(i) && on_record(e.h, records[static_cast<size_t>(i - 3)], [&] { return DBDELETEDLL(e.h, 1); }))
            return 4;
        if (recalls_at(i) && on_record(e.h, records[static_cast<size_t>(i - 8)], [&] { return DBRECALLDLL(e.h, 1); }))
            return 5;
    }
    return DBCLOSEDLL(e.h) ? 6 : 0;
}

std::string run_tess(const std::string &args, int *status) {
    FILE *p = popen(("timeout 60 " + std::string(TESS_CLI) + " " + args + " 2>/dev/null").c_str(), "r");
    std::string out;
    if (!p)
        return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int st = pclose(p);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

class Concurrency : public ::testing::TestWithParam<int> {};

TEST_P(Concurrency, FourProgramsLoseNothingAndDoubleNothing) {
    TempDir dir;
    std::string table = dir.file("T.DBF");
    {
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, table.c_str(), "ID C 6 NAME C 8 NOTE M"), 0);
        ASSERT_EQ(DBUSEDLL(e.h, table.c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(e.h, dir.file("ID.NTX").c_str(), "ID"), 0);
        ASSERT_EQ(DBINDEXDLL(e.h, dir.file("NAME.NTX").c_str(), "UPPER(NAME)"), 0);
    }
    std::vector<pid_t> children;
    for (int program = 0; program < kPrograms; ++program)
        children.push_back(start_child([&, program] {
            if (chdir(dir.path().c_str()) != 0)
                return 90;
            return run_program(table, program);
        }));
    EXPECT_EQ(wait_children(children, 120), std::vector<int>(kPrograms, 0));

    Engine e;
    ASSERT_EQ(DBUSEDLL(e.h, table.c_str()), 0);
    ASSERT_EQ(DBRECCOUNTDLL(e.h), kPrograms * kPerProgram);
    std::map<std::string, int> seen;
    char note[1024];
    for (int32_t r = 1; r <= kPrograms * kPerProgram; ++r) {
        ASSERT_EQ(DBGOTODLL(e.h, r), 0);
        std::string id = field_text(e.h, kId);
        ++seen[id];
        int program = id[1] - '0';
        int i = std::stoi(id.substr(3));
        ASSERT_TRUE(program >= 0 && program < kPrograms && i >= 0 && i < kPerProgram) << id;
        Expected want = expected(program, i);
        EXPECT_EQ(field_text(e.h, kName), want.name + std::string(8 - want.name.size(), ' ')) << id;
        EXPECT_EQ(DBDELETEDDLL(e.h) != 0, want.deleted) << id;
        int16_t length = DBGETFIELDDLL(e.h, kNote, note, sizeof note);
        EXPECT_EQ(std::string(note, length > 0 ? static_cast<size_t>(length) : 0), want.note) << id;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kPrograms * kPerProgram));
    for (const auto &[id, count] : seen)
        EXPECT_EQ(count, 1) << id;
    DBCLOSEDLL(e.h);

    int status = -1;
    std::string out = run_tess("check " + table + " " + dir.file("ID.NTX") + " " + dir.file("NAME.NTX"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Rounds, Concurrency, ::testing::Values(1, 2, 3));

}  // namespace
