// Numbers: integers, reals in local, stored and sortable form, numeric
// fields between stored and local form, and the [intl] settings they use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/convert.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/scoped_profile.h"
#include "tessdb.h"

namespace {

using tess::test::IntlProfile;

// Profile lines that swap the two default separators, so the same characters change meaning:
// "1.234,5" is 1234.5 here, while under the defaults the point is the decimal sign.
const char *kGerman = "sDecimal=,\nsThousand=.\n";

// The '?' fill shows any column INTTOSTR leaves unwritten: callers compare the whole width, so the
// blanks on the left must come from the function itself.
std::string int_text(int16_t v, int16_t width) {
    std::string out(static_cast<size_t>(width), '?');
    INTTOSTR(v, out.data(), width);
    return out;
}

std::string long_text(int32_t v, int16_t width) {
    std::string out(static_cast<size_t>(width), '?');
    LONGTOSTR(v, out.data(), width);
    return out;
}

using Writer = void (*)(double, char *, int16_t, int16_t);

// The field is written into the middle of a guarded buffer so that a
// write outside the width shows as a changed guard.
std::string real_text(Writer w, double v, int16_t width, int16_t decimals) {
    std::string buf(static_cast<size_t>(width) + 4, '#');
    w(v, buf.data() + 2, width, decimals);
    EXPECT_EQ(buf.substr(0, 2), "##");
    EXPECT_EQ(buf.substr(buf.size() - 2), "##");
    return buf.substr(2, static_cast<size_t>(width));
}

}  // namespace

// Digits that do not fit are dropped from the left without any mark, and the sign goes with them:
// -123 in three columns reads "123". The real writers differ here, as they fill the field with
// asterisks.
TEST(ConvertIntegers, WriteRightAlignedAndCutOnTheLeft) {
    struct Case {
        int32_t value;
        int16_t width;
        const char *text;
    } cases[] = {
        {-5, 4, "  -5"}, {12345, 3, "345"}, {0, 3, "  0"},         {7, 1, "7"},
        {-12, 3, "-12"}, {-123, 3, "123"},  {-32768, 6, "-32768"}, {32767, 5, "32767"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(int_text(static_cast<int16_t>(c.value), c.width), c.text) << c.value;
    // The smallest int32_t is written as a subtraction because 2147483648 does not fit an int. Its
    // ten digits and the sign fill the 11 columns exactly.
    EXPECT_EQ(long_text(-2147483647 - 1, 11), "-2147483648");
    EXPECT_EQ(long_text(1234567890, 12), "  1234567890");
    EXPECT_EQ(long_text(1234567890, 4), "7890");
    EXPECT_EQ(long_text(5, 0), "");
}

// Leading blanks are skipped, one sign may stand directly before the digits, and reading ends at
// the first other character, the terminator or the count. So " 7" with a count of 1 sees only the
// blank and gives 0, "- 5" gives 0 because a blank follows the sign, and a negative count reads
// nothing.
TEST(ConvertIntegers, ReadWithinCount) {
    struct Case {
        const char *text;
        int16_t count;
        int32_t value;
    } cases[] = {
        {"  42", 4, 42}, {"-17x", 4, -17}, {"+5", 2, 5},    {"123456", 3, 123}, {" 7", 1, 0},  {"", 5, 0},
        {"abc", 3, 0},   {"- 5", 3, 0},    {"12 3", 4, 12}, {"99", 0, 0},       {"99", -3, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(STRTOINT(c.text, c.count), c.value) << c.text << " / " << c.count;
        EXPECT_EQ(STRTOLONG(c.text, c.count), c.value) << c.text << " / " << c.count;
    }
    // No overflow check: the value wraps.
    EXPECT_EQ(STRTOINT("70000", 5), 70000 - 65536);
    EXPECT_EQ(STRTOLONG("-2147483648", 11), -2147483647 - 1);
    // 4294967297 is 2^32 + 1, so 1 is left after the wrap.
    EXPECT_EQ(STRTOLONG("4294967297", 10), 1);
    // A field is not terminated: the count is all there is to read.
    const char field[3] = {'1', '2', '3'};
    EXPECT_EQ(STRTOINT(field, 3), 123);
}

// Both writers get the same value, width and decimals, and differ only in the grouping. For
// 1234567.891 in 11 columns the bare "1234567.89" takes 10, so the one spare column goes to the
// separator nearest the point and the next one is left out. 999.996 rounds to "1000.00", seven
// characters for six columns, hence the asterisks.
TEST(ConvertReals, WriteLocalAndStoredFormWithDefaults) {
    struct Case {
        double value;
        int16_t width, decimals;
        const char *local, *stored;
    } cases[] = {
        {1234.5, 10, 2, "  1,234.50", "   1234.50"},
        {0, 10, 2, "      0.00", "      0.00"},
        {0.05, 10, 2, "      0.05", "      0.05"},
        {123456, 4, 0, "****", "****"},
        {0, 5, 0, "    0", "    0"},
        {-0.001, 6, 2, "  0.00", "  0.00"},  // zero at this precision has no sign
        {-12.5, 8, 2, "  -12.50", "  -12.50"},
        {1234567.891, 12, 2, "1,234,567.89", "  1234567.89"},
        // The separator goes in only while there is room to its left ...
        {1234567.891, 11, 2, "1234,567.89", " 1234567.89"},
        {1234.5, 7, 2, "1234.50", "1234.50"},
        // ... and a negative number keeps room for its sign.
        {-1234.5, 8, 2, "-1234.50", "-1234.50"},
        {-1234.5, 7, 2, "*******", "*******"},
        {-123456.0, 8, 0, "-123,456", " -123456"},
        {999.996, 6, 2, "******", "******"},  // rounding adds a digit that does not fit
        {999.994, 6, 2, "999.99", "999.99"},
        {3.14159, 4, 3, "3.14", "3.14"},  // decimals limited to width - 2
        {0.5, 4, 3, "0.50", "0.50"},
        {0.001, 6, 4, "0.0010", "0.0010"},
        {2.7, 1, 1, "3", "3"},  // no room for a point: whole numbers
        {7, 3, 0, "  7", "  7"},
        {1e20, 32, 2, "  100,000,000,000,000,000,000.00", "        100000000000000000000.00"},
        {NAN, 5, 1, "*****", "*****"},
        {INFINITY, 5, 1, "*****", "*****"},
    };
    for (const Case &c : cases) {
        if (std::strlen(c.local) != static_cast<size_t>(c.width)) {
            // A case is written wrong; let the failure say so rather than
            // compare against text of the wrong width.
            ADD_FAILURE() << "case width " << c.value;
            continue;
        }
        EXPECT_EQ(real_text(FLOATTOSTR, c.value, c.width, c.decimals), c.local) << c.value;
        EXPECT_EQ(real_text(FLOATPOINTTOSTR, c.value, c.width, c.decimals), c.stored) << c.value;
    }
}

TEST(ConvertReals, WriteLocalFormUnderOtherSettings) {
    {
        // Each profile lives in a block of its own, so that it is destroyed before the next one is
        // set up.
        IntlProfile p(kGerman);
        EXPECT_EQ(real_text(FLOATTOSTR, 1234.5, 10, 2), "  1.234,50");
        EXPECT_EQ(real_text(FLOATTOSTR, 0, 6, 2), "  0,00");
        // The stored form does not follow the settings.
        EXPECT_EQ(real_text(FLOATPOINTTOSTR, 1234.5, 10, 2), "   1234.50");
    }
    {
        // An empty thousands separator is a real setting and turns grouping off; an empty decimal
        // separator, tried below, is not taken over.
        IntlProfile p("sThousand=\n");
        EXPECT_EQ(real_text(FLOATTOSTR, 1234567.5, 10, 1), " 1234567.5");
    }
    {
        // A separator key written empty keeps its default.
        IntlProfile p("sDecimal=\n");
        EXPECT_EQ(real_text(FLOATTOSTR, 1.5, 5, 2), " 1.50");
    }
}

// The decimals reported are the digits read after the point within the count, not those in the
// text: "12.345" with a count of 4 gives 12.3 and 1. Trailing zeros count, so "1,234.50" has 2.
TEST(ConvertReals, ReadLocalAndStoredForm) {
    struct Case {
        const char *text;
        int16_t count;
        double local;
        int local_decimals;
        double stored;
        int stored_decimals;
    } cases[] = {
        {"  1,234.50", 10, 1234.5, 2, 1234.5, 2},
        {"  -12.5", 7, -12.5, 1, -12.5, 1},
        {"+7.", 3, 7, 0, 7, 0},
        {"12.345", 4, 12.3, 1, 12.3, 1},
        {"abc", 3, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {".25", 3, 0.25, 2, 0.25, 2},
        {"0.1", 3, 0.1, 1, 0.1, 1},
        {"12 34", 5, 12, 0, 12, 0},
    };
    for (const Case &c : cases) {
        // No case expects -1 or 99, so an output the function fails to set shows up.
        double v = -1;
        EXPECT_EQ(STRTOFLOATLP(c.text, c.count, &v), c.local_decimals) << c.text;
        // The comparison is exact on purpose: text such as "0.1" must give the very double that
        // the compiler makes of the literal.
        EXPECT_EQ(v, c.local) << c.text;
        EXPECT_EQ(STRTOFLOAT(c.text, c.count), c.local) << c.text;
        uint8_t n = 99;
        EXPECT_EQ(STRTOFLOATPOINT(c.text, c.count, &n), c.stored) << c.text;
        EXPECT_EQ(n, c.stored_decimals) << c.text;
        // Both outputs are reset, or results left by the calls above would hide a missing write.
        v = -1;
        n = 99;
        EXPECT_EQ(STRTOFLOATPOINTLP(c.text, c.count, &v, &n), c.stored_decimals) << c.text;
        EXPECT_EQ(v, c.stored) << c.text;
        EXPECT_EQ(n, c.stored_decimals) << c.text;
    }
    IntlProfile p(kGerman);
    double v = 0;
    EXPECT_EQ(STRTOFLOATLP(" 1.234,5", 8, &v), 1);
    EXPECT_EQ(v, 1234.5);
    // The stored form keeps "." as its point whatever the settings.
    uint8_t n = 0;
    // The comma is skipped as grouping even though it is the decimal sign of the current settings.
    EXPECT_EQ(STRTOFLOATPOINT(" 1,234.5", 8, &n), 1234.5);
    EXPECT_EQ(n, 1);
}

TEST(ConvertReals, StoredFormRoundTripsAtTheWidthsPrecision) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int width = 1; width <= 18; ++width) {
        for (int decimals = 0; decimals <= std::max(0, width - 2); ++decimals) {
            const int point = decimals > 0 ? 1 : 0;
            for (int i = 0; i < 200; ++i) {
                const bool negative = i % 2 == 1;
                // Integer digits that leave room for the point and sign,
                // and at most 15 significant digits, which a double holds.
                int int_digits = width - point - decimals - (negative ? 1 : 0);
                // A fraction needs a "0" before its point at least.
                if (int_digits < (decimals > 0 ? 1 : 0))
                    continue;
                // With 16 decimals the limit turns negative, and the next test skips the case.
                int_digits = std::min(int_digits, 15 - decimals);
                if (int_digits < 0)
                    continue;
                // Below the largest value that still rounds within the digits.
                double v = unit(rng) * (std::pow(10.0, int_digits) - std::pow(10.0, -decimals));
                if (negative)
                    v = -v;
                std::string text(static_cast<size_t>(width), '?');
                FLOATPOINTTOSTR(v, text.data(), static_cast<int16_t>(width), static_cast<int16_t>(decimals));
                ASSERT_EQ(text.find('*'), std::string::npos) << v << " " << width << "," << decimals;
                uint8_t n = 0;
                double back = STRTOFLOATPOINT(text.data(), static_cast<int16_t>(width), &n);
                const bool has_fraction = text.find('.') != std::string::npos;
                EXPECT_EQ(n, has_fraction ? decimals : 0) << text;
                // Rounding may move the value by half a unit of the last decimal, 0.005 at two
                // decimals; the two small terms allow for the inexactness of doubles.
                EXPECT_LE(std::fabs(back - v), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-12) + std::fabs(v) * 1e-15)
                    << v << " -> " << text << " -> " << back;
                std::string again(static_cast<size_t>(width), '?');
                FLOATPOINTTOSTR(back, again.data(), static_cast<int16_t>(width), static_cast<int16_t>(decimals));
                // Writing the value just read must give the same text, so that repeated loading
                // and storing does not make a field drift.
                EXPECT_EQ(again, text) << v;
                ++checked;
            }
        }
    }
    // Guards against the skips above leaving so few cases that the test passes without proving
    // anything.
    EXPECT_GT(checked, 10000);
}

// Separators take their columns from the blanks on the left, so the field keeps its width: "
// 1234.50" becomes "  1,234.50" with one blank less.
TEST(ConvertNumericFields, StoredAndLocalFormInPlace) {
    struct Case {
        const char *settings;
        const char *stored;
        const char *local;
    } cases[] = {
        {"", "   1234.50", "  1,234.50"},
        {"", "     12345", "    12,345"},
        {"", "  -1234567", "-1,234,567"},
        {"", "      0.05", "      0.05"},
        {"", "      -123", "      -123"},
        {kGerman, "   1234.50", "  1.234,50"},
        {kGerman, "   -123.40", "   -123,40"},
        {"sThousand=\n", "   1234.50", "   1234.50"},
        {"sDecimal=,\nsThousand=\n", "   1234.50", "   1234,50"},
        {"sThousand='\n", "   1234.50", "  1'234.50"},
    };
    for (const Case &c : cases) {
        IntlProfile p(c.settings);
        const int16_t width = static_cast<int16_t>(std::strlen(c.stored));
        std::string buf = c.stored;
        COMMAVALUE(buf.data(), width);
        EXPECT_EQ(buf, c.local) << c.settings << c.stored;
        // Runs on the buffer just converted, under the same settings, and must undo the conversion
        // exactly, blanks included.
        POINTVALUE(buf.data(), width);
        EXPECT_EQ(buf, c.stored) << c.settings << c.stored;
    }
}

TEST(ConvertNumericFields, GroupingThatDoesNotFitKeepsTheNumberWhole) {
    std::string buf = "1234.50";
    COMMAVALUE(buf.data(), 7);
    EXPECT_EQ(buf, "1234.50");
    buf = "-1234";
    COMMAVALUE(buf.data(), 5);
    EXPECT_EQ(buf, "-1234");
    IntlProfile p(kGerman);
    buf = "-1234.5";
    COMMAVALUE(buf.data(), 7);
    // Only the grouping is given up for lack of room; the decimal sign is still exchanged, as that
    // needs no extra column.
    EXPECT_EQ(buf, "-1234,5");
    POINTVALUE(buf.data(), 7);
    EXPECT_EQ(buf, "-1234.5");
    // An overflowed field passes unchanged.
    buf = "*****";
    COMMAVALUE(buf.data(), 5);
    EXPECT_EQ(buf, "*****");
    // Only the width given is touched.
    buf = "  1234XX";
    COMMAVALUE(buf.data(), 6);
    EXPECT_EQ(buf, " 1.234XX");
}

// The accepted characters follow the settings: with no thousands separator a comma is refused.
// Empty text passes, while a leading plus does not, although STRTOINT reads one.
TEST(ConvertNumericFields, IsNumeric) {
    struct Case {
        const char *settings;
        const char *text;
        int16_t expected;
    } cases[] = {
        {"", "", 1},
        {"", " -12.5", 1},
        {"", "1,234", 1},
        {"", "12a", 0},
        {"", "1e5", 0},
        {"", "+3", 0},
        {kGerman, "1.234,5", 1},
        {kGerman, "x", 0},
        {"sThousand=\n", "1,234", 0},
        {"sThousand=\n", "1234.5", 1},
    };
    for (const Case &c : cases) {
        IntlProfile p(c.settings);
        EXPECT_EQ(ISNUMERIC(c.text), c.expected) << c.settings << "'" << c.text << "'";
    }
}

// Positive keys are padded with zeros. In negative ones each digit d becomes the character d
// places below ',', and blanks and sign count as 0: 1 gives '+', 2 gives '*', 5 gives an
// apostrophe. A larger magnitude thus sorts lower, and all these characters sort below '0', which
// puts negative keys before positive ones.
TEST(ConvertSortable, KeyForm) {
    EXPECT_EQ(real_text(FLOATTOSORTEDSTR, -12.5, 8, 2), ",,,+*.',");
    EXPECT_EQ(real_text(FLOATTOSORTEDSTR, 12.5, 8, 2), "00012.50");
    EXPECT_EQ(real_text(FLOATTOSORTEDSTR, 1234.5, 10, 2), "0001234.50");
    EXPECT_EQ(real_text(FLOATTOSORTEDSTR, 0, 6, 0), "000000");
    // The same keys under other settings.
    IntlProfile p(kGerman);
    EXPECT_EQ(real_text(FLOATTOSORTEDSTR, 1234.5, 10, 2), "0001234.50");
    EXPECT_EQ(real_text(FLOATTOSORTEDSTR, -12.5, 8, 2), ",,,+*.',");
    // Local text of a numeric field, transformed alone.
    std::string key = "  1.234,50";
    // The grouping point is dropped, the comma becomes ".", and the freed column is filled with a
    // zero on the left.
    tess::engine::sortable_key(key.data(), 10);
    EXPECT_EQ(key, "0001234.50");
}

TEST(ConvertSortable, BytewiseOrderIsNumericOrder) {
    for (const char *settings : {"", kGerman}) {
        IntlProfile p(settings);
        std::vector<double> values;
        for (int i = -99999; i <= 99999; i += 37)
            values.push_back(i / 100.0);
        values.push_back(-999.99);
        values.push_back(999.99);
        // The closest neighbours of zero: ",,,,,.,+" must sort below "00000.01".
        values.push_back(-0.01);
        values.push_back(0.01);
        std::sort(values.begin(), values.end());
        // -999.99 is both the first value of the loop and added by hand, and a duplicate would
        // fail the strict comparison below.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        std::string previous;
        for (double v : values) {
            std::string key = real_text(FLOATTOSORTEDSTR, v, 8, 2);
            if (!previous.empty()) {
                EXPECT_LT(previous, key) << v;
            }
            previous = key;
        }
    }
}

TEST(ConvertIntl, SettingsAreReadOnceAndKept) {
    IntlProfile p("sDecimal=,\n");
    // This first write makes the library take in the comma, which the later steps expect it to
    // keep.
    EXPECT_EQ(real_text(FLOATTOSTR, 1.5, 4, 1), " 1,5");
    // The profile changes under the running library: nothing follows it.
    tess::test::TempDir other;
    tess::test::write_file(other.file("win.ini"), "[intl]\nsDecimal=;\n");
    // A copy, because setenv may invalidate the pointer that getenv returned. The variable must be
    // set here, since a string cannot be built from null.
    const std::string before = std::getenv("TESSARY_PROFILE");
    setenv("TESSARY_PROFILE", other.file("win.ini").c_str(), 1);
    // Reloading the profile alone must not reach the separators; they change only after
    // intl_reload below.
    tess::platform::profile_reload();
    EXPECT_EQ(real_text(FLOATTOSTR, 1.5, 4, 1), " 1,5");
    tess::engine::intl_reload();
    EXPECT_EQ(real_text(FLOATTOSTR, 1.5, 4, 1), " 1;5");
    // Put back before p is destroyed and while the other directory still exists, so the variable
    // never names a removed file.
    setenv("TESSARY_PROFILE", before.c_str(), 1);
}
