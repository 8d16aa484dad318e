// The command line of one command: positional arguments and a handful of
// options, parsed by hand.  The commands' grammar is that small (a few
// flags and repeatable valued options per command), and a parsing library
// would be one more package on every machine for it.
//
// An argument is an option only when it starts with "-" and a letter, or
// with "--": "-1 + 2" is an expression, not an option.  "--" ends the
// options.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tess.h"

namespace tess::cli {

// Sorts a command's argv into an Args: plain arguments go to positionals, options without a value
// to flags, and valued ones to a list per name that keeps repeats in order. parse_args looks
// options up in the command's own CommandHelp, the table print_help also prints from, so an option
// the command does not list is refused. Its result is an exit status when the command should stop
// and nothing when it should go on; session_options can then read the shared options out of the
// same Args.
const OptionSpec kSharedOption{"--shared", nullptr, "open the tables for shared use (locks taken for writes)"};
const OptionSpec kExclusiveOption{"--exclusive", nullptr, "open the tables for exclusive use"};
const OptionSpec kProfileOption{"--profile", "FILE",
                                "the profile whose [intl] section gives the local number and date forms "
                                "(instead of $TESSARY_PROFILE)"};

// The result is a reference, so a name that was not given needs an empty list that outlives the
// call, hence the static one.
const std::vector<std::string> &Args::all(const std::string &name) const {
    static const std::vector<std::string> none;
    auto it = values.find(name);
    return it == values.end() ? none : it->second;
}

std::optional<std::string> Args::last(const std::string &name) const {
    const std::vector<std::string> &v = all(name);
    if (v.empty())
        return std::nullopt;
    return v.back();
}

namespace {

// A lone "-" and "-1" are positionals, "-h" is an option. isalpha is undefined for negative
// values, so the byte is made unsigned first.
bool looks_like_option(const char *a) {
    if (a[0] != '-')
        return false;
    if (a[1] == '-')
        return a[2] != '\0';
    return std::isalpha(static_cast<unsigned char>(a[1])) != 0;
}

const OptionSpec *find_option(const CommandHelp &help, const std::string &name) {
    for (const OptionSpec &o : help.options)
        if (name == o.name)
            return &o;
    return nullptr;
}

}  // namespace

void print_help(const CommandHelp &help) {
    std::printf("usage: tess %s\n\n%s\n", help.usage, help.summary);
    if (help.details)
        std::printf("\n%s\n", help.details);
    std::printf("\noptions:\n");
    for (const OptionSpec &o : help.options) {
        std::string left = o.name;
        if (o.value)
            left += std::string(" ") + o.value;
        std::printf("  %-16s %s\n", left.c_str(), o.help);
    }
    // parse_args answers --help itself, so commands do not list it and it is printed here.
    std::printf("  %-16s %s\n", "--help", "this text");
    std::printf(
        "\nexit status: 0 done, 1 an engine error (its message on stderr) or problems found,\n"
        "             2 a wrong command line\n");
}

int usage_error(const CommandHelp &help, const std::string &what) {
    // The usage text starts with the command's name, so its part up to the first blank completes
    // the hint: "export TABLE ..." gives "tess export --help".
    std::fprintf(stderr, "tess: %s\nusage: tess %s\n(tess %.*s --help tells more)\n", what.c_str(), help.usage,
                 static_cast<int>(std::strcspn(help.usage, " ")), help.usage);
    return kExitUsage;
}

std::optional<int> parse_args(int argc, char **argv, const CommandHelp &help, Args &out) {
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (options_done || !looks_like_option(a)) {
            out.positionals.emplace_back(a);
            if (help.options_before_positionals_only)
                options_done = true;
            continue;
        }
        if (std::strcmp(a, "--") == 0) {
            options_done = true;
            continue;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            print_help(help);
            return kExitOk;
        }
        std::string name = a;
        std::optional<std::string> value;
        // Only the first "=" splits, so --to=sqlite:a=b has the value "sqlite:a=b". The value is
        // copied out before name is cut, and "--table=" gives an empty value, not a missing one.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionSpec *spec = find_option(help, name);
        if (!spec)
            return usage_error(help, "unknown option " + name);
        if (!spec->value) {
            if (value)
                return usage_error(help, name + " takes no value");
            out.flags[name] = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= argc)
                return usage_error(help, name + " needs " + spec->value);
            // The next argument is taken as it stands, even when it starts with "-".
            value = argv[++i];
        }
        out.values[name].push_back(*value);
    }
    // Tested after the loop so that the order of the two options does not matter.
    if (out.flag(kSharedOption.name) && out.flag(kExclusiveOption.name))
        return usage_error(help, "--shared and --exclusive exclude each other");
    return std::nullopt;
}

SessionOptions session_options(const Args &args) {
    SessionOptions o;
    o.shared = args.flag(kSharedOption.name);
    o.exclusive = args.flag(kExclusiveOption.name);
    o.profile = args.last(kProfileOption.name).value_or("");
    return o;
}

}  // namespace tess::cli
