/*
 * Runs one user function of the environment by its position and shows a message on success.
 * run_function sets up the recovery point and calls compile_and_run inside it, so an engine error
 * comes back as a nonzero TessCatch instead of a result. Either way, a failed execution resets the
 * parser.
 */
#include "app/scripting/run_function.h"

#include <vector>

#include "app/run/run_expression.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kStrExecuted = 432;     // "Function %s was executed successfully."
constexpr int16_t kResultSize = 512;  // the program's result buffer

// Compiles on first use and runs; false when either failed (reported).
bool compile_and_run(AppState &app, int position) {
    bool failed = false;
    {
        // The inner block ends the lock before DBPARSERRESET, which takes the environment's handle
        // and not the locked pointer.
        LockedEnvironment env(app.parser_env);
        if (!env.get())
            return false;
        CompiledText &slot = app.env.functions[size_t(position)].text;
        // Code left in the slot by an earlier run is executed without compiling again.
        if (slot.code.empty() && !compile_slot(env.get(), slot))
            return false;
        std::vector<char> result(size_t(kResultSize), '\0');
        failed = DBPARSEREXECUTE(env.get(), reinterpret_cast<const char *>(slot.code.data()), nullptr, 0, result.data(),
                                 kResultSize) != 0;
    }
    if (failed)
        DBPARSERRESET(app.parser_env);
    return !failed;
}

}  // namespace

bool run_function(AppState &app, int position) {
    if (position < 0 || size_t(position) >= app.env.functions.size())
        return false;
    bool ran = false;
    {
        NestedRecoveryPoint point(app.engine);
        // With no recovery block TessCatch has nothing to return to, so the call is made directly.
        if (!point.block())
            ran = compile_and_run(app, position);
        else if (TessCatch(point.block(), [&] { ran = compile_and_run(app, position); }) != 0) {
            DBPARSERRESET(app.parser_env);
            ran = false;
        }
    }
    if (ran)
        show_message(app, kStrExecuted, TESS_MB_OK | TESS_MB_ICONASTERISK,
                     platform::qt::from_ansi(app.env.functions[size_t(position)].name.str()));
    return ran;
}

}  // namespace tess::app
