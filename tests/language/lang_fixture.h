// A fixture for the language tests: an engine instance that reports errors
// (answered Yes, so the report returns), a parser environment with a
// variable table and a small host table behind its compile callback, and
// a compile helper that keeps the bytes and the message shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/bytecode.h"
#include "language/opcodes.h"
#include "language/parser_env.h"
#include "tessdb.h"

namespace tess::test {

// The host functions the fixture's callback knows.  A test may replace
// the callback's behaviour with on_compile.
inline std::function<int16_t(TessParserEnv *, const char *, int16_t)> &on_compile() {
    static std::function<int16_t(TessParserEnv *, const char *, int16_t)> f;
    return f;
}

inline int16_t fixture_compile_callback(TessParserEnv *env, const char *name, int16_t argc) {
    if (on_compile())
        return on_compile()(env, name, argc);
    std::string n = name;
    if (n == "HOSTF" && argc == 1)
        return 7;
    if (n == "ZERO" && argc == 0)
        return 0;
    if (n == "SUBSTR" && argc == 2)
        return 300;  // hides the built-in of the same count
    return -1;
}

struct Compiled {
    int16_t result = 0;
    Bytes code;           // result-length bytes
    std::string message;  // the error report's text, empty on success
    size_t stopped = 0;   // where scanning stopped, from the start of the text
};

class LangTest : public ::testing::Test {
protected:
    uint16_t engine = 0;
    uint16_t envh = 0;
    TessParserEnv *env = nullptr;

    void SetUp() override {
        ASSERT_EQ(DBINITDLL(8, 0, 0, 0, 4, 0, 1, &engine), 0);
        TESSSETDEFAULTANSWERDLL(TESS_IDYES);
        envh = DBPARSERALLOCENVDLL(engine, 128, 0, fixture_compile_callback, nullptr);
        ASSERT_NE(envh, 0);
        env = DBPARSERLOCKENV(envh);
        ASSERT_NE(env, nullptr);
    }

    void TearDown() override {
        on_compile() = nullptr;
        DBPARSERUNLOCKENV(envh);
        DBPARSERFREEENV(envh);
        DBTHEENDDLL(&engine);
        TESSSETDEFAULTANSWERDLL(0);
    }

    static std::string last_message() {
        char buf[1024] = {};
        TESSLASTMESSAGEDLL(buf, sizeof buf);
        return buf;
    }

    Compiled compile_in(TessParserEnv *e, const std::string &text, uint16_t capacity = 2048) {
        Compiled c;
        std::vector<char> buf(capacity + 16, '\x5A');
        const char *src = text.c_str();
        c.result = DBPARSERCOMPILE(e, &src, buf.data(), capacity);
        c.stopped = static_cast<size_t>(src - text.c_str());
        if (c.result)
            c.message = last_message();
        int16_t n = DBPARSERRESULTLENGTH(e);
        c.code.assign(buf.begin(), buf.begin() + (n > 0 ? n : 0));
        for (size_t i = capacity; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], '\x5A') << "code buffer overrun compiling " << text;
        return c;
    }

    Compiled compile(const std::string &text, uint16_t capacity = 2048) { return compile_in(env, text, capacity); }
};

}  // namespace tess::test
