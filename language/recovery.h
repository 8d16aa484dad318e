// The environment's recovery point.  Every compile and run error of the
// language leaves the routine that found it by throwing a LangError; the
// compile or execution that armed the point catches it, puts its saved
// state back and reports the code through the engine.  An export of the
// language is the point itself when called outside any compile or run
// (language/exports.h).
#pragma once

#include <cstdint>

#include "engine/record_access.h"
#include "language/parser_env.h"

namespace tess::lang {

namespace access = engine::access;

// An error of the language, with its code; the message parameters are
// filled before it is thrown.
struct LangError : engine::CodedError {};

[[noreturn]] inline void raise(int16_t code) { throw LangError{{code}}; }

// Keeps a recovery point armed for the length of a body.
class ArmedPoint {
public:
    explicit ArmedPoint(TessParserEnv *env) : env_(env) { ++env_->recovery; }
    ~ArmedPoint() { --env_->recovery; }
    ArmedPoint(const ArmedPoint &) = delete;
    ArmedPoint &operator=(const ArmedPoint &) = delete;

private:
    TessParserEnv *env_;
};

}  // namespace tess::lang
