// The commands that change a table's files: create, modify, pack, zap,
// packmemo, index and reindex.  Each is one export of the library; the
// long ones show the library's progress bar on a terminal.
#include <cstdio>
#include <cstring>

#include "tess.h"

namespace tess::cli {
namespace {

// Runs the maintenance commands through one frame. on_table checks the arguments, starts a Session
// and, inside Session::run, opens the table and attaches the -i indexes before it calls the
// command's lambda. The open table and its indexes are state of the engine handle, which is why
// most calls in the lambdas pass little more than s.engine(). An engine error unwinds to the
// recovery point in Session::run, so the report and kExitOk after an engine call are skipped.
// cmd_create has its own frame, because its table does not exist yet.
const OptionSpec kIndexOption{"-i", "NTX", "an index of the table, rebuilt afterwards (repeatable)"};

// Shared by the help of create and modify, which both read their list through field_list.
constexpr const char *kFieldListHelp =
    "A field list is a name, a type (C D L M N R) and for C and N a length, for N optionally the\n"
    "decimals, for each field, separated by blanks or commas: \"NAME C 30, AMOUNT N 10 2, BORN D\".\n"
    "It may be one argument or several.";

// The field list of the arguments after the table, as the library reads
// it: definitions separated by blanks.
std::optional<std::string> field_list(const std::vector<std::string> &positionals) {
    // Starts at 1 because positional 0 is the table. The arguments "NAME C 30," and "AMOUNT N 10
    // 2" are joined by a blank, and the comma then turns into a second one.
    std::string list;
    for (size_t i = 1; i < positionals.size(); ++i)
        list += (i > 1 ? " " : "") + positionals[i];
    // Replacing single bytes is sound in UTF-8, where a comma never occurs inside a longer
    // character.
    for (char &c : list)
        if (c == ',')
            c = ' ';
    std::string bad;
    // On a character without a 1252 code the message is printed here, so callers only have to
    // return kExitFailed.
    std::optional<std::string> ansi = utf8_to_ansi(list, &bad);
    if (!ansi)
        std::fprintf(stderr, "tess: the character \"%s\" is not in code page 1252\n", bad.c_str());
    return ansi;
}

// Names for DBUSEINDEXDLL, which separates them by blanks.
std::optional<std::string> index_list(const CommandHelp &help, const std::vector<std::string> &names, int *status) {
    // status is written only when a name is refused, so the caller sets it beforehand. No names
    // give an empty list, which is a valid result and not the refusal that nullopt stands for.
    std::string list;
    for (const std::string &n : names) {
        // "MY INDEX.NTX" would arrive as the two names MY and INDEX.NTX.
        if (n.find_first_of(" \t") != std::string::npos) {
            *status = usage_error(help, "an index name with a blank cannot be attached: " + n);
            return std::nullopt;
        }
        list += (list.empty() ? "" : " ") + n;
    }
    return list;
}

// The common frame of the commands on one open table: parse, open the
// table (and the indexes of -i), run body.
int on_table(int argc, char **argv, const CommandHelp &help, size_t min_positionals, size_t max_positionals,
             const std::function<int(Session &, const Args &)> &body) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, help, args))
        return *end;
    // SIZE_MAX as the maximum means no upper limit, for commands that take a list.
    if (args.positionals.size() < min_positionals || args.positionals.size() > max_positionals)
        return usage_error(help, "wrong number of arguments");
    int status = kExitOk;
    // Composed before the Session exists, so a refused name ends the command without starting the
    // engine or opening the table.
    std::optional<std::string> indexes = index_list(help, args.all("-i"), &status);
    if (!indexes)
        return status;
    Session s(session_options(args));
    // If the engine did not start, run returns kExitFailed without calling this lambda. The
    // captured references stay valid because run calls it before returning.
    return s.run([&] {
        if (!s.use(args.positionals[0]))
            return kExitFailed;
        // Must follow use(), since the indexes are attached to the table just opened. They have to
        // be attached before body runs for the command to keep them in step with the table.
        if (!indexes->empty())
            DBUSEINDEXDLL(s.engine(), indexes->c_str());
        return body(s, args);
    });
}

const CommandHelp kCreateHelp{
    "create TABLE FIELD-LIST", "Creates an empty table (and its memo file when a field is M).", kFieldListHelp, {}};
const CommandHelp kModifyHelp{
    "modify TABLE FIELD-LIST [-i NTX]... [options]",
    "Gives the table the structure of the field list, keeping every record in its order: fields\n"
    "that keep their name are converted, new ones are blank, deletion marks are removed.",
    kFieldListHelp,
    {kIndexOption, kSharedOption, kExclusiveOption}};
// Packing changes record numbers: with record 2 of 3 removed, record 3 becomes record 2. An index
// left out of -i still holds the old numbers.
const CommandHelp kPackHelp{"pack TABLE [-i NTX]... [options]",
                            "Removes the records marked deleted (the memo file is left: see packmemo).",
                            "Indexes that are not named with -i are not rebuilt and no longer fit the table.",
                            {kIndexOption, kSharedOption, kExclusiveOption}};
const CommandHelp kZapHelp{"zap TABLE [-i NTX]... [options]",
                           "Removes every record and empties the memo file.",
                           "Indexes that are not named with -i are not emptied and no longer fit the table.",
                           {kIndexOption, kSharedOption, kExclusiveOption}};
const CommandHelp kPackMemoHelp{"packmemo TABLE [options]",
                                "Rewrites the memo file with only the texts the records refer to.",
                                nullptr,
                                {kSharedOption, kExclusiveOption}};
const CommandHelp kIndexHelp{"index TABLE NTX KEY [options]",
                             "Builds the index NTX (\".ntx\" added without an extension) on the key expression KEY\n"
                             "from every record of the table.",
                             nullptr,
                             {kSharedOption, kExclusiveOption}};
// The indexes are positionals here, not -i options, so cmd_reindex builds its own list.
const CommandHelp kReindexHelp{"reindex TABLE NTX... [options]",
                               "Rebuilds the named indexes of the table.",
                               nullptr,
                               {kSharedOption, kExclusiveOption}};

}  // namespace

int cmd_create(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kCreateHelp, args))
        return *end;
    if (args.positionals.size() < 2)
        return usage_error(kCreateHelp, "create needs a table and a field list");
    // Converted before the session starts, so a bad character leaves no trace on disk.
    std::optional<std::string> list = field_list(args.positionals);
    if (!list)
        return kExitFailed;
    Session s(session_options(args));
    return s.run([&] {
        DBCREATEDLL(s.engine(), args.positionals[0].c_str(), list->c_str());
        std::printf("%s created\n", args.positionals[0].c_str());
        return kExitOk;
    });
}

int cmd_modify(int argc, char **argv) {
    return on_table(argc, argv, kModifyHelp, 2, SIZE_MAX, [](Session &s, const Args &args) {
        // The table is already open at this point, but a list that cannot be converted returns
        // before its structure is touched.
        std::optional<std::string> list = field_list(args.positionals);
        if (!list)
            return kExitFailed;
        DBMODIFYSTRUCTDLL(s.engine(), list->c_str());
        // Both counts are read after the change and so describe the new table. The cast fits %ld,
        // as int32_t need not be long.
        std::printf("%s: %ld records in %d fields\n", args.positionals[0].c_str(),
                    static_cast<long>(DBRECCOUNTDLL(s.engine())), DBFIELDCOUNTDLL(s.engine()));
        return kExitOk;
    });
}

int cmd_pack(int argc, char **argv) {
    return on_table(argc, argv, kPackHelp, 1, 1, [](Session &s, const Args &args) {
        // Has to be read before packing, which lowers the count. With 7 of 100 records marked, the
        // report says 93 of 100 kept.
        int32_t before = DBRECCOUNTDLL(s.engine());
        DBPACKDLL(s.engine());
        std::printf("%s: %ld of %ld records kept\n", args.positionals[0].c_str(),
                    static_cast<long>(DBRECCOUNTDLL(s.engine())), static_cast<long>(before));
        return kExitOk;
    });
}

int cmd_zap(int argc, char **argv) {
    return on_table(argc, argv, kZapHelp, 1, 1, [](Session &s, const Args &args) {
        // Taken first, because after the zap the table has no records left to count.
        int32_t before = DBRECCOUNTDLL(s.engine());
        DBZAPDLL(s.engine());
        std::printf("%s: %ld records removed\n", args.positionals[0].c_str(), static_cast<long>(before));
        return kExitOk;
    });
}

int cmd_packmemo(int argc, char **argv) {
    return on_table(argc, argv, kPackMemoHelp, 1, 1, [](Session &s, const Args &args) {
        DBPACKMEMODLL(s.engine());
        std::printf("%s: memo file packed\n", args.positionals[0].c_str());
        return kExitOk;
    });
}

int cmd_index(int argc, char **argv) {
    // Exactly three arguments, so a key expression with blanks must be quoted as one.
    return on_table(argc, argv, kIndexHelp, 3, 3, [](Session &s, const Args &args) {
        std::string bad;
        // The engine gets the key in code page 1252, while the report below prints the argument as
        // it was typed.
        std::optional<std::string> key = utf8_to_ansi(args.positionals[2], &bad);
        if (!key) {
            std::fprintf(stderr, "tess: the character \"%s\" is not in code page 1252\n", bad.c_str());
            return kExitFailed;
        }
        DBINDEXDLL(s.engine(), args.positionals[1].c_str(), key->c_str());
        std::printf("%s: %ld records indexed on %s\n", args.positionals[1].c_str(),
                    static_cast<long>(DBRECCOUNTDLL(s.engine())), args.positionals[2].c_str());
        return kExitOk;
    });
}

int cmd_reindex(int argc, char **argv) {
    return on_table(argc, argv, kReindexHelp, 2, SIZE_MAX, [](Session &s, const Args &args) {
        // The minimum of two positionals makes begin() + 1 valid and guarantees at least one name.
        // "reindex T.DBF A.NTX B.NTX" gives the list "A.NTX B.NTX".
        std::vector<std::string> names(args.positionals.begin() + 1, args.positionals.end());
        int status = kExitOk;
        std::optional<std::string> list = index_list(kReindexHelp, names, &status);
        // index_list has already printed the usage error and stored its status.
        if (!list)
            return status;
        // DBREINDEXDLL takes no names and works on what is attached, so this call must come first.
        // The number reported below is the engine's own count of attached indexes.
        DBUSEINDEXDLL(s.engine(), list->c_str());
        DBREINDEXDLL(s.engine());
        std::printf("%s: %d indexes rebuilt over %ld records\n", args.positionals[0].c_str(),
                    DBINDEXCOUNTDLL(s.engine()), static_cast<long>(DBRECCOUNTDLL(s.engine())));
        return kExitOk;
    });
}

}  // namespace tess::cli
