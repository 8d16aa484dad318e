/*
 * Text is compiled by the engine into a byte buffer, and that code is then run and its value
 * tested for logical false. The lengths and the result type are read back from the same parser
 * environment right after the call that set them, so nothing else may use it in between. A run
 * that fails or is unwound leaves the parser to be reset before its next use.
 */
#include "app/run/run_expression.h"

#include <algorithm>
#include <vector>

#include "app/dialogs/columns_measure.h"
#include "app/shell/engine_scopes.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

constexpr uint16_t kCodeBuffer = 10240;  // the program's compile buffer
constexpr int16_t kShortValue = 256;     // enough of a value to tell false from true
constexpr int kMsgFalse = 113;           // "FALSE"

}  // namespace

std::optional<std::string> present(const TextWord &text) {
    if (text && !text->empty())
        return *text;
    return std::nullopt;
}

bool compile_slot(TessParserEnv *env, CompiledText &slot) {
    std::vector<char> code(kCodeBuffer);
    const char *source = slot.text ? slot.text->c_str() : "";
    if (DBPARSERCOMPILE(env, &source, code.data(), kCodeBuffer) != 0)
        return false;
    // A negative length gives empty code and one above 10240 is cut to 10240, so the copy stays
    // inside the buffer.
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, int16_t(kCodeBuffer));
    slot.code.assign(code.begin(), code.begin() + length);
    return true;
}

bool shows_false(const AppState &app, TessParserEnv *env, const char *value, int16_t size) {
    if (DBPARSERRESULTTYPE(env) != 'L')
        return false;
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, size);
    const std::string text = result_text(app, 'L', 0, std::string_view(value, size_t(length)));
    const auto stored = app.messages.find(kMsgFalse);
    const std::string false_text =
        platform::qt::to_ansi(stored != app.messages.end() ? stored->second : platform::qt::load_string(kMsgFalse));
    // With "FALSE" as the message, any text starting with F matches. The emptiness tests must come
    // first, and an empty text on either side counts as not false.
    return !text.empty() && !false_text.empty() && text[0] == false_text[0];
}

Evaluation evaluate(AppState &app, const std::string &text) {
    // Early returns leave both flags false, so callers test ran before is_false: a preface that
    // does not compile does not stop Run.
    Evaluation out;
    bool run_failed = false;
    {
        LockedEnvironment env(app.parser_env);
        if (!env.get())
            return out;
        CompiledText slot{text, {}};
        if (!compile_slot(env.get(), slot))
            return out;
        std::vector<char> value(size_t(kShortValue), '\0');
        if (DBPARSEREXECUTE(env.get(), reinterpret_cast<const char *>(slot.code.data()), nullptr, 0, value.data(),
                            kShortValue) != 0) {
            // Only noted here, because the reset takes the environment's handle and waits until
            // the lock's scope has ended.
            run_failed = true;
        } else {
            out.ran = true;
            out.is_false = shows_false(app, env.get(), value.data(), kShortValue);
        }
    }
    // A failed run leaves its stack in the environment.
    if (run_failed)
        DBPARSERRESET(app.parser_env);
    return out;
}

Evaluation evaluate_on_its_own(AppState &app, const std::string &text) {
    NestedRecoveryPoint point(app.engine);
    if (!point.block())
        return evaluate(app, text);
    Evaluation out;
    // Unwinding skips the reset inside evaluate, so it is done here; out then still says that
    // nothing ran.
    if (TessCatch(point.block(), [&] { out = evaluate(app, text); }) != 0)
        DBPARSERRESET(app.parser_env);
    return out;
}

}  // namespace tess::app
