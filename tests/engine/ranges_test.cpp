// Ranges on the controlling index: the bounds as set and read back, and
// what top, bottom and skip see within them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ntx_fixture.h"

using namespace tess::test;

namespace {

struct Ranges : LanguageNtxTest {
    // In NAME order: ADAMS 1, ALLEN 6, BAKER 2, BAKERS 7, BELL 5, BROWN 3,
    // CLARK 4.
    void SetUp() override {
        open_table({{"NAME", 'C', 8}},
                   {{{"ADAMS"}}, {{"BAKER"}}, {{"BROWN"}}, {{"CLARK"}}, {{"BELL"}}, {{"ALLEN"}}, {{"BAKERS"}}});
        ASSERT_EQ(DBINDEXDLL(h, dir.file("NAME.ntx").c_str(), "NAME"), 0);
    }
    int16_t get_range(std::string *low, std::string *high) {
        char lo[16] = "x", hi[16] = "x";
        int16_t n = DBGETRANGEDLL(h, lo, hi);
        *low = lo;
        *high = hi;
        return n;
    }
};

TEST_F(Ranges, SingleLetterLimitsTopBottomAndSkip) {
    ASSERT_EQ(DBSETRANGEDLL(h, "B", "B", 1), 0);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{2, 7, 5, 3}));
    ASSERT_EQ(DBBOTTOMDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    ASSERT_EQ(DBTOPDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 2);
    ASSERT_EQ(DBSKIPDLL(h, -1), 0);
    EXPECT_TRUE(DBBOFDLL(h));

    std::string low, high;
    EXPECT_EQ(get_range(&low, &high), 1);
    EXPECT_EQ(low, "B");
    EXPECT_EQ(high, "B");

    // Length 0 removes the range.
    ASSERT_EQ(DBSETRANGEDLL(h, "B", "B", 0), 0);
    EXPECT_EQ(get_range(&low, &high), 0);
    EXPECT_EQ(low, "");
    EXPECT_EQ(high, "");
    EXPECT_EQ(key_order().size(), 7u);
}

TEST_F(Ranges, BoundsAndLengths) {
    struct Case {
        const char *low, *high;
        int16_t length;
        std::vector<int32_t> order;
    };
    const Case cases[] = {
        {nullptr, nullptr, 3, {1, 6, 2, 7, 5, 3, 4}},  // zeros to 0xFF bytes admit every key
        {"B", "C", 1, {2, 7, 5, 3, 4}},
        {"BAKER   ", "BAKER   ", 8, {2}},
        {"BAKER", "BAKER", 5, {2, 7}},
        {nullptr, "AZ", 2, {1, 6}},
        {"BR", nullptr, 2, {3, 4}},
        {"BELL    ####", "BROWN   ####", 12, {5, 3}},  // cut to the key size
        {"X", "Z", 1, {}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(DBSETRANGEDLL(h, c.low, c.high, c.length), 0);
        EXPECT_EQ(key_order(), c.order) << (c.low ? c.low : "null") << " " << c.length;
    }
    std::string low, high;
    ASSERT_EQ(DBSETRANGEDLL(h, "BELL    ####", "BROWN   ####", 12), 0);
    EXPECT_EQ(get_range(&low, &high), 8);
    EXPECT_EQ(low, "BELL    ");
    EXPECT_EQ(high, "BROWN   ");
    // The current record stays where it was.
    ASSERT_EQ(DBGOTODLL(h, 4), 0);
    ASSERT_EQ(DBSETRANGEDLL(h, "A", "A", 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 4);
}

TEST_F(Ranges, WorkBufferKeyTrimmedByTheSetting) {
    ASSERT_EQ(DBGOTODLL(h, 2), 0);  // BAKER
    ASSERT_EQ(DBCOPYTOWRKDLL(h), 0);
    std::string low, high;

    ASSERT_EQ(DBWRKSETRANGEDLL(h), 0);
    EXPECT_EQ(get_range(&low, &high), 5);
    EXPECT_EQ(low, "BAKER");
    EXPECT_EQ(key_order(), (std::vector<int32_t>{2, 7}));

    DBSETDLL(h, TESS_SET_RANGE_TRIMMING, 0);
    ASSERT_EQ(DBWRKSETRANGEDLL(h), 0);
    EXPECT_EQ(get_range(&low, &high), 8);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{2}));
}

TEST_F(Ranges, NaturalOrderIgnoresRanges) {
    ASSERT_EQ(DBSETORDERDLL(h, -1), 0);
    EXPECT_EQ(DBSETRANGEDLL(h, "B", "B", 1), 0);
    std::string low, high;
    EXPECT_EQ(get_range(&low, &high), 0);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(DBWRKSETRANGEDLL(h), 0);

    // An empty area is an error.
    DBSELECTDLL(h, 3);
    EXPECT_EQ(DBSETRANGEDLL(h, "B", "B", 1), 64);
    EXPECT_EQ(get_range(&low, &high), 0);
    EXPECT_EQ(low, "");
}

}  // namespace
