// What the record-set commands share to run the user's expressions on
// their own: the parser environment locked, a nested recovery point so
// that an error answered No ends the command and not the program, the
// busy count and hourglass, and compiling and running one text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/app_state.h"
#include "app/shell/engine_scopes.h"
#include "tessdb.h"

namespace tess::app {

// The program's compile buffer, and the longest value of the language.
constexpr uint16_t kCodeCapacity = 10240;
constexpr int16_t kValueCapacity = 32767;

// A recovery point of the command's own, registered for its length; the
// point it replaced is registered again however the scope ends.
class NestedRecovery {
public:
    explicit NestedRecovery(AppState &app);
    ~NestedRecovery();
    NestedRecovery(const NestedRecovery &) = delete;
    NestedRecovery &operator=(const NestedRecovery &) = delete;

    bool armed() const { return block_ != 0; }
    // Runs work under the point: 0 when it ran through, else the code of
    // the failure it unwound with.  After an unwind the parser is reset,
    // as the main point does, and the command goes on with its clean-up.
    int16_t run(const std::function<void()> &work);

private:
    AppState &app_;
    uint16_t block_;
    uint16_t outer_;
};

// The busy count raised and the hourglass shown for the length of a scope.
class BusyScope {
public:
    explicit BusyScope(AppState &app);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    AppState &app_;
};

// A value as a run delivered it.
struct RunValue {
    char type = 0;
    int decimals = 0;
    std::string bytes;
};

// Compiles text into code in the current work area.  False when it does
// not compile; the compiler has reported why.
bool compile_text(TessParserEnv *env, const std::string &text, std::vector<char> &code);

// Runs code on the current record into value.  False when the run
// failed; the interpreter has reported why, and the stack it left waits
// for DBPARSERRESET.
bool run_code(TessParserEnv *env, const std::vector<char> &code, std::vector<char> &buffer, RunValue &value);

// Whether the value's result text (the browse window's rule) begins
// with "T": a true logical, or a text that begins with that letter.
bool text_begins_with_t(const AppState &app, const RunValue &value);

}  // namespace tess::app
