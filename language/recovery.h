// The environment's recovery point.  Every compile and run error of the
// language leaves the routine that found it by throwing a LangError; the
// compile or execution that armed the point catches it, puts its saved
// state back and reports the code through the engine.
#pragma once

#include <cstdint>
#include <new>

#include "engine/record_access.h"
#include "language/parser_env.h"

namespace tess::lang {

namespace access = engine::access;

// The message parameters are filled before it is thrown.
struct LangError {
    int16_t code;
};

[[noreturn]] inline void raise(int16_t code) { throw LangError{code}; }

// Runs body for an export that a host may also call outside any compile or
// execution.  Inside one, errors go on to the armed point; outside, this
// call is the recovery point: the error is reported as function fn and
// fail is returned.
template <typename R, typename Body>
R recover_or_report(TessParserEnv *env, int fn, R fail, Body &&body) {
    if (env->recovery > 0)
        return body();
    int16_t code = 0;
    ++env->recovery;
    try {
        R r = body();
        --env->recovery;
        return r;
    } catch (const LangError &e) {
        code = e.code;
    } catch (const std::bad_alloc &) {
        code = 47;
    } catch (...) {
        --env->recovery;
        throw;
    }
    --env->recovery;
    access::report(env->engine, code, fn);
    return fail;
}

}  // namespace tess::lang
