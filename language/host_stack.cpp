// The stack routines of the host interface.  A host function (and every
// built-in) pops its arguments last first, frees each popped item with
// DBPARSERFREETEMP, and pushes exactly one result.
//
// Inside an execution an error unwinds to DBPARSEREXECUTE.  Called outside
// one, a routine reports the error itself (function 95) and returns it.

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/record_access.h"
#include "language/exports.h"
#include "language/interpreter.h"
#include "language/recovery.h"

using namespace tess::lang;
namespace engine = tess::engine;

namespace {

// A stack routine: 0, or the code of its error (64 without an
// environment).
template <typename Body>
int16_t stack_call(TessParserEnv *env, Body &&body) {
    return on_env_result(env, kOnEnv, [&]() -> int16_t {
        body();
        return engine::kOk;
    });
}

}  // namespace

extern "C" {

TESS_API int16_t DBPARSERPOP(TessParserEnv *env, TessValueItem *item) {
    return stack_call(env, [&] {
        TessValueItem popped = pop_item(env);
        if (item)
            *item = popped;
        else
            free_item(popped);
    });
}

TESS_API int16_t DBPARSERPOPTYPE(TessParserEnv *env, TessValueItem *item, char type) {
    return stack_call(env, [&] {
        TessValueItem popped = pop_item(env);
        if (item)
            *item = popped;
        // The item is popped either way: on a mismatch the host abandons
        // it and the reset after the failed run clears what it held.
        const char got = popped.type;
        if (!item)
            free_item(popped);
        if (got != type)
            raise(engine::kErrTypeMismatch);
    });
}

TESS_API int16_t DBPARSERPOPITEM(TessParserEnv *env, int16_t n, TessValueItem *item) {
    return stack_call(env, [&] {
        const TessValueItem &it = peek_item(env, n);
        if (item)
            *item = it;
    });
}

TESS_API int16_t DBPARSERDECSTACK(TessParserEnv *env, int16_t n) {
    return on_env(env, kOnEnv, n, [&]() -> int16_t {
        if (n <= 0)
            return n;
        int16_t left = static_cast<int16_t>(env->stack_count - n);
        if (left < 0)
            left = 0;
        while (env->stack_count > left)
            env->stack[--env->stack_count] = TessValueItem{};
        env->low_water = std::min(env->low_water, env->stack_count);
        return n;
    });
}

TESS_API int16_t DBPARSERPUSHITEM(TessParserEnv *env, char type, char *data, int16_t length, uint8_t decimals,
                                  int16_t origin, int16_t index, uint16_t memory, uint16_t array) {
    return stack_call(env, [&] {
        TessValueItem item{};
        item.type = type;
        item.data = data;
        item.length = length;
        item.decimals = decimals;
        item.origin = origin;
        item.index = index;
        item.memory = memory;
        item.array = array;
        push_item(env, item);
    });
}

TESS_API int16_t DBPARSERPUSHTEMP(TessParserEnv *env, char type, const char *data, int16_t length, uint8_t decimals) {
    return stack_call(
        env, [&] { push_copy(env, type, data, data && length > 0 ? static_cast<size_t>(length) : 0, decimals); });
}

TESS_API char *DBPARSERADDTEMP(TessParserEnv *env, int16_t count, int16_t *origin, uint16_t *memory) {
    char *out = nullptr;
    stack_call(env, [&] {
        Temp t = new_temp(env, count > 0 ? static_cast<size_t>(count) : 0);
        if (origin)
            *origin = t.origin;
        if (memory)
            *memory = t.memory;
        out = t.data;
    });
    return out;
}

// Needs no environment: the item says what it holds.
TESS_API void DBPARSERFREETEMP(TessParserEnv *, TessValueItem *item) {
    unreported(0, 0, [&] {
        if (item)
            free_item(*item);
        return 0;
    });
}

TESS_API int16_t DBPARSERPUSHNUMBER(TessParserEnv *env, double value, int16_t decimals) {
    return stack_call(env, [&] { push_number(env, value, decimals); });
}

TESS_API int16_t DBPARSERPUSHLOGICAL(TessParserEnv *env, int16_t flag) {
    return stack_call(env, [&] { push_logical(env, flag != 0); });
}

TESS_API double *DBPARSERGETNUMBER(TessParserEnv *env, TessValueItem *item, double *value) {
    static double spare;
    double *out = value ? value : &spare;
    *out = 0;
    if (!item)
        return out;
    stack_call(env, [&] { *out = number_of(env, *item); });
    return out;
}

TESS_API int16_t DBPARSERGETLOGICAL(TessParserEnv *env, TessValueItem *item) {
    int16_t flag = 0;
    if (!item)
        return 0;
    stack_call(env, [&] { flag = logical_of(*item) ? 1 : 0; });
    return flag;
}

TESS_API int16_t DBPARSERGETMEMO(TessParserEnv *env, TessValueItem *item) {
    if (!item)
        return 0;
    return stack_call(env, [&] { load_memo(env, *item); });
}

}  // extern "C"
