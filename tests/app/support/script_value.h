// An expression run in the program's parser environment as a script runs
// it, and what it gave.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/run/run_expression.h"
#include "app/shell/engine_scopes.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {

// What an expression gave: whether it compiled and ran, and its value.
struct Value {
    bool ran = false;
    char type = 0;
    std::string bytes;
    double number() const {
        if (type == 'R' && bytes.size() == sizeof(double)) {
            double d;
            std::memcpy(&d, bytes.data(), sizeof d);
            return d;
        }
        return type == 'N' ? std::stod(bytes) : -1e300;
    }
    bool is_true() const { return type == 'L' && !bytes.empty() && bytes[0] == 'T'; }
};

// Compiles and runs text; after a failed run the environment is reset, as
// the program's own runs leave it.
inline Value run(ProgramDriver &p, const std::string &text) {
    Value out;
    bool failed = false;
    {
        app::LockedEnvironment env(p.app().parser_env);
        app::CompiledText slot{text, {}};
        if (!env.get() || !app::compile_slot(env.get(), slot))
            return out;
        std::vector<char> result(512, '\0');
        if (DBPARSEREXECUTE(env.get(), reinterpret_cast<const char *>(slot.code.data()), nullptr, 0, result.data(),
                            int16_t(result.size())) != 0) {
            failed = true;
        } else {
            out.ran = true;
            out.type = DBPARSERRESULTTYPE(env.get());
            out.bytes.assign(result.data(), size_t(std::min<int16_t>(DBPARSERRESULTLENGTH(env.get()), 512)));
        }
    }
    if (failed)
        DBPARSERRESET(p.app().parser_env);
    return out;
}

}  // namespace tess::test
