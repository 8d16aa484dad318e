// "FUNCTION" (TESSARYDEFINEFUNCTION, command 224): the environment's user
// functions edited on a copy of the list.  A function is its name, ignoring
// case, together with its argument count, which is not typed: it is the
// number of names its text declares with PARAMETERS.
#pragma once

#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

enum FunctionDialogControl : int {
    kFunctionName = 3410,   // 31 characters
    kFunctionCount = 3411,  // the argument count, shown only
    kFunctionText = 3412,
    kFunctionRunnable = 3413,  // "&Function can be run"
    kFunctionList = 3414,      // "name/count" per function, then an empty line
    kFunctionSet = 3415,
    kFunctionClear = 3416,
};

constexpr size_t kFunctionNameMax = 31;

// What the dialog's fields hold when Set stores them.
struct FunctionFields {
    std::string name;  // as typed
    std::string text;
    int argument_count = 0;  // counted from the text
    bool runnable = false;
};

enum class FunctionOutcome {
    Stored,
    NoName,    // nothing happens
    NoText,    // "Invalid Information"
    NoMemory,  // "Low Memory, process cannot be executed"
};

struct FunctionStore {
    FunctionOutcome outcome = FunctionOutcome::NoName;
    int stored = -1;
    bool inserted = false;
};

// Set: the name's blanks trimmed, at most 31 characters; the entry of the
// same name (ignoring case) and count replaced, else a new one inserted
// before line selected (at the end when selected is no entry).  Runnable
// only without arguments; the text's code is cleared.
FunctionStore function_set(FunctionList &list, int selected, FunctionFields fields);

// The list line of a function: "name/count".
std::string function_line(const FunctionRecord &f);

// The number of names text declares with PARAMETERS, found by compiling
// it quietly under a recovery point of its own; a text that does not
// compile declares what was counted before the error.
int count_parameters(AppState &app, const std::string &text);

// Runs the dialog; on OK the edited list replaces the environment's, which
// is marked changed.  1 when closed with OK.
int run_functions_dialog(AppState &app);

// Registers command 224.
void install_functions_dialog(AppState &app);

}  // namespace tess::app
