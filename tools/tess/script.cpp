// tess run and tess eval: the expression language in an engine instance
// of the tool's own, with a parser environment that knows the tool's host
// functions.
//
// A script file is compiled as one block, so its statements are
// separated by ";" and it may declare LOCAL variables and FUNCTIONs; its
// value is not shown.  The text of scripts, expressions and INLINE() is
// taken as UTF-8 and turned into the tables' code page 1252; what OUT and
// eval write is turned back.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tess.h"

namespace tess::cli {
namespace {

// Memory variables of a script's environment, as the program gives its
// own.
constexpr uint16_t kVariableCapacity = 128;
// The largest code and result buffers the interface can describe.
constexpr uint16_t kCodeCapacity = 65535;
constexpr int16_t kResultCapacity = 32767;

// ---------------------------------------------------------------------
// Host functions
// ---------------------------------------------------------------------

enum HostFunction : uint16_t { kOut, kOutLine, kOutLineEmpty, kInLine, kInEof, kArgc, kArgv };

struct HostRow {
    const char *name;
    int16_t argc;
    HostFunction id;
};

constexpr HostRow kHostTable[] = {
    {"OUT", 1, kOut},       {"OUTLINE", 1, kOutLine}, {"OUTLINE", 0, kOutLineEmpty},
    {"INLINE", 0, kInLine}, {"INEOF", 0, kInEof},     {"ARGC", 0, kArgc},
    {"ARGV", 1, kArgv},
};

// What the host functions of this process work on.
struct HostState {
    std::vector<std::string> argv;  // [0] the script, then its arguments (code page 1252)
    bool input_ended = false;
};

HostState &host() {
    static HostState s;
    return s;
}

void write_out(const std::string &ansi) {
    std::string text = ansi_to_utf8(ansi);
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void push_text(TessParserEnv *env, const std::string &text) {
    if (text.empty()) {
        DBPARSERPUSHITEM(env, 'C', nullptr, 0, 0, -3, 0, 0, 0);
        return;
    }
    size_t n = std::min(text.size(), static_cast<size_t>(kResultCapacity));
    DBPARSERPUSHTEMP(env, 'C', text.data(), static_cast<int16_t>(n), 0);
}

// The popped value as the program shows it.
std::string popped_text(TessParserEnv *env) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    if (item.type == 'M')
        DBPARSERGETMEMO(env, &item);
    std::string text;
    if (item.type == 'R' || item.type == 'N') {
        double value = 0;
        DBPARSERGETNUMBER(env, &item, &value);
        text = item.type == 'N'
                   ? std::string(item.data ? item.data : "", static_cast<size_t>(std::max<int16_t>(item.length, 0)))
                   : value_text('R', reinterpret_cast<const char *>(&value), sizeof value, item.decimals);
    } else if (item.type == 'V') {
        text = "VECTOR";
    } else {
        text = value_text(item.type, item.data, item.length, item.decimals);
    }
    DBPARSERFREETEMP(env, &item);
    return text;
}

// One line of standard input without its line end; empty at its end.
std::string read_line() {
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (c == EOF && line.empty())
        host().input_ended = true;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A character the code page cannot hold becomes "?": a script reads
    // its input, it does not store it unseen.
    std::string ansi;
    for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80)
            ++n;
        std::optional<std::string> one = utf8_to_ansi(line.substr(i, n));
        ansi += one ? *one : "?";
        i += n;
    }
    return ansi;
}

int16_t host_compile(TessParserEnv *, const char *name, int16_t argc) {
    for (const HostRow &row : kHostTable)
        if (row.argc == argc && std::strcmp(row.name, name) == 0)
            return static_cast<int16_t>(row.id);
    return -1;
}

int16_t host_execute(TessParserEnv *env, uint16_t id) {
    switch (static_cast<HostFunction>(id)) {
    case kOut: write_out(popped_text(env)); break;
    case kOutLine: write_out(popped_text(env) + "\n"); break;
    case kOutLineEmpty: write_out("\n"); break;
    case kInLine: push_text(env, read_line()); return 0;
    case kInEof: return DBPARSERPUSHLOGICAL(env, host().input_ended ? 1 : 0);
    case kArgc: return DBPARSERPUSHNUMBER(env, static_cast<double>(host().argv.size() - 1), 0);
    case kArgv: {
        TessValueItem item{};
        DBPARSERPOP(env, &item);
        double n = -1;
        DBPARSERGETNUMBER(env, &item, &n);
        DBPARSERFREETEMP(env, &item);
        const std::vector<std::string> &args = host().argv;
        push_text(env, n >= 0 && n < static_cast<double>(args.size()) ? args[static_cast<size_t>(n)] : "");
        return 0;
    }
    }
    // Printing functions give the empty character result.
    DBPARSERPUSHITEM(env, 'C', nullptr, 0, 0, -3, 0, 0, 0);
    return 0;
}

constexpr const char *kHostHelp =
    "host functions (beside the language's own):\n"
    "  OUT(x)      writes the value of x to standard output\n"
    "  OUTLINE(x)  writes the value of x and a line end; OUTLINE() only the line end\n"
    "  INLINE()    the next line of standard input, without its line end (\"\" at its end)\n"
    "  INEOF()     .T. once INLINE() has met the end of standard input\n"
    "  ARGC()      the number of the script's arguments\n"
    "  ARGV(n)     argument n (1 the first; 0 the script's name; \"\" beyond the last)\n"
    "Values are written as the program shows them: dates in the local date form, logicals as\n"
    "TRUE or FALSE, numbers in 10 characters (decimals + 11 with decimals) in the local form.";

// ---------------------------------------------------------------------
// Compiling and running
// ---------------------------------------------------------------------

// The script environment with the host functions, installed as the
// engine's (which then owns it).
uint16_t install_environment(uint16_t engine) {
    uint16_t env = DBPARSERALLOCENVDLL(engine, kVariableCapacity, 0, host_compile, host_execute);
    if (env)
        DBPARSERFREEENV(DBSETPARSERENVDLL(engine, env));
    return env;
}

bool only_blanks(const char *text) {
    for (; *text; ++text)
        if (!std::strchr(" \t\r\n\f\v", *text))
            return false;
    return true;
}

struct Outcome {
    bool ok = false;
    char type = 'C';
    std::string value;  // as the program shows it
};

// Compiles source (code page 1252) and runs it; an engine error unwinds.
// what names the text in the tool's own messages.
Outcome compile_and_run(uint16_t env, const std::string &source, const std::string &what) {
    Outcome r;
    std::vector<char> code(kCodeCapacity);
    std::vector<char> result(static_cast<size_t>(kResultCapacity));
    TessParserEnv *e = DBPARSERLOCKENV(env);
    const char *scan = source.c_str();
    if (DBPARSERCOMPILE(e, &scan, code.data(), kCodeCapacity) != 0) {
        DBPARSERRESET(env);
        return r;
    }
    if (!only_blanks(scan)) {
        // A statement ends where the compiler stopped: "A := 1; B" is A's
        // assignment only, and what follows would be dropped unseen.
        std::fprintf(stderr, "tess: %s: not compiled from here on: %s\n", what.c_str(), ansi_to_utf8(scan).c_str());
        DBPARSERUNLOCKENV(env);
        return r;
    }
    if (DBPARSEREXECUTE(e, code.data(), nullptr, 0, result.data(), kResultCapacity) != 0) {
        DBPARSERRESET(env);
        return r;
    }
    int length = std::min<int>(DBPARSERRESULTLENGTH(e), kResultCapacity);
    r.type = DBPARSERRESULTTYPE(e);
    r.value = value_text(r.type, result.data(), length, DBPARSERRESULTDECIMALS(e));
    r.ok = true;
    DBPARSERUNLOCKENV(env);
    return r;
}

bool open_tables(Session &s, const Args &args) {
    const std::vector<std::string> &tables = args.all("-t");
    for (const std::string &t : tables)
        if (!s.use(t))
            return false;
    if (!tables.empty())
        DBSELECTDLL(s.engine(), 0);
    return true;
}

std::optional<std::string> ansi_argument(const std::string &text, const std::string &what) {
    std::string bad;
    std::optional<std::string> ansi = utf8_to_ansi(text, &bad);
    if (!ansi)
        std::fprintf(stderr, "tess: %s: the character \"%s\" is not in code page 1252\n", what.c_str(), bad.c_str());
    return ansi;
}

SessionOptions script_session(const Args &args) {
    SessionOptions o = session_options(args);
    // As in the program: numbers of the tables and of the language in the
    // local form of the profile.
    o.local_numbers = true;
    return o;
}

const OptionSpec kTableOption{"-t", "TABLE", "open TABLE in the next free area (repeatable; the first is current)"};

const CommandHelp kRunHelp{
    "run [options] FILE [ARGS...]",
    "Compiles the script FILE as one block and runs it.",
    kHostHelp,
    {kTableOption, kSharedOption, kExclusiveOption, kProfileOption},
    true,
};

const CommandHelp kEvalHelp{
    "eval EXPRESSION... [options]",
    "Evaluates each expression and prints its value on a line of its own.",
    kHostHelp,
    {kTableOption, kSharedOption, kExclusiveOption, kProfileOption},
};

}  // namespace

int cmd_run(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kRunHelp, args))
        return *end;
    if (args.positionals.empty())
        return usage_error(kRunHelp, "no script named");
    const std::string &file = args.positionals[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tess: cannot read %s\n", file.c_str());
        return kExitFailed;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<std::string> source = ansi_argument(text.str(), file);
    if (!source)
        return kExitFailed;
    for (const std::string &a : args.positionals) {
        std::optional<std::string> ansi = ansi_argument(a, "argument");
        if (!ansi)
            return kExitFailed;
        host().argv.push_back(*ansi);
    }
    Session s(script_session(args));
    uint16_t env = 0;
    return s.run(
        [&] {
            if (!open_tables(s, args))
                return kExitFailed;
            env = install_environment(s.engine());
            if (!env)
                return kExitFailed;
            // The line end keeps a closing comment or statement of the
            // file's last line from swallowing the block's end.
            bool ok = compile_and_run(env, "{" + *source + "\n}", file).ok;
            std::fflush(stdout);
            return ok ? kExitOk : kExitFailed;
        },
        [&] {
            std::fflush(stdout);
            if (env)
                DBPARSERRESET(env);
        });
}

int cmd_eval(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kEvalHelp, args))
        return *end;
    if (args.positionals.empty())
        return usage_error(kEvalHelp, "no expression given");
    std::vector<std::string> sources;
    for (const std::string &p : args.positionals) {
        std::optional<std::string> ansi = ansi_argument(p, "expression");
        if (!ansi)
            return kExitFailed;
        sources.push_back(*ansi);
    }
    Session s(script_session(args));
    uint16_t env = 0;
    return s.run(
        [&] {
            if (!open_tables(s, args))
                return kExitFailed;
            env = install_environment(s.engine());
            if (!env)
                return kExitFailed;
            for (const std::string &source : sources) {
                Outcome r = compile_and_run(env, source, "expression");
                if (!r.ok)
                    return kExitFailed;
                std::printf("%s\n", ansi_to_utf8(r.value).c_str());
            }
            return kExitOk;
        },
        [&] {
            std::fflush(stdout);
            if (env)
                DBPARSERRESET(env);
        });
}

}  // namespace tess::cli
