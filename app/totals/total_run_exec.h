// Executing a total's compiled texts during a run and its printing: to a
// value, to a number (a text converted with the engine's text-to-number
// conversion; no code or a failed run gives 0.0), to text, and the walk
// test (logical false goes on).  A failed run has been reported by the
// interpreter; outside a script its stack is discarded and the
// environment locked again, so that the run goes on with the next value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"
#include "app/utilities/evaluation.h"
#include "tessdb.h"

namespace tess::app {

class TotalExecutor {
public:
    TotalExecutor(AppState &app, TessParserEnv *env, bool nested) : app_(app), env_(env), nested_(nested) {}

    TessParserEnv *env() const { return env_; }
    // Compiles the slot's text when it has one and no code yet; false when
    // it does not compile (the compiler has reported why).
    bool compile(CompiledText &slot);
    // False when the slot has no code or the run failed.
    bool execute(const CompiledText &slot, RunValue &value);
    double number(const CompiledText &slot);
    // The value as the program shows it, at most max bytes; empty when
    // it did not run.
    std::string text(const CompiledText &slot, size_t max);
    // The walk test: true only for a run that gave the logical false.
    bool gives_false(const CompiledText &slot);
    // Compiles and runs a text that has no slot of its own (preface,
    // permission, wrap-up, aggregate label).
    bool execute_text(const TextWord &text, RunValue &value);

private:
    void after_failure();

    AppState &app_;
    TessParserEnv *env_;
    bool nested_;
    std::vector<char> buffer_;
};

// Whether a value is the logical false (its text begins as "FALSE" does).
bool value_is_false(const AppState &app, const RunValue &value);
// A value as a number: a real as it is, a numeric or character text
// through the engine's conversion, anything else 0.
double value_number(const RunValue &value);

}  // namespace tess::app
