// libFuzzer target for the compiler and the interpreter.  The first byte
// of an input picks the environment (the host's, with variables and both
// callbacks, or the engine's own in index mode) and the capacity of the
// code buffer; the rest, up to a NUL, is the source text.  Aborts when a
// compile writes past its capacity, returns something that is not a
// compile result, leaves the environment's state behind, or succeeds with
// code that does not decode; then runs what compiled, within an
// instruction budget, and aborts when the run leaves its state behind.
// Crashes and reads outside any storage are the sanitizers' to find.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "language/bytecode.h"
#include "language/parser_env.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace {

uint16_t g_engine = 0;
uint16_t g_host = 0;
std::string g_dir;

int16_t host_callback(TessParserEnv *, const char *name, int16_t argc) {
    return std::strcmp(name, "HOSTF") == 0 && argc == 1 ? 7 : -1;
}

// HOSTF takes its argument and leaves a number, as a host function must.
int16_t host_execute(TessParserEnv *env, uint16_t id) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    DBPARSERFREETEMP(env, &item);
    return DBPARSERPUSHNUMBER(env, id, 0);
}

void fail(const char *what) {
    std::fprintf(stderr, "compiler_fuzz: %s\n", what);
    std::abort();
}

void tear_down() {
    DBPARSERFREEENV(g_host);
    DBTHEENDDLL(&g_engine);
    std::remove((g_dir + "/CUST.DBF").c_str());
    rmdir(g_dir.c_str());
}

void set_up() {
    if (DBINITDLL(8, 0, 0, 0, 4, 0, 0, &g_engine) != 0)
        fail("no engine");
    // A table, so that alias->field and bare names in index mode bind.
    char dir[] = "/tmp/tessfuzzXXXXXX";
    if (!mkdtemp(dir))
        fail("no scratch directory");
    g_dir = dir;
    std::string table = std::string(dir) + "/CUST.DBF";
    tess::test::write_rows(table, {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}}, {{"SMITH", "1.00"}});
    if (DBUSEDLL(g_engine, table.c_str()) != 0)
        fail("cannot open the table");
    g_host = DBPARSERALLOCENVDLL(g_engine, 128, 0, host_callback, host_execute);
    std::atexit(tear_down);
}

// Runs code that compiled, with no variables left by earlier inputs: an
// input must run the same alone as in a sequence (an array grown a little
// by each of many inputs once made a single copy of it outlast the
// timeout, and no input alone showed it).
void run(TessParserEnv *env, uint16_t handle, const tess::test::Bytes &code) {
    while (env->var_count > 0)
        DBPARSERDELETEVAR(env, 0);
    env->step_limit = 5000;
    char result[64];
    int16_t r = DBPARSEREXECUTE(env, reinterpret_cast<const char *>(code.data()), nullptr, 0, result, sizeof result);
    env->step_limit = 0;
    if (r < 0)
        fail("negative execution result");
    if (env->recovery != 0 || env->code != nullptr || env->run_depth != 0 || env->stack_floor != 0)
        fail("execution state not restored");
    if (r == 0 && (env->stack_count != 0 || env->scratch_used != 0))
        fail("a successful run left items behind");
    if (r) {
        // The reset takes the caller's lock as well.
        DBPARSERRESET(handle);
        DBPARSERLOCKENV(handle);
    }
}

}  // namespace

// Made once, before the first input, so that no input is charged with it.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    set_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static const uint16_t capacities[] = {0, 1, 16, 128, 256, 1024, 10240, 65535};
    const uint8_t control = data[0];
    const uint16_t capacity = capacities[control & 7];
    const uint16_t handle = (control & 8) ? DBGETPARSERENVDLL(g_engine) : g_host;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    text.resize(std::strlen(text.c_str()));

    TessParserEnv *env = DBPARSERLOCKENV(handle);
    constexpr size_t kGuard = 64;
    std::vector<char> buf(static_cast<size_t>(capacity) + kGuard, '\x5A');
    const char *src = text.c_str();
    int16_t r = DBPARSERCOMPILE(env, &src, buf.data(), capacity);
    static const std::set<int> results = {0, 47, 66, 104, 502, 503, 516, 518, 519, 525, 527, 528};
    if (!results.count(r))
        fail("unexpected result");
    for (size_t i = capacity; i < buf.size(); ++i)
        if (buf[i] != '\x5A')
            fail("wrote past the capacity");
    if (src < text.c_str() || src > text.c_str() + text.size())
        fail("source pointer outside the text");
    if (env->recovery != 0 || env->code != nullptr || env->cs.active)
        fail("environment state not restored");
    int16_t len = DBPARSERRESULTLENGTH(env);
    if (len < 0 || len > capacity)
        fail("result length beyond the capacity");
    if (r == 0) {
        tess::test::Bytes code(buf.begin(), buf.begin() + len);
        if (!tess::test::check_code(code).empty() || code.empty() || code.back() != 0)
            fail("malformed code");
        run(env, handle, code);
    }
    DBPARSERUNLOCKENV(handle);
    return 0;
}
