// What the files of the command-line front end share: the command table,
// the argument parser, the engine session every command runs in, and the
// conversions between the tables' code page and the UTF-8 of the shell.
//
// The tool is a host of the library like any other: it uses nothing but
// the exported interface of tessdb.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessdb.h"

namespace tess::cli {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // an engine error, or problems found
constexpr int kExitUsage = 2;   // the command line itself is wrong

// ---------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------

// One option a command accepts.  A flag takes no value; a valued option
// takes the next argument (or "--name=value") and may be repeated.
struct OptionSpec {
    const char *name;   // "--csv", "-t"
    const char *value;  // the value's name in the help, null for a flag
    const char *help;
};

struct CommandHelp {
    const char *usage;    // "dump TABLE [options]"
    const char *summary;  // one line
    const char *details;  // further paragraphs, or null
    std::vector<OptionSpec> options;
    // run: options stop at the first positional argument, so that a
    // script's own arguments may look like options.
    bool options_before_positionals_only = false;
};

struct Args {
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> values;  // valued options
    std::map<std::string, bool> flags;

    bool flag(const std::string &name) const { return flags.count(name) != 0; }
    const std::vector<std::string> &all(const std::string &name) const;
    std::optional<std::string> last(const std::string &name) const;
};

// Parses argv[1..] (argv[0] is the command's name) against the command's
// options.  Returns the exit status to end with when parsing ends the
// command (--help: 0 after printing it; a mistake: 2 after saying what),
// nothing when the command is to run.
std::optional<int> parse_args(int argc, char **argv, const CommandHelp &help, Args &out);
void print_help(const CommandHelp &help);
// Says what is wrong with the command line, points at --help, returns 2.
int usage_error(const CommandHelp &help, const std::string &what);

// The options several commands share.
extern const OptionSpec kSharedOption;
extern const OptionSpec kExclusiveOption;
extern const OptionSpec kProfileOption;

// ---------------------------------------------------------------------
// The engine session
// ---------------------------------------------------------------------

struct SessionOptions {
    bool shared = false;
    bool exclusive = false;
    bool local_numbers = false;  // numeric fields in the local form
    std::string profile;         // TESSARY_PROFILE for this run, or empty
};

// The session options from the shared options of a parsed command line.
SessionOptions session_options(const Args &args);

// One engine instance for one command.  Every engine error is shown on
// stderr with the engine's composed message and answered so that the
// work unwinds at once: run() returns kExitFailed then, and nothing ever
// waits for an answer.
class Session {
public:
    explicit Session(const SessionOptions &options);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool ok() const { return engine_ != 0; }
    uint16_t engine() const { return engine_; }

    // Runs work with the session's recovery point armed.  work returns an
    // exit status; an engine error unwinds out of it and gives
    // kExitFailed, after on_unwind (when given) has cleaned up.
    int run(const std::function<int()> &work, const std::function<void()> &on_unwind = {});

    // Opens table in the next free area and makes that area current; an
    // engine error unwinds, an empty name is said and gives false.
    bool use(const std::string &table);

private:
    uint16_t engine_ = 0;
    uint16_t recovery_ = 0;
    uint16_t previous_recovery_ = 0;
};

// A table's field as the tool reads it.
struct FieldInfo {
    int16_t number;
    std::string name;
    char type;
    int16_t length;
    int16_t decimals;
};
std::vector<FieldInfo> fields_of(uint16_t engine);

// Looks up names (case ignored) among fields; an unknown name is said on
// stderr and gives nothing.
std::optional<std::vector<FieldInfo>> select_fields(const std::vector<FieldInfo> &fields,
                                                    const std::string &comma_list);

// The text of a memo field of the current record (code page 1252).
std::string memo_text(uint16_t engine, int16_t field);

// The program's rule for showing a value as text: a date in the local
// date form, a logical as "TRUE " or "FALSE", a real in 10 characters
// without decimals or decimals + 11 with them (local number form), any
// other value as it is.
std::string value_text(char type, const char *data, int length, int decimals);

// A value as a cell of CSV (quoted, quotes doubled, when it holds a comma,
// a quote or a line end) and of TSV (tab, line ends and backslash escaped),
// for `dump` and `sql` alike.
std::string csv_field(const std::string &v);
std::string tsv_field(const std::string &v);

// ---------------------------------------------------------------------
// Code page 1252 and UTF-8
// ---------------------------------------------------------------------

std::string ansi_to_utf8(const std::string &ansi);
// The UTF-8 text in code page 1252; a character the code page cannot hold
// (or a malformed sequence) gives nothing and, through bad, the offending
// character as UTF-8 (or the bytes found) for the message.
std::optional<std::string> utf8_to_ansi(const std::string &utf8, std::string *bad = nullptr);

// ---------------------------------------------------------------------
// The commands
// ---------------------------------------------------------------------

// A command's entry: argv[0] is the command's name, argv[1..] its
// arguments; the result is the exit status.
using CommandFn = int (*)(int argc, char **argv);

int cmd_run(int argc, char **argv);
int cmd_eval(int argc, char **argv);
int cmd_info(int argc, char **argv);
int cmd_dump(int argc, char **argv);
int cmd_create(int argc, char **argv);
int cmd_modify(int argc, char **argv);
int cmd_pack(int argc, char **argv);
int cmd_zap(int argc, char **argv);
int cmd_packmemo(int argc, char **argv);
int cmd_index(int argc, char **argv);
int cmd_reindex(int argc, char **argv);
int cmd_import(int argc, char **argv);
int cmd_check(int argc, char **argv);   // check_command.cpp
int cmd_sql(int argc, char **argv);     // sql_command.cpp
int cmd_export(int argc, char **argv);  // export_command.cpp

}  // namespace tess::cli
