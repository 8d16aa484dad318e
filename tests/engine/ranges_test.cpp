// Ranges on the controlling index: the bounds as set and read back, and
// what top, bottom and skip see within them.
#include <gtest/gtest.h>

#include <cstring>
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

TEST_F(Ranges, SeeksHeldToTheRange) {
    // BAK to BEL over three bytes: BAKER 2, BAKERS 7, BELL 5.
    ASSERT_EQ(DBSETRANGEDLL(h, "BAK", "BEL", 3), 0);
    enum Kind { Exact, AtLeast, AtMost };
    struct Case {
        Kind kind;
        const char *key;
        int32_t record;  // 0: nothing found
        bool bof;        // with nothing found: beginning of file as well
    };
    const Case cases[] = {
        {Exact, "BELL", 5, false},     {Exact, "BA", 2, false},
        {Exact, "B", 2, false},                                       // compared with the bounds over its own length
        {Exact, "ADAMS", 0, false},                                   // below the range
        {Exact, "BROWN", 0, false},                                   // above it
        {Exact, "BAKERX", 0, false},                                  // within the bounds, but no such key
        {AtLeast, "A", 2, false},                                     // raised to the low bound
        {AtLeast, "BAKERT", 5, false}, {AtLeast, "BELLA", 0, false},  // the next key, BROWN, lies outside
        {AtLeast, "BZ", 0, false},     {AtMost, "Z", 5, false},       // lowered to the high bound
        {AtMost, "BAKERS", 7, false},  {AtMost, "BAKERR", 2, false},
        {AtMost, "BAJ", 0, true},  // below the range: both flags
        {AtMost, "A", 0, true},
    };
    for (const Case &c : cases) {
        const int16_t n = static_cast<int16_t>(std::strlen(c.key));
        int16_t rc = c.kind == Exact     ? DBMEMSEEKDLL(h, c.key, n)
                     : c.kind == AtLeast ? DBMEMGTESEEKDLL(h, c.key, n)
                                         : DBMEMLTESEEKDLL(h, c.key, n);
        ASSERT_EQ(rc, 0) << c.key;
        if (c.record) {
            EXPECT_FALSE(DBEOFDLL(h) || DBBOFDLL(h)) << c.kind << " " << c.key;
            EXPECT_EQ(DBRECNODLL(h), c.record) << c.kind << " " << c.key;
        } else {
            EXPECT_TRUE(DBEOFDLL(h)) << c.kind << " " << c.key;
            EXPECT_EQ(DBBOFDLL(h) != 0, c.bof) << c.kind << " " << c.key;
            EXPECT_EQ(field_text(h, 0), "        ") << c.kind << " " << c.key;
        }
    }
}

TEST_F(Ranges, WorkBufferKeyOfBlanksOrTerminatedFields) {
    ASSERT_EQ(DBSETRANGEDLL(h, "C", "C", 1), 0);
    // Trimmed, a key of blanks leaves nothing to compare: no range at all.
    ASSERT_EQ(DBWRKBLANKDLL(h), 0);
    ASSERT_EQ(DBWRKSETRANGEDLL(h), 0);
    std::string low, high;
    EXPECT_EQ(get_range(&low, &high), 0);
    EXPECT_EQ(key_order().size(), 7u);

    // In the terminated-fields layout the field ends at its NUL.
    DBSETDLL(h, TESS_SET_TERMINATED, 1);
    ASSERT_EQ(DBWRKBLANKDLL(h), 0);
    std::memcpy(DBWRKADLL(h, 0), "BA", 3);
    ASSERT_EQ(DBWRKSETRANGEDLL(h), 0);
    EXPECT_EQ(get_range(&low, &high), 2);
    EXPECT_EQ(low, "BA");
    EXPECT_EQ(key_order(), (std::vector<int32_t>{2, 7}));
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
