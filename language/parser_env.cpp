// Allocating, freeing and locking parser environments, and what hosts read
// from one after a compile or an execution.

#include "language/parser_env.h"

#include <memory>
#include <new>

#include "engine/record_access.h"
#include "language/exports.h"
#include "language/interpreter.h"
#include "language/value_blocks.h"
#include "platform/platform.h"

namespace tess::lang {

TessParserEnv *env_of(uint16_t handle) {
    return platform::handle_as<TessParserEnv>(handle, platform::HandleKind::ParserEnv);
}

namespace {

// Pins (or releases) the record buffers of every open work area, so that
// field addresses taken during a compile or execution stay valid.
void pin_open_areas(uint16_t engine, bool pin) {
    if (!access::has_instance(engine))
        return;
    for (int16_t a = DBNEXTAREADLL(engine, -1); a >= 0; a = DBNEXTAREADLL(engine, a)) {
        if (pin)
            DBSELLOCKBUFFERSDLL(engine, a);
        else
            DBSELUNLOCKBUFFERSDLL(engine, a);
    }
}

}  // namespace

}  // namespace tess::lang

using namespace tess::lang;
namespace engine = tess::engine;

extern "C" {

TESS_API uint16_t DBPARSERALLOCENVDLL(uint16_t engine, uint16_t capacity, int16_t indexMode,
                                      TessCompileCallback compile, TessExecuteCallback execute) {
    // 0 when there is no memory for it, not reported: the caller sees it.
    return unreported(engine, uint16_t{0}, [&]() -> uint16_t {
        auto env = std::make_unique<TessParserEnv>();
        env->engine = engine;
        env->index_mode = indexMode;
        env->compile_callback = compile;
        env->execute_callback = execute;
        env->var_capacity = capacity;
        env->vars.resize(capacity);
        uint16_t h = tess::platform::handle_new(tess::platform::HandleKind::ParserEnv, env.get());
        if (!h)
            return 0;
        env->handle = h;
        env.release();
        return h;
    });
}

TESS_API void DBPARSERFREEENV(uint16_t handle) {
    TessParserEnv *env = env_of(handle);
    // The environment goes during the body: no point is armed on it.
    on_env(
        env, kOnEnv, 0,
        [&] {
            // Items left by a failed run first: they hold references that
            // would keep the variables' blocks alive.
            for (int16_t i = 0; i < env->stack_count && i < kStackItems; ++i)
                free_item(env->stack[i]);
            for (uint16_t i = 0; i < env->var_count; ++i) {
                block_release_all(env->vars[i].memory);
                block_free(env->vars[i].memory);
            }
            purge_orphans();
            tess::platform::handle_release(handle);
            delete env;
            return 0;
        },
        Point::Own);
}

TESS_API TessParserEnv *DBPARSERLOCKENV(uint16_t handle) {
    TessParserEnv *env = env_of(handle);
    return on_env(env, kOnEnv, static_cast<TessParserEnv *>(nullptr), [&] {
        ++env->locks;
        pin_open_areas(env->engine, true);
        return env;
    });
}

TESS_API void DBPARSERUNLOCKENV(uint16_t handle) {
    TessParserEnv *env = env_of(handle);
    on_env_void(env, kOnEnv, [&] {
        pin_open_areas(env->engine, false);
        if (env->locks > 0)
            --env->locks;
    });
}

TESS_API char DBPARSERRESULTTYPE(TessParserEnv *env) {
    return on_env(env, kOnEnv, char{0}, [&] { return env->result_type; });
}

TESS_API int16_t DBPARSERRESULTLENGTH(TessParserEnv *env) {
    return on_env(env, kOnEnv, int16_t{0}, [&] { return env->result_length; });
}

TESS_API int16_t DBPARSERRESULTDECIMALS(TessParserEnv *env) {
    return on_env(env, kOnEnv, int16_t{0}, [&]() -> int16_t { return env->result_decimals; });
}

TESS_API int16_t DBPARSERNUMERICFIELD(TessParserEnv *env) {
    return on_env(env, kOnEnv, int16_t{0}, [&]() -> int16_t { return env->numeric_field; });
}

TESS_API int16_t DBPARSERPARAMCOUNT(TessParserEnv *env) {
    return on_env(env, kOnEnv, int16_t{0}, [&]() -> int16_t { return env->declared_params; });
}

}  // extern "C"
