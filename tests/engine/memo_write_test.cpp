// Writing memo fields: a text that fits the old blocks replaces it in
// place, a longer one goes to the end of the file, an empty one clears
// the field; other fields are set like DBREPLACEDLL.
#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

struct MemoWriteTest : ::testing::TestWithParam<int16_t> {
    TempDir dir;
    std::string table = dir.file("NOTES.DBF");
    void SetUp() override {
        write_table(table, {{"ID", 'N', 2}, {"TEXT", 'M', 10}}, {{{"1", ""}}, {{"2", ""}}}, 0x83);
        std::string memo(512, '\0');
        memo[0] = 1;  // a new memo file: next free block 1
        memo += '\x1A';
        write_file(dir.file("NOTES.DBT"), memo);
    }
    // The field as stored: the block number, not the text.
    static std::string raw(uint16_t h, int16_t field) { return std::string(DBADLL(h, field), DBLDLL(h, field)); }
    std::string memo_text(uint16_t h) {
        char buf[2048];
        int16_t n = DBGETFIELDDLL(h, 1, buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n));
    }
};

TEST_P(MemoWriteTest, InPlaceAppendedAndEmptied) {
    Engine engine(4, GetParam(), 0);
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBSETFIELDDLL(h, 1, "first text"), 0);
    EXPECT_EQ(raw(h, 1), "         1");
    EXPECT_EQ(memo_text(h), "first text");

    // 510 characters still fit one block with the terminator: in place.
    std::string fits(510, 'a');
    ASSERT_EQ(DBSETMEMFIELDDLL(h, 1, fits.c_str(), static_cast<int32_t>(fits.size())), 0);
    EXPECT_EQ(raw(h, 1), "         1");
    EXPECT_EQ(memo_text(h), fits);

    // 511 need two blocks: appended at the next free block, 2.
    std::string longer(511, 'b');
    ASSERT_EQ(DBSETMEMFIELDDLL(h, 1, longer.c_str(), static_cast<int32_t>(longer.size())), 0);
    EXPECT_EQ(raw(h, 1), "         2");
    EXPECT_EQ(memo_text(h), longer);

    DBSKIPDLL(h, 1);
    ASSERT_EQ(DBSETFIELDDLL(h, 1, "second"), 0);
    EXPECT_EQ(raw(h, 1), "         4");
    ASSERT_EQ(DBSETFIELDDLL(h, 0, "7"), 0);  // not a memo: as a replace
    EXPECT_EQ(field_text(h, 0), "7 ");

    DBGOTODLL(h, 1);
    EXPECT_EQ(memo_text(h), longer);
    ASSERT_EQ(DBSETFIELDDLL(h, 1, ""), 0);
    EXPECT_EQ(raw(h, 1), "          ");
    EXPECT_EQ(memo_text(h), "");
    ASSERT_EQ(DBRESETDLL(h), 0);

    std::string file = read_file(dir.file("NOTES.DBT"));
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 5u);  // next free block in the header
    EXPECT_EQ(file.substr(4 * 512, 8), "second\x1A\x1A");
}

INSTANTIATE_TEST_SUITE_P(ExclusiveAndShared, MemoWriteTest, ::testing::Values(int16_t(0), int16_t(1)));

TEST(MemoWrite, NeedsAnActiveRecordAndAField) {
    TempDir dir;
    std::string table = dir.file("N.DBF");
    write_table(table, {{"TEXT", 'M', 10}}, {}, 0x83);
    std::string memo(512, '\0');
    memo[0] = 1;
    write_file(dir.file("N.DBT"), memo + "\x1A");
    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
    EXPECT_EQ(DBSETFIELDDLL(engine.h, 0, "x"), 70);
    ASSERT_EQ(DBAPPENDDLL(engine.h), 0);
    EXPECT_EQ(DBSETFIELDDLL(engine.h, 3, "x"), 94);
    EXPECT_EQ(DBSETFIELDDLL(engine.h, 0, "x"), 0);
}

}  // namespace
