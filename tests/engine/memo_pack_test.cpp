// Packing a memo file: every record keeps its text, the file keeps only
// the texts records refer to, and no crash at any moment leaves a table
// whose memo fields point into the wrong memo file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/memo_pack.h"
#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr size_t kBlock = 512;

// A memo file from its texts, each at the block given, ended by 0x1A.
std::string memo_bytes(uint32_t next_free, const std::vector<std::pair<uint32_t, std::string>> &texts) {
    std::string bytes(kBlock * next_free, '\0');
    bytes[0] = static_cast<char>(next_free & 0xFF);
    bytes[1] = static_cast<char>(next_free >> 8);
    for (const auto &[block, text] : texts)
        bytes.replace(block * kBlock, text.size() + 1, text + '\x1A');
    return bytes;
}

uint32_t next_free_of(const std::string &memo) {
    return static_cast<uint8_t>(memo[0]) | (static_cast<uint8_t>(memo[1]) << 8) |
           (static_cast<uint8_t>(memo[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(memo[3])) << 24);
}

std::string memo_text(uint16_t h, int16_t field) {
    std::vector<char> buf(4096);
    int16_t n = DBGETFIELDDLL(h, field, buf.data(), static_cast<int16_t>(buf.size()));
    return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

const std::string kLong(1100, 'c');  // three blocks
const std::string kFull(511, 'b');   // one block with its end byte
const std::string kFirst(600, 'a');  // two blocks

struct MemoPack : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("NOTES.DBF");
    std::string memo = dir.file("NOTES.DBT");
    std::string work = dir.file("NOTES.$$$");

    // Record 1 refers to the text at block 6, 2 and 5 share the one at 4,
    // 3 (deleted) has a short one, 4 none; blocks 1 to 3 and 9 hold texts
    // no record refers to any more.  The texts end with one 0x1A, as some
    // writers leave them.
    void SetUp() override {
        write_table(table, {{"ID", 'N', 2}, {"NOTE", 'M', 10}},
                    {{{"1", "6"}}, {{"2", "4"}}, {{"3", "5"}, true}, {{"4", ""}}, {{"5", "4"}}}, 0x83);
        write_file(memo, memo_bytes(10, {{1, kFirst}, {3, "stale"}, {4, kFull}, {5, "short"}, {6, kLong}, {9, "old"}}));
    }

    // What every record must read, whichever block its text is at.
    void expect_texts(uint16_t h) {
        const std::string expected[] = {kLong, kFull, "short", "", kFull};
        for (int r = 1; r <= 5; ++r) {
            ASSERT_EQ(DBGOTODLL(h, r), 0);
            EXPECT_EQ(memo_text(h, 1), expected[r - 1]) << "record " << r;
        }
    }

    // The memo fields as stored, one per record.
    std::vector<std::string> blocks(uint16_t h) {
        std::vector<std::string> out;
        for (int r = 1; r <= 5; ++r) {
            DBGOTODLL(h, r);
            out.push_back(std::string(DBADLL(h, 1), static_cast<size_t>(DBLDLL(h, 1))));
        }
        return out;
    }

    // Runs a pack in a child that ends at the moment between replacing the
    // table and replacing the memo file.
    void pack_cut_between_renames() {
        int status = run_child([&] {
            Engine engine;
            if (DBUSEDLL(engine.h, table.c_str()))
                return 1;
            tess::engine::memo_pack_between_renames = [] { _exit(0); };
            DBPACKMEMODLL(engine.h);
            return 2;
        });
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(file_exists(work));
    }

    static bool file_exists(const std::string &name) {
        struct stat st;
        return stat(name.c_str(), &st) == 0;
    }
};

TEST_F(MemoPack, KeepsEveryTextOnceForEachRecordAndNoUnusedBlock) {
    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
    ASSERT_EQ(DBGOTODLL(engine.h, 2), 0);
    ASSERT_EQ(DBPACKMEMODLL(engine.h), 0);
    // The current record reads its text from the new file at once.
    EXPECT_EQ(DBRECNODLL(engine.h), 2);
    EXPECT_EQ(memo_text(engine.h, 1), kFull);
    expect_texts(engine.h);
    // In record order, deleted records included; the shared text twice.
    // Each text ends with the pair 0x1A 0x1A now, so the one of 511
    // characters takes two blocks.
    EXPECT_EQ(blocks(engine.h),
              (std::vector<std::string>{"         1", "         4", "         6", "          ", "         7"}));
    std::string packed = read_file(memo);
    EXPECT_EQ(next_free_of(packed), 9u);
    EXPECT_EQ(packed.size(), 7 * kBlock + kFull.size() + 2);
    EXPECT_EQ(packed.substr(4 * kBlock + kFull.size(), 2), "\x1A\x1A");
    EXPECT_EQ(packed.substr(4, 508), std::string(508, '\0'));  // the header's unused bytes stay zero
    EXPECT_FALSE(file_exists(work));

    // A table closed and opened again reads the same.
    ASSERT_EQ(DBUSEDLL(engine.h, ""), 0);
    ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
    expect_texts(engine.h);
}

TEST_F(MemoPack, RefusalsLeaveTheTableAndItsMemoFileAsTheyWere) {
    const std::string table_before = read_file(table), memo_before = read_file(memo);
    {
        // Another program has the table open: no exclusive use.
        Line opened, done;
        pid_t other = start_child([&] {
            Engine engine(4, 1);
            if (DBUSEDLL(engine.h, table.c_str()))
                return 1;
            opened.send('o');
            return done.receive() == 'd' ? 0 : 2;
        });
        ASSERT_EQ(opened.receive(), 'o');
        Engine engine(4, 1);
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        EXPECT_EQ(DBPACKMEMODLL(engine.h), 204);
        expect_texts(engine.h);
        done.send('d');
        EXPECT_EQ(wait_child(other, 10), 0);
    }
    {
        // The work file cannot be made.
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        EXPECT_EQ(DBPACKMEMODLL(engine.h), 206);
        expect_texts(engine.h);
        rmdir(work.c_str());
    }
    EXPECT_EQ(read_file(table), table_before);
    EXPECT_EQ(read_file(memo), memo_before);

    // A table without memo fields has nothing to pack.
    std::string plain = dir.file("PLAIN.DBF");
    write_rows(plain, {{"ID", 'N', 2}}, {{"1"}});
    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, plain.c_str()), 0);
    EXPECT_EQ(DBPACKMEMODLL(engine.h), 0);
}

// The one moment a crash leaves unmatched files: the new table is in
// place, the new memo file still beside the old one.  The next open puts
// it in place.
TEST_F(MemoPack, APackCutBetweenItsRenamesIsFinishedByTheNextOpen) {
    pack_cut_between_renames();
    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
    EXPECT_FALSE(file_exists(work));
    expect_texts(engine.h);
    EXPECT_EQ(next_free_of(read_file(memo)), 9u);
    EXPECT_EQ(read_file(memo).substr(4, 24), std::string(24, '\0'));
}

// A work file whose table was never replaced is thrown away, and one that
// is no memo pack's is left alone.
TEST_F(MemoPack, AWorkFileOfAnotherTableIsThrownAwayAndAForeignOneLeftAlone) {
    const std::string table_before = read_file(table);
    pack_cut_between_renames();
    write_file(table, table_before);  // as if the crash came before the table was replaced
    {
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        EXPECT_FALSE(file_exists(work));
        expect_texts(engine.h);
        EXPECT_EQ(next_free_of(read_file(memo)), 10u);  // the old memo file
    }
    write_file(work, table_before);  // a pack's work table, say
    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
    EXPECT_EQ(read_file(work), table_before);
    expect_texts(engine.h);
}

// Programs killed at random moments of a pack of a table with two indexes:
// every time the table opens with its whole count, and every record reads
// the text it had.
TEST(MemoPackCrash, KilledAtAnyMomentEveryTextStaysWhole) {
    TempDir dir;
    const std::string table = dir.file("MANY.DBF"), memo = dir.file("MANY.DBT");
    const int kRecords = 1500;
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= kRecords; ++i)
        rows.push_back({std::to_string(i), "N" + std::to_string(kRecords - i), ""});
    write_table(table, {{"ID", 'N', 5}, {"NAME", 'C', 8}, {"NOTE", 'M', 10}}, {}, 0x83);
    write_file(memo, memo_bytes(1, {}) + '\x1A');
    auto text_of = [](int i) {
        return std::string(static_cast<size_t>((i * 53) % 900 + 1), static_cast<char>('a' + i % 26));
    };
    {
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_EQ(DBAPPENDDLL(engine.h), 0);
            ASSERT_EQ(DBREPLACEDLL(engine.h, 0, std::to_string(i).c_str()), 0);
            ASSERT_EQ(DBREPLACEDLL(engine.h, 1, ("N" + std::to_string(kRecords - i)).c_str()), 0);
            // Every third text is replaced by a longer one: unused blocks.
            if (i % 3 == 0) {
                ASSERT_EQ(DBSETFIELDDLL(engine.h, 2, "x"), 0);
            }
            std::string text = text_of(i) + (i % 3 == 0 ? std::string(600, 'z') : "");
            ASSERT_EQ(DBSETMEMFIELDDLL(engine.h, 2, text.c_str(), static_cast<int32_t>(text.size())), 0);
        }
        ASSERT_EQ(DBINDEXDLL(engine.h, dir.file("BYID.NTX").c_str(), "ID"), 0);
        ASSERT_EQ(DBINDEXDLL(engine.h, dir.file("BYNAME.NTX").c_str(), "NAME"), 0);
    }
    const std::string index_list = dir.file("BYID.NTX") + " " + dir.file("BYNAME.NTX");
    const std::vector<std::string> files = {table, memo, dir.file("BYID.NTX"), dir.file("BYNAME.NTX")};
    std::vector<std::string> originals;
    for (const std::string &f : files)
        originals.push_back(read_file(f));

    auto pack_in_child = [&] {
        return start_child([&] {
            Engine engine;
            if (DBUSEDLL(engine.h, table.c_str()) || DBUSEINDEXDLL(engine.h, index_list.c_str()))
                return 1;
            return DBPACKMEMODLL(engine.h) == 0 ? 0 : 2;
        });
    };
    // How long one whole pack takes here: the kills fall inside it.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_child(pack_in_child(), 60), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random(20261225);
    const int kKills = 24;
    for (int kill_no = 0; kill_no < kKills; ++kill_no) {
        for (size_t f = 0; f < files.size(); ++f)
            write_file(files[f], originals[f]);
        pid_t child = pack_in_child();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (whole.count() + 1)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0) << "kill " << kill_no;
        ASSERT_EQ(DBUSEINDEXDLL(engine.h, index_list.c_str()), 0) << "kill " << kill_no;
        const std::string bytes = read_file(table);
        const uint16_t header = static_cast<uint8_t>(bytes[8]) | (static_cast<uint8_t>(bytes[9]) << 8);
        const uint16_t record = static_cast<uint8_t>(bytes[10]) | (static_cast<uint8_t>(bytes[11]) << 8);
        ASSERT_EQ(DBRECCOUNTDLL(engine.h), static_cast<int32_t>((bytes.size() - header) / record))
            << "kill " << kill_no;
        ASSERT_EQ(DBRECCOUNTDLL(engine.h), kRecords);
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_EQ(DBGOTODLL(engine.h, i), 0);
            std::string expected = text_of(i) + (i % 3 == 0 ? std::string(600, 'z') : "");
            ASSERT_EQ(memo_text(engine.h, 2), expected) << "kill " << kill_no << ", record " << i;
        }
    }
}

}  // namespace
