// A table opened for exclusive use is read from a mapping of its file:
// records read in any order come out as stored, while the table grows
// past what was mapped, after changes written in place, and after pack
// and a restructure have put a new file in place of the old one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// Records of 251 bytes, so that a few thousand appends grow the file by
// more than a megabyte.
constexpr int kWidth = 250;
const std::vector<FieldSpec> kFields = {{"TEXT", 'C', kWidth}};
constexpr int kRecords = 2000;

std::string text_of(int n, const std::string &tag = "r") {
    std::string s = tag + std::to_string(n) + ":";
    while (s.size() < kWidth)
        s += static_cast<char>('a' + (n + static_cast<int>(s.size())) % 26);
    return s;
}

struct FileMapping : ::testing::Test {
    TempDir dir;
    Engine engine{16, 0, 1};
    uint16_t h = engine.h;
    void SetUp() override {
        std::vector<RecordSpec> recs;
        for (int i = 1; i <= kRecords; ++i)
            recs.push_back(RecordSpec{{text_of(i)}});
        write_table(dir.file("MAP.DBF"), kFields, recs);
        ASSERT_EQ(DBUSEDLL(h, dir.file("MAP.DBF").c_str()), 0);
    }
    // Every record, visited in an order that jumps about the file.
    void expect_all(int count, const std::function<std::string(int)> &expected) {
        constexpr int kStride = 7919;  // a prime that divides no count used here
        for (int i = 0; i < count; ++i) {
            int n = static_cast<int>((static_cast<int64_t>(i) * kStride) % count) + 1;
            ASSERT_EQ(DBGOTODLL(h, n), 0);
            ASSERT_EQ(field_text(h, 0), expected(n)) << "record " << n;
        }
    }
};

TEST_F(FileMapping, FollowsTheTableAsItGrowsAndChanges) {
    ASSERT_EQ(DBGOTODLL(h, kRecords / 2), 0);
    ASSERT_EQ(field_text(h, 0), text_of(kRecords / 2));
    // Appends past the end of what was read first, each new record read
    // again from the file after going elsewhere, along with an old one.
    constexpr int kAdded = 6000;
    for (int n = kRecords + 1; n <= kRecords + kAdded; ++n) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, text_of(n).c_str()), 0);
        if (n % 97 == 0) {
            ASSERT_EQ(DBGOTODLL(h, n % kRecords + 1), 0);
            ASSERT_EQ(field_text(h, 0), text_of(n % kRecords + 1));
            ASSERT_EQ(DBGOTODLL(h, n), 0);
            ASSERT_EQ(field_text(h, 0), text_of(n));
        }
    }
    // Changes written over records that have been read already.
    for (int n = 3; n <= kRecords + kAdded; n += 500) {
        ASSERT_EQ(DBGOTODLL(h, n), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, text_of(n, "changed").c_str()), 0);
    }
    int total = kRecords + kAdded;
    expect_all(total, [](int n) { return (n - 3) % 500 == 0 ? text_of(n, "changed") : text_of(n); });
}

TEST_F(FileMapping, ReadsTheNewFileAfterPackAndRestructure) {
    expect_all(kRecords, [](int n) { return text_of(n); });
    for (int n = 1; n <= kRecords; n += 2) {
        ASSERT_EQ(DBGOTODLL(h, n), 0);
        ASSERT_EQ(DBDELETEDLL(h, 1), 0);
    }
    ASSERT_EQ(DBPACKDLL(h), 0);
    ASSERT_EQ(DBRECCOUNTDLL(h), kRecords / 2);
    expect_all(kRecords / 2, [](int n) { return text_of(2 * n); });

    // A narrower field moves every record to a new place in the new file.
    ASSERT_EQ(DBMODIFYSTRUCTDLL(h, "TEXT C 100"), 0);
    for (int n = kRecords / 2; n >= 1; n -= 37) {
        ASSERT_EQ(DBGOTODLL(h, n), 0);
        ASSERT_EQ(field_text(h, 0), text_of(2 * n).substr(0, 100)) << "record " << n;
    }
}

}  // namespace
