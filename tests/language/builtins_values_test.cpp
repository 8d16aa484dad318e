// The language's own functions on texts, numbers and dates: a table of
// calls with the type, text, length and decimals of their value, and the
// calls that fail.  Local forms are the defaults (no profile): month, day,
// year with "/", a two-digit year, "." and ",".

#include <gtest/gtest.h>

#include <ctime>

#include "language/run_fixture.h"

namespace tess::test {
namespace {

// Each table row is one expression run as a test of its own. Rows that must give a value go
// through Builtins, which adds the date variable D before the run and hands the outcome to
// expect_case. Rows that must fail go through BuiltinErrors, which adds no D and compares just the
// error code. The limits of a function can therefore be split over two tables: SUBSTR('ABCDE', 6)
// is in kText with an empty result, SUBSTR('ABCDE', 7) in kFailures.
class Builtins : public RunTest, public ::testing::WithParamInterface<Case> {
protected:
    // The base set-up runs first, since D goes into that fixture's env. D is the last day of a
    // month, so D + 1 also tests the step into February.
    void SetUp() override {
        RunTest::SetUp();
        DBPARSERADDVAR(env, "D", 'D', "20240131", 8, 0);
    }
};

TEST_P(Builtins, GiveTheirValue) { expect_case(run(GetParam().text), GetParam()); }

const Case kText[] = {
    {"LEN('abc')", 'R', "3", 8, 0},
    {"LEN('')", 'R', "0", 8, 0},
    {"LEN(ARRAY(1, 2))", 'R', "2", 8, 0},
    {"SUBSTR('ABCDE', 2)", 'C', "BCDE", 4, 0},
    {"SUBSTR('ABCDE', 6)", 'C', "", 0, 0},
    {"SUBSTR('ABCDE', 2, 3)", 'C', "BCD", 3, 0},
    {"SUBSTR('ABCDE', 6, 0)", 'C', "", 0, 0},
    {"SUBS('ABCDE', 2.9)", 'C', "BCDE", 4, 0},
    {"SUBSTR(SUBSTR('ABCDE', 2), 2, 2)", 'C', "CD", 2, 0},
    {"DESCEND('AB')", 'C', "\xBF\xBE", 2, 0},
    {"DESCEND(.T.)", 'L', "F", 1, 0},
    {"DESCEND(5.5)", 'R', "-5.5", 8, 1},
    {"CHR(65)", 'C', "A", 1, 0},
    {"CHR(321)", 'C', "A", 1, 0},
    {"TRIM('ab  ')", 'C', "ab", 2, 0},
    {"RTRIM(' ab ')", 'C', " ab", 3, 0},
    {"TRIM('   ')", 'C', "", 0, 0},
    {"LTRIM('  ab ')", 'C', "ab ", 3, 0},
    {"SPACE(3)", 'C', "   ", 3, 0},
    {"SPACE(-1)", 'C', "", 0, 0},
    {"ASC('A')", 'R', "65", 8, 0},
    {"ASC('\xE9')", 'R', "233", 8, 0},
    {"ASC('')", 'R', "0", 8, 0},
    {"LEFT('abc', 2)", 'C', "ab", 2, 0},
    {"LEFT('abc', 5)", 'C', "abc", 3, 0},
    {"LEFT('abc', -1)", 'C', "", 0, 0},
    {"RIGHT('abc', 2)", 'C', "bc", 2, 0},
    {"RIGHT('abc', 9)", 'C', "abc", 3, 0},
    {"RIGHT('abc', -2)", 'C', "", 0, 0},
    {"LOWER('AbC\xC9')", 'C', "abc\xE9", 4, 0},
    {"UPPER('ab\xE9')", 'C', "AB\xC9", 3, 0},
    {"AT('', 'ABC')", 'R', "1", 8, 0},
    {"AT('X', 'ABC')", 'R', "0", 8, 0},
    {"AT('C', 'ABC')", 'R', "3", 8, 0},
    {"AT('BC', 'ABCBC')", 'R', "2", 8, 0},
    {"AT('ABCD', 'ABC')", 'R', "0", 8, 0},
    {"REPLICATE('AB', 3)", 'C', "AAA", 3, 0},
    {"REPLICATE('', 3)", 'C', "", 0, 0},
    {"REPLICATE('x', -2)", 'C', "", 0, 0},
    {"FIRSTUP(\"JOHN O'NEIL\")", 'C', "John O'Neil", 11, 0},
    {"FIRSTUP('a1b c-d')", 'C', "A1b C-D", 7, 0},
    {"FIRSTUP('')", 'C', "", 0, 0},
};

// Without a width, the whole part gets ten places and the decimals are added to it: STR(1.25) is
// 10 + 1 + 2 = 13 long. A number too wide for its field becomes stars. MIN and MAX keep the larger
// count of decimals, so MIN(1, 2.5) is 1 with one decimal. The 0.5 in the LOG row keeps a quotient
// just under 3 from being cut to 2.
const Case kNumbers[] = {
    {"NTOS(5)", 'C', "0000000005", 10, 0},
    {"NTOS(1.5)", 'C', "0000000001.5", 12, 0},
    {"NTOS(5, 4)", 'C', "0005", 4, 0},
    {"NTOS(5, 6, 2)", 'C', "005.00", 6, 0},
    {"NTOS(-5, 4) < NTOS(-4, 4)", 'L', "T", 1, 0},
    {"NTOC(1234.5, 10, 2)", 'C', "  1,234.50", 10, 0},
    {"NTOC(5)", 'C', "         5", 10, 0},
    {"NTOC(1234, 5)", 'C', "1,234", 5, 0},
    {"STR(1234.5, 10, 2)", 'C', "   1234.50", 10, 0},
    {"STR(5)", 'C', "         5", 10, 0},
    {"STR(1.25)", 'C', "         1.25", 13, 0},
    {"STR(12345, 3)", 'C', "***", 3, 0},
    {"STR(1, 0)", 'C', "", 0, 0},
    {"STR(1, -3)", 'C', "", 0, 0},
    {"CTON('1,234.50')", 'R', "1234.5", 8, 2},
    {"CTON(' -7')", 'R', "-7", 8, 0},
    {"CTON('')", 'R', "0", 8, 0},
    {"VAL('12.345')", 'R', "12.345", 8, 3},
    {"VAL('')", 'R', "0", 8, 0},
    {"VAL('abc')", 'R', "0", 8, 0},
    {"ABS(-2.5)", 'R', "2.5", 8, 1},
    {"INT(-2.7)", 'R', "-2", 8, 0},
    {"INT(2.7)", 'R', "2", 8, 0},
    {"MOD(7, 3)", 'R', "1", 8, 0},
    {"MOD(-7, 3)", 'R', "-1", 8, 0},
    {"MOD(7, 0)", 'R', "0", 8, 0},
    {"MOD(7.5, 2)", 'R', "1.5", 8, 1},
    {"LOG(1)", 'R', "0", 8, 0},
    {"LOG(0)", 'R', "0", 8, 0},
    {"LOG(-1)", 'R', "0", 8, 0},
    {"INT(LOG(1000) / LOG(10) + 0.5)", 'R', "3", 8, 0},
    {"SQRT(16)", 'R', "4", 8, 0},
    {"SQRT(-4)", 'R', "0", 8, 0},
    {"SQRT(2.25)", 'R', "1.5", 8, 2},
    {"MIN(1, 2.5)", 'R', "1", 8, 1},
    {"MAX(1, 2.5)", 'R', "2.5", 8, 1},
    {"MIN(D, D - 1)", 'D', "20240130", 8, 0},
    {"MAX(D, D - 1)", 'D', "20240131", 8, 0},
    {"IIF(.T., 1, 1 / 0)", 'R', "1", 8, 0},
    {"IIF(.F., 'a', 'b')", 'C', "b", 1, 0},
};

// A two-digit year is read as 19xx, so the trip through DTOC loses the century: D + 1 prints as
// 02/01/24 and comes back as 19240201. A second argument to DTOC selects the DTOS form whatever
// its type. An empty date is eight blanks, not an empty text.
const Case kDates[] = {
    {"DTOS(D)", 'C', "20240131", 8, 0},
    {"DTOC(D)", 'C', "01/31/24", 8, 0},
    {"DTOC(D, 1) = DTOS(D)", 'L', "T", 1, 0},
    {"DTOC(D, 'anything')", 'C', "20240131", 8, 0},
    {"CTOD('01/31/2024')", 'D', "20240131", 8, 0},
    {"CTOD('12/31/99')", 'D', "19991231", 8, 0},
    {"CTOD('')", 'D', "        ", 8, 0},
    {"CTOD(DTOC(D + 1))", 'D', "19240201", 8, 0},
    {"MONTH(D)", 'R', "1", 8, 0},
    {"YEAR(D)", 'R', "2024", 8, 0},
    {"DAY(D)", 'R', "31", 8, 0},
    {"CMONTH(1)", 'C', "January", 7, 0},
    {"CMONTH(12)", 'C', "December", 8, 0},
    {"CMONTH(13)", 'C', "Invalid", 7, 0},
    {"CMONTH(0)", 'C', "Invalid", 7, 0},
    {"LEN(DTOS(DATE()))", 'R', "8", 8, 0},
    {"DATE() = DATE()", 'L', "T", 1, 0},
    {"LEN(TIME())", 'R', "11", 8, 0},
    {"LEN(TIME(0))", 'R', "11", 8, 0},
    {"SUBSTR(TIME(), 3, 1)", 'C', ":", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Text, Builtins, ::testing::ValuesIn(kText));
INSTANTIATE_TEST_SUITE_P(Numbers, Builtins, ::testing::ValuesIn(kNumbers));
INSTANTIATE_TEST_SUITE_P(Dates, Builtins, ::testing::ValuesIn(kDates));

class BuiltinErrors : public RunTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(BuiltinErrors, FailWithTheirCode) {
    const Failure &f = GetParam();
    EXPECT_EQ(run(f.text).code, f.code);
}

// Code 507 marks an argument of the wrong type. In SUBSTR, 522 is a start below 1 or a negative
// count, and 520 is a range beyond the text: start 4 with count 3 needs position 6 of 'ABCDE'.
const Failure kFailures[] = {
    {"SUBSTR('ABCDE', 7)", 520},
    {"SUBSTR('ABCDE', 0)", 522},
    {"SUBSTR('ABCDE', 0, 1)", 522},
    {"SUBSTR('ABCDE', 1, -1)", 522},
    {"SUBSTR('ABCDE', 4, 3)", 520},
    {"SUBSTR(12345, 1)", 507},
    {"SUBSTR('ABC', 'x')", 507},
    {"LEN(5)", 507},
    {"LEN(DATE())", 507},
    {"DESCEND(DATE())", 507},
    {"TRIM(1)", 507},
    {"SPACE('x')", 507},
    {"SPACE(40000)", 524},
    {"REPLICATE('x', 40000)", 524},
    {"UPPER(.T.)", 507},
    {"AT(1, 'A')", 507},
    {"CTON(1)", 507},
    {"VAL(DATE())", 507},
    {"ABS('x')", 507},
    {"MIN('a', 'b')", 507},
    {"MAX(1, DATE())", 507},
    {"IIF(1, 2, 3)", 507},
    {"DTOS(1)", 507},
    {"DTOC('20240101')", 507},
    {"MONTH('x')", 507},
    {"CTOD(1)", 507},
    {"CMONTH('x')", 507},
    {"STR('x')", 507},
    {"NTOS(1, 'x')", 507},
};

INSTANTIATE_TEST_SUITE_P(Table, BuiltinErrors, ::testing::ValuesIn(kFailures));

// MONTH counts from 1 and tm_mon from 0, so the table is indexed with tm_mon unchanged while
// CMONTH receives a number one higher.
TEST_F(RunTest, CmonthNamesTheCurrentMonth) {
    static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Value v = run("CMONTH(MONTH(DATE()))");
    // Unless the month turned between the two readings of the clock.
    EXPECT_EQ(v.text, kMonths[local.tm_mon]);
}

}  // namespace
}  // namespace tess::test
