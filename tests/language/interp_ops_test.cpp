// The operations of the interpreter, as expressions with the type, text,
// length and decimals of their value, and the errors of the type rules.

#include <gtest/gtest.h>

#include "language/run_fixture.h"
#include "language/value_blocks.h"

namespace tess::test {
namespace {

class Operations : public RunTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // A date to do sums with, and a number held as numeric text.
        DBPARSERADDVAR(env, "D", 'D', "20240131", 8, 0);
        DBPARSERADDVAR(env, "NT", 'N', "   12.50", 8, 2);
    }
};

TEST_P(Operations, GiveTheirValue) { expect_case(run(GetParam().text), GetParam()); }

const Case kCases[] = {
    // ADD and SUB on texts: "-" takes the left text's trailing blanks away.
    {"'AB  ' + 'CD'", 'C', "AB  CD", 6, 0},
    {"'AB  ' - 'CD'", 'C', "ABCD", 4, 0},
    {"'' + ''", 'C', "", 0, 0},
    {"'   ' - 'X'", 'C', "X", 1, 0},
    // Numbers: the larger count of decimals.
    {"1 + 2.5", 'R', "3.5", 8, 1},
    {"NT + 1", 'R', "13.5", 8, 2},
    {"5 - 2.25", 'R', "2.75", 8, 2},
    {"-(3.5)", 'R', "-3.5", 8, 1},
    {"-NT", 'R', "-12.5", 8, 2},
    {"1.5 * 2.25", 'R', "3.375", 8, 3},
    // DIV keeps the left operand's decimals; 0 as divisor gives 0.
    {"7 / 2", 'R', "3.5", 8, 0},
    {"7.50 / 2", 'R', "3.75", 8, 2},
    {"10 / 0", 'R', "0", 8, 0},
    {"10 % 0", 'R', "0", 8, 0},
    {"-7 % 3", 'R', "-1", 8, 0},
    {"7 % -3", 'R', "1", 8, 0},
    {"7.5 % 2", 'R', "1.5", 8, 1},
    {"2 ^ 10", 'R', "1024", 8, 0},
    {"2 ** 3", 'R', "8", 8, 0},
    {"-2 ^ 2", 'R', "4", 8, 0},
    {"2 ^ 3 ^ 2", 'R', "512", 8, 0},
    // Dates move by whole days; two dates give the days between.
    {"D + 1", 'D', "20240201", 8, 0},
    {"D + 1.9", 'D', "20240201", 8, 0},
    {"30 + D", 'D', "20240301", 8, 0},
    {"D - 31", 'D', "20231231", 8, 0},
    {"D - D", 'R', "0", 8, 0},
    {"D - (D - 366)", 'R', "366", 8, 0},
    {"DATE() - DATE()", 'R', "0", 8, 0},
    // Comparisons: trailing blanks of the longer text do not count.
    {"'ABC' = 'ABC   '", 'L', "T", 1, 0},
    {"'ABC   ' = 'ABC'", 'L', "T", 1, 0},
    {"'ABC' = 'AB'", 'L', "F", 1, 0},
    {"'ABC' > 'AB'", 'L', "T", 1, 0},
    {"'AB' < 'ABC'", 'L', "T", 1, 0},
    {"'AB' >= 'AB '", 'L', "T", 1, 0},
    {"'b' > 'B'", 'L', "T", 1, 0},
    {"'\xE9' > 'z'", 'L', "T", 1, 0},
    {"'A' # 'B'", 'L', "T", 1, 0},
    {"'A' != 'A'", 'L', "F", 1, 0},
    // Every text comparison both ways, so that an inverted relation shows:
    // texts of one length, of two lengths, and blanks at the end.
    {"'A' < 'B'", 'L', "T", 1, 0},
    {"'B' < 'A'", 'L', "F", 1, 0},
    {"'A' < 'A'", 'L', "F", 1, 0},
    {"'A' <= 'B'", 'L', "T", 1, 0},
    {"'A' <= 'A'", 'L', "T", 1, 0},
    {"'B' <= 'A'", 'L', "F", 1, 0},
    {"'B' > 'A'", 'L', "T", 1, 0},
    {"'A' > 'B'", 'L', "F", 1, 0},
    {"'A' > 'A'", 'L', "F", 1, 0},
    {"'B' >= 'A'", 'L', "T", 1, 0},
    {"'A' >= 'A'", 'L', "T", 1, 0},
    {"'A' >= 'B'", 'L', "F", 1, 0},
    {"'A' = 'B'", 'L', "F", 1, 0},
    {"'A' = 'A'", 'L', "T", 1, 0},
    {"'A' # 'A'", 'L', "F", 1, 0},
    {"'A' <> 'B'", 'L', "T", 1, 0},
    {"'A' <> 'A'", 'L', "F", 1, 0},
    {"'AB' < 'B'", 'L', "T", 1, 0},
    {"'B' < 'AB'", 'L', "F", 1, 0},
    {"'B' > 'AB'", 'L', "T", 1, 0},
    {"'AB' > 'B'", 'L', "F", 1, 0},
    {"'ABC' < 'AB'", 'L', "F", 1, 0},
    {"'ABC' <= 'AB'", 'L', "F", 1, 0},
    {"'AB' > 'ABC'", 'L', "F", 1, 0},
    {"'AB' <= 'ABC'", 'L', "T", 1, 0},
    {"'ABC' >= 'AB'", 'L', "T", 1, 0},
    {"'AB' # 'ABC'", 'L', "T", 1, 0},
    {"'AB' <> 'AB  '", 'L', "F", 1, 0},
    {"'AB  ' < 'AB'", 'L', "F", 1, 0},
    {"'AB  ' > 'AB'", 'L', "F", 1, 0},
    {"'AB  ' <= 'AB'", 'L', "T", 1, 0},
    {"'AB' < 'AB  '", 'L', "F", 1, 0},
    {"'AB ' < 'ABC'", 'L', "T", 1, 0},
    {"'ABC' > 'AB '", 'L', "T", 1, 0},
    {"'' < 'A'", 'L', "T", 1, 0},
    {"'' = '   '", 'L', "T", 1, 0},
    {"'A' > ''", 'L', "T", 1, 0},
    {"1 = 1.0", 'L', "T", 1, 0},
    {"NT == 12.5", 'L', "T", 1, 0},
    {"NT < 12", 'L', "F", 1, 0},
    {"2 <> 3", 'L', "T", 1, 0},
    {"2 <= 2", 'L', "T", 1, 0},
    {"D > D - 1", 'L', "T", 1, 0},
    {"'B' $ 'ABC'", 'L', "T", 1, 0},
    {"'' $ 'ABC'", 'L', "T", 1, 0},
    {"'' $ ''", 'L', "T", 1, 0},
    {"'CD' $ 'ABC'", 'L', "F", 1, 0},
    {"'ABCD' $ 'ABC'", 'L', "F", 1, 0},
    // Logical operators.
    {"!.T.", 'L', "F", 1, 0},
    {"NOT .F.", 'L', "T", 1, 0},
    {".T. .AND. .F.", 'L', "F", 1, 0},
    {".T. AND .T.", 'L', "T", 1, 0},
    {".F. .OR. .T.", 'L', "T", 1, 0},
    {".F. OR .F.", 'L', "F", 1, 0},
    {"NOT (1 = 2)", 'L', "T", 1, 0},
    // Constructs: the branch taken, the value of the last pass.
    {"IF(1 < 2) 'then' ELSE 'else'", 'C', "then", 4, 0},
    {"IF(1 > 2) 'then' ELSE 'else'", 'C', "else", 4, 0},
    {"IF(1 > 2) 'then'", 'C', "", 0, 0},
    {"{I := 0; WHILE(I < 5) I := I + 1}", 'R', "5", 8, 0},
    {"WHILE(.F.) 1", 'C', "", 0, 0},
    {"{S := 0; FOR(I := 1; I <= 4; ++I) S := S + I; S}", 'R', "10", 8, 0},
    {"{I := 0; WHILE(.T.) {I := I + 1; IF(I = 3) BREAK(I * 10)}}", 'R', "30", 8, 0},
    {"{N := 0; FOR(I := 0; I < 6; ++I) {IF(I % 2 = 0) CONTINUE; N := N + I}; N}", 'R', "9", 8, 0},
    // Variables take the type of what is stored; arrays index from 1.
    {"{X := 5; X := 'A'; X}", 'C', "A", 1, 0},
    {"{X := 5; X := X + 1}", 'R', "6", 8, 0},
    {"{X := 5; --X; X * 2}", 'R', "8", 8, 0},
    {"M->D", 'D', "20240131", 8, 0},
    {"ARRAY(1, 2, 3)[2]", 'R', "2", 8, 0},
    {"ARRAY('abc', 'def')[2]", 'C', "def", 3, 0},
    {"{A := ARRAY(1, 'x', ARRAY(5, 6)); A[3][2]}", 'R', "6", 8, 0},
    {"{A := CELLS(2); A[2] := 'yy'; A[2] + A[1] + 'z'}", 'C', "yyz", 3, 0},
    {"{A := ARRAY(1, 2); A[1] := A; LEN(A[1])}", 'R', "2", 8, 0},
    {"ARRAY(1)", 'V', "VECTOR", 6, 0},
    // In-code functions, also recursive, and RETURN from inside a loop
    // or an expression.
    {"{FUNCTION F(N) IF(N < 2) 1 ELSE N * F(N - 1); F(5)}", 'R', "120", 8, 0},
    {"{FUNCTION G(N) {WHILE(.T.) RETURN(N + 1)}; 1 + G(2)}", 'R', "4", 8, 0},
    {"{FUNCTION H() 10 + RETURN(1); 5 * H()}", 'R', "5", 8, 0},
    {"{FUNCTION S(A, B) A - B; S(10, 3)}", 'R', "7", 8, 0},
    {"{FUNCTION P() {LOCAL(T); T := 'local'}; P()}", 'C', "local", 5, 0},
    // A block that is an operand ends statements while STR(1) waits on
    // the stack: its bytes must survive the later temporaries.
    {"STR(1) + {A := 1; STR(2)}", 'C', "         1         2", 20, 0},
    {"STR(1) + {STR(3); STR(4); STR(5)}", 'C', "         1         5", 20, 0},
    // A variable given a longer value while its old one is an operand.
    {"{X := 'ab'; X + (X := 'abcd')}", 'C', "ababcd", 6, 0},
    {"{X := 'ab'; X + IIF(DELETEVAR('X'), '!', '?')}", 'C', "ab!", 3, 0},
    {"{X := ARRAY('in'); X[1] + {X := 0; 'ok'}}", 'C', "inok", 4, 0},
    // The element of an array made on the spot outlives the array.
    {"ARRAY(SPACE(300) + 'z')[1] $ SPACE(299) + ' z'", 'L', "T", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, Operations, ::testing::ValuesIn(kCases));

class OperationErrors : public RunTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(OperationErrors, FailWithTheirCode) {
    const Failure &f = GetParam();
    Value v = run(f.text);
    EXPECT_EQ(v.code, f.code) << v.message;
    EXPECT_EQ(env->stack_count, 0) << "the reset leaves nothing";
}

const Failure kFailures[] = {
    // 507: every pairing the type rules leave out.
    {".T. = .T.", 507},
    {"1 = '1'", 507},
    {"'A' + 1", 507},
    {"1 + 'A'", 507},
    {"'A' - 1", 507},
    {"DATE() + DATE()", 507},
    {"1 - DATE()", 507},
    {".T. + 1", 507},
    {"-'A'", 507},
    {"'A' * 2", 507},
    {"2 / .T.", 507},
    {"'A' % 2", 507},
    {"'A' ^ 2", 507},
    {"NOT 1", 507},
    {"NOT 1 = 2", 507},  // NOT binds tighter than =
    {"1 .AND. .T.", 507},
    {".T. .OR. 'x'", 507},
    {"1 $ 'A'", 507},
    {"'A' $ 1", 507},
    {"IF('x') 1", 507},
    {"WHILE(1) 1", 507},
    {"++'A'", 507},
    {"ARRAY(1) = ARRAY(1)", 507},
    // 513, 522, 524, 526.
    {"M->NOPE", 513},
    {"NOPE", 513},
    {"ARRAY(1)[2]", 522},
    {"ARRAY(1)[0]", 522},
    {"ARRAY()[1]", 522},
    {"{X := 1; X[1]}", 526},
    {"{X := 'abc'; X[1]}", 526},
    {"SPACE(20000) + SPACE(20000)", 524},
    // A function that calls itself without end runs into the nesting
    // bound, not off the machine stack.
    {"{FUNCTION F() F(); F()}", 514},
};

INSTANTIATE_TEST_SUITE_P(Table, OperationErrors, ::testing::ValuesIn(kFailures));

TEST_F(RunTest, StatementsAndEmptyPrograms) {
    // An empty program compiles to END and has no value.
    EXPECT_EQ(execute(assemble("END")).code, 506);
    EXPECT_NE(last_message().find("Stack empty in expression execution"), std::string::npos);
    // Every operation code above 33 is corrupted code.
    for (int op : {34, 100, 255}) {
        Value v = execute({static_cast<uint8_t>(op), 0});
        EXPECT_EQ(v.code, 508) << op;
        EXPECT_NE(v.message.find("String Command corrupted"), std::string::npos);
    }
    // A pop beyond what the code pushed.
    EXPECT_EQ(execute(assemble("PUSHCONST R 0 1; ADD; END")).code, 506);
    // Only the last statement's value is the result.
    Value v = run("{1; 'two'; 3}");
    EXPECT_EQ(v.type, 'R');
    EXPECT_EQ(v.text, "3");
}

TEST_F(RunTest, VariablesComeAndGo) {
    // LOCAL leaves nothing behind, nor does a function's parameter.
    EXPECT_EQ(run("{LOCAL(X); X := 1}").text, "1");
    EXPECT_EQ(variable("X"), "<none>");
    EXPECT_EQ(run("{FUNCTION F(X) X * 2; F(21)}").text, "42");
    EXPECT_EQ(variable("X"), "<none>");
    // A name assigned at the top stays, and a LOCAL hides it meanwhile.
    EXPECT_EQ(run("X := 'outer'").text, "outer");
    EXPECT_EQ(run("{LOCAL(X); X := 'inner'; X}").text, "inner");
    EXPECT_EQ(variable("X"), "outer");
    EXPECT_EQ(DBPARSERVARCOUNT(env), 1);

    // ++ on numeric text makes a binary number of the variable.
    DBPARSERADDVAR(env, "N", 'N', "  12", 4, 0);
    Value v = run("++N");
    EXPECT_EQ(v.type, 'R');
    EXPECT_EQ(v.text, "13");
    int16_t i = DBPARSERSEEKVAR(env, "N");
    EXPECT_EQ(env->vars[static_cast<size_t>(i)].type, 'R');
    EXPECT_EQ(env->vars[static_cast<size_t>(i)].length, 8);
    EXPECT_EQ(run("--N").text, "12");
    EXPECT_EQ(run("N").text, "12");

    // A target whose variable moves down when an earlier one is deleted
    // still gets the value.
    v = run("{CREATEVAR('A'); B := 'b'; C := 'c'; B := {DELETEVAR('A'); 'new'}; B + C}");
    EXPECT_EQ(v.text, "newc");
    EXPECT_EQ(variable("A"), "<none>");
    EXPECT_EQ(variable("B"), "new");
    EXPECT_EQ(variable("C"), "c");
}

TEST_F(RunTest, IncrementOfAConstantLeavesTheCodeAlone) {
    Compiled c = compile("++5");
    ASSERT_EQ(c.result, 0);
    Bytes before = c.code;
    EXPECT_EQ(execute(c.code).text, "6");
    EXPECT_EQ(execute(c.code).text, "6") << "a second run sees the constant as written";
    EXPECT_EQ(c.code, before);
}

TEST_F(RunTest, ResultBufferGetsAtMostItsSize) {
    Value v = run("'ABCDEFGH'", nullptr, 0, 3);
    EXPECT_EQ(v.text, "ABC");
    EXPECT_EQ(v.length, 3);
    v = run("ARRAY(1, 2)", nullptr, 0, 4);
    EXPECT_EQ(v.type, 'V');
    EXPECT_EQ(v.text, "VECT");
    // Without a buffer the length is the whole value's.
    Compiled c = compile("SPACE(700)");
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(DBPARSEREXECUTE(env, reinterpret_cast<const char *>(c.code.data()), nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(DBPARSERRESULTLENGTH(env), 700);
    c = compile("ARRAY(1, 2, 3)");
    ASSERT_EQ(DBPARSEREXECUTE(env, reinterpret_cast<const char *>(c.code.data()), nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(DBPARSERRESULTTYPE(env), 'V');
    EXPECT_EQ(DBPARSERRESULTLENGTH(env), 3);
}

TEST_F(RunTest, FailedRunKeepsItsStackUntilTheReset) {
    Compiled c = compile("{X := 'held'; X + SPACE(400) + (1 + 'x')}");
    ASSERT_EQ(c.result, 0);
    const char *code = reinterpret_cast<const char *>(c.code.data());
    char out[16];
    EXPECT_EQ(DBPARSEREXECUTE(env, code, nullptr, 0, out, sizeof out), 507);
    EXPECT_GT(env->stack_count, 0);
    EXPECT_EQ(env->recovery, 0);
    EXPECT_EQ(env->code, nullptr);
    DBPARSERRESET(envh);
    EXPECT_EQ(env->stack_count, 0);
    EXPECT_EQ(env->scratch_used, 0);
    EXPECT_EQ(env->locks, 0);
    env = DBPARSERLOCKENV(envh);
    // The variable's block is no longer held by anything.
    int16_t i = DBPARSERSEEKVAR(env, "X");
    ASSERT_GE(i, 0);
    auto *block = lang::block_of(env->vars[static_cast<size_t>(i)].memory);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->locks, 0);
    EXPECT_EQ(block->refs, 0);
    EXPECT_EQ(run("X").text, "held");
}

TEST_F(RunTest, StackHoldsAHundredAndTwentyEightItems) {
    // Each open parenthesis leaves a 1 waiting for its sum.
    std::string deep = "1";
    for (int i = 0; i < 140; ++i)
        deep = "1+(" + deep + ")";
    Value v = run(deep);
    EXPECT_EQ(v.code, 514);
    EXPECT_NE(v.message.find("Stack Full. ([   128] items)"), std::string::npos) << v.message;
    std::string fits = "1";
    for (int i = 0; i < 100; ++i)
        fits = "1+(" + fits + ")";
    EXPECT_EQ(run(fits).text, "101");
}

TEST_F(RunTest, AnExecutionInsideAnotherLeavesTheOuterStackAlone) {
    // Two items of an outer run on the stack; an inner execution may
    // neither take them nor leave anything on them.
    ASSERT_EQ(DBPARSERPUSHNUMBER(env, 1, 0), 0);
    ASSERT_EQ(DBPARSERPUSHNUMBER(env, 2, 0), 0);
    env->run_depth = 1;
    Bytes add = assemble("ADD; END");
    Bytes mismatch = assemble("PUSHCONST R 0 5; PUSHCONST C 'x'; ADD; END");
    EXPECT_EQ(DBPARSEREXECUTE(env, reinterpret_cast<const char *>(add.data()), nullptr, 0, nullptr, 0), 506);
    EXPECT_EQ(DBPARSEREXECUTE(env, reinterpret_cast<const char *>(mismatch.data()), nullptr, 0, nullptr, 0), 507);
    env->run_depth = 0;
    ASSERT_EQ(env->stack_count, 2);
    TessValueItem top{};
    ASSERT_EQ(DBPARSERPOP(env, &top), 0);
    double d = 0;
    EXPECT_EQ(*DBPARSERGETNUMBER(env, &top, &d), 2);
    DBPARSERFREETEMP(env, &top);
    DBPARSERDECSTACK(env, 1);
}

}  // namespace
}  // namespace tess::test
