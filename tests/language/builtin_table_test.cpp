// The built-in table as the compiler resolves against it: every entry's
// full name with its argument count reaches that entry's position.

#include <gtest/gtest.h>

#include <string>

#include "language/lang_fixture.h"

namespace tess::test {
namespace {

// The row number an entry has in kTable is the position its call must compile to, so the order of
// the rows is itself part of what is tested. A name appears once for each argument count it
// accepts: DTOC with one argument is position 2, with two arguments position 3.
struct Entry {
    const char *name;
    int argc;  // -1: any number
};

// The table in its fixed order.
const Entry kTable[] = {
    {"LEN", 1},          {"DTOS", 1},         {"DTOC", 1},         {"DTOC", 2},
    {"NTOS", 1},         {"NTOS", 2},  // 0
    {"NTOS", 3},         {"NTOC", 1},         {"NTOC", 2},         {"NTOC", 3},
    {"CTON", 1},         {"STR", 1},  // 6
    {"STR", 2},          {"STR", 3},          {"SUBSTR", 2},       {"SUBSTR", 3},
    {"DESCEND", 1},      {"CHR", 1},  // 12
    {"CTOD", 1},         {"TRIM", 1},         {"VAL", 1},          {"SPACE", 1},
    {"LTRIM", 1},        {"RTRIM", 1},  // 18
    {"MONTH", 1},        {"YEAR", 1},         {"DAY", 1},          {"CMONTH", 1},
    {"CFIELD", 1},       {"ABS", 1},  // 24
    {"INT", 1},          {"ASC", 1},          {"MOD", 2},          {"DATE", 0},
    {"TIME", 0},         {"TIME", 1},  // 30
    {"LEFT", 2},         {"RIGHT", 2},        {"LOWER", 1},        {"UPPER", 1},
    {"AT", 2},           {"LOG", 1},  // 36
    {"SQRT", 1},         {"MIN", 2},          {"MAX", 2},          {"REPLICATE", 2},
    {"ARRAY", -1},       {"CELLS", 1},  // 42
    {"IIF", 3},          {"FILE", 1},         {"CREATEVAR", 1},    {"DELETEVAR", 1},
    {"GROUP", 2},        {"FIRSTUP", 1},  // 48
    {"SELECT", 0},       {"SELECT", 1},       {"USE", 0},          {"USE", 1},
    {"USE", 2},          {"USE", 3},  // 54
    {"INDEX", 2},        {"USEINDEX", 0},     {"USEINDEX", 1},     {"PACK", 0},
    {"PACKMEMO", 0},     {"ZAP", 0},  // 60
    {"REINDEX", 0},      {"TOP", 0},          {"SKIP", 1},         {"BOTTOM", 0},
    {"BOF", 0},          {"EOF", 0},  // 66
    {"EOF", 1},          {"GOTO", 1},         {"SEEK", 1},         {"SEEK", 2},
    {"GTESEEK", 1},      {"GTESEEK", 2},  // 72
    {"LTESEEK", 1},      {"LTESEEK", 2},      {"SETRELATION", 2},  {"RELATION", 2},
    {"SETRANGE", 2},     {"RANGE", 2},  // 78
    {"SETRANGE", 3},     {"RANGE", 3},        {"RECNO", 0},        {"RECCOUNT", 0},
    {"LASTREC", 0},      {"FIELDCOUNT", 0},  // 84
    {"LASTFIELD", 0},    {"COUNT", 1},        {"COUNT", 2},        {"SUM", 1},
    {"SUM", 2},          {"SUMFIELDS", 2},  // 90
    {"INSERTRECORD", 0}, {"UPDATERECORD", 0}, {"DELETERECORD", 0}, {"RECALLRECORD", 0},
    {"BLANKRECORD", 0},  {"SEARCHKEY", 2},                                            // 96
    {"SEARCHKEY", 3},    {"LOCK", 0},         {"UNLOCK", 0},       {"EXCLUSIVE", 1},  // 102
};

// Builds one call per row from its full name and argument count, compiles it, and reads the
// position back from the tail of the code. The second SUBSTR row, for example, becomes "SUBSTR(1,
// 1, 1)" and must give 15.
TEST_F(LangTest, EveryBuiltinResolvesToItsOwnPosition) {
    // Without a compile callback, so that no host function hides one.
    uint16_t plainh = DBPARSERALLOCENVDLL(engine, 8, 0, nullptr, nullptr);
    TessParserEnv *plain = DBPARSERLOCKENV(plainh);
    // Adding or removing a row shifts the expected position of every row after it, so the size is
    // pinned before the positions are compared.
    ASSERT_EQ(std::size(kTable), 106u);
    for (size_t i = 0; i < std::size(kTable); ++i) {
        std::string text = std::string(kTable[i].name) + "(";
        // The number 1 serves for every argument, even where a string is natural as in LOWER(1):
        // the compile is expected to succeed on the count alone. With an argc of -1 the loop does
        // not run, and ARRAY is compiled as "ARRAY()".
        for (int a = 0; a < kTable[i].argc; ++a)
            text += a ? ", 1" : "1";
        text += ")";
        Compiled c = compile_in(plain, text);
        ASSERT_EQ(c.result, 0) << text << "\n" << c.message;
        // The offsets below count back from the end in an unsigned type, so code shorter than four
        // bytes would wrap them round.
        ASSERT_GE(c.code.size(), 4u);
        size_t n = c.code.size();
        EXPECT_EQ(c.code[n - 4], 17) << text;
        // The position is stored low byte first.
        EXPECT_EQ(c.code[n - 3] | (c.code[n - 2] << 8), static_cast<int>(i)) << text;
    }
    DBPARSERUNLOCKENV(plainh);
    DBPARSERFREEENV(plainh);
}

// Abbreviations reach the first entry of the prefix whose count fits, so
// the table's order decides between names that share four letters.
TEST_F(LangTest, AbbreviationsTakeTheFirstFittingEntry) {
    struct Case {
        const char *text;
        // A position in kTable, or, when negative, the negated error code the compile must return.
        int index;
    };
    // LAST() fits both LASTREC at 88 and LASTFIELD at 90 and takes the earlier; LASTF() leaves
    // only 90. The argument count decides too: SETRA with two arguments gives 82, with three 84.
    const Case cases[] = {
        {"PACK()", 63},
        {"PACKM()", 64},
        {"RECC()", 87},
        {"REC()", -525},
        {"SETR('K', 1)", 80},
        {"SETRA('A', 'B')", 82},
        {"SETRA(1, 'A', 'B')", 84},
        {"RANG('A', 'B')", 83},
        {"USEI()", 61},
        {"SEAR(1, 'K')", 101},
        {"LAST()", 88},
        {"LASTF()", 90},
        {"CREA('X')", 50},
        {"SELE()", 54},
        {"SELE(2)", 55},
        {"EOF(1)", 72},
        {"GTES('K')", 76},
        {"SUMF(A, B)", 95},
        {"COUN(1, 'C')", 92},
    };
    uint16_t plainh = DBPARSERALLOCENVDLL(engine, 8, 0, nullptr, nullptr);
    TessParserEnv *plain = DBPARSERLOCKENV(plainh);
    for (const Case &k : cases) {
        Compiled c = compile_in(plain, k.text);
        // A call expected to fail has no position to compare, so only its result is checked.
        if (k.index < 0) {
            EXPECT_EQ(c.result, -k.index) << k.text;
            continue;
        }
        ASSERT_EQ(c.result, 0) << k.text << "\n" << c.message;
        size_t n = c.code.size();
        EXPECT_EQ(c.code[n - 3] | (c.code[n - 2] << 8), k.index) << k.text;
    }
    DBPARSERUNLOCKENV(plainh);
    DBPARSERFREEENV(plainh);
}

}  // namespace
}  // namespace tess::test
