// The exported string helpers.  Buffers are exactly as long as the counts
// say, so that the sanitizer build catches a read or write past them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tessdb.h"

namespace {

// A heap copy of exactly n bytes (no terminator unless bytes holds one).
std::unique_ptr<char[]> exact(const std::string &bytes) {
    auto p = std::make_unique<char[]>(bytes.size());
    std::memcpy(p.get(), bytes.data(), bytes.size());
    return p;
}

std::string str(const char *p, size_t n) { return std::string(p, n); }

}  // namespace

TEST(StringUtils, Lengths) {
    EXPECT_EQ(_LSTRLEN(""), 0);
    EXPECT_EQ(_LSTRLEN("abc"), 3);
    EXPECT_EQ(_LLSTRLEN("abcdef"), 6u);
    std::string big(70000, 'x');
    EXPECT_EQ(_LLSTRLEN(big.c_str()), 70000u);

    auto field = exact("abcd");
    EXPECT_EQ(_LMEMLEN(field.get(), 4), 4);
    EXPECT_EQ(_LMEMLEN(field.get(), 2), 2);
    EXPECT_EQ(_LMEMLEN(field.get(), 0), 0);
    auto early = exact(std::string("ab\0cd", 5));
    EXPECT_EQ(_LMEMLEN(early.get(), 5), 2);
}

TEST(StringUtils, Copies) {
    char buf[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(_LSTRCPY(buf, "abc"), buf);
    EXPECT_EQ(str(buf, 5), std::string("abc\0x", 5));
    EXPECT_EQ(_LSTRCAT(buf, "de"), buf);
    EXPECT_STREQ(buf, "abcde");

    // Stops after a copied NUL, pads nothing, terminates nothing.
    auto dest = exact("xxxxxx");
    _LSTRNCPY(dest.get(), "abcdef", 3);
    EXPECT_EQ(str(dest.get(), 6), "abcxxx");
    _LSTRNCPY(dest.get(), "ab", 5);
    EXPECT_EQ(str(dest.get(), 6), std::string("ab\0xxx", 6));
    _LSTRNCPY(dest.get(), "zzzzzz", 6);
    EXPECT_EQ(str(dest.get(), 6), "zzzzzz");
    auto source = exact("qq");  // unterminated: only count bytes are read
    _LSTRNCPY(dest.get(), source.get(), 2);
    EXPECT_EQ(str(dest.get(), 6), "qqzzzz");

    auto mem = exact("123456");
    EXPECT_EQ(_LMEMCPY(mem.get(), "ab\0d", 4), mem.get());
    EXPECT_EQ(str(mem.get(), 6), std::string("ab\0d56", 6));
    FILL(mem.get(), 6, '*');
    EXPECT_EQ(str(mem.get(), 6), "******");
    FILL(mem.get(), 0, '-');
    EXPECT_EQ(str(mem.get(), 6), "******");
}

TEST(StringUtils, Comparisons) {
    struct Case {
        const char *a, *b;
        int strcmp_result, stricmp_result;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", -1, -1},
        {"b", "a", 1, 1},
        {"ab", "abc", -'c', -'c'},
        {"abc", "ABC", 'a' - 'A', 0},
        // Compared upper-cased, the difference is of the characters as given.
        {"abc", "ABD", 'a' - 'A', 'c' - 'D'},
        // Signed bytes: a character above 127 is below every ASCII one.
        {"\xe9", "a", -23 - 'a', -23 - 'a'},
        // Code page 1252 letters: e acute, y diaeresis, s caron.
        {"\xe9t\xe9", "\xc9T\xc9", -23 - -55, 0},
        {"\xff\x9a", "\x9f\x8a", -1 - -97, 0},
        {"", "", 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(_LSTRCMP(c.a, c.b), c.strcmp_result) << c.a << " " << c.b;
        EXPECT_EQ(_LSTRICMP(c.a, c.b), c.stricmp_result) << c.a << " " << c.b;
    }
    // Memory compares unsigned bytes, and only count of them.
    auto a = exact(
        "\xe9"
        "ab");
    auto b = exact("aab");
    EXPECT_EQ(_LMEMCMP(a.get(), b.get(), 3), 0xe9 - 'a');
    EXPECT_EQ(_LMEMCMP(a.get() + 1, b.get() + 1, 2), 0);
    EXPECT_EQ(_LMEMCMP(a.get(), b.get(), 0), 0);
    EXPECT_EQ(_LMEMCMP("ab\0x", "ab\0y", 4), 'x' - 'y');
}

TEST(StringUtils, BlankAndZeroTests) {
    struct Case {
        std::string text;
        int zer, spc;
    } cases[] = {
        {"", 1, 1},   {"0 0", 1, 0}, {std::string(" \0 ", 3), 1, 1}, {std::string("00\0", 3), 1, 0},
        {"0a", 0, 0}, {"  x", 0, 0},
    };
    for (const Case &c : cases) {
        auto t = exact(c.text);
        const uint16_t n = static_cast<uint16_t>(c.text.size());
        EXPECT_EQ(CMPZER(t.get(), n), c.zer) << c.text;
        EXPECT_EQ(CMPSPC(t.get(), n), c.spc) << c.text;
    }
}

TEST(StringUtils, CapBlank) {
    auto t = exact(std::string("ab\0xy\0", 6));
    CAPBLANK(t.get(), 6);
    EXPECT_EQ(str(t.get(), 6), "ab    ");
    auto whole = exact("abcd");
    CAPBLANK(whole.get(), 4);
    EXPECT_EQ(str(whole.get(), 4), "abcd");
    // A NUL beyond the count is not looked at.
    auto beyond = exact(std::string("abc\0", 4));
    CAPBLANK(beyond.get(), 3);
    EXPECT_EQ(str(beyond.get(), 4), std::string("abc\0", 4));
}

TEST(StringUtils, StripBlank) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"  ab c  ", "ab c"}, {"abc", "abc"}, {"   ", ""}, {"", ""}, {" x", "x"}, {"x ", "x"},
    };
    for (const Case &c : cases) {
        std::string buf = c.in;
        EXPECT_EQ(STRIPBLANK(buf.data()), std::strlen(c.out)) << c.in;
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
}

TEST(StringUtils, AlignRight) {
    struct Case {
        std::string in;
        char fill;
        std::string out;
    } cases[] = {
        {std::string("12\0xx", 5), '0', "00012"},
        {"  12", '0', "0012"},
        {std::string(" 12\0", 4), '0', "0012"},
        {std::string("ab\0\0", 4), ' ', "  ab"},
        {std::string("\0bcd", 4), '*', "****"},
        {"abcd", '0', "abcd"},
        {"a b ", '0', "a b "},
    };
    for (const Case &c : cases) {
        auto t = exact(c.in);
        ALIGNRIGHT(t.get(), static_cast<uint16_t>(c.in.size()), c.fill);
        EXPECT_EQ(str(t.get(), c.in.size()), c.out) << c.in;
    }
}
