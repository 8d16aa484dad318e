// The expressions Run and Close evaluate on their own: the preface, the
// wrap-up and the after-opening expressions, and the filter callback's.
#pragma once

#include <optional>
#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"
#include "app/shell/engine_scopes.h"
#include "tessdb.h"

namespace tess::app {

// What one evaluation gave.
struct Evaluation {
    bool ran = false;       // compiled and ran through
    bool is_false = false;  // its value is the logical false
};

// Compiles text and runs it in the current work area.  A failure has been
// reported by the compiler or the interpreter (a No to that report unwinds
// to the recovery point); a failed run's stack is discarded.
Evaluation evaluate(AppState &app, const std::string &text);

// evaluate under a recovery point of its own: a No to the report of a
// failure ends only this evaluation (its parser state discarded) instead of
// unwinding to the program's recovery point.
Evaluation evaluate_on_its_own(AppState &app, const std::string &text);

// The text of a text word that is there and not empty.
std::optional<std::string> present(const TextWord &text);

// Whether the value the last execution left in env shows as the logical
// false: a logical whose text ("FALSE", string 113) begins as false does.
bool shows_false(const AppState &app, TessParserEnv *env, const char *value, int16_t size);

// Compiles slot's text into its compiled slot; false when it does not
// compile (reported by the compiler).
bool compile_slot(TessParserEnv *env, CompiledText &slot);

}  // namespace tess::app
