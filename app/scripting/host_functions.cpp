#include "app/scripting/host_functions.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/run/run_expression.h"
#include "app/scripting/function_ids.h"
#include "app/scripting/plugin_libraries.h"
#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "app/shell/status_line.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

constexpr int16_t kInvalidFunction = 525;  // "Invalid Function [%F] in expression"
constexpr int16_t kTypeMismatch = 507;     // an argument of the wrong type
constexpr size_t kTextMax = 511;           // ERROR, YES and ERASE keep their text in 512 bytes
constexpr size_t kStatusMax = 255;
constexpr int kStrLoadFailed = 430;  // "Error loading library [%s]: %s"
constexpr int kStrNoContract = 431;  // "Library [%s] is not a Tessary plug-in: it lacks %s"

// The program the callbacks serve, and the plug-in libraries they loaded.
struct HostState {
    AppState *app = nullptr;
    PluginLibraries libraries;
};
HostState &state() {
    static HostState s;
    return s;
}

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// --- Arguments and results --------------------------------------------

// A character or memo argument's text; anything else is the type error.
int16_t pop_text(TessParserEnv *env, std::string &out, size_t max = std::string::npos) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    if (item.type == 'M')
        DBPARSERGETMEMO(env, &item);
    if (item.type != 'C' && item.type != 'M') {
        DBPARSERFREETEMP(env, &item);
        return kTypeMismatch;
    }
    const size_t n = item.data && item.length > 0 ? size_t(item.length) : 0;
    out.assign(item.data ? item.data : "", std::min(n, max));
    DBPARSERFREETEMP(env, &item);
    return 0;
}

void drop_arguments(TessParserEnv *env, int count) {
    for (int i = 0; i < count; ++i) {
        TessValueItem item{};
        DBPARSERPOP(env, &item);
        DBPARSERFREETEMP(env, &item);
    }
}

QString text_of(const std::string &bytes) { return platform::qt::from_ansi(bytes); }

// --- The rows ---------------------------------------------------------

int16_t fn_error(HostCall &c) {
    std::string text;
    if (int16_t e = pop_text(c.env, text, kTextMax))
        return e;
    show_text(c.app, text_of(text), TESS_MB_OK | TESS_MB_ICONASTERISK);
    push_empty(c.env);
    return 0;
}

int16_t fn_yes(HostCall &c) {
    std::string text;
    if (int16_t e = pop_text(c.env, text, kTextMax))
        return e;
    const int answer = show_text(c.app, text_of(text), TESS_MB_YESNO | TESS_MB_ICONQUESTION);
    DBPARSERPUSHLOGICAL(c.env, answer == TESS_IDYES);
    return 0;
}

int16_t fn_erase(HostCall &c) {
    std::string name;
    if (int16_t e = pop_text(c.env, name, kTextMax))
        return e;
    const bool erased = !name.empty() && std::remove(name.c_str()) == 0;
    DBPARSERPUSHLOGICAL(c.env, erased);
    return 0;
}

// A text's first two bytes as a signed 16-bit number, a number's integer
// part as two bytes, low byte first.  A one-byte text reads 0 as its
// second byte.
int16_t fn_convert(HostCall &c) {
    TessValueItem item{};
    DBPARSERPOP(c.env, &item);
    if ((item.type == 'C' || item.type == 'M') && item.data && item.length > 0) {
        if (item.type == 'M')
            DBPARSERGETMEMO(c.env, &item);
        const auto lo = uint8_t(item.data[0]);
        const auto hi = item.length > 1 ? uint8_t(item.data[1]) : uint8_t(0);
        DBPARSERFREETEMP(c.env, &item);
        DBPARSERPUSHNUMBER(c.env, double(int16_t(uint16_t(lo | (hi << 8)))), 0);
        return 0;
    }
    if (item.type == 'N' || item.type == 'R') {
        double value = 0;
        DBPARSERGETNUMBER(c.env, &item, &value);
        DBPARSERFREETEMP(c.env, &item);
        const auto word = uint16_t(int32_t(value));
        const char bytes[2] = {char(word & 0xFF), char(word >> 8)};
        DBPARSERPUSHTEMP(c.env, 'C', bytes, 2, 0);
        return 0;
    }
    DBPARSERFREETEMP(c.env, &item);
    push_empty(c.env);
    return 0;
}

int16_t fn_status(HostCall &c) {
    std::string text;
    if (int16_t e = pop_text(c.env, text, kStatusMax))
        return e;
    set_status_text(c.app, text_of(text));
    push_empty(c.env);
    return 0;
}

// Rows whose work belongs to parts of the program not built yet: their
// arguments are taken, the user is told, and the result is empty.
template <int Argc>
int16_t fn_not_implemented(HostCall &c) {
    drop_arguments(c.env, Argc);
    show_not_implemented(c.app);
    push_empty(c.env);
    return 0;
}

// clang-format off
constexpr std::array<HostFunction, 40> kHostFunctions{{
    {"ERROR", 1, fn_error},
    {"YES", 1, fn_yes},
    {"PROTECT", 2, fn_not_implemented<2>},
    {"READ", 2, fn_not_implemented<2>},
    {"WRITE", 2, fn_not_implemented<2>},
    {"BUTTON", 1, fn_not_implemented<1>},
    {"BUTTON", 2, fn_not_implemented<2>},
    {"DIALOG", 1, fn_not_implemented<1>},
    {"ENDDIALOG", 1, fn_not_implemented<1>},
    {"ERASE", 1, fn_erase},
    {"CONVERT", 1, fn_convert},
    {"TOTAL", 1, fn_not_implemented<1>},
    {"REPORT", 1, fn_not_implemented<1>},
    {"INITCONTROLS", 0, fn_not_implemented<0>},
    {"SENDKEY", 1, fn_not_implemented<1>},
    {"STATUS", 1, fn_status},
    // The printer.
    {"POPEN", 3, fn_not_implemented<3>},
    {"PCLOSE", 0, fn_not_implemented<0>},
    {"PTEXT", 2, fn_not_implemented<2>},
    {"PTEXT", 3, fn_not_implemented<3>},
    {"PDRAWTEXT", 4, fn_not_implemented<4>},
    {"PDRAWTEXT", 5, fn_not_implemented<5>},
    {"PSKIP", 1, fn_not_implemented<1>},
    {"PEJECT", 0, fn_not_implemented<0>},
    {"PCOL", 0, fn_not_implemented<0>},
    {"PLIN", 0, fn_not_implemented<0>},
    {"PABORTED", 0, fn_not_implemented<0>},
    {"PCREATEFONT", 5, fn_not_implemented<5>},
    {"PDELETEFONT", 1, fn_not_implemented<1>},
    {"PFONTHEIGHT", 0, fn_not_implemented<0>},
    {"PFONTWIDTH", 0, fn_not_implemented<0>},
    {"PFONTHEIGHT", 1, fn_not_implemented<1>},
    {"PFONTWIDTH", 1, fn_not_implemented<1>},
    {"PHEIGHT", 0, fn_not_implemented<0>},
    {"PWIDTH", 0, fn_not_implemented<0>},
    {"SETPFONTHEIGHT", 2, fn_not_implemented<2>},
    {"SETPFONTHEIGHT", 1, fn_not_implemented<1>},
    {"PDRAWLINE", 6, fn_not_implemented<6>},
    {"SETPX", 1, fn_not_implemented<1>},
    {"SETPY", 1, fn_not_implemented<1>},
}};
// clang-format on

void report_library(AppState &app, PluginProblem problem, const std::string &file, const std::string &detail) {
    const int n = problem == PluginProblem::load_failed ? kStrLoadFailed : kStrNoContract;
    QString text = platform::qt::load_string(n);
    for (const QString &arg : {text_of(file), text_of(detail)}) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            text.replace(at, 2, arg);
    }
    show_text(app, text, TESS_MB_OK | TESS_MB_ICONEXCLAMATION);
}

// A user function: its text compiled on first use into its slot, then run
// inside the execution in progress, its value left on the stack.
int16_t run_user_function(AppState &app, TessParserEnv *env, int position) {
    if (position < 0 || size_t(position) >= app.env.functions.size())
        return kInvalidFunction;
    FunctionRecord &f = app.env.functions[size_t(position)];
    if (f.text.code.empty() && !compile_slot(env, f.text)) {
        // The compiler reported the text.  The caller's arguments are taken
        // and an empty value stands for the result, so that the expression
        // around the call does not read the wrong operand.
        drop_arguments(env, f.argument_count);
        push_empty(env);
        return 0;
    }
    // Run from the slot itself: a constant the function returns is left on
    // the stack pointing into its code, which must outlive the execution.
    DBPARSERRUN(env, reinterpret_cast<const char *>(f.text.code.data()));
    return 0;
}

}  // namespace

std::span<const HostFunction> host_function_table() { return kHostFunctions; }

int find_host_function(std::string_view name, int argc) {
    for (size_t i = 0; i < kHostFunctions.size(); ++i)
        if (kHostFunctions[i].argc == argc && same_name(kHostFunctions[i].name, name))
            return int(i);
    return -1;
}

int find_user_function(const FunctionList &functions, std::string_view name, int argc) {
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].argument_count == argc && same_name(functions[i].name.str(), name))
            return int(i);
    return -1;
}

void push_empty(TessParserEnv *env) { DBPARSERPUSHITEM(env, 'C', nullptr, 0, 0, -3, 0, 0, 0); }

void install_host_functions(AppState &app) { state().app = &app; }

void uninstall_host_functions(AppState &app) {
    if (state().app != &app)
        return;
    state().libraries.unload_all();
    state().app = nullptr;
}

int16_t host_compile(TessParserEnv *env, const char *name, int16_t argc) {
    AppState *app = state().app;
    if (!app || !name)
        return kNoFunction;
    const std::string_view n(name);
    // The environment's user functions first, then the libraries, then
    // the program's table.
    const int user = find_user_function(app->env.functions, n, argc);
    if (user >= 0)
        if (auto id = encode_function_id({FunctionKind::user, 0, user}))
            return *id;
    state().libraries.follow(app->libraries);
    int library = 0, number = 0;
    const auto report = [app](PluginProblem p, const std::string &file, const std::string &detail) {
        report_library(*app, p, file, detail);
    };
    if (state().libraries.lookup(env, name, argc, library, number, report))
        if (auto id = encode_function_id({FunctionKind::plugin, library, number}))
            return *id;
    const int row = find_host_function(n, argc);
    if (row >= 0)
        return int16_t(row);
    return kNoFunction;
}

int16_t host_execute(TessParserEnv *env, uint16_t id) {
    AppState *app = state().app;
    if (!app)
        return kInvalidFunction;
    const FunctionId f = decode_function_id(id);
    switch (f.kind) {
    case FunctionKind::host: {
        if (size_t(f.low) >= kHostFunctions.size())
            return kInvalidFunction;
        HostCall call{*app, env};
        return kHostFunctions[size_t(f.low)].run(call);
    }
    case FunctionKind::user: return run_user_function(*app, env, f.low);
    case FunctionKind::plugin: return state().libraries.execute(env, f.library, uint16_t(f.low));
    }
    return kInvalidFunction;
}

}  // namespace tess::app
