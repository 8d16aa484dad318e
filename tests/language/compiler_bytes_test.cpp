// Source texts and the exact code each compiles to.  Between them they
// cover every operation code the compiler emits, every construct and the
// binding rules.

#include <gtest/gtest.h>

#include "language/lang_fixture.h"

namespace tess::test {
namespace {

// Compiles source texts and compares the code byte for byte with hand-written listings. A row's
// source goes through the fixture's compile, its listing through assemble, and the two byte
// strings are compared as printed text; check_code then walks the compiled code without looking at
// the listing. Because the match is exact, a change in instruction choice, order or length shows
// up here, and a change in length also alters the jump offsets written in the rows. The tests
// after the table cover what a single listing does not show: the scope of in-code functions, where
// the compiler stops reading, and the parameter count.
struct BytesCase {
    const char *source;
    // Offsets are written by hand. JUMP, JUMPFALSE and LOOPTEST count from the byte after the
    // operation code, CALLFUNC from the operation code itself. In "IF(A) 1 ELSE 2", PUSHNAME fills
    // bytes 0 to 3 and JUMPFALSE stands at 4, so 17 leads to 4 + 1 + 17 = 22, the start of the
    // ELSE constant. JUMP stands at 19, and 19 + 1 + 14 = 34 is END. A numeric constant takes 12
    // bytes, an empty text constant 4.
    const char *listing;
};

// The framework builds a new fixture object for each row, so rows do not depend on their order in
// the table.
class CompilerBytes : public LangTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(CompilerBytes, CompilesToExactBytes) {
    const BytesCase &c = GetParam();
    Compiled got = compile(c.source);
    // Stops the row here on a compile error, so that the message is reported instead of a long
    // difference in bytes.
    ASSERT_EQ(got.result, 0) << c.source << "\n" << got.message;
    Bytes want = assemble(c.listing);
    // The bytes are printed as decimal numbers, so a differing operation code can be looked up
    // directly in opcode_numbers().
    EXPECT_EQ(hex(got.code), hex(want)) << "source: " << c.source;
    // Needed besides the comparison, because a wrong offset written into the listing and also
    // produced by the compiler would match. An empty text means that no path found a fault.
    EXPECT_EQ(check_code(got.code), "") << c.source;
}

// Comparison masks add up from 1 for greater, 2 for equal and 4 for less: ">=" is 1 + 2 = 3, "<="
// is 4 + 2 = 6 and "<>" is 4 + 1 = 5. ARRAY takes any number of arguments, so their count is
// pushed last: ARRAY(1, 'A') pushes a 2 before CALLBUILTIN 46. Each statement leaves one value,
// which DROP removes between statements, and an empty block or a missing ELSE supplies an empty
// text. Names are declared last to first and deleted first to last, after DETACH; RETURN and BREAK
// repeat that clean-up on their own path.
const BytesCase kCases[] = {
    // Literals and references.
    {"", "END"},
    {"A", "PUSHNAME '' A; END"},
    {"'abc'", "PUSHCONST C abc; END"},
    {"'say \"hi\"'", "PUSHCONST C 'say \"hi\"'; END"},
    {"\"\"", "PUSHCONST C ''; END"},
    {".t.", "PUSHCONST L T; END"},
    {"true", "PUSHCONST L T; END"},
    {".F.", "PUSHCONST L F; END"},
    {"FALSE", "PUSHCONST L F; END"},
    {"1", "PUSHCONST R 0 1; END"},
    {"1.50", "PUSHCONST R 2 1.5; END"},
    {".5", "PUSHCONST R 1 0.5; END"},
    {"M->Total", "PUSHVAR TOTAL; END"},
    {"m -> x", "PUSHVAR X; END"},
    {"CUST->NAME", "PUSHNAME CUST NAME; END"},
    {"A#B", "PUSHNAME '' A#B; END"},
    {"  /* a comment */ X /* and one with no end", "PUSHNAME '' X; END"},
    {"name", "PUSHNAME '' NAME; END"},

    // Binding levels.
    {"1 + 2 * 3", "PUSHCONST R 0 1; PUSHCONST R 0 2; PUSHCONST R 0 3; MUL; ADD; END"},
    {"(1 + 2) * 3", "PUSHCONST R 0 1; PUSHCONST R 0 2; ADD; PUSHCONST R 0 3; MUL; END"},
    {"8 - 2 - 1", "PUSHCONST R 0 8; PUSHCONST R 0 2; SUB; PUSHCONST R 0 1; SUB; END"},
    {"A / B % C", "PUSHNAME '' A; PUSHNAME '' B; DIV; PUSHNAME '' C; MOD; END"},
    {"2 ^ 3 ** 2", "PUSHCONST R 0 2; PUSHCONST R 0 3; PUSHCONST R 0 2; POW; POW; END"},
    {"-X^2", "PUSHNAME '' X; NEG; PUSHCONST R 0 2; POW; END"},
    {"NOT A = B", "PUSHNAME '' A; NOT; PUSHNAME '' B; COMPARE 2; END"},
    {"!A", "PUSHNAME '' A; NOT; END"},
    {".NOT. A .AND. B .OR. C", "PUSHNAME '' A; NOT; PUSHNAME '' B; AND; PUSHNAME '' C; OR; END"},
    {"A AND B OR C AND D", "PUSHNAME '' A; PUSHNAME '' B; AND; PUSHNAME '' C; PUSHNAME '' D; AND; OR; END"},
    {"A + 1 > B * 2", "PUSHNAME '' A; PUSHCONST R 0 1; ADD; PUSHNAME '' B; PUSHCONST R 0 2; MUL; COMPARE 1; END"},
    {"A < B = C", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 4; PUSHNAME '' C; COMPARE 2; END"},
    {"++X", "PUSHNAME '' X; INC; END"},
    {"--X", "PUSHNAME '' X; DEC; END"},
    {"A $ B", "PUSHNAME '' A; PUSHNAME '' B; CONTAINS; END"},

    // Comparison masks.
    {"A > B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 1; END"},
    {"A < B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 4; END"},
    {"A = B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 2; END"},
    {"A == B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 2; END"},
    {"A >= B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 3; END"},
    {"A <= B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 6; END"},
    {"A <> B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 5; END"},
    {"A != B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 5; END"},
    {"A # B", "PUSHNAME '' A; PUSHNAME '' B; COMPARE 5; END"},

    // Assignment and indexing.
    {"X := 1", "PUSHNAMENEW '' X; PUSHCONST R 0 1; ASSIGN; END"},
    {"M->X := 1", "PUSHVARNEW X; PUSHCONST R 0 1; ASSIGN; END"},
    {"CUST->NAME := 'A'", "PUSHNAMENEW CUST NAME; PUSHCONST C A; ASSIGN; END"},
    {"X := Y := 2", "PUSHNAMENEW '' X; PUSHNAMENEW '' Y; PUSHCONST R 0 2; ASSIGN; ASSIGN; END"},
    {"A[2]", "PUSHNAME '' A; PUSHCONST R 0 2; INDEX; END"},
    {"A[1][2] := 3", "PUSHNAME '' A; PUSHCONST R 0 1; INDEX; PUSHCONST R 0 2; INDEX; PUSHCONST R 0 3; ASSIGN; END"},
    {"1 + A := 2", "PUSHCONST R 0 1; PUSHNAME '' A; PUSHCONST R 0 2; ASSIGN; ADD; END"},
    {"ARRAY(1)[1]", "PUSHCONST R 0 1; PUSHCONST R 0 1; CALLBUILTIN 46; PUSHCONST R 0 1; INDEX; END"},

    // One statement outside a block; blocks hold several.
    {"A := 1; B := 2", "PUSHNAMENEW '' A; PUSHCONST R 0 1; ASSIGN; END"},
    {"{A := 1; B := 2}",
     "PUSHNAMENEW '' A; PUSHCONST R 0 1; ASSIGN; DROP; PUSHNAMENEW '' B; PUSHCONST R 0 2; ASSIGN; DETACH; END"},
    {"{A := 1 B := 2}",
     "PUSHNAMENEW '' A; PUSHCONST R 0 1; ASSIGN; DROP; PUSHNAMENEW '' B; PUSHCONST R 0 2; ASSIGN; DETACH; END"},
    {"{A;; ;B;}", "PUSHNAME '' A; DROP; PUSHNAME '' B; DETACH; END"},
    {"{;A}", "PUSHNAME '' A; DETACH; END"},
    {"{}", "PUSHCONST C ''; DETACH; END"},
    {";", "END"},

    // Calls: built-ins by abbreviation and count, variadic, host.
    {"SUBS(NAME, 2)", "PUSHNAME '' NAME; PUSHCONST R 0 2; CALLBUILTIN 14; END"},
    {"SUBSTR(NAME, 2, 3)", "PUSHNAME '' NAME; PUSHCONST R 0 2; PUSHCONST R 0 3; CALLBUILTIN 15; END"},
    {"DELE(\"X\")", "PUSHCONST C X; CALLBUILTIN 51; END"},
    {"DELE()", "CALLBUILTIN 98; END"},
    {"STR(1)", "PUSHCONST R 0 1; CALLBUILTIN 11; END"},
    {"STR(1, 5)", "PUSHCONST R 0 1; PUSHCONST R 0 5; CALLBUILTIN 12; END"},
    {"DATE()", "CALLBUILTIN 33; END"},
    {"dtoc(D, 1)", "PUSHNAME '' D; PUSHCONST R 0 1; CALLBUILTIN 3; END"},
    {"EXCLUSIVE(.T.)", "PUSHCONST L T; CALLBUILTIN 105; END"},
    {"ARRAY(1, 'A')", "PUSHCONST R 0 1; PUSHCONST C A; PUSHCONST R 0 2; CALLBUILTIN 46; END"},
    {"ARRA()", "PUSHCONST R 0 0; CALLBUILTIN 46; END"},
    {"SETR('K', 2)", "PUSHCONST C K; PUSHCONST R 0 2; CALLBUILTIN 80; END"},
    {"HOSTF(1)", "PUSHCONST R 0 1; CALLHOST 7; END"},
    {"ZERO ()", "CALLHOST 0; END"},
    {"SUBSTR('A', 1)", "PUSHCONST C A; PUSHCONST R 0 1; CALLHOST 300; END"},
    {"LEN(STR(1))", "PUSHCONST R 0 1; CALLBUILTIN 11; CALLBUILTIN 0; END"},

    // IF.
    {"IF(A) 1 ELSE 2", "PUSHNAME '' A; JUMPFALSE 17; PUSHCONST R 0 1; JUMP 14; PUSHCONST R 0 2; END"},
    {"IF(A) 1; ELSE 2", "PUSHNAME '' A; JUMPFALSE 17; PUSHCONST R 0 1; JUMP 14; PUSHCONST R 0 2; END"},
    {"IF(A) 1 ELSE (2)", "PUSHNAME '' A; JUMPFALSE 17; PUSHCONST R 0 1; JUMP 14; PUSHCONST R 0 2; END"},
    {"IF(A) 1", "PUSHNAME '' A; JUMPFALSE 17; PUSHCONST R 0 1; JUMP 6; PUSHCONST C ''; END"},
    {"{IF(A) 1; B}",
     "PUSHNAME '' A; JUMPFALSE 17; PUSHCONST R 0 1; JUMP 6; PUSHCONST C ''; DROP; PUSHNAME '' B; "
     "DETACH; END"},

    // WHILE, with BREAK and CONTINUE.
    {"WHILE(A) B", "PUSHCONST C ''; PUSHNAME '' A; LOOPTEST 9; PUSHNAME '' B; JUMP -12; END"},
    {"WHIL(A) B", "PUSHCONST C ''; PUSHNAME '' A; LOOPTEST 9; PUSHNAME '' B; JUMP -12; END"},
    {"WHILE(A) {IF(B) BREAK; CONTINUE}",
     "PUSHCONST C ''; PUSHNAME '' A; LOOPTEST 35; PUSHNAME '' B; JUMPFALSE 12; PUSHCONST C ''; JUMP 21; JUMP 6; "
     "PUSHCONST C ''; DROP; PUSHCONST C ''; JUMP -34; DETACH; JUMP -38; END"},
    {"WHILE(A) BREAK(7)", "PUSHCONST C ''; PUSHNAME '' A; LOOPTEST 20; PUSHCONST R 0 7; JUMP 5; JUMP -23; END"},
    {"WHILE(A) {LOCAL(X); BREAK(X)}",
     "PUSHCONST C ''; PUSHNAME '' A; LOOPTEST 26; LOCAL 0 X; DROP; PUSHNAME '' X; DETACH; DELVAR X; JUMP 9; "
     "DETACH; DELVAR X; JUMP -29; END"},

    // FOR.
    {"FOR(I := 1; I < 3; ++I) X",
     "PUSHNAMENEW '' I; PUSHCONST R 0 1; ASSIGN; PUSHNAME '' I; PUSHCONST R 0 3; COMPARE 4; LOOPTEST 21; JUMP 11; "
     "DROP; PUSHNAME '' I; INC; JUMP -31; PUSHNAME '' X; JUMP -14; END"},
    {"FOR(;;) X",
     "PUSHCONST C ''; PUSHCONST L T; LOOPTEST 20; JUMP 10; DROP; PUSHCONST C ''; JUMP -17; PUSHNAME '' X; "
     "JUMP -13; END"},
    {"FOR(A, B; C; D, E) F",
     "PUSHNAME '' A; DROP; PUSHNAME '' B; PUSHNAME '' C; LOOPTEST 25; JUMP 15; DROP; PUSHNAME '' D; DROP; "
     "PUSHNAME '' E; JUMP -21; PUSHNAME '' F; JUMP -18; END"},

    // Declarations.
    {"{LOCAL(A, B); A}", "LOCAL 0 B; DROP; LOCAL 1 A; DROP; PUSHNAME '' A; DETACH; DELVAR A; DELVAR B; END"},
    {"{LOCA(X)}", "LOCAL 0 X; DETACH; DELVAR X; END"},
    {"{PARAMETERS(A, B); A * B}",
     "PARAM 0 B; DROP; PARAM 1 A; DROP; PUSHNAME '' A; PUSHNAME '' B; MUL; DETACH; DELVAR A; DELVAR B; END"},
    {"{LOCAL(ABCDEFGHIJKL)}", "LOCAL 0 ABCDEFGHIJ; DETACH; DELVAR ABCDEFGHIJ; END"},
    {"{LOCAL(A); {LOCAL(B)}}", "LOCAL 0 A; DROP; LOCAL 1 B; DETACH; DELVAR B; DETACH; DELVAR A; END"},

    // In-code functions and RETURN.
    {"{FUNCTION F(N) IF(N < 2) 1 ELSE N * F(N - 1); F(5)}",
     "JUMP 79; RECORD 0 1 F; PARAM 0 N; DROP; PUSHNAME '' N; PUSHCONST R 0 2; COMPARE 4; JUMPFALSE 17; "
     "PUSHCONST R 0 1; JUMP 27; PUSHNAME '' N; PUSHNAME '' N; PUSHCONST R 0 1; SUB; CALLFUNC -63; MUL; DETACH; "
     "DELVAR N; END; PUSHCONST R 0 5; CALLFUNC -84; DETACH; END"},
    {"{FUNCTION G() RETURN; G()}",
     "JUMP 22; RECORD 0 0 G; PUSHCONST C ''; DROP; PUSHCONST C ''; DETACH; JUMP 3; DETACH; END; CALLFUNC -15; "
     "DETACH; END"},
    {"{FUNC G() {1}}",
     "JUMP 26; RECORD 0 0 G; PUSHCONST C ''; DROP; PUSHCONST R 0 1; DETACH; END; "
     "PUSHCONST C ''; DETACH; END"},
    {"RETURN(1)", "PUSHCONST R 0 1; DETACH; JUMP 2; END"},
    {"{LOCAL(X); RETURN}", "LOCAL 0 X; DROP; PUSHCONST C ''; DETACH; DELVAR X; JUMP 6; DETACH; DELVAR X; END"},
};

INSTANTIATE_TEST_SUITE_P(Table, CompilerBytes, ::testing::ValuesIn(kCases));

// Functions defined in a block are seen only inside it, and the newest of
// a name and count wins.
TEST_F(LangTest, InCodeFunctionsAreScopedToTheirBlock) {
    // The first F() compiles inside the inner block. The one after its closing brace no longer
    // finds the function, which gives error 525.
    Compiled inner = compile("{{FUNCTION F() 1; F()}; F()}");
    EXPECT_EQ(inner.result, 525);
    EXPECT_NE(inner.message.find("Invalid Function [F] in expression\n[{{FUNCTION F() 1; F()}; F()}]"),
              std::string::npos)
        << inner.message;

    // Two functions of one name with different counts each get their own.
    Compiled two = compile("{FUNCTION F() 1; FUNCTION F(X) X; F(F())}");
    ASSERT_EQ(two.result, 0) << two.message;
    EXPECT_EQ(check_code(two.code), "");
    // The second record starts right after the first function's END.
    Bytes first = assemble("JUMP 0; RECORD 0 0 F; PUSHCONST C ''; DROP; PUSHCONST R 0 1; DETACH; END");
    // Only the length of this listing matters, so its jump offset is left at 0. It comes to 3 + 5
    // + 4 + 1 + 12 + 1 + 1 = 27 bytes. The second record has no JUMP of its own in front of it.
    size_t second = first.size();
    // Guards the three bytes read below: two of the link and one of the argument count.
    ASSERT_GT(two.code.size(), second + 3);
    // The link is stored low byte first and holds the position of the earlier record, which is 3
    // because the opening JUMP takes bytes 0 to 2.
    EXPECT_EQ(two.code[second] | (two.code[second + 1] << 8), 3) << "link to the first record";
    EXPECT_EQ(two.code[second + 2], 1) << "argument count of the second";
}

// Outside a block one statement is compiled and the rest is left unread without an error, so a
// caller can tell from the stop position what remains.
TEST_F(LangTest, SourcePointerStopsAtTheFirstTextNotCompiled) {
    const std::string text = "A := 1; B := 2";
    Compiled c = compile(text);
    ASSERT_EQ(c.result, 0);
    // The stop is at offset 6, on the semicolon itself, which is not consumed.
    EXPECT_EQ(text.substr(c.stopped), "; B := 2");
    // The count follows the latest compile in this env: 0 for a source without PARAMETERS, then 2
    // after X and Y are declared.
    EXPECT_EQ(DBPARSERPARAMCOUNT(env), 0);
    Compiled p = compile("{PARAMETERS(X, Y); X * Y}");
    EXPECT_EQ(DBPARSERPARAMCOUNT(env), 2);
}

}  // namespace
}  // namespace tess::test
