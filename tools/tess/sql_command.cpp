// tess sql: SQL statements over tables, through SQLite and the "tessary"
// virtual-table module (sql/vtab.h).
//
// Each -t TABLE[,INDEX...][:NAME] declares a virtual table named NAME (by
// default the file's base name in lower case) over TABLE and its indexes;
// then the statements (the argument, or the file of -f) run one after the
// other.  The rows of each statement that gives any are printed:
//   aligned  a header, a rule, the rows; numbers right-aligned, a memo's
//            line breaks as \n
//   --csv    RFC 4180 with a header row, CR LF line ends
//   --tsv    a header row, tabs between fields, \t \n \r \\ inside values
// NULL is an empty field.  An error is SQLite's message, status 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "sql/vtab.h"
#include "tess.h"

namespace tess::cli {
namespace {

// Turns the command line into SQL text and drives SQLite with it. cmd_sql opens an in-memory
// database, registers the module and sends each -t, parsed by table_arg and spelled out by
// declaration, through run_statements, the same path the user's statements take afterwards.
// run_statement steps one prepared statement, holds its rows as Cells and passes them to
// print_aligned or print_delimited. The order matters: the module must be registered before a
// table is declared, and tables declared before the statements that name them. Errors are printed
// where they occur, and false travels back up to become kExitFailed.
const CommandHelp kSqlHelp{
    "sql [-t TABLE[,INDEX...][:NAME]]... \"STATEMENTS\" | -f FILE.sql [options]",
    "Runs SQL statements over tables and prints their rows.",
    "Every -t declares a table as a virtual table of the \"tessary\" module, named NAME or its\n"
    "file's base name in lower case, with the index files given after commas; an index on a\n"
    "plain field serves equality and range conditions on it.  Columns are the fields: C and M\n"
    "as text, N as integer or real, D as ISO date text (NULL when blank), L as 0 or 1.  Records\n"
    "marked deleted are left out unless --deleted is given; the hidden column _deleted tells them.\n"
    "The statements may declare further tables themselves:\n"
    "  CREATE VIRTUAL TABLE c USING tessary('CUSTOMER.DBF', 'CUSTNO.NTX', 'deleted=1');\n"
    "INSERT, UPDATE and DELETE (which marks records deleted) change the tables and their\n"
    "indexes at once; tables are shared with other programs unless --exclusive is given.",
    {{"-t", "TABLE", "a table to declare (repeatable)"},
     {"-f", "FILE", "the statements from FILE"},
     {"--csv", nullptr, "rows as CSV"},
     {"--tsv", nullptr, "rows as TSV"},
     {"--deleted", nullptr, "the -t tables show the records marked deleted"},
     kExclusiveOption},
};

enum class Form { Aligned, Csv, Tsv };

struct TableArg {
    std::string file;
    std::vector<std::string> indexes;
    // Still empty after table_arg when the file has no base name, as with ".DBF"; cmd_sql refuses
    // that.
    std::string name;
};

// TABLE[,INDEX...][:NAME]: the name follows the last colon when that is
// not part of a path.
TableArg table_arg(const std::string &arg) {
    TableArg t;
    std::string files = arg;
    size_t colon = arg.rfind(':');
    // In "data/CUSTOMER.DBF,CUSTNO.NTX:c" the colon gives the name c; in "a:b/C.DBF" a slash
    // follows it, so it stays in the path.
    if (colon != std::string::npos && arg.find('/', colon) == std::string::npos &&
        arg.find(',', colon) == std::string::npos) {
        t.name = arg.substr(colon + 1);
        files = arg.substr(0, colon);
    }
    size_t start = 0;
    for (;;) {
        size_t comma = files.find(',', start);
        // Without a further comma the count is npos, which takes the rest. An empty part after the
        // file is skipped: "A.DBF,,B.NTX" has the one index B.NTX.
        std::string part = files.substr(start, comma == std::string::npos ? comma : comma - start);
        if (t.file.empty())
            t.file = part;
        else if (!part.empty())
            t.indexes.push_back(part);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Also reached when nothing follows the colon. The base name ends at its first dot:
    // "data/CUSTOMER.OLD.DBF" gives customer.
    if (t.name.empty()) {
        size_t slash = t.file.rfind('/');
        std::string base = t.file.substr(slash == std::string::npos ? 0 : slash + 1);
        base = base.substr(0, base.find('.'));
        // The cast is needed because tolower is undefined for the negative values a plain char can
        // hold.
        for (char &c : base)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        t.name = base;
    }
    return t;
}

// Doubles single quotes, so O'NEIL.DBF becomes 'O''NEIL.DBF' and the quote does not end the
// literal.
std::string sql_string(const std::string &text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// The quoted form lets a name be a keyword such as order, or contain blanks.
std::string sql_identifier(const std::string &name) {
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// CUSTOMER.DBF,CUSTNO.NTX with --deleted gives CREATE VIRTUAL TABLE "customer" USING
// tessary('CUSTOMER.DBF', 'CUSTNO.NTX', 'deleted=1').
std::string declaration(const TableArg &t, bool deleted) {
    std::string s = "CREATE VIRTUAL TABLE " + sql_identifier(t.name) + " USING tessary(" + sql_string(t.file);
    for (const std::string &i : t.indexes)
        s += ", " + sql_string(i);
    if (deleted)
        s += ", 'deleted=1'";
    return s + ")";
}

// ---------------------------------------------------------------------
// Printing rows
// ---------------------------------------------------------------------

struct Cell {
    std::string text;
    // Taken from the type SQLite reports, not from the text, so a string of digits stays
    // left-aligned.
    bool number = false;
};

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is two bytes but counts
// as 1. Padding by size() would shift the columns after it.
size_t display_width(const std::string &s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Keeps a value on one output line, which the aligned form depends on; backslashes pass through
// unchanged.
std::string escaped_line(const std::string &v) {
    std::string out;
    for (char c : v)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
    return out;
}

// Writes by length, so a NUL inside a value does not cut it short.
void put(const std::string &text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void print_aligned(const std::vector<std::string> &names, const std::vector<std::vector<Cell>> &rows) {
    std::vector<size_t> width(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        width[i] = display_width(names[i]);
    for (const auto &row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], display_width(row[i].text));
    auto line = [&](const std::vector<Cell> &cells) {
        std::string out;
        for (size_t i = 0; i < cells.size(); ++i) {
            // Cannot underflow, since width[i] is the maximum over the heading and the cells of
            // the column. The number 42 in a column of width 5 gets three blanks before it.
            std::string pad(width[i] - display_width(cells[i].text), ' ');
            if (i > 0)
                out += "  ";
            out += cells[i].number ? pad + cells[i].text : cells[i].text + pad;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        put(out + "\n");
    };
    // A column of numbers has its heading on the right as well.
    std::vector<Cell> header, rule;
    for (size_t i = 0; i < names.size(); ++i) {
        // One number is enough, so NULLs in the column do not move the heading. With no rows the
        // headings stay on the left.
        bool numbers = false;
        for (const auto &row : rows)
            numbers = numbers || row[i].number;
        header.push_back({names[i], numbers});
        rule.push_back({std::string(width[i], '-'), false});
    }
    line(header);
    line(rule);
    for (const auto &row : rows)
        line(row);
}

void print_delimited(Form form, const std::vector<std::string> &names, const std::vector<std::vector<Cell>> &rows) {
    const char *separator = form == Form::Csv ? "," : "\t";
    const char *end = form == Form::Csv ? "\r\n" : "\n";
    // One choice of escaping serves the headings and the values alike.
    auto field = form == Form::Csv ? csv_field : tsv_field;
    auto line = [&](const std::vector<std::string> &cells) {
        std::string out;
        for (size_t i = 0; i < cells.size(); ++i)
            out += (i ? separator : "") + field(cells[i]);
        put(out + end);
    };
    line(names);
    for (const auto &row : rows) {
        std::vector<std::string> cells;
        for (const Cell &c : row)
            cells.push_back(c.text);
        line(cells);
    }
}

// Runs one prepared statement to its end and prints what it gives.
// false (after saying why) on an error.
bool run_statement(sqlite3 *db, sqlite3_stmt *stmt, Form form, bool *printed_before) {
    int columns = sqlite3_column_count(stmt);
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i)
        names.emplace_back(sqlite3_column_name(stmt, i));
    // Rows are held until the statement ends, because the aligned widths depend on all of them; a
    // statement that fails halfway prints none of its rows.
    std::vector<std::vector<Cell>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int i = 0; i < columns; ++i) {
            // The type must be read before the text: sqlite3_column_text may convert the value and
            // leave the type undefined. sqlite3_column_bytes comes after it to give the length of
            // the converted text.
            int type = sqlite3_column_type(stmt, i);
            const unsigned char *text = sqlite3_column_text(stmt, i);
            std::string v = text ? std::string(reinterpret_cast<const char *>(text),
                                               static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
                                 : std::string();
            bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
            row.push_back({form == Form::Aligned ? escaped_line(v) : v, number});
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "tess: %s\n", sqlite3_errmsg(db));
        return false;
    }
    // A CREATE or a plain INSERT has no columns, and the loop above has already carried it out. A
    // SELECT that finds nothing does have columns and still prints its header.
    if (columns == 0)
        return true;
    if (form == Form::Aligned) {
        if (*printed_before)
            put("\n");
        print_aligned(names, rows);
    } else {
        print_delimited(form, names, rows);
    }
    *printed_before = true;
    return true;
}

// Every statement of text in turn; false at the first error.
bool run_statements(sqlite3 *db, const std::string &text, Form form) {
    const char *rest = text.c_str();
    bool printed = false;
    while (*rest) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // Compiles only the first statement of rest and points tail behind it. Compiling and
        // running take turns because a later statement may name a table an earlier one creates. On
        // failure stmt is null and needs no finalizing.
        if (sqlite3_prepare_v2(db, rest, -1, &stmt, &tail) != SQLITE_OK) {
            std::fprintf(stderr, "tess: %s\n", sqlite3_errmsg(db));
            return false;
        }
        // Must come before the test of stmt, or a trailing comment would be compiled again for
        // ever.
        rest = tail;
        if (!stmt)
            continue;  // white space or a comment
        bool ok = run_statement(db, stmt, form, &printed);
        // Done on failure too: sqlite3_close does not close a database that still has live
        // statements.
        sqlite3_finalize(stmt);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

int cmd_sql(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kSqlHelp, args))
        return *end;
    if (args.flag("--csv") && args.flag("--tsv"))
        return usage_error(kSqlHelp, "--csv and --tsv exclude each other");
    std::optional<std::string> file = args.last("-f");
    // With -f no argument may remain; without it there must be exactly one, so the statements are
    // quoted as a whole.
    if (file ? !args.positionals.empty() : args.positionals.size() != 1)
        return usage_error(kSqlHelp, "sql takes one argument of statements, or -f FILE");
    std::string text;
    if (file) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tess: cannot read %s\n", file->c_str());
            return kExitFailed;
        }
        std::ostringstream content;
        content << in.rdbuf();
        text = content.str();
    } else {
        text = args.positionals[0];
    }
    Form form = args.flag("--csv") ? Form::Csv : args.flag("--tsv") ? Form::Tsv : Form::Aligned;

    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        std::fprintf(stderr, "tess: %s\n", db ? sqlite3_errmsg(db) : "SQLite does not start");
        // A failed open can still leave a handle that has to be released; closing a null one does
        // nothing.
        sqlite3_close(db);
        return kExitFailed;
    }
    // Closes the database on each return below, early ones included.
    struct Closing {
        sqlite3 *db;
        ~Closing() { sqlite3_close(db); }
    } closing{db};
    sql::ModuleOptions options;
    options.exclusive = args.flag(kExclusiveOption.name);
    // The sharing mode is set for the module as a whole, while deleted=1 goes with each -t
    // declaration.
    options.shared = !options.exclusive;
    std::string error;
    if (sql::register_module(db, options, &error) != SQLITE_OK) {
        std::fprintf(stderr, "tess: %s\n", error.c_str());
        return kExitFailed;
    }
    // The first declaration that fails ends the command before the user's statements run. A second
    // -t with a NAME already taken fails this way.
    for (const std::string &t : args.all("-t")) {
        TableArg table = table_arg(t);
        if (table.file.empty() || table.name.empty())
            return usage_error(kSqlHelp, "-t needs TABLE[,INDEX...][:NAME], not \"" + t + "\"");
        if (!run_statements(db, declaration(table, args.flag("--deleted")), form))
            return kExitFailed;
    }
    return run_statements(db, text, form) ? kExitOk : kExitFailed;
}

}  // namespace tess::cli
