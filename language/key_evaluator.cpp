// The engine's expressions in the language: compiled into the engine's
// buffers and run on its record images, each call with the environment
// locked and in index mode (a KeySession's, or its own), and both put
// back however the call ends.
#include "language/key_evaluator.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "language/interpreter.h"
#include "language/opcodes.h"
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

namespace {

// Index mode for one run inside a session, put back however the run ends
// (a host function may change it; every evaluation starts in it).
struct InIndexMode {
    TessParserEnv *env;
    int16_t saved;
    explicit InIndexMode(TessParserEnv *e) : env(e), saved(e->index_mode) { env->index_mode = 1; }
    ~InIndexMode() { env->index_mode = saved; }
    InIndexMode(const InIndexMode &) = delete;
    InIndexMode &operator=(const InIndexMode &) = delete;
};

// Runs code for its whole value into out; the caller holds env locked.
// The value goes straight into out->bytes, whose storage a caller that
// keeps its Evaluation across records reuses; a failed run leaves out as
// it was.
int16_t run_locked(TessParserEnv *env, const char *code, const char *image, bool terminated, Evaluation *out,
                   bool *outermost) {
    // The interpreter writes into the image only for code that stores
    // into a field of the current area.
    int16_t rc = execute_whole(env, code, const_cast<char *>(image), terminated ? 1 : 0, out->bytes);
    *outermost = env->run_depth == 0;
    if (!rc) {
        out->type = env->result_type;
        out->decimals = env->result_decimals;
    }
    return rc;
}

}  // namespace

KeySession::KeySession(uint16_t handle) : handle_(handle) {
    TessParserEnv *env = DBPARSERLOCKENV(handle);
    if (!env)
        return;
    open_ = true;
    locks_ = env->locks;
    saved_mode_ = env->index_mode;
    env->index_mode = 1;
    ++env->key_sessions;
}

KeySession::~KeySession() {
    if (!open_)
        return;
    // Found again by handle: the environment may have gone meanwhile.
    TessParserEnv *env = env_of(handle_);
    if (!env)
        return;
    if (env->key_sessions > 0)
        --env->key_sessions;
    env->index_mode = saved_mode_;
    // A failed run's DBPARSERRESET has taken every lock back already.
    if (env->locks >= locks_)
        DBPARSERUNLOCKENV(handle_);
}

int16_t evaluate_expression(uint16_t handle, const char *code, const char *image, bool terminated, Evaluation *out) {
    int16_t rc = 0;
    bool outermost = false;
    TessParserEnv *session = env_of(handle);
    if (session && session->key_sessions > 0) {
        InIndexMode mode(session);
        rc = run_locked(session, code, image, terminated, out, &outermost);
    } else {
        LockedInIndexMode locked(handle);
        if (!locked.env)
            return engine::kErrNoMemory;
        rc = run_locked(locked.env, code, image, terminated, out, &outermost);
    }
    // A failed run leaves its stack behind.  Inside a run of the host's (a
    // script that moves a table), the stack is the host's to clear.
    if (rc && outermost)
        DBPARSERRESET(handle);
    return rc;
}

bool single_field_code(const char *code, int16_t *area, int16_t *field) {
    const auto *op = reinterpret_cast<const unsigned char *>(code);
    // A field operation is its code and two 16-bit numbers, area and field.
    constexpr int kFieldOperation = 5;
    if (!op || op[0] != kPushField || op[kFieldOperation] != kEnd)
        return false;
    *area = static_cast<int16_t>(op[1] | (op[2] << 8));
    *field = static_cast<int16_t>(op[3] | (op[4] << 8));
    return true;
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
