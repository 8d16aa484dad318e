/*
 * Compiles column texts and runs them on the current record to learn how many characters each one
 * shows. compile_and_measure_columns hands a database to measure, which takes each column through
 * compile_into and run_length; the latter counts the text result_text makes of the raw value. They
 * share the app's one parser environment, whose result length, type and decimals are read right
 * after the call they belong to. expression_compiles uses the same compile step but drops the
 * code.
 */
#include "app/dialogs/columns_measure.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/dialogs/fonts_create.h"
#include "app/shell/engine_scopes.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kMsgFalse = 113;           // "FALSE"
constexpr int kMsgTrue = 114;            // "TRUE "
constexpr uint16_t kCodeBuffer = 10240;  // the program's compile buffer
constexpr int16_t kValueBuffer = 32767;  // the longest value of the language
constexpr int kDateBuffer = 11;          // DATETOSTR's text, NUL included
constexpr int kRealWidth = 10;           // a binary number without decimals
constexpr int kRealWidthBeyondPlaces = 11;
constexpr int kHeadingBand = 3;  // the heading's rule below the text

// A text in app.messages wins over the string table, so the measured length of a logical follows
// it.
QString message(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return it != app.messages.end() ? it->second : platform::qt::load_string(n);
}

bool has_text(const TextWord &t) { return t && !t->empty(); }

// Compiles a text into its slot through the compile buffer.
bool compile_into(TessParserEnv *env, CompiledText &slot, std::vector<char> &buffer) {
    const char *source = slot.text ? slot.text->c_str() : "";
    if (DBPARSERCOMPILE(env, &source, buffer.data(), kCodeBuffer) != 0)
        return false;
    // The clamp keeps the copied range inside the buffer whatever length is reported: a negative
    // one copies nothing.
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, int16_t(kCodeBuffer));
    slot.code.assign(buffer.begin(), buffer.begin() + length);
    return true;
}

// Runs compiled code on the current record; the length of its shown text,
// or -1 when the run failed.
int run_length(const AppState &app, TessParserEnv *env, const CompiledSlot &code, std::vector<char> &value) {
    if (code.empty())
        return 0;
    if (DBPARSEREXECUTE(env, reinterpret_cast<const char *>(code.data()), nullptr, 0, value.data(), kValueBuffer))
        return -1;
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env), 0, kValueBuffer);
    const std::string text = result_text(app, DBPARSERRESULTTYPE(env), DBPARSERRESULTDECIMALS(env),
                                         std::string_view(value.data(), size_t(length)));
    return int(std::min<size_t>(text.size(), kValueBuffer));
}

// CompileFailed also covers an environment that could not be locked; RunFailed is separate because
// it alone calls for a reset.
enum class Outcome { Measured, CompileFailed, RunFailed };

Outcome measure(AppState &app, DatabaseEntry &db) {
    LockedEnvironment env(app.parser_env);
    if (!env.get())
        return Outcome::CompileFailed;
    // Declared after the lock, so the previous area is selected again before the environment is
    // unlocked.
    SelectedArea area(app.engine, db.area);
    std::vector<char> code(kCodeBuffer);
    std::vector<char> value(static_cast<size_t>(kValueBuffer));
    for (ColumnEntry &c : db.columns) {
        if (!compile_into(env.get(), c.expression, code))
            return Outcome::CompileFailed;
        // A heading without text skips the compile, so code left from an earlier text would
        // otherwise be run and measured; empty code measures 0.
        c.heading.code.clear();
        if (has_text(c.heading.text) && !compile_into(env.get(), c.heading, code))
            return Outcome::CompileFailed;
        const int heading = run_length(app, env.get(), c.heading.code, value);
        if (heading < 0)
            return Outcome::RunFailed;
        const int data = run_length(app, env.get(), c.expression.code, value);
        if (data < 0)
            return Outcome::RunFailed;
        c.heading_length = uint16_t(heading);
        c.data_length = uint16_t(data);
        // With lengths 7 (heading) and 10 (data), a width of 0 becomes 10, and so does a display
        // width of 0. A width of 5 stays 5. The width has to be settled first because the display
        // width copies it, and a value filled in here is kept by later measurements.
        if (c.width == 0)
            c.width = std::max(c.data_length, c.heading_length);
        if (c.display_width == 0)
            c.display_width = c.width;
    }
    return Outcome::Measured;
}

}  // namespace

std::string result_text(const AppState &app, char type, int decimals, std::string_view value) {
    switch (type) {
    case 'D': {
        // Eight characters without a NUL; a shorter value is padded with blanks and a longer one
        // cut.
        char date[8];
        std::memset(date, ' ', sizeof date);
        std::memcpy(date, value.data(), std::min(value.size(), sizeof date));
        char text[kDateBuffer] = {};
        DATETOSTR(date, text);
        return std::string(text, strnlen(text, sizeof text));
    }
    case 'L': return platform::qt::to_ansi(message(app, !value.empty() && value[0] == 'T' ? kMsgTrue : kMsgFalse));
    case 'R': {
        double number = 0;
        // Copying through memcpy needs no alignment of value, and missing bytes stay zero.
        std::memcpy(&number, value.data(), std::min(value.size(), sizeof number));
        // Two decimals give 13 characters, none gives 10; the returned string has exactly that
        // width, padding included.
        const int width = decimals > 0 ? decimals + kRealWidthBeyondPlaces : kRealWidth;
        std::vector<char> text(size_t(width) + 1, '\0');
        FLOATTOSTR(number, text.data(), int16_t(width), int16_t(decimals));
        return std::string(text.data(), size_t(width));
    }
    default: return std::string(value);
    }
}

bool compile_and_measure_columns(AppState &app, DatabaseEntry &db) {
    if (!app.engine)
        return false;
    const Outcome outcome = measure(app, db);
    // A failed run leaves its stack in the environment.
    if (outcome == Outcome::RunFailed)
        DBPARSERRESET(app.parser_env);
    return outcome == Outcome::Measured;
}

bool expression_compiles(AppState &app, const std::string &text) {
    if (!app.engine || !app.parser_env)
        return false;
    NestedRecoveryPoint point(app.engine);
    if (!point.block())
        return false;
    bool compiled = false;
    // compiled turns true only if the lambda gets through the compile, and a nonzero code is
    // refused as well, so a compile left early counts as a failure.
    const int16_t code = TessCatch(point.block(), [&] {
        LockedEnvironment env(app.parser_env);
        CompiledText slot{text, {}};
        std::vector<char> buffer(kCodeBuffer);
        compiled = env.get() && compile_into(env.get(), slot, buffer);
    });
    return code == 0 && compiled;
}

QFont browse_font(const DatabaseEntry &db) {
    if (const QFont *font = font_object(db.font_object))
        return *font;
    return QApplication::font();
}

int browse_character_width(const QFontMetrics &metrics) {
    // With an average of 6 pixels and a digit of 7, ten characters get 70 pixels instead of 60.
    return std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('0')));
}

}  // namespace tess::app
