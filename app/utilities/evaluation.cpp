/*
 * Compiles a text into code and runs that code for a value, inside scopes that catch engine
 * failures and mark the program busy. compile_text has to succeed before run_code gets its code,
 * and text_begins_with_t then judges the RunValue. NestedRecovery::run resets the parser after an
 * unwind, while a plain false from run_code leaves that to the caller.
 */
#include "app/utilities/evaluation.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

#include "app/dialogs/columns_measure.h"
#include "app/shell/recovery.h"

namespace tess::app {

// outer_ is initialised after block_ because it tests it: without an engine both are 0 and the
// destructor does nothing.
NestedRecovery::NestedRecovery(AppState &app)
    : app_(app), block_(app.engine ? TESSNEWCATCHDLL() : 0), outer_(block_ ? DBSETCATCHDLL(app.engine, block_) : 0) {}

NestedRecovery::~NestedRecovery() {
    if (!block_)
        return;
    // The outer point goes back before the block is freed, so the engine is not left with a freed
    // block registered.
    DBSETCATCHDLL(app_.engine, outer_);
    TESSFREECATCHDLL(block_);
}

int16_t NestedRecovery::run(const std::function<void()> &work) {
    const int16_t code = TessCatch(block_, work);
    if (code != 0)
        reset_parser(app_);
    return code;
}

BusyScope::BusyScope(AppState &app) : app_(app) {
    ++app_.busy;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyScope::~BusyScope() {
    QApplication::restoreOverrideCursor();
    // A recovery of the main point may have set the count to 0 already.
    if (app_.busy > 0)
        --app_.busy;
}

bool compile_text(TessParserEnv *env, const std::string &text, std::vector<char> &code) {
    code.assign(kCodeCapacity, '\0');
    const char *source = text.c_str();
    if (DBPARSERCOMPILE(env, &source, code.data(), kCodeCapacity) != 0) {
        code.clear();
        return false;
    }
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, int16_t(kCodeCapacity));
    code.resize(size_t(length));
    return true;
}

bool run_code(TessParserEnv *env, const std::vector<char> &code, std::vector<char> &buffer, RunValue &value) {
    buffer.resize(size_t(kValueCapacity));
    if (DBPARSEREXECUTE(env, code.data(), nullptr, 0, buffer.data(), kValueCapacity) != 0)
        return false;
    // buffer keeps its full size between calls, so a loop over records allocates it once. The
    // value is copied out by length, a negative length counting as 0.
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, kValueCapacity);
    value.type = DBPARSERRESULTTYPE(env);
    value.decimals = DBPARSERRESULTDECIMALS(env);
    value.bytes.assign(buffer.data(), size_t(length));
    return true;
}

// Case matters: "True" passes, "true" and an empty text do not.
bool text_begins_with_t(const AppState &app, const RunValue &value) {
    const std::string text = result_text(app, value.type, value.decimals, value.bytes);
    return !text.empty() && text[0] == 'T';
}

}  // namespace tess::app
