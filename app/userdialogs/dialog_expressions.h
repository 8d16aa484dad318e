// The expressions of the users' dialogs: compiled on first use into the
// compiled slot beside their text, run with the dialog's work area
// selected and the parser environment locked for each evaluation, and
// turned into text as the browse window shows values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

struct DialogValue {
    char type = 'C';   // the value's type letter
    std::string text;  // its text (code page 1252)
};

// Compiles the slot's text when it has no code yet and runs it in area.
// None when the text fails to compile or to run (the engine has reported
// it; a failed run's stack is reset).
std::optional<DialogValue> evaluate(AppState &app, CompiledText &slot, int16_t area);

// Whether a value counts as false: a logical whose text begins with the
// first letter of the FALSE text (string 113).
bool yields_false(const AppState &app, const DialogValue &value);

// Whether text begins with the first letter of the TRUE (string 114) or
// of the FALSE text, ignoring case.
bool starts_like_true(const AppState &app, std::string_view text);
bool starts_like_false(const AppState &app, std::string_view text);

// A condition of a dialog: no text, or a text that evaluates to a value
// that is not false.  A text that fails to compile or run is not met.
bool condition_met(AppState &app, CompiledText &slot, int16_t area);

}  // namespace tess::app
