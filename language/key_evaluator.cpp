// The engine's expressions in the language: compiled into the engine's
// buffers and run on its record images, each call with the environment
// locked and in index mode, and both put back however the call ends.
#include "language/key_evaluator.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "language/interpreter.h"
#include "language/parser_env.h"

namespace tess::lang {

namespace {

struct LockedInIndexMode {
    uint16_t handle;
    TessParserEnv *env;
    int16_t saved_mode = 0;
    explicit LockedInIndexMode(uint16_t h) : handle(h), env(DBPARSERLOCKENV(h)) {
        if (env) {
            saved_mode = env->index_mode;
            env->index_mode = 1;
        }
    }
    ~LockedInIndexMode() {
        if (!env)
            return;
        env->index_mode = saved_mode;
        DBPARSERUNLOCKENV(handle);
    }
    LockedInIndexMode(const LockedInIndexMode &) = delete;
    LockedInIndexMode &operator=(const LockedInIndexMode &) = delete;
};

}  // namespace

int16_t compile_expression(uint16_t handle, const char *text, char *code, size_t capacity, bool *numeric_field) {
    LockedInIndexMode locked(handle);
    if (!locked.env)
        return engine::kErrNoMemory;
    std::memset(code, 0, capacity);
    size_t usable = std::min<size_t>(capacity, std::numeric_limits<uint16_t>::max());
    const char *source = text;
    int16_t rc = DBPARSERCOMPILE(locked.env, &source, code, static_cast<uint16_t>(usable));
    if (numeric_field)
        *numeric_field = locked.env->numeric_field != 0;
    return rc;
}

int16_t evaluate_expression(uint16_t handle, const char *code, const char *image, bool terminated, Evaluation *out) {
    std::string value;
    int16_t rc = 0;
    bool outermost = false;
    {
        LockedInIndexMode locked(handle);
        TessParserEnv *env = locked.env;
        if (!env)
            return engine::kErrNoMemory;
        // The interpreter writes into the image only for code that stores
        // into a field of the current area.
        rc = execute_whole(env, code, const_cast<char *>(image), terminated ? 1 : 0, value);
        outermost = env->run_depth == 0;
        if (!rc) {
            out->type = env->result_type;
            out->decimals = env->result_decimals;
            out->bytes = std::move(value);
        }
    }
    // A failed run leaves its stack behind.  Inside a run of the host's (a
    // script that moves a table), the stack is the host's to clear.
    if (rc && outermost)
        DBPARSERRESET(handle);
    return rc;
}

int16_t exchange_index_mode(uint16_t handle, int16_t mode) {
    TessParserEnv *env = DBPARSERLOCKENV(handle);
    if (!env)
        return -1;
    int16_t old = env->index_mode;
    env->index_mode = mode;
    DBPARSERUNLOCKENV(handle);
    return old;
}

}  // namespace tess::lang
