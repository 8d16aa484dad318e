/*
 * Turns the text of a compiled slot into a typed value through the engine's parser, and answers
 * true/false questions about such values. evaluate selects the work area and locks the parser
 * environment, compiles the slot if it has no code, runs it and converts the result to text. The
 * code stays in the slot for later runs, so whoever changes the text must also empty the code.
 * condition_met builds on evaluate and yields_false.
 */
#include "app/userdialogs/dialog_expressions.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/dialogs/columns_measure.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kMsgFalse = 113;           // "FALSE"
constexpr int kMsgTrue = 114;            // "TRUE "
constexpr uint16_t kCodeBuffer = 10240;  // the program's compile buffer
constexpr int16_t kValueBuffer = 32767;  // the longest value of the language

// A text in app.messages takes precedence over the string table entry of the same number.
QString message(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return it != app.messages.end() ? it->second : platform::qt::load_string(n);
}

// An empty message gives '\0', which starts_with_letter matches with nothing. The text "FALSE"
// gives 'F', so both "f" and "False" match it.
char first_letter(const AppState &app, int n) {
    const std::string text = platform::qt::to_ansi(message(app, n));
    return text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

bool starts_with_letter(std::string_view text, char letter) {
    return letter && !text.empty() && std::toupper(static_cast<unsigned char>(text[0])) == letter;
}

// The parser environment locked and the dialog's area selected for the
// length of one evaluation, both given back however it ends.
class EvaluationScope {
public:
    // Members are initialised in their declared order, so the area is switched and the previous
    // one kept before the environment is locked.
    EvaluationScope(AppState &app, int16_t area)
        : app_(app), previous_(DBSELECTDLL(app.engine, area)), env_(DBPARSERLOCKENV(app.parser_env)) {}
    ~EvaluationScope() {
        // A lock that gave no environment is not undone, but the area is restored in either case.
        if (env_)
            DBPARSERUNLOCKENV(app_.parser_env);
        DBSELECTDLL(app_.engine, previous_);
    }
    EvaluationScope(const EvaluationScope &) = delete;
    EvaluationScope &operator=(const EvaluationScope &) = delete;
    TessParserEnv *env() const { return env_; }

private:
    AppState &app_;
    int16_t previous_;
    TessParserEnv *env_;
};

// On failure the slot's code stays empty, so the next evaluation compiles again.
bool compile(TessParserEnv *env, CompiledText &slot) {
    std::vector<char> buffer(kCodeBuffer);
    const char *source = slot.text ? slot.text->c_str() : "";
    if (DBPARSERCOMPILE(env, &source, buffer.data(), kCodeBuffer) != 0)
        return false;
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, int16_t(kCodeBuffer));
    slot.code.assign(buffer.begin(), buffer.begin() + length);
    return true;
}

}  // namespace

std::optional<DialogValue> evaluate(AppState &app, CompiledText &slot, int16_t area) {
    if (!app.engine || !app.parser_env)
        return std::nullopt;
    bool failed_run = false;
    std::optional<DialogValue> out;
    {
        EvaluationScope scope(app, area);
        if (!scope.env())
            return std::nullopt;
        if (slot.code.empty() && !compile(scope.env(), slot))
            return std::nullopt;
        std::vector<char> value(static_cast<size_t>(kValueBuffer));
        if (DBPARSEREXECUTE(scope.env(), reinterpret_cast<const char *>(slot.code.data()), nullptr, 0, value.data(),
                            kValueBuffer) != 0) {
            // Only noted here: the reset works on app.parser_env and waits until the scope has
            // unlocked it and restored the area.
            failed_run = true;
        } else {
            const char type = DBPARSERRESULTTYPE(scope.env());
            const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(scope.env()), 0, kValueBuffer);
            out = DialogValue{type, result_text(app, type, DBPARSERRESULTDECIMALS(scope.env()),
                                                std::string_view(value.data(), size_t(length)))};
        }
    }
    // A failed run leaves its stack in the environment.
    if (failed_run)
        DBPARSERRESET(app.parser_env);
    return out;
}

// Only logicals can be false; a character value "False" is not.
bool yields_false(const AppState &app, const DialogValue &value) {
    return value.type == 'L' && starts_like_false(app, value.text);
}

bool starts_like_true(const AppState &app, std::string_view text) {
    return starts_with_letter(text, first_letter(app, kMsgTrue));
}

bool starts_like_false(const AppState &app, std::string_view text) {
    return starts_with_letter(text, first_letter(app, kMsgFalse));
}

// An empty condition is met without calling the engine. A value that is not logical, such as the
// number 0, also counts as met, while a failed evaluation does not.
bool condition_met(AppState &app, CompiledText &slot, int16_t area) {
    if (!slot.text || slot.text->empty())
        return true;
    const std::optional<DialogValue> v = evaluate(app, slot, area);
    return v && !yields_false(app, *v);
}

}  // namespace tess::app
