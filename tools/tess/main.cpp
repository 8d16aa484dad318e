// tess: the command-line front end of the library, for batch work, table
// maintenance and scripting from the shell.  Every command is a row of the
// table below; "tess COMMAND --help" describes it.
#include <cstdio>
#include <cstring>

#include "tess.h"

namespace tess::cli {
namespace {

// Dispatches the tool's command line: main looks up argv[1] in kCommands and calls the matching
// function, whose return value becomes the exit status. The same table feeds the usage text
// printed by overview, so a row added there is both callable and listed.
struct Command {
    const char *name;
    const char *summary;
    CommandFn run;
};

constexpr Command kCommands[] = {
    {"run", "run a script file", cmd_run},
    {"eval", "print the values of expressions", cmd_eval},
    {"info", "a table's header, fields, counts, memo and index files", cmd_info},
    {"dump", "a table's records, as a listing, CSV, TSV or fixed-width text", cmd_dump},
    {"create", "create an empty table from a field list", cmd_create},
    {"modify", "give a table a new structure, keeping its records", cmd_modify},
    {"pack", "remove the records marked deleted", cmd_pack},
    {"zap", "remove every record", cmd_zap},
    {"packmemo", "rewrite the memo file with only the texts in use", cmd_packmemo},
    {"index", "build an index on a key expression", cmd_index},
    {"reindex", "rebuild indexes of a table", cmd_reindex},
    {"import", "append records from CSV, TSV or fixed-width text", cmd_import},
    {"check", "verify a table, its memo file and indexes", cmd_check},
    {"sql", "run SQL statements over tables", cmd_sql},
    {"export", "copy a table into SQLite or PostgreSQL", cmd_export},
};

int overview(FILE *to) {
    std::fprintf(to, "usage: tess COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const Command &c : kCommands)
        std::fprintf(to, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(to,
                 "\n\"tess COMMAND --help\" describes a command.\n"
                 "exit status: 0 done, 1 an engine error or problems found, 2 a wrong command line\n");
    // The stream decides the status: help that was asked for goes to stdout and counts as success,
    // while a missing or unknown command goes to stderr and gives the usage status.
    return to == stdout ? kExitOk : kExitUsage;
}

}  // namespace
}  // namespace tess::cli

int main(int argc, char **argv) {
    using namespace tess::cli;
    // Must stay ahead of the comparisons below, which read argv[1].
    if (argc < 2)
        return overview(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0)
        return overview(stdout);
    // Names must match exactly, including case. The command sees its own name as argv[0]: "tess
    // import T F" arrives in cmd_import with argc 3 and "import" first.
    for (const Command &c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "tess: unknown command \"%s\"\n", argv[1]);
    return overview(stderr);
}
