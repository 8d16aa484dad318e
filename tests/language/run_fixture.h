// Running expressions for the interpreter and built-in tests: compile a
// text in the fixture's environment, execute it, and describe the value
// as a test table writes it (type, text, length, decimals).  A number's
// text is its value printed with up to 10 significant digits.
//
// After every run the stack must be empty and the scratch area released;
// after a failed one the environment is reset as a host does.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "language/lang_fixture.h"
#include "tessdb.h"

namespace tess::test {

struct Value {
    int16_t code = 0;  // DBPARSEREXECUTE's result
    char type = 0;
    std::string text;  // the bytes, or the number printed
    int length = 0;    // DBPARSERRESULTLENGTH
    int decimals = 0;
    std::string message;  // the error report, when it failed
};

inline std::string number_text(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

class RunTest : public LangTest {
protected:
    // An environment without the compiler tests' host table, so that
    // every call reaches the built-in it names.
    void SetUp() override {
        LangTest::SetUp();
        DBPARSERUNLOCKENV(envh);
        DBPARSERFREEENV(envh);
        envh = DBPARSERALLOCENVDLL(engine, 128, 0, nullptr, nullptr);
        ASSERT_NE(envh, 0);
        env = DBPARSERLOCKENV(envh);
    }

    // Runs code that is already compiled (or assembled).
    Value execute(const std::vector<uint8_t> &code, char *record = nullptr, int16_t arg = 0, int16_t size = 512) {
        Value v;
        std::vector<char> result(static_cast<size_t>(size > 0 ? size : 0) + 8, '\x5A');
        v.code = DBPARSEREXECUTE(env, reinterpret_cast<const char *>(code.data()), record, arg, result.data(), size);
        for (size_t i = static_cast<size_t>(size > 0 ? size : 0); i < result.size(); ++i)
            EXPECT_EQ(result[i], '\x5A') << "result buffer overrun";
        if (v.code) {
            v.message = last_message();
            DBPARSERRESET(envh);
            // The fixture's lock went with the reset; take it again.
            env = DBPARSERLOCKENV(envh);
            return v;
        }
        EXPECT_EQ(env->stack_count, 0) << "items left on the stack";
        EXPECT_EQ(env->scratch_used, 0) << "scratch area not released";
        v.type = DBPARSERRESULTTYPE(env);
        v.length = DBPARSERRESULTLENGTH(env);
        v.decimals = DBPARSERRESULTDECIMALS(env);
        size_t n = static_cast<size_t>(std::max(std::min<int>(v.length, size), 0));
        if (v.type == 'R' && n >= 8) {
            double d;
            std::memcpy(&d, result.data(), sizeof d);
            v.text = number_text(d);
        } else {
            v.text.assign(result.data(), n);
        }
        return v;
    }

    // Compiles text (which must compile) and runs it.
    Value run(const std::string &text, char *record = nullptr, int16_t arg = 0, int16_t size = 512) {
        Compiled c = compile(text, 10240);
        EXPECT_EQ(c.result, 0) << "compiling " << text << ": " << c.message;
        if (c.result)
            return Value{c.result, 0, "", 0, 0, c.message};
        return execute(c.code, record, arg, size);
    }

    // The text of variable name, or "<none>" when there is none.
    std::string variable(const char *name) {
        int16_t i = DBPARSERSEEKVAR(env, name);
        if (i < 0)
            return "<none>";
        char buf[512];
        int16_t n = DBPARSERGETVAR(env, i, buf, sizeof buf);
        return std::string(buf, static_cast<size_t>(n));
    }
};

// One row of an expression table.
struct Case {
    const char *text;
    char type;
    const char *expected;  // text, or the number printed
    int length;
    int decimals;
};

inline void PrintTo(const Case &c, std::ostream *os) { *os << c.text; }

// A value against its case: no error, then type, text, length, decimals.
inline void expect_case(const Value &v, const Case &c) {
    ASSERT_EQ(v.code, 0) << v.message;
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.text, c.expected);
    EXPECT_EQ(v.length, c.length);
    EXPECT_EQ(v.decimals, c.decimals);
}

// An expression expected to fail with code.
struct Failure {
    const char *text;
    int16_t code;
};

inline void PrintTo(const Failure &f, std::ostream *os) { *os << f.text; }

}  // namespace tess::test
