// How the language's exports enter the library: the engine's boundary,
// reached through the record-access interface, seen from a parser
// environment.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/record_access.h"
#include "language/parser_env.h"
#include "language/recovery.h"

namespace tess::lang {

// Who catches the errors of an export's body outside any compile or run.
enum class Point : uint8_t {
    Here,  // the export is the recovery point: an error is reported as its failure
    Own,   // the body arms its own (a compile, an execution)
};

namespace detail {

// Runs body (returning 0 or a code) through the boundary for env.  Inside
// a compile or execution the body's errors go on to the point that armed
// it; outside one, this call is the recovery point (unless the body arms
// its own) and the error is the export's failure.
template <typename Body>
int16_t enter_on_env(TessParserEnv *env, access::ExportEntry entry, Point point, Body &body) {
    struct Context {
        TessParserEnv *env;
        bool armed_here;
        Body *body;
    };
    if (!env) {
        Context none{nullptr, false, &body};
        return access::enter_export(0, false, entry, {[](void *) -> int16_t { return 0; }, &none});
    }
    entry.inside_armed_point = env->recovery > 0;
    Context context{env, !entry.inside_armed_point && point == Point::Here, &body};
    auto call = [](void *p) -> int16_t {
        auto *c = static_cast<Context *>(p);
        if (!c->armed_here)
            return (*c->body)();
        ArmedPoint armed(c->env);
        return (*c->body)();
    };
    return access::enter_export(env->engine, true, entry, {call, &context});
}

}  // namespace detail

// An export that returns a value: the body's value, or fail after any
// failure (a missing environment included).
template <typename R, typename Body>
R on_env(TessParserEnv *env, access::ExportEntry entry, R fail, Body &&body, Point point = Point::Here) {
    R value = fail;
    auto run = [&]() -> int16_t {
        value = body();
        return 0;
    };
    return detail::enter_on_env(env, entry, point, run) ? fail : value;
}

// An export whose value is its result code: the body returns 0 or a code,
// which is reported; 64 without an environment.
template <typename Body>
int16_t on_env_result(TessParserEnv *env, access::ExportEntry entry, Body &&body, Point point = Point::Here) {
    auto run = [&]() -> int16_t { return body(); };
    return detail::enter_on_env(env, entry, point, run);
}

// An export that returns nothing.
template <typename Body>
void on_env_void(TessParserEnv *env, access::ExportEntry entry, Body &&body) {
    auto run = [&]() -> int16_t {
        body();
        return 0;
    };
    detail::enter_on_env(env, entry, Point::Here, run);
}

// An export that needs no environment (the engine handle may be 0): never
// reported; fail when the body threw.
template <typename R, typename Body>
R unreported(uint16_t engine, R fail, Body &&body) {
    R value = fail;
    auto run = [&]() -> int16_t {
        value = body();
        return 0;
    };
    auto call = [](void *p) -> int16_t { return (*static_cast<decltype(run) *>(p))(); };
    return access::enter_export(engine, true, {access::kNoReport, false, false}, {call, &run}) ? fail : value;
}

// The exports of the language on an environment: nothing reported without
// one, the result code left as it was.
inline constexpr access::ExportEntry kOnEnv{access::kReportExecute, false, false};

}  // namespace tess::lang
