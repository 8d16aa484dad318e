// A host program that adds functions through the two callbacks and works
// on the value stack with the exported stack routines, as the desktop
// program and plug-in libraries do.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/run_fixture.h"
#include "support/fixtures.h"
#include "support/table_builder.h"

namespace tess::test {
namespace {

// Two callbacks add twelve functions to the expression language, and the tests drive them through
// whole expressions and through direct calls of the stack routines. While an expression compiles,
// host_compile turns a name and argument count into an identifier; when the code runs,
// host_execute receives that identifier, takes the arguments off the value stack and leaves a
// result there. The Host fixture puts an environment with both callbacks in place of the inherited
// one, so run() reaches them. The memo test uses the same functions on a table whose memo file it
// builds by hand.
enum HostId : int16_t {
    kZero,
    kTwice,
    kGreet,
    kFail,
    kNothing,
    kEval,
    kMemoLen,
    kDateNum,
    kEmpty,
    kFirst,
    kAddTemp,
    kLen
};

struct HostFunction {
    const char *name;
    int16_t argc;
};

// An entry's position is the identifier the compiler gets, so the order must match HostId: TWICE
// at index 1 is kTwice. An entry out of place would still compile, then run another function's
// case.
const HostFunction kHostTable[] = {{"ZERO", 0},    {"TWICE", 1}, {"GREET", 1},   {"FAIL", 0},
                                   {"NOTHING", 0}, {"EVAL", 1},  {"MEMOLEN", 1}, {"DATENUM", 1},
                                   {"EMPTY", 0},   {"FIRST", 2}, {"ADDTEMP", 0}, {"LEN", 1}};

// Name and argument count must both match. The result -1 leaves the name to the built-ins, which
// is why SPACE and ARRAY work in the cases below; 0 is a valid identifier, not a failure.
int16_t host_compile(TessParserEnv *, const char *name, int16_t argc) {
    for (int16_t i = 0; i < static_cast<int16_t>(std::size(kHostTable)); ++i)
        if (std::strcmp(kHostTable[i].name, name) == 0 && kHostTable[i].argc == argc)
            return i;
    return -1;
}

// Copies by length, since an item's text need not end in a null byte (ADDTEMP pushes three bytes
// without one). Null data or a length of 0 gives an empty string.
std::string text_of(const TessValueItem &item) {
    return item.data && item.length > 0 ? std::string(item.data, static_cast<size_t>(item.length)) : std::string();
}

// Arguments come off the stack last one first. Text is copied out before DBPARSERFREETEMP, because
// the item may point into the temporary being freed. A nonzero return becomes the error of the
// run.
int16_t host_execute(TessParserEnv *env, uint16_t id) {
    TessValueItem a{}, b{};
    switch (id) {
    case kZero: DBPARSERPUSHNUMBER(env, 0, 0); return 0;
    case kTwice: {
        DBPARSERPOP(env, &a);
        double d = 0;
        DBPARSERGETNUMBER(env, &a, &d);
        DBPARSERFREETEMP(env, &a);
        // The argument's decimals go with the result: 1.25 has 2, so the doubled 2.5 is pushed
        // with 2 as well.
        DBPARSERPUSHNUMBER(env, 2 * d, a.decimals);
        return 0;
    }
    case kGreet: {
        DBPARSERPOPTYPE(env, &a, 'C');
        std::string s = "Hello, " + text_of(a);
        DBPARSERFREETEMP(env, &a);
        DBPARSERPUSHTEMP(env, 'C', s.data(), static_cast<int16_t>(s.size()), 0);
        return 0;
    }
    case kFail: return 529;
    case kNothing: return 0;
    case kEval: {
        // Compiles its argument and runs it inside the execution.
        DBPARSERPOPTYPE(env, &a, 'C');
        std::string source = text_of(a);
        DBPARSERFREETEMP(env, &a);
        char code[256];
        const char *src = source.c_str();
        if (int16_t rc = DBPARSERCOMPILE(env, &src, code, sizeof code))
            return rc;
        // The value this run leaves on the stack serves as EVAL's own result, so nothing is pushed
        // here: EVAL('1 + 2') leaves 3 for the caller to multiply.
        DBPARSERRUN(env, code);
        return 0;
    }
    case kMemoLen: {
        // Accepts a memo as text.
        DBPARSERPOP(env, &a);
        DBPARSERGETMEMO(env, &a);
        bool text = a.type == 'C' || a.type == 'M';
        std::string s = text_of(a);
        DBPARSERFREETEMP(env, &a);
        if (!text)
            return 507;
        DBPARSERPUSHNUMBER(env, static_cast<double>(s.size()), 0);
        return 0;
    }
    case kDateNum: {
        DBPARSERPOP(env, &a);
        double d = 0;
        DBPARSERGETNUMBER(env, &a, &d);  // 507 on anything but a number
        DBPARSERFREETEMP(env, &a);
        DBPARSERPUSHNUMBER(env, d, 0);
        return 0;
    }
    // A null pointer with length 0 is a valid empty text: EMPTY() + 'x' gives 'x'.
    case kEmpty: DBPARSERPUSHITEM(env, 'C', nullptr, 0, 0, -3, 0, 0, 0); return 0;
    case kFirst: {
        // Looks at its first argument without popping it first.
        DBPARSERPOPITEM(env, 2, &a);
        std::string first = text_of(a);
        DBPARSERPOP(env, &b);
        DBPARSERFREETEMP(env, &b);
        DBPARSERPOP(env, &a);
        DBPARSERFREETEMP(env, &a);
        DBPARSERPUSHTEMP(env, 'C', first.data(), static_cast<int16_t>(first.size()), 0);
        return 0;
    }
    case kAddTemp: {
        int16_t origin = 0;
        uint16_t memory = 0;
        // The origin and memory reported here must go into the pushed item unchanged, as they tell
        // the engine how to release the bytes later.
        char *p = DBPARSERADDTEMP(env, 3, &origin, &memory);
        std::memcpy(p, "abc", 3);
        DBPARSERPUSHITEM(env, 'C', p, 3, 0, origin, 0, memory, 0);
        return 0;
    }
    case kLen: {
        DBPARSERPOP(env, &a);
        DBPARSERFREETEMP(env, &a);
        // The fixed 99 shows which LEN ran, since the built-in would give 3 for 'abc'.
        DBPARSERPUSHNUMBER(env, 99, 0);
        return 0;
    }
    }
    return 525;
}

class Host : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // The inherited environment has no host callbacks, so it is unlocked and freed first. Both
        // envh and env are then replaced, because the helpers work through them.
        DBPARSERUNLOCKENV(envh);
        DBPARSERFREEENV(envh);
        envh = DBPARSERALLOCENVDLL(engine, 128, 0, host_compile, host_execute);
        ASSERT_NE(envh, 0);
        env = DBPARSERLOCKENV(envh);
    }
};

class HostCalls : public Host, public ::testing::WithParamInterface<Case> {};

TEST_P(HostCalls, GiveTheirValue) { expect_case(run(GetParam().text), GetParam()); }

// Each row holds the expression, then the type, text, length and decimals expected. A number has
// length 8, the size of its double, however many digits it shows.
const Case kHostCases[] = {
    // Identifiers start at 0.
    {"ZERO() + 1", 'R', "1", 8, 0},
    {"TWICE(21)", 'R', "42", 8, 0},
    {"TWICE(1.25)", 'R', "2.5", 8, 2},
    {"TWICE(TWICE(2))", 'R', "8", 8, 0},
    {"GREET('Ann')", 'C', "Hello, Ann", 10, 0},
    {"LEN(GREET(SPACE(300)))", 'R', "99", 8, 0},
    {"EVAL('1 + 2') * 2", 'R', "6", 8, 0},
    {"EVAL('{FUNCTION F(N) N * N; F(7)}') - 9", 'R', "40", 8, 0},
    {"ADDTEMP() + 'd'", 'C', "abcd", 4, 0},
    {"EMPTY() + 'x'", 'C', "x", 1, 0},
    {"FIRST('a', 2) + FIRST('b', 'c')", 'C', "ab", 2, 0},
    // A host function hides a built-in of the same name and count.
    {"LEN('abc')", 'R', "99", 8, 0},
    {"LEN(ARRAY(1, 2))", 'R', "99", 8, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, HostCalls, ::testing::ValuesIn(kHostCases));

TEST_F(Host, AHostErrorReachesTheCaller) {
    Value v = run("FAIL()");
    EXPECT_EQ(v.code, 529);
    EXPECT_NE(v.message.find("DBParserExecute"), std::string::npos) << v.message;
    EXPECT_EQ(run("1 + TWICE(FAIL())").code, 529);
    // The stack routines' errors unwind through the host function.
    EXPECT_EQ(run("GREET(1)").code, 507);
    EXPECT_EQ(run("DATENUM(DATE())").code, 507);
    EXPECT_EQ(run("TWICE('x')").code, 507);
    EXPECT_EQ(run("EVAL('1 +')").code, 104) << "the compile error of the host's text";
    EXPECT_EQ(run("EVAL('1 + .T.')").code, 507);
    // A function that pushes nothing leaves the next operation short.
    EXPECT_EQ(run("1 + NOTHING()").code, 506);
    // After all of it the environment works as before.
    EXPECT_EQ(run("TWICE(4)").text, "8");
}

TEST_F(Host, WithoutAnExecuteCallbackACallDoesNothing) {
    uint16_t plain = DBPARSERALLOCENVDLL(engine, 8, 0, host_compile, nullptr);
    TessParserEnv *p = DBPARSERLOCKENV(plain);
    // The block drops the 1 before the call, and ZERO pushes nothing without a callback, so no
    // value is left for the result and the run ends with 506.
    Compiled c = compile_in(p, "{1; ZERO()}");
    ASSERT_EQ(c.result, 0);
    char out[8];
    EXPECT_EQ(DBPARSEREXECUTE(p, reinterpret_cast<const char *>(c.code.data()), nullptr, 0, out, sizeof out), 506);
    DBPARSERRESET(plain);
    DBPARSERFREEENV(plain);
}

TEST_F(Host, StackRoutinesOutsideAnExecutionReportAndReturnTheirError) {
    TessValueItem item{};
    EXPECT_EQ(DBPARSERPOP(env, &item), 506);
    EXPECT_NE(last_message().find("Stack empty in expression execution"), std::string::npos);
    EXPECT_EQ(DBPARSERPOPITEM(env, 1, &item), 506);
    ASSERT_EQ(DBPARSERPUSHNUMBER(env, 5, 0), 0);
    EXPECT_EQ(DBPARSERPOPTYPE(env, &item, 'C'), 507);
    EXPECT_EQ(env->stack_count, 0) << "popped all the same";
    DBPARSERFREETEMP(env, &item);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(DBPARSERPUSHLOGICAL(env, i % 2), 0) << i;
    EXPECT_EQ(DBPARSERPUSHLOGICAL(env, 1), 514);
    EXPECT_EQ(env->stack_count, 128);
    // Position 128 is the bottom item, pushed with i = 0 and so false; position 1 is the top,
    // pushed with i = 127 and so true.
    ASSERT_EQ(DBPARSERPOPITEM(env, 128, &item), 0);
    EXPECT_EQ(DBPARSERGETLOGICAL(env, &item), 0);
    ASSERT_EQ(DBPARSERPOPITEM(env, 1, &item), 0);
    EXPECT_EQ(DBPARSERGETLOGICAL(env, &item), 1);
    // The return value is the count asked for, 200, although just 128 items were there to drop.
    EXPECT_EQ(DBPARSERDECSTACK(env, 200), 200);
    EXPECT_EQ(env->stack_count, 0) << "never below 0";
    // A long temporary gets a block of its own; freeing it releases it.
    std::string long_text(300, 'q');
    ASSERT_EQ(DBPARSERPUSHTEMP(env, 'C', long_text.data(), 300, 0), 0);
    ASSERT_EQ(DBPARSERPOP(env, &item), 0);
    EXPECT_EQ(item.origin, -4);
    EXPECT_EQ(text_of(item), long_text);
    DBPARSERFREETEMP(env, &item);
    EXPECT_EQ(item.memory, 0);
    DBPARSERRESET(envh);
    // The reset also gives up the lock, so the environment is locked again for what follows.
    env = DBPARSERLOCKENV(envh);
}

// A memo field reaches a host as "M": it is text only once loaded.
TEST_F(Host, MemosAreReadWhenTheValueIsNeeded) {
    TempDir dir;
    // BODY holds the block number of its text in the memo file: record 1 points to block 1, and
    // the blank in record 2 means no memo. The 0x83 marks a dBASE table with a memo file.
    write_table(dir.file("NOTES.DBF"), {{"TITLE", 'C', 5}, {"BODY", 'M', 10}},
                {{{"one", "1"}, false}, {{"two", ""}, false}}, 0x83);
    // Two blocks of 512 bytes: block 0 is the header, and block 1 starts at offset 512 with the
    // text, ended by two 0x1A bytes.
    std::string memo(1024, '\0');
    memo[0] = 2;  // next free block
    std::string text = "The quick brown fox";
    memo.replace(512, text.size(), text);
    memo[512 + text.size()] = 0x1A;
    memo[513 + text.size()] = 0x1A;
    write_file(dir.file("NOTES.DBT"), memo);
    ASSERT_EQ(DBUSEDLL(engine, dir.file("NOTES.DBF").c_str()), 0);
    ASSERT_EQ(DBGOTODLL(engine, 1), 0);

    EXPECT_EQ(run("MEMOLEN(BODY)").text, "19");
    EXPECT_EQ(run("LEN(BODY)").text, "99") << "the host's LEN";
    EXPECT_EQ(run("'fox' $ BODY").text, "T");
    EXPECT_EQ(run("'cat' $ BODY").text, "F");
    // GREET asks for type C and never loads the memo, so it is refused, while MEMOLEN loads it
    // first. The operators + and = refuse a memo too, but $ accepts one.
    EXPECT_EQ(run("GREET(BODY)").code, 507);
    EXPECT_EQ(run("BODY + 'x'").code, 507);
    EXPECT_EQ(run("BODY = BODY").code, 507);
    Value v = run("BODY");
    EXPECT_EQ(v.type, 'M');
    EXPECT_EQ(v.text, text);
    EXPECT_EQ(v.length, 19);
    // A variable takes the text as character.
    EXPECT_EQ(run("{X := BODY; X}").text, text);
    int16_t i = DBPARSERSEEKVAR(env, "X");
    ASSERT_GE(i, 0);
    EXPECT_EQ(env->vars[static_cast<size_t>(i)].type, 'C');
    EXPECT_EQ(run("ARRAY(BODY)[1] + '.'").text, text + ".");
    // A text stored into a memo field goes to the memo file; the value of
    // the assignment is the memo as stored.
    v = run("BODY := 'new ' + TITLE");
    EXPECT_EQ(v.type, 'M');
    // TITLE is 5 wide and keeps its padding, so 4 + 5 gives 9 characters.
    EXPECT_EQ(v.text, "new one  ");
    EXPECT_EQ(run("MEMOLEN(BODY)").text, "9");
    EXPECT_EQ(run("BODY := 1").code, 507);
    ASSERT_EQ(DBGOTODLL(engine, 2), 0);
    EXPECT_EQ(run("MEMOLEN(BODY)").text, "0");
    // The 603 characters do not fit in one 512-byte block, so this also covers a memo that runs on
    // into a second.
    EXPECT_EQ(run("MEMOLEN(BODY := SPACE(600) + 'end')").text, "603");
    // Both texts are in the memo file when the table is opened again.
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    ASSERT_EQ(DBUSEDLL(engine, dir.file("NOTES.DBF").c_str()), 0);
    ASSERT_EQ(DBGOTODLL(engine, 1), 0);
    EXPECT_EQ(run("BODY").text, "new one  ");
    ASSERT_EQ(DBGOTODLL(engine, 2), 0);
    EXPECT_EQ(run("RIGHT(ARRAY(BODY)[1], 4)").text, " end");
}

}  // namespace
}  // namespace tess::test
