#include "app/scripting/host_functions.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/browse/browse_window.h"
#include "app/output/printer_functions.h"
#include "app/reports/report_run.h"
#include "app/run/run_expression.h"
#include "app/scripting/browse_keys.h"
#include "app/scripting/function_ids.h"
#include "app/scripting/plugin_libraries.h"
#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "app/shell/status_line.h"
#include "app/totals/total_run.h"
#include "app/userdialogs/dialog_expressions.h"
#include "app/userdialogs/dialog_runtime.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

constexpr int16_t kInvalidFunction = 525;  // "Invalid Function [%F] in expression"
constexpr int16_t kTypeMismatch = 507;     // an argument of the wrong type
constexpr size_t kTextMax = 511;           // ERROR, YES and ERASE keep their text in 512 bytes
constexpr size_t kStatusMax = 255;
constexpr size_t kControlTextMax = 512;  // READ and WRITE move at most this much of a control's text
constexpr size_t kDialogNameMax = 31;
constexpr int kDateTextSize = 11;    // DATETOSTR's buffer
constexpr int kMsgFalse = 113;       // "FALSE"
constexpr int kMsgTrue = 114;        // "TRUE "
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

bool pop_logical(TessParserEnv *env) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    const bool on = DBPARSERGETLOGICAL(env, &item) != 0;
    DBPARSERFREETEMP(env, &item);
    return on;
}

int pop_integer(TessParserEnv *env) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    double value = 0;
    DBPARSERGETNUMBER(env, &item, &value);
    DBPARSERFREETEMP(env, &item);
    return int(value);
}

// The user dialog that is running, or null; functions that address its
// controls do nothing visible without one.
platform::qt::TemplateDialog *open_dialog() { return current_dialog_run().window; }

QString message(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return it != app.messages.end() ? it->second : platform::qt::load_string(n);
}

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

int16_t fn_protect(HostCall &c) {
    const bool protect = pop_logical(c.env);
    const int id = pop_integer(c.env);
    if (auto *d = open_dialog())
        d->enable(id, !protect);
    push_empty(c.env);
    return 0;
}

// A control's text read as the type its first letter names.
int16_t fn_read(HostCall &c) {
    std::string type;
    if (int16_t e = pop_text(c.env, type))
        return e;
    const int id = pop_integer(c.env);
    std::string text;
    if (auto *d = open_dialog())
        text = platform::qt::to_ansi(d->text(id)).substr(0, kControlTextMax);
    const char letter = type.empty() ? 'C' : char(std::toupper(static_cast<unsigned char>(type[0])));
    switch (letter) {
    case 'D': {
        char date[8];
        std::memset(date, ' ', sizeof date);
        if (ISDATE(text.c_str()))
            STRTODATE(text.c_str(), date);
        DBPARSERPUSHTEMP(c.env, 'D', date, int16_t(sizeof date), 0);
        return 0;
    }
    case 'L': DBPARSERPUSHLOGICAL(c.env, starts_like_true(c.app, text)); return 0;
    case 'N':
    case 'R': {
        double value = 0;
        int16_t decimals = 0;
        if (ISNUMERIC(text.c_str()))
            decimals = STRTOFLOATLP(text.c_str(), int16_t(text.size()), &value);
        DBPARSERPUSHNUMBER(c.env, value, std::max<int16_t>(decimals, 0));
        return 0;
    }
    case 'M': DBPARSERPUSHTEMP(c.env, 'C', text.data(), int16_t(text.size()), 0); return 0;
    default: DBPARSERPUSHTEMP(c.env, letter, text.data(), int16_t(text.size()), 0); return 0;
    }
}

// A value as a control shows it.
std::string shown_text(HostCall &c, TessValueItem &item) {
    switch (item.type) {
    case 'D': {
        char text[kDateTextSize] = {};
        if (item.data && item.length >= 8)
            DATETOSTR(item.data, text);
        return text;
    }
    case 'L': {
        const bool on = item.data && item.length > 0 && item.data[0] == 'T';
        return platform::qt::to_ansi(message(c.app, on ? kMsgTrue : kMsgFalse));
    }
    case 'R': {
        double value = 0;
        DBPARSERGETNUMBER(c.env, &item, &value);
        const int16_t width = item.decimals ? int16_t(item.decimals + 11) : int16_t(10);
        std::string text(size_t(width), ' ');
        FLOATTOSTR(value, text.data(), width, item.decimals);
        return text;
    }
    default: {
        const size_t n = item.data && item.length > 0 ? size_t(item.length) : 0;
        return std::string(item.data ? item.data : "", std::min(n, kControlTextMax));
    }
    }
}

int16_t fn_write(HostCall &c) {
    TessValueItem item{};
    DBPARSERPOP(c.env, &item);
    if (item.type == 'M')
        DBPARSERGETMEMO(c.env, &item);
    const std::string text = shown_text(c, item);
    DBPARSERFREETEMP(c.env, &item);
    const int id = pop_integer(c.env);
    if (auto *d = open_dialog())
        d->set_text(id, text_of(text));
    push_empty(c.env);
    return 0;
}

int16_t fn_button(HostCall &c) {
    const int id = pop_integer(c.env);
    auto *d = open_dialog();
    DBPARSERPUSHNUMBER(c.env, d ? d->check(id) : 0, 0);
    return 0;
}

int16_t fn_set_button(HostCall &c) {
    const int state = pop_integer(c.env);
    const int id = pop_integer(c.env);
    if (auto *d = open_dialog())
        d->set_check(id, state);
    DBPARSERPUSHNUMBER(c.env, 0, 0);
    return 0;
}

// A user dialog by name over the area current at the call, owned by the
// dialog that is running, else by the frame.  A dialog already ended by
// ENDDIALOG owns nothing any more: it is closing.
int16_t fn_dialog(HostCall &c) {
    std::string name;
    if (int16_t e = pop_text(c.env, name, kDialogNameMax))
        return e;
    bool ok = false;
    if (!name.empty()) {
        QWidget *running = running_dialog();
        QWidget *owner = running ? running : static_cast<QWidget *>(c.app.frame);
        ok = run_dialog(c.app, owner, name, DBAREADLL(c.app.engine)) == 1;
    }
    DBPARSERPUSHLOGICAL(c.env, ok);
    return 0;
}

// Ends the running dialog as OK or Cancel would, without their processing.
int16_t fn_end_dialog(HostCall &c) {
    end_running_dialog(pop_logical(c.env) ? 1 : 0);
    push_empty(c.env);
    return 0;
}

// Runs the report of that name (ignoring case) with its stored options.
int16_t fn_report(HostCall &c) {
    std::string name;
    if (int16_t e = pop_text(c.env, name))
        return e;
    const int at = find_report(c.app.env.reports, name);
    if (at >= 0) {
        InsideScript inside;
        run_report(c.app, nullptr, at);
    }
    push_empty(c.env);
    return 0;
}

// Runs the total of that name (ignoring case) with its stored run
// options, inside the execution in progress; the result is empty.
int16_t fn_total(HostCall &c) {
    std::string name;
    if (int16_t e = pop_text(c.env, name))
        return e;
    const int index = find_total(c.app.env.totals, name);
    if (index >= 0)
        run_total(c.app, c.app.frame, index, true);
    push_empty(c.env);
    return 0;
}

// The running dialog's controls filled again, its on-entry expression
// first, as when it opened.
int16_t fn_init_controls(HostCall &c) {
    fill_running_dialog_again();
    push_empty(c.env);
    return 0;
}

// The browse window SENDKEY talks to: the one last active, while it is
// there.
BrowseWindow *target_browse_window(AppState &app) {
    QMdiSubWindow *sub = app.last_browse;
    return sub ? dynamic_cast<BrowseWindow *>(sub->widget()) : nullptr;
}

constexpr int kThumbFirst = 0, kThumbLast = 100;  // the browse window's thumb positions of its ends

int16_t fn_send_key(HostCall &c) {
    const int n = pop_integer(c.env);
    push_empty(c.env);
    BrowseWindow *w = target_browse_window(c.app);
    // A window in the middle of painting takes no requests, as its scroll
    // bar then takes none.
    if (!w || w->model().painting())
        return 0;
    BrowseModel &m = w->model();
    switch (browse_request(n)) {
    case BrowseRequest::top: w->perform([&] { m.thumb(kThumbFirst); }); break;
    case BrowseRequest::bottom: w->perform([&] { m.thumb(kThumbLast); }); break;
    case BrowseRequest::line_up: w->perform([&] { m.line_up(); }); break;
    case BrowseRequest::line_down: w->perform([&] { m.line_down(); }); break;
    case BrowseRequest::page_up: w->perform([&] { m.page_up(); }); break;
    case BrowseRequest::page_down: w->perform([&] { m.page_down(); }); break;
    case BrowseRequest::edit_record: {
        // A double click on a row and Enter open the current record alike
        // (unless the table stands at an end); Enter needs no row's place.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(w, &enter);
        break;
    }
    case BrowseRequest::new_record: w->edit('N', true); break;
    case BrowseRequest::key: {
        const KeyOfCode key = key_of_virtual_code(n);
        const QString text = key.text ? QString(QChar(key.text)) : QString();
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key.key, Qt::NoModifier, text));
        break;
    }
    }
    return 0;
}

// clang-format off
constexpr std::array<HostFunction, 40> kHostFunctions{{
    {"ERROR", 1, fn_error},
    {"YES", 1, fn_yes},
    {"PROTECT", 2, fn_protect},
    {"READ", 2, fn_read},
    {"WRITE", 2, fn_write},
    {"BUTTON", 1, fn_button},
    {"BUTTON", 2, fn_set_button},
    {"DIALOG", 1, fn_dialog},
    {"ENDDIALOG", 1, fn_end_dialog},
    {"ERASE", 1, fn_erase},
    {"CONVERT", 1, fn_convert},
    {"TOTAL", 1, fn_total},
    {"REPORT", 1, fn_report},
    {"INITCONTROLS", 0, fn_init_controls},
    {"SENDKEY", 1, fn_send_key},
    {"STATUS", 1, fn_status},
    // The printer.
    {"POPEN", 3, fn_popen},
    {"PCLOSE", 0, fn_pclose},
    {"PTEXT", 2, fn_ptext},
    {"PTEXT", 3, fn_ptext_font},
    {"PDRAWTEXT", 4, fn_pdrawtext},
    {"PDRAWTEXT", 5, fn_pdrawtext_font},
    {"PSKIP", 1, fn_pskip},
    {"PEJECT", 0, fn_peject},
    {"PCOL", 0, fn_pcol},
    {"PLIN", 0, fn_plin},
    {"PABORTED", 0, fn_paborted},
    {"PCREATEFONT", 5, fn_pcreatefont},
    {"PDELETEFONT", 1, fn_pdeletefont},
    {"PFONTHEIGHT", 0, fn_pfontheight},
    {"PFONTWIDTH", 0, fn_pfontwidth},
    {"PFONTHEIGHT", 1, fn_pfontheight_font},
    {"PFONTWIDTH", 1, fn_pfontwidth_font},
    {"PHEIGHT", 0, fn_pheight},
    {"PWIDTH", 0, fn_pwidth},
    {"SETPFONTHEIGHT", 2, fn_setpfontheight_font},
    {"SETPFONTHEIGHT", 1, fn_setpfontheight},
    {"PDRAWLINE", 6, fn_pdrawline},
    {"SETPX", 1, fn_setpx},
    {"SETPY", 1, fn_setpy},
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
