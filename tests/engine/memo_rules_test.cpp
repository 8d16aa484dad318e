// The block rules of memo writes: a text of L characters is written with
// the two-byte terminator of dBASE III and takes ceil((L + 2) / 512)
// blocks; a new text overwrites the old one when the blocks the old one
// surely owns hold it and goes to the next free block otherwise; an empty
// text blanks the field and leaves the old blocks.  And the memo lock of
// shared use: held by another program, a write gives up after its attempts
// with one lock message and error 998.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr int kBlock = 512;
constexpr int64_t kLockOffset = 1000000000;
constexpr int16_t kText = 1;

std::string new_memo_file() {
    std::string memo(kBlock, '\0');
    memo[0] = 1;  // next free block 1
    return memo + '\x1A';
}

uint32_t next_free(const std::string &file) {
    return static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8 | static_cast<uint8_t>(file[2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(file[3])) << 24;
}

struct MemoTable {
    TempDir dir;
    std::string table = dir.file("NOTES.DBF");
    std::string memo = dir.file("NOTES.DBT");
    MemoTable() {
        write_table(table, {{"ID", 'N', 2}, {"TEXT", 'M', 10}}, {{{"1", ""}}}, 0x83);
        write_file(memo, new_memo_file());
    }
};

std::string text_of(uint16_t h, int16_t size = 4096) {
    std::vector<char> buf(static_cast<size_t>(size));
    int16_t n = DBGETFIELDDLL(h, kText, buf.data(), size);
    return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

std::string raw(uint16_t h) { return std::string(DBADLL(h, kText), DBLDLL(h, kText)); }

int16_t set_text(uint16_t h, const std::string &text) {
    return DBSETMEMFIELDDLL(h, kText, text.data(), static_cast<int32_t>(text.size()));
}

struct BlockCase {
    size_t old_length;  // 0: the field starts blank
    size_t new_length;
    uint32_t block;  // the block the field then names (0: blank)
    uint32_t next_free;
};

// Every text starts at block 1 of a new memo file.
const BlockCase kBlockCases[] = {
    {0, 510, 1, 2},                       // 510 characters and the terminator fill one block
    {0, 511, 1, 3},                       // 511 need two
    {600, 700, 1, 3},                     // both need two blocks: in place
    {600, 1100, 3, 6},                    // three blocks: appended
    {510, 511, 2, 4},                     // one block cannot take two
    {1022, 1023, 3, 6}, {1100, 5, 1, 4},  // a shorter text goes in place
    {600, 0, 0, 3},                       // empty: a blank field, the old blocks stay
};

struct MemoBlocks : ::testing::TestWithParam<int16_t> {};

TEST_P(MemoBlocks, InPlaceOrAppendedByTheBlocksTheTextsNeed) {
    for (const BlockCase &c : kBlockCases) {
        SCOPED_TRACE(std::to_string(c.old_length) + " -> " + std::to_string(c.new_length));
        MemoTable t;
        Engine engine(4, GetParam(), 0);
        uint16_t h = engine.h;
        ASSERT_EQ(DBUSEDLL(h, t.table.c_str()), 0);
        const std::string old_text(c.old_length, 'o');
        const std::string new_text(c.new_length, 'n');
        if (c.old_length) {
            ASSERT_EQ(set_text(h, old_text), 0);
        }
        ASSERT_EQ(set_text(h, new_text), 0);
        EXPECT_EQ(raw(h), c.block ? std::string(9, ' ') + std::to_string(c.block) : std::string(10, ' '));
        EXPECT_EQ(text_of(h), new_text);
        ASSERT_EQ(DBCLOSEDLL(h), 0);

        std::string file = read_file(t.memo);
        EXPECT_EQ(next_free(file), c.next_free);
        const std::string end = "\x1A\x1A";
        if (c.block) {
            EXPECT_EQ(file.substr(c.block * kBlock, c.new_length + 2), new_text + end);
        }
        if (c.old_length && c.block != 1) {  // the old text stays where it was, unused
            EXPECT_EQ(file.substr(kBlock, c.old_length + 2), old_text + end);
        }
        // The file ends with the terminator of the text that reaches furthest.
        size_t old_end = c.old_length ? kBlock + c.old_length + 2 : 0;
        size_t new_end = c.block ? c.block * kBlock + c.new_length + 2 : 0;
        EXPECT_EQ(file.size(), std::max(old_end, new_end));
    }
}

// A text that a program ending its texts with one 0x1A left filling its
// block exactly: a text of the same length cannot go in its place, where
// the second terminator byte would overwrite the next text.
TEST(MemoBlocksOfOthers, ANeighbourAfterAFullBlockSurvives) {
    MemoTable t;
    write_table(t.table, {{"ID", 'N', 2}, {"TEXT", 'M', 10}}, {{{"1", "1"}}, {{"2", "2"}}}, 0x83);
    std::string memo(kBlock, '\0');
    memo[0] = 3;
    memo += std::string(511, 'x') + '\x1A' + "next\x1A";
    write_file(t.memo, memo);
    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, t.table.c_str()), 0);
    ASSERT_EQ(set_text(h, std::string(511, 'y')), 0);
    EXPECT_EQ(raw(h), "         3");
    EXPECT_EQ(text_of(h), std::string(511, 'y'));
    ASSERT_EQ(set_text(h, std::string(509, 'z')), 0);  // fits the pair into block 3
    EXPECT_EQ(raw(h), "         3");
    DBGOTODLL(h, 2);
    EXPECT_EQ(text_of(h), "next");
}

INSTANTIATE_TEST_SUITE_P(ExclusiveAndShared, MemoBlocks, ::testing::Values(int16_t(0), int16_t(1)));

TEST(MemoReadBuffer, AShortBufferGetsSizeLessOneCharacters) {
    MemoTable t;
    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, t.table.c_str()), 0);
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    ASSERT_EQ(set_text(engine.h, text), 0);
    char buf[100];
    EXPECT_EQ(DBGETFIELDDLL(engine.h, kText, buf, sizeof buf), 99);
    EXPECT_EQ(std::string(buf), text.substr(0, 99));
}

// Message boxes as they are shown.
std::vector<std::string> g_boxes;
int record_box(uint16_t, const char *text, const char *, unsigned) {
    g_boxes.emplace_back(text);
    return TESS_IDYES;
}
const TessUiServices kRecorder = {record_box, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Whether this process could take the memo lock now (through a
// description of its own, as another program would).
bool memo_lock_free(const std::string &memo) {
    int fd = ::open(memo.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kLockOffset;
    fl.l_len = 1;
    bool ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

TEST(MemoLock, HeldByAnotherProgramGivesOneMessageAnd998) {
    MemoTable t;
    Line locked, done;
    pid_t holder = start_child([&] {
        int fd = ::open(t.memo.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kLockOffset;
        fl.l_len = 1;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &fl) != 0)
            return 1;
        locked.send('L');
        return done.receive(30) == 'D' ? 0 : 2;
    });
    ASSERT_EQ(locked.receive(), 'L');

    Engine engine(4, 1, 0);
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, t.table.c_str()), 0);
    DBSETDLL(h, TESS_SET_SHOW_ERRORS, 1);
    const TessUiServices *before = TESSSETUIDLL(&kRecorder);
    g_boxes.clear();
    EXPECT_EQ(DBSETFIELDDLL(h, kText, "refused"), 998);
    TESSSETUIDLL(before);
    done.send('D');
    EXPECT_EQ(wait_child(holder, 10), 0);

    ASSERT_EQ(g_boxes.size(), 2u);  // the lock message once, then the report
    EXPECT_EQ(g_boxes[0].rfind("Infinity lock on file\n", 0), 0u) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find("NOTES.DBF"), std::string::npos) << g_boxes[0];
    EXPECT_NE(g_boxes[1].find("Error #998"), std::string::npos) << g_boxes[1];
    EXPECT_NE(g_boxes[1].find("NOTES.DBF]"), std::string::npos) << g_boxes[1];
    EXPECT_EQ(raw(h), std::string(10, ' '));  // nothing stored

    // Free again: the write goes through and leaves the lock free.
    ASSERT_EQ(DBSETFIELDDLL(h, kText, "granted"), 0);
    EXPECT_EQ(text_of(h), "granted");
    EXPECT_TRUE(memo_lock_free(t.memo));
}

}  // namespace
