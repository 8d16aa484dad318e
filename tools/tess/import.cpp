// tess import: appends records to a table from CSV, TSV or fixed-width
// text.
//
// CSV and TSV are read as dump writes them: UTF-8, a header row of field
// names (ignoring case; a column _DELETED with "*" marks a record
// deleted), then one row per record; fields the header does not name stay
// blank.  Values are given as stored: numbers with ".", dates YYYYMMDD,
// logicals T F Y N, memo texts whole.  The whole file is read and checked
// before the first record is appended, so a value that does not fit its
// field or a character code page 1252 cannot hold is an error naming the
// line and the table stays as it was.  Fixed-width text is the library's
// own (DBAPPENDFROMTEXTDLL), in code page 1252.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tess.h"

namespace tess::cli {
namespace {

// Turns delimited text into table records in stages, each finished before the next begins.
// cmd_import loads the file, parse_csv or parse_tsv splits it into Rows, prepare matches the
// header to the table's fields and has stored_form turn cells into field bytes, and append writes
// the resulting Prepared records through the engine's work buffer. A failed stage hands back an
// empty optional, and prepare or cmd_import prints the reason. With --fixed these stages are
// skipped and the library does the reading and appending.
constexpr const char *kDeletedColumn = "_DELETED";
constexpr const char *kUtf8Mark = "\xEF\xBB\xBF";

// One row as a parser split it: cells are already unquoted or unescaped but still UTF-8, and the
// first Row is the header. The line number is stored because a quoted CSV field may span lines, so
// a row's index does not tell where it starts.
struct Row {
    int line;  // where the row starts in the file, from 1
    std::vector<std::string> cells;
};

// RFC 4180, with LF line ends accepted beside CR LF.  An unclosed quote is
// an error at the line where the quoted field began.
std::optional<std::vector<Row>> parse_csv(const std::string &text, std::string *error) {
    // A line end that closes the file adds no further row, since the loop stops once the text is
    // used up. An empty line in between gives a row with one empty cell, which prepare deals with.
    std::vector<Row> rows;
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        Row row{line, {}};
        std::string cell;
        bool row_done = false;
        while (!row_done) {
            cell.clear();
            if (i < text.size() && text[i] == '"') {
                int started = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        *error = "line " + std::to_string(started) + ": a quoted field is not closed";
                        return std::nullopt;
                    }
                    // Inside quotes a doubled quote stands for one, so "a""b" gives a"b; a single
                    // quote closes the quoted part. Commas and line ends met before that are plain
                    // content.
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside a quoted field are counted too, so that the line numbers
                    // of later rows still match the file.
                    if (text[i] == '\n')
                        ++line;
                    cell += text[i++];
                }
            }
            // For an unquoted cell this reads the whole value; after a closing quote it appends
            // whatever stands before the next comma or line end, so "ab"c gives abc. A quote that
            // is not the first character of a cell is kept as it is.
            while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                cell += text[i++];
            row.cells.push_back(cell);
            // After a comma another cell is always read, even at the end of the text, so "a,"
            // gives two cells, the second one empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            // Both characters are optional, so CR LF, LF, a lone CR or the end of the text
            // finishes the row.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
            ++line;
            row_done = true;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Undoes the backslash escapes for tab, LF and CR. Before other characters the backslash is just
// dropped, which turns a doubled backslash into one; a lone backslash at the end of the cell is
// kept.
std::string tsv_unescape(const std::string &cell) {
    std::string out;
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\' || i + 1 == cell.size()) {
            out += cell[i];
            continue;
        }
        char c = cell[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Has no failure case, unlike parse_csv: a quote has no special meaning here, and line breaks
// within values come as escapes, so one physical line is one row.
std::vector<Row> parse_tsv(const std::string &text) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string l;
    for (int line = 1; std::getline(in, l); ++line) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        Row row{line, {}};
        size_t start = 0;
        for (;;) {
            size_t tab = l.find('\t', start);
            // Cells are cut at raw tabs first and unescaped afterwards, so an escaped tab stays
            // inside its cell. Without a further tab the length is npos, which takes the rest of
            // the line.
            row.cells.push_back(tsv_unescape(l.substr(start, tab == std::string::npos ? tab : tab - start)));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------------
// Values to their stored form
// ---------------------------------------------------------------------

bool plain_number(const std::string &v) {
    size_t i = v.empty() || (v[0] != '-' && v[0] != '+') ? 0 : 1;
    bool digits = false;
    // The cast matters: isdigit is undefined for negative values, which bytes above 127 become
    // where char is signed.
    for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
        digits = true;
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i)
            digits = true;
    return digits && i == v.size();
}

bool stored_date(const std::string &v) {
    if (v.size() != 8 || v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int month = std::atoi(v.substr(4, 2).c_str()), day = std::atoi(v.substr(6, 2).c_str());
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Strips spaces only, not tabs or line ends; a value of nothing but spaces becomes empty.
std::string trim(const std::string &v) {
    size_t b = v.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return v.substr(b, v.find_last_not_of(' ') - b + 1);
}

// The field's bytes for the value (code page 1252), or the reason it does
// not fit.
std::optional<std::string> stored_form(const FieldInfo &f, const std::string &value, std::string *why) {
    size_t width = static_cast<size_t>(f.length);
    // Spaces at either end are part of character and memo values and stay; for the other types
    // they are dropped, so " 12 " is read as 12 and a cell of spaces counts as blank.
    std::string v = f.type == 'C' || f.type == 'M' ? value : trim(value);
    switch (f.type) {
    case 'C':
        if (v.size() > width) {
            *why = "is longer than its " + std::to_string(width) + " characters";
            return std::nullopt;
        }
        // Padding to the full width is part of the stored form: "AB" in a field of 5 becomes "AB"
        // and three spaces.
        return v + std::string(width - v.size(), ' ');
    case 'N': {
        if (v.empty())
            return std::string(width, ' ');
        if (!plain_number(v)) {
            *why = "is not a number";
            return std::nullopt;
        }
        // The number goes through a double and is written anew with the field's own decimals, so
        // the text in the file need not have the same count. An asterisk in the result is taken as
        // the sign that the number did not fit.
        std::string text(width, ' ');
        FLOATPOINTTOSTR(std::strtod(v.c_str(), nullptr), text.data(), f.length, f.decimals);
        if (text.find('*') != std::string::npos) {
            *why = "does not fit in " + std::to_string(width) + " characters with " + std::to_string(f.decimals) +
                   " decimals";
            return std::nullopt;
        }
        return text;
    }
    case 'D':
        if (v.empty())
            return std::string(width, ' ');
        if (!stored_date(v)) {
            *why = "is not a date YYYYMMDD";
            return std::nullopt;
        }
        return v;
    case 'L': {
        if (v.empty())
            return std::string(" ");
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
        if (v.size() == 1 && (c == 'T' || c == 'Y'))
            return std::string("T");
        if (v.size() == 1 && (c == 'F' || c == 'N'))
            return std::string("F");
        *why = "is not a logical T, F, Y or N";
        return std::nullopt;
    }
    case 'R': {
        // Stored as the bytes of a double, with an empty cell becoming 0. strtod also takes
        // exponents, so "1e3" is valid here though not in an N field; trailing text, infinities
        // and NaN are refused.
        char *end = nullptr;
        double d = v.empty() ? 0.0 : std::strtod(v.c_str(), &end);
        if (!v.empty() && (*end != '\0' || !std::isfinite(d))) {
            *why = "is not a number";
            return std::nullopt;
        }
        std::string bytes(sizeof d, '\0');
        std::memcpy(bytes.data(), &d, sizeof d);
        return bytes;
    }
    default: return value;  // M: the memo text itself
    }
}

// A record ready to append: the stored bytes of each field the file
// names (memo fields: their texts) and the deletion mark.
struct Prepared {
    std::vector<std::pair<const FieldInfo *, std::string>> values;
    bool deleted = false;
};

// Stops at the first problem, prints it with its line and returns nothing, so the caller gets
// either the records of the whole file or none. The engine is not called here; only the field list
// is consulted.
std::optional<std::vector<Prepared>> prepare(const std::vector<Row> &rows, const std::vector<FieldInfo> &fields,
                                             const std::string &file) {
    auto fail = [&](int line, const std::string &what) {
        std::fprintf(stderr, "tess: %s line %d: %s\n", file.c_str(), line, what.c_str());
        return std::nullopt;
    };
    if (rows.empty())
        return fail(1, "no header row");
    // Column k of the file: a field, the deletion mark (null, deleted) or
    // nothing.
    std::vector<const FieldInfo *> columns;
    int deleted_column = -1;
    // Columns may come in a different order from the table's fields, because they are matched by
    // name. Header names are compared untrimmed.
    for (size_t k = 0; k < rows[0].cells.size(); ++k) {
        const std::string &name = rows[0].cells[k];
        if (strcasecmp(name.c_str(), kDeletedColumn) == 0) {
            deleted_column = static_cast<int>(k);
            columns.push_back(nullptr);
            continue;
        }
        const FieldInfo *found = nullptr;
        for (const FieldInfo &f : fields)
            if (strcasecmp(f.name.c_str(), name.c_str()) == 0)
                found = &f;
        if (!found)
            return fail(rows[0].line, "the table has no field \"" + name + "\"");
        for (const FieldInfo *c : columns)
            if (c == found)
                return fail(rows[0].line, "the field \"" + name + "\" is named twice");
        columns.push_back(found);
    }
    std::vector<Prepared> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        // With a single column an empty line cannot be told from a blank value, so there it counts
        // as a record; with two or more it is skipped.
        if (row.cells.size() == 1 && row.cells[0].empty() && columns.size() > 1)
            continue;  // an empty line
        if (row.cells.size() != columns.size())
            return fail(row.line, std::to_string(row.cells.size()) + " values for " + std::to_string(columns.size()) +
                                      " columns");
        Prepared p;
        for (size_t k = 0; k < columns.size(); ++k) {
            std::string bad;
            std::optional<std::string> ansi = utf8_to_ansi(row.cells[k], &bad);
            if (!ansi)
                return fail(row.line, "the character \"" + bad + "\" is not in code page 1252");
            if (static_cast<int>(k) == deleted_column) {
                // Only a lone "*", with or without spaces around it, marks the record deleted;
                // other contents leave it active.
                p.deleted = trim(*ansi) == "*";
                continue;
            }
            std::string why;
            std::optional<std::string> stored = stored_form(*columns[k], *ansi, &why);
            if (!stored)
                return fail(row.line, columns[k]->name + " \"" + row.cells[k] + "\" " + why);
            p.values.emplace_back(columns[k], *stored);
        }
        records.push_back(std::move(p));
    }
    return records;
}

// Expects records that passed prepare, as it checks no sizes before copying into the engine's
// buffer. The progress window is given the record count up front and moved on once per record.
void append(uint16_t engine, const std::vector<Prepared> &records, const std::string &file, const std::string &table) {
    uint16_t running = CREATERUNNING(static_cast<uint16_t>(DBGETDLL(engine, TESS_SET_OWNER_WINDOW)),
                                     static_cast<int32_t>(records.size()), DBGETDLL(engine, TESS_SET_ODOMETER_STEP),
                                     "tess", file.c_str(), table.c_str(), "Importing records...");
    // The destructor closes the window however the function is left, including by an exception.
    struct Window {
        uint16_t running;
        ~Window() { DESTROYRUNNING(running); }
    } window{running};
    for (const Prepared &p : records) {
        // Blanking comes first, so that fields the file does not name do not keep values from the
        // record before.
        DBWRKBLANKDLL(engine);
        // Byte 0 of the work buffer holds the deletion mark, "*" or a space.
        DBWRKBUFFERADLL(engine)[0] = p.deleted ? '*' : ' ';
        for (const auto &[f, bytes] : p.values)
            if (f->type != 'M')
                std::memcpy(DBWRKADLL(engine, f->number), bytes.data(), bytes.size());
        DBINSERTDLL(engine);
        // Memo texts do not go through the work buffer; they are set one by one after the insert,
        // with an explicit length. An empty text makes no call.
        for (const auto &[f, bytes] : p.values)
            if (f->type == 'M' && !bytes.empty())
                DBSETMEMFIELDDLL(engine, f->number, bytes.data(), static_cast<int32_t>(bytes.size()));
        GORUNNING(running);
    }
    ENDRUNNING(running);
}

const CommandHelp kImportHelp{
    "import TABLE FILE [--csv|--tsv|--fixed] [-i NTX]... [options]",
    "Appends the records of FILE to the table.",
    "CSV (the default) and TSV are read as \"tess dump\" writes them: UTF-8, a header row of field\n"
    "names, values as stored (numbers with \".\", dates YYYYMMDD, logicals T F Y N, memo texts).\n"
    "The file is checked whole first: a value that does not fit, or a character that code page 1252\n"
    "cannot hold, is an error naming its line, and nothing is appended.  --fixed reads the library's\n"
    "fixed-width text in code page 1252.",
    {{"--csv", nullptr, "CSV (RFC 4180)"},
     {"--tsv", nullptr, "TSV"},
     {"--fixed", nullptr, "fixed-width text"},
     {"-i", "NTX", "an index of the table, kept up to date (repeatable)"},
     kSharedOption,
     kExclusiveOption},
};

}  // namespace

int cmd_import(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kImportHelp, args))
        return *end;
    if (args.positionals.size() != 2)
        return usage_error(kImportHelp, "import takes a table and a file");
    // The flags are added up as 0 or 1, so a sum of 2 or 3 means that formats were combined.
    if (args.flag("--csv") + args.flag("--tsv") + args.flag("--fixed") > 1)
        return usage_error(kImportHelp, "--csv, --tsv and --fixed exclude each other");
    // Several -i options become one list separated by spaces: -i A -i B gives "A B".
    std::string indexes;
    for (const std::string &n : args.all("-i"))
        indexes += (indexes.empty() ? "" : " ") + n;
    const std::string &table = args.positionals[0];
    const std::string &file = args.positionals[1];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tess: cannot read %s\n", file.c_str());
        return kExitFailed;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    // A leading byte order mark would otherwise become part of the first header name, which would
    // then match no field.
    if (text.rfind(kUtf8Mark, 0) == 0)
        text.erase(0, std::strlen(kUtf8Mark));
    Session s(session_options(args));
    return s.run([&] {
        if (!s.use(table))
            return kExitFailed;
        // The indexes are opened before anything is appended, so that the new records reach them
        // as well.
        if (!indexes.empty())
            DBUSEINDEXDLL(s.engine(), indexes.c_str());
        int32_t before = DBRECCOUNTDLL(s.engine());
        if (args.flag("--fixed")) {
            // The library gets the file's name and reads it itself; the text loaded above is not
            // used on this path.
            DBAPPENDFROMTEXTDLL(s.engine(), file.c_str());
        } else {
            std::string error;
            std::optional<std::vector<Row>> rows =
                args.flag("--tsv") ? std::optional(parse_tsv(text)) : parse_csv(text, &error);
            if (!rows) {
                std::fprintf(stderr, "tess: %s %s\n", file.c_str(), error.c_str());
                return kExitFailed;
            }
            std::vector<FieldInfo> fields = fields_of(s.engine());
            std::optional<std::vector<Prepared>> records = prepare(*rows, fields, file);
            if (!records)
                return kExitFailed;
            append(s.engine(), *records, file, table);
        }
        std::printf("%s: %ld records appended\n", table.c_str(), static_cast<long>(DBRECCOUNTDLL(s.engine()) - before));
        return kExitOk;
    });
}

}  // namespace tess::cli
