// How the language's exports enter the library: the engine's boundary
// (engine/boundary.h) seen from a parser environment.
#pragma once

#include <cstdint>

#include "engine/boundary.h"
#include "language/parser_env.h"
#include "language/recovery.h"

namespace tess::lang {

// Who catches the errors of an export's body outside any compile or run.
enum class Point : uint8_t {
    Here,  // the export is the recovery point: an error is reported as its failure
    Own,   // the body arms its own (a compile, an execution)
};

// Runs an export of the language through the engine's boundary, with the
// instance of the environment's engine (the report goes without an
// instance when it has none).  A null environment is a missing instance:
// e.needs says whether that is reported.  Inside a compile or execution
// the body's errors go on to the point that armed it; outside one, this
// call is the recovery point and the error is the export's failure.
template <typename R, typename Body>
R on_env(TessParserEnv *env, engine::Export e, R fail, Body &&body, Point point = Point::Here) {
    if (!env)
        return engine::enter(0, e, fail, [&](engine::Call &) { return fail; });
    e.needs = engine::Needs::Nothing;
    e.inside_armed_point = env->recovery > 0;
    return engine::enter(env->engine, e, fail, [&](engine::Call &c) -> R {
        if (e.inside_armed_point || point == Point::Own)
            return body(c);
        ArmedPoint armed(env);
        return body(c);
    });
}

// The same for an export whose value is its result code.
template <typename Body>
int16_t on_env_result(TessParserEnv *env, engine::Export e, Body &&body, Point point = Point::Here) {
    if (!env)
        return engine::enter_result(0, e, [](engine::Call &) { return int16_t{engine::kErrNoTable}; });
    e.needs = engine::Needs::Nothing;
    e.inside_armed_point = env->recovery > 0;
    return engine::enter_result(env->engine, e, [&](engine::Call &c) -> int16_t {
        if (e.inside_armed_point || point == Point::Own)
            return body(c);
        ArmedPoint armed(env);
        return body(c);
    });
}

template <typename Body>
void on_env_void(TessParserEnv *env, engine::Export e, Body &&body) {
    on_env(env, e, 0, [&](engine::Call &c) {
        body(c);
        return 0;
    });
}

// The exports of the language on an environment: nothing without one, the
// result code left as it was.
inline constexpr engine::Export kOnEnv{engine::kFnParserExecute, engine::Needs::Instance, false};

}  // namespace tess::lang
