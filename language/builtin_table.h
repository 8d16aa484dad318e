// The built-in function table: names and argument counts in the order the
// compiler resolves calls against, and the routine of each entry.
#pragma once

#include <cstdint>

#include "tessdb.h"

namespace tess::lang {

// A built-in routine follows the host function contract: it pops its
// arguments from the environment's stack and pushes one result.
using BuiltinFn = void (*)(TessParserEnv *env);

struct Builtin {
    const char *name;  // upper case
    int8_t argc;       // -1: any number; the count is pushed after the arguments
    BuiltinFn routine;
};

constexpr int kVariadic = -1;

// The table, in its fixed order; entry n is what CALLBUILTIN n runs.
extern const Builtin kBuiltins[];
extern const int kBuiltinCount;

}  // namespace tess::lang
