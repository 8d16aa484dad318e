/*
 * Runs compiled expression code through the parser engine and turns the raw result bytes into a
 * number, a text or a logical test. The other evaluating methods go through execute() and differ
 * in how they read the RunValue it fills. A slot has to be compiled first, because execute()
 * refuses empty code. A failed run that is not nested replaces env_, so a pointer taken earlier
 * from env() is then out of date.
 */
#include "app/totals/total_run_exec.h"

#include <algorithm>
#include <cstring>

#include "app/dialogs/columns_measure.h"
#include "app/run/run_expression.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

constexpr int kMsgFalse = 113;  // "FALSE"

}  // namespace

bool value_is_false(const AppState &app, const RunValue &value) {
    if (value.type != 'L')
        return false;
    const std::string text = result_text(app, value.type, value.decimals, value.bytes);
    const auto stored = app.messages.find(kMsgFalse);
    const std::string false_text =
        platform::qt::to_ansi(stored != app.messages.end() ? stored->second : platform::qt::load_string(kMsgFalse));
    // Only the first byte is compared, case included; an empty text on either side counts as not
    // false.
    return !text.empty() && !false_text.empty() && text[0] == false_text[0];
}

double value_number(const RunValue &value) {
    switch (value.type) {
    case 'R': {
        double number = 0;
        // A value shorter than a double leaves the remaining bytes zero.
        std::memcpy(&number, value.bytes.data(), std::min(value.bytes.size(), sizeof number));
        return number;
    }
    case 'N':
    case 'C':
    // The length is capped before narrowing: 40000 bytes would otherwise wrap to -25536.
    case 'M': return STRTOFLOAT(value.bytes.data(), int16_t(std::min<size_t>(value.bytes.size(), INT16_MAX)));
    default: return 0;
    }
}

bool TotalExecutor::compile(CompiledText &slot) {
    // A slot without text succeeds but stays without code, so number() later gives 0.0 for it.
    if (!present(slot.text) || !slot.code.empty())
        return true;
    return compile_slot(env_, slot);
}

void TotalExecutor::after_failure() {
    // Inside a script the interpreter has taken the failed run's items off
    // the stack itself; the outermost run leaves them, and the reset that
    // discards them also releases the environment's locks.
    if (nested_)
        return;
    DBPARSERRESET(app_.parser_env);
    env_ = DBPARSERLOCKENV(app_.parser_env);
}

bool TotalExecutor::execute(const CompiledText &slot, RunValue &value) {
    if (slot.code.empty() || !env_)
        return false;
    buffer_.resize(size_t(kValueCapacity));
    if (DBPARSEREXECUTE(env_, reinterpret_cast<const char *>(slot.code.data()), nullptr, 0, buffer_.data(),
                        kValueCapacity) != 0) {
        after_failure();
        return false;
    }
    // A negative length would turn into a huge size_t in the assign below.
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env_), 0, kValueCapacity);
    value.type = DBPARSERRESULTTYPE(env_);
    value.decimals = DBPARSERRESULTDECIMALS(env_);
    // Copied out because the next run overwrites buffer_.
    value.bytes.assign(buffer_.data(), size_t(length));
    return true;
}

double TotalExecutor::number(const CompiledText &slot) {
    RunValue v;
    return execute(slot, v) ? value_number(v) : 0.0;
}

std::string TotalExecutor::text(const CompiledText &slot, size_t max) {
    RunValue v;
    if (!execute(slot, v))
        return {};
    std::string s = result_text(app_, v.type, v.decimals, v.bytes);
    if (s.size() > max)
        s.resize(max);
    return s;
}

bool TotalExecutor::gives_false(const CompiledText &slot) {
    RunValue v;
    return execute(slot, v) && value_is_false(app_, v);
}

bool TotalExecutor::execute_text(const TextWord &text, RunValue &value) {
    if (!present(text))
        return false;
    // The slot is local, so the text is compiled anew on each call.
    CompiledText slot{text, {}};
    if (!compile_slot(env_, slot))
        return false;
    return execute(slot, value);
}

}  // namespace tess::app
