// Random and mutated source texts.  Whatever the text, a compile must end
// in success or one of the compiler's own errors, never write past the
// capacity it was given, leave the environment's state as it found it,
// and on success produce code whose every path decodes to END.  What
// compiled is then run: any error is fine, a crash, a read outside the
// storage (the sanitizer build) or a state left behind is not.  Runs are
// bounded by an instruction budget, since WHILE(.T.) compiles too.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "language/lang_fixture.h"
#include "support/fixtures.h"
#include "support/table_builder.h"

namespace tess::test {
namespace {

// clang-format off
const char *const kPieces[] = {
    "IF(", "WHILE(", "WHIL(", "FOR(", "{", "}", "(", ")", "[", "]", ";", ",", ":=", ":", "+", "-", "*", "/",
    "%", "^", "**", "++", "--", "#", "$", "=", "==", "<", ">", "<=", ">=", "<>", "!=", "!", ".T.", ".F.",
    ".NOT.", ".AND.", ".OR.", "NOT ", "AND ", "OR ", "TRUE", "FALSE", "BREAK", "BREAK(", "CONTINUE", "RETURN",
    "RETURN(", "LOCAL(", "PARAMETERS(", "PARA(", "FUNCTION ", "FUNC ", "ELSE ", "A", "B", "X", "F(", "F", "M->X",
    "CUST->NAME", "cust->amount", "CUST->NOPE", "Q->Z", "->", "SUBS(", "SUBSTR(", "ARRAY(", "HOSTF(", "DELE(",
    "1", "2.5", ".5", "'s'", "\"t\"", "'", "\"", "/*", "*/", " ", "\t", "\n", "NAME", "AMOUNT", "A#B", "@",
    "LEN(", "STR(", "SPACE(", "TRIM(", "IIF(", "CREATEVAR(", "DELETEVAR(", "CELLS(", "GROUP(", "CFIELD(", "DATE()",
    "FIRSTUP(", "AT(", "DESCEND(", "REPLICATE(", "LEFT(", "RIGHT(", "NTOS(", "VAL(", "CTOD(", "MIN(", "300",
    "-1", "0", "40000", "X[", "X := ", "++X", "--X", "M->X := ", "CUST->AMOUNT := ",
};
// clang-format on

const char *const kSeeds[] = {
    "IF(A) 1 ELSE 2",
    "{FUNCTION F(N) IF(N < 2) 1 ELSE N * F(N - 1); F(5)}",
    "FOR(I := 1; I < 3; ++I) X",
    "WHILE(A) {LOCAL(X); IF(B) BREAK(X); CONTINUE}",
    "{PARAMETERS(A, B); A * B}",
    "CUST->AMOUNT := SUBS(NAME, 2) + ARRAY(1, 'A')[1]",
    "{FUNCTION G() RETURN; FUNCTION H(X, Y) {LOCAL(Z); Z := X + Y}; H(G(), 2)}",
    "NOT A = B .AND. -X^2 # 3 $ 'abc' .OR. M->Y",
    "{X := 0; WHILE(.T.) X := X + 1}",
    "{FUNCTION F(N) F(N + 1); F(1)}",
    "{A := ARRAY(1, 'x', ARRAY(2)); A[3][1] := A; LEN(A[3][1]) + DELETEVAR('A')}",
    "{X := 'ab'; X + (X := SPACE(300)) + SUBSTR(X, 2, 3) + STR(1) + {Y := 1; STR(2)}}",
    "IIF(CREATEVAR('Q'), Q := CELLS(3), DELETEVAR('Q'))[2]",
    "{CUST->NAME := FIRSTUP(NAME); ++CUST->AMOUNT; GROUP(NAME, 99) + CFIELD(AMOUNT)}",
};

const std::set<int> kCompileErrors = {0, 47, 66, 104, 502, 503, 516, 518, 519, 525, 527, 528};

// What the compile callback's functions do when they run: take their
// arguments and leave one value, as a host's functions must.
int16_t fuzz_execute_callback(TessParserEnv *env, uint16_t id) {
    int args = id == 7 ? 1 : id == 300 ? 2 : 0;
    for (int i = 0; i < args; ++i) {
        TessValueItem item{};
        DBPARSERPOP(env, &item);
        DBPARSERFREETEMP(env, &item);
    }
    return DBPARSERPUSHNUMBER(env, id, 0);
}

std::string escaped(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

class CompilerFuzz : public ::testing::Test {
protected:
    TempDir dir;
    uint16_t engine = 0;
    uint16_t hosth = 0;
    std::mt19937 rng{20240101u};

    void SetUp() override {
        // Errors are not shown: thousands of them follow.
        ASSERT_EQ(DBINITDLL(8, 0, 0, 0, 4, 0, 0, &engine), 0);
        write_rows(dir.file("CUST.DBF"), {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}}, {{"SMITH", "1.00"}});
        ASSERT_EQ(DBUSEDLL(engine, dir.file("CUST.DBF").c_str()), 0);
        hosth = DBPARSERALLOCENVDLL(engine, 128, 0, fixture_compile_callback, fuzz_execute_callback);
    }

    void TearDown() override {
        DBPARSERFREEENV(hosth);
        DBTHEENDDLL(&engine);
    }

    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

    std::string token_soup() {
        std::string s;
        size_t n = 1 + below(40);
        for (size_t i = 0; i < n; ++i)
            s += kPieces[below(std::size(kPieces))];
        if (below(8) == 0)
            s += std::string(100 + below(60), 'Z');  // around the 127-character limit
        return s;
    }

    std::string random_bytes() {
        std::string s(below(64), ' ');
        for (char &c : s)
            c = static_cast<char>(1 + below(255));
        return s;
    }

    std::string mutated() {
        std::string s = kSeeds[below(std::size(kSeeds))];
        size_t edits = 1 + below(6);
        for (size_t i = 0; i < edits; ++i) {
            size_t at = s.empty() ? 0 : below(s.size() + 1);
            switch (below(4)) {
            case 0: s.insert(at, 1, static_cast<char>(1 + below(255))); break;
            case 1:
                if (at < s.size())
                    s.erase(at, 1 + below(4));
                break;
            case 2: s.insert(at, kPieces[below(std::size(kPieces))]); break;
            default: {
                std::string other = kSeeds[below(std::size(kSeeds))];
                size_t from = below(other.size());
                s.insert(at, other.substr(from, below(other.size() - from + 1)));
            }
            }
        }
        return s;
    }

    // Compiles text with the given capacity; returns a complaint or "".
    std::string check(TessParserEnv *env, const std::string &text, uint16_t capacity) {
        constexpr size_t kGuard = 64;
        std::vector<char> buf(static_cast<size_t>(capacity) + kGuard, '\x5A');
        const char *src = text.c_str();
        int16_t r = DBPARSERCOMPILE(env, &src, buf.data(), capacity);
        if (!kCompileErrors.count(r))
            return "unexpected result " + std::to_string(r);
        for (size_t i = capacity; i < buf.size(); ++i)
            if (buf[i] != '\x5A')
                return "wrote past the capacity " + std::to_string(capacity);
        if (src < text.c_str() || src > text.c_str() + text.size())
            return "source pointer outside the text";
        if (env->recovery != 0 || env->code != nullptr || env->cs.active)
            return "environment state not restored";
        int16_t len = DBPARSERRESULTLENGTH(env);
        if (len < 0 || len > capacity)
            return "result length " + std::to_string(len) + " beyond the capacity";
        if (r == 0) {
            Bytes code(buf.begin(), buf.begin() + len);
            std::string bad = check_code(code);
            if (!bad.empty())
                return "malformed code: " + bad + " [" + hex(code) + "]";
            if (code.empty() || code.back() != 0)
                return "code does not end with END";
            return run(env, code);
        }
        return "";
    }

    // The names the generators use, as numbers and an array, so that runs
    // get past their first reference; and room for the variables runs
    // make, which would otherwise fill the table for good.
    static void fresh_variables(TessParserEnv *env) {
        if (env->var_capacity == 0 || (env->var_count > 0 && env->var_count < 64))
            return;
        while (env->var_count > 0)
            DBPARSERDELETEVAR(env, 0);
        double one = 1;
        for (const char *name : {"A", "B", "N", "Y"})
            DBPARSERADDVAR(env, name, 'R', reinterpret_cast<const char *>(&one), 8, 0);
        TessElement elements[2] = {{'R', reinterpret_cast<char *>(&one), 8, 0, 0}, {'C', nullptr, 0, 0, 0}};
        DBPARSERADDVAR(env, "X", 'V', reinterpret_cast<const char *>(elements), 2, 0);
    }

    // Runs code that compiled; returns a complaint or "".
    std::string run(TessParserEnv *env, const Bytes &code) {
        fresh_variables(env);
        env->step_limit = 5000;
        char result[64];
        int16_t r =
            DBPARSEREXECUTE(env, reinterpret_cast<const char *>(code.data()), nullptr, 0, result, sizeof result);
        env->step_limit = 0;
        if (r < 0)
            return "execution result " + std::to_string(r);
        if (env->recovery != 0 || env->code != nullptr || env->run_depth != 0 || env->stack_floor != 0)
            return "execution state not restored";
        if (r == 0 && (env->stack_count != 0 || env->scratch_used != 0))
            return "a successful run left items or temporaries behind";
        if (r == 0 && (DBPARSERRESULTLENGTH(env) < 0 || DBPARSERRESULTLENGTH(env) > static_cast<int>(sizeof result)))
            return "result length beyond the buffer";
        if (r) {
            // As a host does after a failure; the reset takes the lock too.
            DBPARSERRESET(env->handle);
            DBPARSERLOCKENV(env->handle);
            if (env->stack_count != 0 || env->scratch_used != 0)
                return "the reset left items behind";
        }
        ++executed;
        succeeded += r == 0;
        return "";
    }

    long executed = 0;
    long succeeded = 0;
};

TEST_F(CompilerFuzz, RandomAndMutatedTextsCompileSafely) {
    TessParserEnv *host = DBPARSERLOCKENV(hosth);
    TessParserEnv *key = DBPARSERLOCKENV(DBGETPARSERENVDLL(engine));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(key, nullptr);
    // The seeds as written, among them loops without end and a function
    // that calls itself without end.
    for (const char *seed : kSeeds) {
        long before = executed;
        ASSERT_EQ(check(host, seed, 10240), "") << seed;
        EXPECT_EQ(executed, before + 1) << seed << " did not compile";
    }
    EXPECT_GT(succeeded, 0);
    const uint16_t capacities[] = {0, 1, 16, 128, 256, 10240};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    long runs = 0, compiled = 0;
    while (std::chrono::steady_clock::now() < deadline && runs < 400000) {
        std::string text;
        switch (below(3)) {
        case 0: text = token_soup(); break;
        case 1: text = random_bytes(); break;
        default: text = mutated(); break;
        }
        TessParserEnv *env = below(4) == 0 ? key : host;
        uint16_t capacity = capacities[below(std::size(capacities))];
        std::string complaint = check(env, text, capacity);
        ASSERT_EQ(complaint, "") << "text: \"" << escaped(text) << "\" capacity " << capacity;
        ++runs;
        compiled += DBPARSERRESULTLENGTH(env) > 1;
    }
    // The generators must reach the grammar, not only its error paths.
    EXPECT_GT(compiled, runs / 20) << runs << " runs";
    EXPECT_GT(executed, runs / 20) << runs << " runs";
    DBPARSERUNLOCKENV(DBGETPARSERENVDLL(engine));
    DBPARSERUNLOCKENV(hosth);
}

}  // namespace
}  // namespace tess::test
