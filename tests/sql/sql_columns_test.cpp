// The rules between field bytes and SQL values, as a table of cases.
#include <gtest/gtest.h>

#include "sql/columns.h"

using tess::sql::FieldDesc;
using tess::sql::read_field;
using tess::sql::SqlValue;
using tess::sql::store_field;
using Kind = SqlValue::Kind;

namespace {

// The prefix keeps the kinds apart, so the integer 1 (i:1) cannot pass for the text 1 (t:1).
// std::to_string writes six decimals, hence r:-12.500000 for -12.5.
std::string shown(const SqlValue &v) {
    switch (v.kind) {
    case Kind::Null: return "NULL";
    case Kind::Integer: return "i:" + std::to_string(v.integer);
    case Kind::Real: return "r:" + std::to_string(v.real);
    case Kind::Text: return "t:" + v.text;
    }
    return "?";
}

// Blank means different things by type: a blank C field reads as empty text, but blank N and D
// fields read as NULL, and so do a number of all asterisks and a logical ?. For the memo, bytes is
// its text, not the ten bytes of the field, and its CR LF is kept.
TEST(SqlColumns, FieldBytesReadAsSqlValues) {
    struct Case {
        FieldDesc f;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {{"NAME", 'C', 8}, "Zo\xE9 \x80  ", "t:Zo\xC3\xA9 \xE2\x82\xAC"},  // cp1252 to UTF-8, inner blank kept
        {{"NAME", 'C', 4}, "    ", "t:"},
        {{"AGE", 'N', 5}, "  -42", "i:-42"},
        {{"AGE", 'N', 5}, "     ", "NULL"},
        {{"AGE", 'N', 5}, "*****", "NULL"},
        {{"PAY", 'N', 8, 2}, "  -12.50", "r:-12.500000"},
        {{"BORN", 'D', 8}, "19900203", "t:1990-02-03"},
        {{"BORN", 'D', 8}, "        ", "NULL"},
        {{"OK", 'L', 1}, "T", "i:1"},
        {{"OK", 'L', 1}, "n", "i:0"},
        {{"OK", 'L', 1}, "?", "NULL"},
        {{"NOTE", 'M', 10}, "a\r\nb \xE9", "t:a\r\nb \xC3\xA9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(read_field(c.f, c.bytes)), c.expected) << c.f.name << " [" << c.bytes << "]";
}

// An accepted value fills the field: text stands left, numbers right. Decimals are rounded to fit
// (3.14159 gives 3.14), but too many digits are refused: 1234.5 with two decimals needs seven
// places and has five. Dates must have dashes and exist, so 29 February passes in 2024 and fails
// in 2023. A memo is not bound by its width of 10; the one here is stored as 11 bytes.
TEST(SqlColumns, SqlValuesStoredOrRefused) {
    struct Case {
        FieldDesc f;
        SqlValue v;
        std::optional<std::string> expected;  // nothing: refused
    } cases[] = {
        {{"NAME", 'C', 6}, SqlValue::of(std::string("Zo\xC3\xA9")), std::string("Zo\xE9   ")},
        {{"NAME", 'C', 3}, SqlValue::of(std::string("abcd")), std::nullopt},
        {{"NAME", 'C', 6}, SqlValue::of(std::string("\xE4\xB8\xAD")), std::nullopt},  // not in cp1252
        {{"NAME", 'C', 4}, SqlValue::of(int64_t{12}), std::string("12  ")},
        {{"NAME", 'C', 2}, SqlValue::null(), std::string("  ")},
        {{"AGE", 'N', 4}, SqlValue::of(int64_t{-42}), std::string(" -42")},
        {{"AGE", 'N', 2}, SqlValue::of(int64_t{123}), std::nullopt},
        {{"AGE", 'N', 4}, SqlValue::of(std::string("7")), std::string("   7")},
        {{"AGE", 'N', 4}, SqlValue::of(std::string("seven")), std::nullopt},
        {{"PAY", 'N', 8, 2}, SqlValue::of_real(3.14159), std::string("    3.14")},
        {{"PAY", 'N', 5, 2}, SqlValue::of_real(1234.5), std::nullopt},
        {{"PAY", 'N', 8, 2}, SqlValue::null(), std::string("        ")},
        {{"BORN", 'D', 8}, SqlValue::of(std::string("2024-02-29")), std::string("20240229")},
        {{"BORN", 'D', 8}, SqlValue::of(std::string("2023-02-29")), std::nullopt},
        {{"BORN", 'D', 8}, SqlValue::of(std::string("20230101")), std::nullopt},
        {{"BORN", 'D', 8}, SqlValue::null(), std::string("        ")},
        {{"OK", 'L', 1}, SqlValue::of(int64_t{1}), std::string("T")},
        {{"OK", 'L', 1}, SqlValue::of(int64_t{0}), std::string("F")},
        {{"OK", 'L', 1}, SqlValue::of(std::string("y")), std::string("T")},
        {{"OK", 'L', 1}, SqlValue::of(std::string("maybe")), std::nullopt},
        {{"NOTE", 'M', 10}, SqlValue::of(std::string("long text \xE2\x82\xAC")), std::string("long text \x80")},
    };
    for (const Case &c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // below.
        std::string why;
        std::optional<std::string> got = store_field(c.f, c.v, &why);
        EXPECT_EQ(got, c.expected) << c.f.name << " " << shown(c.v);
        if (!c.expected) {
            EXPECT_FALSE(why.empty()) << c.f.name << " " << shown(c.v);
        }
    }
}

}  // namespace
