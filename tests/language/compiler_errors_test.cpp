// Every compile error, from a source that should produce it, with the
// message as the error report composes it.

#include <gtest/gtest.h>

#include <string>

#include "language/lang_fixture.h"

namespace tess::test {
namespace {

struct ErrorCase {
    std::string source;
    int16_t code;
    std::string text;  // the explanatory line(s), parameters expanded
    uint16_t capacity = 2048;
};

class CompilerErrors : public LangTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CompilerErrors, ReportsCodeAndMessage) {
    const ErrorCase &c = GetParam();
    Compiled got = compile(c.source, c.capacity);
    EXPECT_EQ(got.result, c.code) << c.source;
    EXPECT_EQ(DBGETRESULTDLL(engine), c.code);
    std::string head = "Error in function\nDBParserCompile\nError #" + std::to_string(c.code) + "\n\n";
    EXPECT_NE(got.message.find(head + c.text + "\n"), std::string::npos) << "source: " << c.source << "\nmessage:\n"
                                                                         << got.message;
}

const std::string kLong(200, 'X');

const ErrorCase kCases[] = {
    // 502: the missing closer, reported from the token found instead.
    {"IF(X > 1, 2)", 502, "Unbalanced parenthesis in expression [, 2)]"},
    {"(1 + 2", 502, "Unbalanced parenthesis in expression [(1 + 2]"},
    {"A[1", 502, "Unbalanced parenthesis in expression [A[1]"},
    {"{A", 502, "Unbalanced parenthesis in expression [{A]"},
    {"{LOCAL(A B)}", 502, "Unbalanced parenthesis in expression [B)}]"},
    {"{LOCAL(A, 1)}", 502, "Unbalanced parenthesis in expression [1)}]"},
    {"FOR(A; B) C", 502, "Unbalanced parenthesis in expression [) C]"},
    {"FOR(A, B) C", 502, "Unbalanced parenthesis in expression [) C]"},
    {"FOR(;; X C", 502, "Unbalanced parenthesis in expression [C]"},
    {"WHILE(A B) C", 502, "Unbalanced parenthesis in expression [B) C]"},
    {"WHILE(A) CONTINUE(1)", 502, "Unbalanced parenthesis in expression [1)]"},
    {"RETURN(1 2)", 502, "Unbalanced parenthesis in expression [2)]"},
    {"WHILE(A) BREAK(1", 502, "Unbalanced parenthesis in expression [WHILE(A) BREAK(1]"},
    // 503: shown from the start of the source.
    {"A + 'abc", 503, "Unterminated string in expression [A + 'abc]"},
    {"\"", 503, "Unterminated string in expression [\"]"},
    // 516: %W is the capacity, right-aligned in six places.
    {"1 + 2", 516, "Compilation Buffer full. (Width [    20])", 20},
    {"", 516, "Compilation Buffer full. (Width [     0])", 0},
    // 518 and 519 judged against the last entry of the name.
    {"SUBSTR('A')", 518, "Too few arguments in function [SUBSTR]"},
    {"SUBSTR('A', 1, 2, 3)", 519, "Too many arguments in function [SUBSTR]"},
    {"DATE(1)", 519, "Too many arguments in function [DATE]"},
    {"SEARCHKEY(1)", 518, "Too few arguments in function [SEARCHKEY]"},
    {"{LOCAL()}", 518, "Too few arguments in function [LOCAL]"},
    {"{PARA()}", 518, "Too few arguments in function [PARAMETERS]"},
    // 525: the whole source; the name cut to 16 characters.
    {"1 + NOSUCH(1)", 525, "Invalid Function [NOSUCH] in expression\n[1 + NOSUCH(1)]"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ()", 525,
     "Invalid Function [ABCDEFGHIJKLMNOP] in expression\n[ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ()]"},
    {"SUB(1, 2)", 525, "Invalid Function [SUB] in expression\n[SUB(1, 2)]"},
    {"FUNCTION(1)", 525, "Invalid Function [FUNCTION] in expression\n[FUNCTION(1)]"},
    // 527: BREAK is judged where it is written.
    {"BREAK", 527, "Misplaced Break/Continue in expression\n[BREAK]"},
    {"{A; CONTINUE}", 527, "Misplaced Break/Continue in expression\n[CONTINUE}]"},
    {"WHILE(A) {FUNCTION F() BREAK; F()}", 527, "Misplaced Break/Continue in expression\n[BREAK; F()}]"},
    // 528.
    {"LOCAL(A, B)", 528, "Misplaced Local/Parameters in expression\n[LOCAL(A, B)]"},
    {"1 + PARAMETERS(A)", 528, "Misplaced Local/Parameters in expression\n[PARAMETERS(A)]"},
    {"{FUNCTION F(X) PARAMETERS(Y); F(1)}", 528, "Misplaced Local/Parameters in expression\n[PARAMETERS(Y); F(1)}]"},
    {"{FUNCTION F(X) {PARAMETERS(Y); Y}; F(1)}", 528,
     "Misplaced Local/Parameters in expression\n[PARAMETERS(Y); Y}; F(1)}]"},
    // 104: an operand or a separator that is not there.
    {"1 +", 104, "The expression [1 +] invalid or not supported\nin the index\n[]"},
    {"- -X", 104, "The expression [-X] invalid or not supported\nin the index\n[]"},
    {"F(1 2)", 104, "The expression [2)] invalid or not supported\nin the index\n[]"},
    {"F(1,", 104, "The expression [F(1,] invalid or not supported\nin the index\n[]"},
    {"{FUNCTION F 1}", 104, "The expression [F 1}] invalid or not supported\nin the index\n[]"},
    {": B", 104, "The expression [: B] invalid or not supported\nin the index\n[]"},
    {"X := ;", 104, "The expression [;] invalid or not supported\nin the index\n[]"},
    {"A->", 104, "The expression [A->] invalid or not supported\nin the index\n[]"},
    // Over-long texts and names are refused before they are copied.
    {"'" + kLong + "'", 104,
     "The expression ['" + kLong.substr(0, 63) + "] invalid or not supported\nin the index\n[]"},
    {"1 + " + kLong, 104, "The expression [" + kLong.substr(0, 64) + "] invalid or not supported\nin the index\n[]"},
    {std::string(40, 'Q') + "->A", 104,
     "The expression [" + std::string(40, 'Q') + "->A] invalid or not supported\nin the index\n[]"},
    {"{FUNCTION " + std::string(32, 'F') + "() 1}", 104,
     "The expression [" + std::string(32, 'F') + "() 1}] invalid or not supported\nin the index\n[]"},
};

INSTANTIATE_TEST_SUITE_P(Table, CompilerErrors, ::testing::ValuesIn(kCases));

// Text after the statement is an error only for an index key.
TEST_F(LangTest, TrailingTextIsAnErrorOnlyInIndexMode) {
    uint16_t keyh = DBPARSERALLOCENVDLL(engine, 0, 1, nullptr, nullptr);
    TessParserEnv *key = DBPARSERLOCKENV(keyh);
    Compiled c = compile_in(key, "A B");
    EXPECT_EQ(c.result, 104);
    EXPECT_NE(c.message.find("The expression [A B] invalid or not supported\nin the index\n[]"), std::string::npos)
        << c.message;
    EXPECT_EQ(compile_in(key, "A /* comment */ ").result, 0);
    EXPECT_EQ(compile("A B").result, 0);
    DBPARSERUNLOCKENV(keyh);
    DBPARSERFREEENV(keyh);
}

// The token buffer holds 127 characters and a NUL: texts and names up to
// that compile, one more is refused.
TEST_F(LangTest, TokenBufferLimits) {
    const std::string text127(127, 't'), name127(127, 'N');
    Compiled c = compile("'" + text127 + "'");
    ASSERT_EQ(c.result, 0) << c.message;
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHCONST C '" + text127 + "'; END")));
    EXPECT_EQ(compile("'" + text127 + "t'").result, 104);
    c = compile(name127);
    ASSERT_EQ(c.result, 0) << c.message;
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHNAME '' " + name127 + "; END")));
    EXPECT_EQ(compile(name127 + "N").result, 104);
    EXPECT_EQ(compile(std::string(32, 'Q') + "->A").result, 0) << "an alias of 32 characters";
    EXPECT_EQ(compile(std::string(31, 'F') + "()").result, 525) << "looked up, and not found";
}

// Deep nesting ends in an error, not in a crashed stack.
TEST_F(LangTest, DeepNestingIsACleanError) {
    for (const char *open : {"(", "-(", "{", "A[", "F(", "IF(", "2^"}) {
        std::string text;
        for (int i = 0; i < 20000; ++i)
            text += open;
        text += "1";
        Compiled c = compile(text, 65535);
        EXPECT_EQ(c.result, 104) << open;
    }
    // Long flat texts are no problem until the buffer is full.
    std::string sum = "1";
    for (int i = 0; i < 3000; ++i)
        sum += "+1";
    EXPECT_EQ(compile(sum).result, 516);
}

}  // namespace
}  // namespace tess::test
