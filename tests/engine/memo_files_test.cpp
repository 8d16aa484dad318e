// Copying field contents to an open file and setting them from one: memo
// fields carry their text, other fields their stored bytes, always at the
// file's current position.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

constexpr int16_t kId = 0, kName = 1, kText = 2;

struct MemoFiles : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("NOTES.DBF");
    std::string memo = dir.file("NOTES.DBT");
    std::string out = dir.file("out.txt");
    Engine engine;
    uint16_t h = engine.h;
    std::string long_text = std::string(700, 'x') + std::string(600, 'y');  // three blocks

    void SetUp() override {
        write_table(table, {{"ID", 'N', 2}, {"NAME", 'C', 8}, {"TEXT", 'M', 10}},
                    {{{"1", "first", "1"}}, {{"2", "second", ""}}, {{"3", "third", "2"}}}, 0x83);
        std::string bytes(512, '\0');
        bytes[0] = 5;  // next free block
        bytes += "hello memo\x1A";
        bytes.resize(2 * 512, '\0');
        bytes += long_text + "\x1A";
        write_file(memo, bytes);
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    }
    int16_t open_out(int flags = O_RDWR | O_CREAT | O_TRUNC) {
        return static_cast<int16_t>(::open(out.c_str(), flags, 0644));
    }
    std::string memo_text() {
        char buf[4096];
        int16_t n = DBGETFIELDDLL(h, kText, buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
    }
    std::string raw(int16_t field) { return std::string(DBADLL(h, field), DBLDLL(h, field)); }
};

TEST_F(MemoFiles, CopyWritesTheTextOrTheStoredBytesAtThePosition) {
    int16_t fd = open_out();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "<", 1), 1);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kText, fd), 10);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kId, fd), 2);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kName, fd), 8);
    DBGOTODLL(h, 2);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kText, fd), 0);  // an empty memo writes nothing
    DBGOTODLL(h, 3);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kText, fd), static_cast<int32_t>(long_text.size()));
    // No active record needed: at the end the blank buffer's bytes go out.
    DBBOTTOMDLL(h);
    DBSKIPDLL(h, 1);
    ASSERT_EQ(DBEOFDLL(h), 1);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kName, fd), 8);
    EXPECT_EQ(DBGETRESULTDLL(h), 0);
    ::close(fd);
    EXPECT_EQ(read_file(out), "<hello memo 1first   " + long_text + std::string(8, ' '));
}

TEST_F(MemoFiles, CopyFailures) {
    int16_t reader = open_out(O_RDONLY | O_CREAT);  // a short write: nothing can be written
    ASSERT_GE(reader, 0);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kText, reader), -1);
    EXPECT_EQ(DBGETRESULTDLL(h), 39);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, kName, reader), -1);
    EXPECT_EQ(DBGETRESULTDLL(h), 39);
    EXPECT_EQ(DBCOPYFIELDTOFILEDLL(h, 3, reader), -1);
    EXPECT_EQ(DBGETRESULTDLL(h), 94);
    ::close(reader);
}

TEST_F(MemoFiles, UpdateReadsLengthBytesFromThePosition) {
    write_file(out, "skip|a text from a file|rest");
    int16_t fd = open_out(O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    // Fits the old block: in place.
    ASSERT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kText, fd, 18), 0);
    EXPECT_EQ(raw(kText), "         1");
    EXPECT_EQ(memo_text(), "a text from a file");
    // A length beyond the end of the file: the text is what was there.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    DBGOTODLL(h, 2);
    ASSERT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kText, fd, 5000), 0);
    EXPECT_EQ(raw(kText), "         5");  // appended at the next free block
    EXPECT_EQ(memo_text(), "skip|a text from a file|rest");
    // A file already at its end gives an empty text: a blank field.
    ASSERT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kText, fd, 10), 0);
    EXPECT_EQ(raw(kText), std::string(10, ' '));

    // Other fields: a shorter length blanks the rest; a longer one reads
    // the field's length and leaves the position after it.
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    ASSERT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kName, fd, 3), 0);
    EXPECT_EQ(raw(kName), "a t     ");
    ASSERT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kName, fd, 100), 0);
    EXPECT_EQ(raw(kName), "ext from");
    ASSERT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kName, fd, 3), 0);
    EXPECT_EQ(raw(kName), " a      ");
    ::close(fd);

    // Written by the record's rules: the values are in the file after a reset.
    ASSERT_EQ(DBRESETDLL(h), 0);
    DBGOTODLL(h, 1);
    EXPECT_EQ(memo_text(), "a text from a file");
    DBGOTODLL(h, 2);
    EXPECT_EQ(raw(kName), " a      ");
    EXPECT_EQ(raw(kText), std::string(10, ' '));
}

TEST_F(MemoFiles, UpdateNeedsAnActiveRecordAndAField) {
    write_file(out, "abc");
    int16_t fd = open_out(O_RDONLY);
    ASSERT_GE(fd, 0);
    DBBOTTOMDLL(h);
    DBSKIPDLL(h, 1);
    EXPECT_EQ(DBUPDATEFIELDFROMFILEDLL(h, kName, fd, 3), 70);
    DBGOTODLL(h, 1);
    EXPECT_EQ(DBUPDATEFIELDFROMFILEDLL(h, 7, fd, 3), 94);
    EXPECT_EQ(raw(kName), "first   ");
    ::close(fd);
}

}  // namespace
