// tess info and tess dump: looking at a table from the shell.
//
// dump writes the records in one of four forms:
//   listing  the structure, the count, then one line per record: its
//            number, "*" when marked deleted, the fields joined by "|"
//   --csv    RFC 4180: a header row of field names, CR LF line ends,
//            fields with a comma, quote or line break quoted, quotes doubled
//   --tsv    a header row, tabs between fields, LF line ends; a tab, line
//            break or backslash inside a value written as \t \n \r or a doubled backslash
//   --fixed  the library's fixed-width text (every field but the memo
//            fields at its stored width, CR LF, 0x1A at the end), as stored
// CSV, TSV and the listing are UTF-8; field values are as stored (numbers
// with ".", dates YYYYMMDD, logicals T or F) with the padding blanks cut,
// memo fields with their texts.  With --deleted the records marked
// deleted are included (a first column _DELETED holds "*" for them).
#include <strings.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tess.h"

namespace tess::cli {
namespace {

namespace fs = std::filesystem;

// The first bytes of a table file, as far as info shows them:
//
//   offset  size  field
//   0       1     version: 0x03, or 0x83 with a memo file
//   1       3     date of the last change: year modulo 100, month, day
//   4       4     record count, little-endian
//   8       2     header length, little-endian
//   10      2     record length, little-endian
constexpr size_t kHeaderPrefix = 12;
constexpr size_t kMemoBlock = 512;
constexpr const char *kDeletedColumn = "_DELETED";

unsigned little_endian(const unsigned char *p, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::string table_name(uint16_t engine) {
    char name[65] = "";
    DBNAMEDLL(engine, name);
    return name;
}

bool same_name(const fs::path &a, const std::string &b) { return strcasecmp(a.filename().c_str(), b.c_str()) == 0; }

// The file named like table with another extension, found as the engine
// finds names: as spelled, else ignoring case in the table's directory.
std::optional<fs::path> beside(const fs::path &table, const std::string &extension) {
    fs::path wanted = table;
    wanted.replace_extension(extension);
    std::error_code ec;
    if (fs::exists(wanted, ec))
        return wanted;
    fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    for (const fs::directory_entry &e : fs::directory_iterator(dir, ec))
        if (same_name(e.path(), wanted.filename().string()))
            return e.path();
    return std::nullopt;
}

int32_t count_deleted(uint16_t engine) {
    int32_t deleted = 0;
    DBSETDLL(engine, TESS_SET_SKIP_DELETED, 0);
    DBTOPDLL(engine);
    while (!DBEOFDLL(engine)) {
        deleted += DBDELETEDDLL(engine);
        DBSKIPDLL(engine, 1);
    }
    return deleted;
}

// The index files in the table's directory whose key the table can
// build: attached one at a time with the error report off, then
// detached again.
void print_indexes(uint16_t engine, const fs::path &table) {
    fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
    std::vector<fs::path> found;
    std::error_code ec;
    for (const fs::directory_entry &e : fs::directory_iterator(dir, ec))
        if (strcasecmp(e.path().extension().c_str(), ".ntx") == 0)
            found.push_back(e.path());
    std::sort(found.begin(), found.end());
    int16_t shown = DBSETDLL(engine, TESS_SET_SHOW_ERRORS, 0);
    bool any = false;
    for (const fs::path &p : found) {
        if (DBUSEINDEXDLL(engine, p.c_str()) != 0)
            continue;
        char expr[257] = "";
        DBINDEXEXPRDLL(engine, 0, expr);
        std::printf("%s%s  key %s (%d bytes)\n", any ? "         " : "indexes  ", p.filename().c_str(),
                    ansi_to_utf8(expr).c_str(), DBKEYSIZEDLL(engine, 0));
        any = true;
        DBUSEINDEXDLL(engine, nullptr);
    }
    DBSETRESULTDLL(engine, 0);
    DBSETDLL(engine, TESS_SET_SHOW_ERRORS, shown);
    if (!any)
        std::printf("indexes  none beside it that fit its fields\n");
}

int show_info(Session &s, const std::string &given) {
    uint16_t engine = s.engine();
    if (!s.use(given))
        return kExitFailed;
    fs::path table = table_name(engine);
    unsigned char head[kHeaderPrefix] = {};
    std::ifstream(table, std::ios::binary).read(reinterpret_cast<char *>(head), kHeaderPrefix);
    std::vector<FieldInfo> fields = fields_of(engine);
    std::printf("table    %s\n", table.c_str());
    std::printf("version  0x%02X\n", head[0]);
    std::printf("changed  %u/%u/%u (the header's year, month and day bytes)\n", head[1], head[2], head[3]);
    std::printf("header   %u bytes, records of %u bytes\n", little_endian(head + 8, 2), little_endian(head + 10, 2));
    int32_t records = DBRECCOUNTDLL(engine);
    int32_t deleted = count_deleted(engine);
    std::printf("records  %ld, %ld of them marked deleted\n", static_cast<long>(records), static_cast<long>(deleted));
    std::printf("fields   %zu\n", fields.size());
    bool memo = false;
    for (const FieldInfo &f : fields) {
        std::printf("  %-10s %c %3d", f.name.c_str(), f.type, f.length);
        if (f.type == 'N')
            std::printf(" %d", f.decimals);
        std::printf("\n");
        memo = memo || f.type == 'M';
    }
    if (!memo) {
        std::printf("memo     none (no memo field)\n");
    } else if (std::optional<fs::path> m = beside(table, ".dbt")) {
        std::error_code ec;
        uintmax_t size = fs::file_size(*m, ec);
        std::printf("memo     %s, %ju bytes (%ju blocks)\n", m->filename().c_str(), size, size / kMemoBlock);
    } else {
        std::printf("memo     missing\n");
    }
    print_indexes(engine, table);
    return kExitOk;
}

// ---------------------------------------------------------------------
// Values as dump writes them
// ---------------------------------------------------------------------

std::string trimmed(const char *p, size_t n, bool left) {
    size_t b = 0, e = n;
    while (left && b < e && p[b] == ' ')
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
        --e;
    return std::string(p + b, e - b);
}

// The value of a field of the current record, code page 1252.
std::string field_value(uint16_t engine, const FieldInfo &f) {
    if (f.type == 'M')
        return memo_text(engine, f.number);
    const char *p = DBADLL(engine, f.number);
    size_t n = static_cast<size_t>(f.length);
    if (!p)
        return {};
    if (f.type == 'R') {
        double value = 0;
        std::memcpy(&value, p, sizeof value);
        char text[32];
        std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
        return std::string(text, r.ptr);
    }
    return trimmed(p, n, f.type == 'N' || f.type == 'L');
}

// The listing shows text fields at their stored width, so that columns
// line up; a real and a memo text have no stored text to show.
std::string listed_value(uint16_t engine, const FieldInfo &f) {
    if (f.type == 'M' || f.type == 'R')
        return field_value(engine, f);
    const char *p = DBADLL(engine, f.number);
    return p ? std::string(p, static_cast<size_t>(f.length)) : std::string();
}

// A memo's line breaks on one line of the listing.
std::string one_line(const std::string &v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n')
            continue;
        out += v[i] == '\n' ? std::string("\\n") : std::string(1, v[i]);
    }
    return out;
}

enum class Form { Listing, Csv, Tsv, Fixed };

void put(const std::string &text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int dump_fixed(uint16_t engine) {
    const char *dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tess-dump-XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "tess: cannot create a temporary file in %s\n", dir && *dir ? dir : "/tmp");
        return kExitFailed;
    }
    close(fd);
    struct Removal {
        std::string name;
        ~Removal() { std::remove(name.c_str()); }
    } removal{name};
    DBCOPYTOTEXTDLL(engine, name.c_str());
    std::ifstream in(name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    put(bytes);
    return kExitOk;
}

int dump_records(uint16_t engine, Form form, bool deleted, const std::vector<FieldInfo> &fields) {
    DBSETDLL(engine, TESS_SET_SKIP_DELETED, deleted ? 0 : 1);
    if (form == Form::Fixed)
        return dump_fixed(engine);
    const char *separator = form == Form::Csv ? "," : form == Form::Tsv ? "\t" : "|";
    const char *line_end = form == Form::Csv ? "\r\n" : "\n";
    auto encode = [&](const std::string &ansi) {
        std::string v = ansi_to_utf8(ansi);
        return form == Form::Csv ? csv_field(v) : form == Form::Tsv ? tsv_field(v) : one_line(v);
    };
    if (form == Form::Listing) {
        for (const FieldInfo &f : fields) {
            char def[64] = "";
            DBFIELDDEFDLL(engine, def, DBAREADLL(engine), f.number);
            std::printf("%s\n", def);
        }
        std::printf("%ld records\n", static_cast<long>(DBRECCOUNTDLL(engine)));
    } else {
        std::string header = deleted ? std::string(kDeletedColumn) + separator : "";
        for (size_t i = 0; i < fields.size(); ++i)
            header += (i ? separator : "") + fields[i].name;
        put(header + line_end);
    }
    DBTOPDLL(engine);
    // A move that fails (a damaged or short file) unwinds with its error:
    // end of file may never come.
    while (!DBEOFDLL(engine)) {
        bool marked = DBDELETEDDLL(engine) != 0;
        std::string line;
        if (form == Form::Listing) {
            char number[16];
            std::snprintf(number, sizeof number, "%7ld%c", static_cast<long>(DBRECNODLL(engine)), marked ? '*' : ' ');
            line = number;
        } else if (deleted) {
            line = std::string(marked ? "*" : "") + separator;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            std::string v = form == Form::Listing ? listed_value(engine, fields[i]) : field_value(engine, fields[i]);
            line += (i ? separator : "") + encode(v);
        }
        put(line + line_end);
        DBSKIPDLL(engine, 1);
    }
    return kExitOk;
}

const CommandHelp kInfoHelp{
    "info TABLE [options]",
    "Shows a table's header, its fields, its record counts, its memo file and the index files beside it\n"
    "whose key fits its fields.",
    nullptr,
    {kSharedOption, kExclusiveOption},
};

const CommandHelp kDumpHelp{
    "dump TABLE [--csv|--tsv|--fixed] [--deleted] [--fields A,B] [options]",
    "Writes the records of a table to standard output.",
    "forms:\n"
    "  (none)   the structure, the record count and one line per record: its number, \"*\" when\n"
    "           marked deleted, the fields as stored joined by \"|\" (memo texts on one line)\n"
    "  --csv    RFC 4180 with a header row, CR LF line ends, UTF-8\n"
    "  --tsv    a header row, tab-separated, LF line ends, tab, line breaks and \\ written \\t \\n \\r \\\\\n"
    "  --fixed  the library's fixed-width text of every field but the memo fields, code page 1252\n"
    "CSV and TSV give numbers with \".\", dates as YYYYMMDD, logicals as T or F, memo fields with\n"
    "their texts, padding blanks cut.  Records marked deleted are left out unless --deleted is\n"
    "given; CSV and TSV then start with a column _DELETED that holds \"*\" for them.",
    {{"--csv", nullptr, "CSV"},
     {"--tsv", nullptr, "TSV"},
     {"--fixed", nullptr, "fixed-width text (no --fields)"},
     {"--deleted", nullptr, "include the records marked deleted"},
     {"--fields", "A,B", "only these fields, in this order"},
     kSharedOption,
     kExclusiveOption},
};

}  // namespace

std::string csv_field(const std::string &v) {
    if (v.find_first_of(",\"\r\n") == std::string::npos)
        return v;
    std::string q = "\"";
    for (char c : v)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string tsv_field(const std::string &v) {
    std::string out;
    for (char c : v) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

int cmd_info(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kInfoHelp, args))
        return *end;
    if (args.positionals.size() != 1)
        return usage_error(kInfoHelp, "info takes one table");
    Session s(session_options(args));
    return s.run([&] { return show_info(s, args.positionals[0]); }, [] { std::fflush(stdout); });
}

int cmd_dump(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kDumpHelp, args))
        return *end;
    if (args.positionals.size() != 1)
        return usage_error(kDumpHelp, "dump takes one table");
    int forms = args.flag("--csv") + args.flag("--tsv") + args.flag("--fixed");
    if (forms > 1)
        return usage_error(kDumpHelp, "--csv, --tsv and --fixed exclude each other");
    Form form = args.flag("--csv")     ? Form::Csv
                : args.flag("--tsv")   ? Form::Tsv
                : args.flag("--fixed") ? Form::Fixed
                                       : Form::Listing;
    std::optional<std::string> chosen = args.last("--fields");
    if (chosen && form == Form::Fixed)
        return usage_error(kDumpHelp, "--fixed writes every field: no --fields");
    Session s(session_options(args));
    return s.run(
        [&] {
            if (!s.use(args.positionals[0]))
                return kExitFailed;
            std::vector<FieldInfo> fields = fields_of(s.engine());
            if (chosen) {
                std::optional<std::vector<FieldInfo>> picked = select_fields(fields, *chosen);
                if (!picked)
                    return kExitUsage;
                fields = *picked;
            }
            return dump_records(s.engine(), form, args.flag("--deleted"), fields);
        },
        [] { std::fflush(stdout); });
}

}  // namespace tess::cli
