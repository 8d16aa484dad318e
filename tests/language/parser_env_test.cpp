// Parser environments: allocation, locking, the engine's own environment
// and its replacement by the host's, and compiles nested in other work.

#include <gtest/gtest.h>

#include <string>

#include "language/lang_fixture.h"

namespace tess::test {
namespace {

using ParserEnvTest = LangTest;

TEST_F(ParserEnvTest, HandlesLockToTheirEnvironmentOnly) {
    uint16_t other = DBPARSERALLOCENVDLL(engine, 4, 0, nullptr, nullptr);
    ASSERT_NE(other, 0);
    EXPECT_NE(other, envh);
    TessParserEnv *p = DBPARSERLOCKENV(other);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, env);
    DBPARSERUNLOCKENV(other);
    DBPARSERFREEENV(other);
    EXPECT_EQ(DBPARSERLOCKENV(other), nullptr) << "a freed handle locks nothing";
    EXPECT_EQ(DBPARSERLOCKENV(0), nullptr);
    DBPARSERFREEENV(0);
    DBPARSERUNLOCKENV(0);
    // Some other kind of handle is not an environment.
    uint16_t rp = TESSNEWCATCHDLL();
    EXPECT_EQ(DBPARSERLOCKENV(rp), nullptr);
    TESSFREECATCHDLL(rp);
}

TEST_F(ParserEnvTest, HostReplacesTheEnginesEnvironment) {
    uint16_t own = DBGETPARSERENVDLL(engine);
    ASSERT_NE(own, 0) << "made by DBINITDLL";
    TessParserEnv *key = DBPARSERLOCKENV(own);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(DBPARSERADDVAR(key, "X", 'C', "x", 1, 0), -1) << "no variable table";
    DBPARSERUNLOCKENV(own);

    uint16_t host = DBPARSERALLOCENVDLL(engine, 128, 0, fixture_compile_callback, nullptr);
    EXPECT_EQ(DBSETPARSERENVDLL(engine, host), own);
    DBPARSERFREEENV(own);
    EXPECT_EQ(DBGETPARSERENVDLL(engine), host);
    TessParserEnv *h = DBPARSERLOCKENV(host);
    EXPECT_EQ(DBPARSERADDVAR(h, "X", 'C', "x", 1, 0), 0);
    // The host's environment is not in index mode: trailing text passes.
    const char *src = "A B";
    char code[64];
    EXPECT_EQ(DBPARSERCOMPILE(h, &src, code, sizeof code), 0);
    DBPARSERUNLOCKENV(host);
    // The engine frees the environment it holds at the end.
    DBTHEENDDLL(&engine);
    EXPECT_EQ(DBPARSERLOCKENV(host), nullptr);
    ASSERT_EQ(DBINITDLL(8, 0, 0, 0, 4, 0, 1, &engine), 0);
}

// A host's compile callback that compiles other text while the outer
// compile waits for its answer.
TEST_F(ParserEnvTest, CompileInsideACompileLeavesTheOuterOneAsItWas) {
    const std::string outer = "{A := HOSTF(1); WHILE(B) {IF(C) BREAK; HOSTF(2)}; LOCAL(X); X}";
    Compiled reference = compile(outer);
    ASSERT_EQ(reference.result, 0) << reference.message;

    int inner_calls = 0;
    on_compile() = [&](TessParserEnv *e, const char *name, int16_t argc) -> int16_t {
        if (std::string(name) != "HOSTF" || argc != 1)
            return -1;
        ++inner_calls;
        char inner[128];
        const char *good = "SUBS(X, 2)";
        EXPECT_EQ(DBPARSERCOMPILE(e, &good, inner, sizeof inner), 0);
        EXPECT_EQ(DBPARSERRESULTLENGTH(e), 20);
        const char *bad = "{LOCAL(Q); NOSUCH()}";
        EXPECT_EQ(DBPARSERCOMPILE(e, &bad, inner, sizeof inner), 525);
        const char *full = "1 + 2";
        EXPECT_EQ(DBPARSERCOMPILE(e, &full, inner, 10), 516);
        return 7;
    };
    Compiled nested = compile(outer);
    EXPECT_EQ(inner_calls, 2);
    ASSERT_EQ(nested.result, 0) << nested.message;
    EXPECT_EQ(hex(nested.code), hex(reference.code));
    EXPECT_EQ(env->recovery, 0);
    EXPECT_EQ(env->code, nullptr);
}

// COUNT and SUM compile their condition while an execution is running:
// the execution's instruction pointer and recovery point must survive,
// and a failing condition is reported by the compile, not thrown at the
// execution.
TEST_F(ParserEnvTest, CompileDuringAnExecutionKeepsItsState) {
    unsigned char running[4] = {lang::kDrop, lang::kEnd, 0, 0};
    env->code = running + 1;
    env->recovery = 1;
    env->stack_count = 2;
    env->scratch_used = 40;
    env->scratch_mark = 12;
    env->user_area = 3;
    char buf[128];
    const char *good = "AMOUNT > 100";
    EXPECT_EQ(DBPARSERCOMPILE(env, &good, buf, sizeof buf), 0);
    const char *bad = "AMOUNT > ";
    EXPECT_EQ(DBPARSERCOMPILE(env, &bad, buf, sizeof buf), 104);
    EXPECT_EQ(env->code, running + 1);
    EXPECT_EQ(env->recovery, 1);
    EXPECT_EQ(env->stack_count, 2);
    EXPECT_EQ(env->scratch_used, 40);
    EXPECT_EQ(env->scratch_mark, 12);
    EXPECT_EQ(env->user_area, 3);
    env->code = nullptr;
    env->recovery = 0;
    env->stack_count = 0;
}

// Literals a host adds through the exports go where the compile is.
TEST_F(ParserEnvTest, ObjectExportsAppendConstants) {
    on_compile() = [&](TessParserEnv *e, const char *name, int16_t argc) -> int16_t {
        if (std::string(name) != "K" || argc != 0)
            return -1;
        DBPARSEROBJECTNUMBER(e, 2.5, 1);
        DBPARSEROBJECTLOGICAL(e, "F");
        DBPARSEROBJECTSTRING(e, "xy", 2);
        return 1;
    };
    Compiled c = compile("K()");
    ASSERT_EQ(c.result, 0) << c.message;
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHCONST R 1 2.5; PUSHCONST L F; PUSHCONST C xy; CALLHOST 1; END")));
    // A text too long for the signed length byte is refused.
    on_compile() = [&](TessParserEnv *e, const char *, int16_t) -> int16_t {
        DBPARSEROBJECTSTRING(e, std::string(200, 'x').c_str(), 200);
        return 1;
    };
    EXPECT_EQ(compile("K()").result, 104);
    // Outside a compile there is nowhere to put them: reported, no crash.
    DBPARSEROBJECTNUMBER(env, 1, 0);
    EXPECT_EQ(DBGETRESULTDLL(engine), 516);
}

}  // namespace
}  // namespace tess::test
