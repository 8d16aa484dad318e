// The "tessary" virtual-table module (see vtab.h): SQLite's calls turned
// into calls of the library's exports on one engine instance per
// connection.
//
// Every virtual table is one work area.  Its cursors share that area: each
// cursor remembers its order and record, and the area remembers which
// cursor it was last positioned for; a cursor finding the area moved by
// another one (a self-join, a change) goes back to its own record first.
//
// Engine errors: the instance shows its errors, and while a module call
// runs the message box takes the composed text as the statement's error
// and answers No, so that the error unwinds to the connection's recovery
// point at once.  Outside the module's calls the box of the host (the
// program's, the tool's, the library's headless one) answers as before.
#include "sql/vtab.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "sql/columns.h"
#include "tessdb.h"
#include "tools/tess/tess.h"

namespace tess::sql {
namespace {

constexpr const char *kModuleName = "tessary";
constexpr const char *kDeletedColumn = "_deleted";
constexpr const char *kDeletedOption = "deleted=";
constexpr int16_t kAreaCount = 250;
constexpr int16_t kCachePages = 64;
constexpr int16_t kErrRecordLocked = 42;  // DBLOCKDLL: another program holds the record
constexpr char kDeletedMark = '*';
constexpr size_t kDateKeyLength = 8;  // YYYYMMDD
constexpr const char *kFirstDigit = "0";

std::atomic<uint64_t> g_visited{0};

// ---------------------------------------------------------------------
// The engine's messages as statement errors
// ---------------------------------------------------------------------

thread_local std::string *g_capture = nullptr;  // where a module call takes the message
TessUiServices g_host_ui;                       // the table installed before the module's
TessUiServices g_module_ui;

int stopping_answer(unsigned style) {
    switch (style & 0x0Fu) {
    case TESS_MB_OKCANCEL:
    case TESS_MB_RETRYCANCEL: return TESS_IDCANCEL;
    case TESS_MB_ABORTRETRYIGNORE: return TESS_IDABORT;
    case TESS_MB_YESNOCANCEL:
    case TESS_MB_YESNO: return TESS_IDNO;
    default: return TESS_IDOK;
    }
}

// The composed message on one line, without its closing question (the
// last paragraph), in UTF-8.
std::string one_line(const char *text) {
    std::string t = text ? text : "";
    if (size_t question = t.rfind("\n\n"); question != std::string::npos)
        t.resize(question);
    std::string out;
    for (char ch : t) {
        char c = ch == '\n' || ch == '\r' ? ' ' : ch;
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return cli::ansi_to_utf8(out);
}

int capturing_box(uint16_t owner, const char *text, const char *caption, unsigned style) {
    if (!g_capture)
        return g_host_ui.messageBox(owner, text, caption, style);
    if (g_capture->empty())
        *g_capture = one_line(text);
    return stopping_answer(style);
}

void install_ui() {
    static bool installed = false;
    if (installed)
        return;
    g_host_ui = *TESSSETUIDLL(nullptr);
    g_module_ui = g_host_ui;
    g_module_ui.messageBox = capturing_box;
    TESSSETUIDLL(&g_module_ui);
    installed = true;
}

// A failure of the module's own, thrown out of the work of a call.
struct Failure {
    int rc;
    std::string message;
};

[[noreturn]] void fail(int rc, std::string message) { throw Failure{rc, std::move(message)}; }

// ---------------------------------------------------------------------
// The connection's engine instance
// ---------------------------------------------------------------------

struct Connection {
    ModuleOptions options;
    uint16_t engine = 0;
    uint16_t recovery = 0;
    int memo_file = -1;  // an in-memory file the memo texts pass through

    ~Connection() {
        if (memo_file >= 0)
            close(memo_file);
        if (!engine)
            return;
        // Closing writes pending records; an error there is answered as
        // any other and ends this call only.
        std::string ignored;
        g_capture = &ignored;
        TessCatch(recovery, [&] { DBTHEENDDLL(&engine); });
        g_capture = nullptr;
        TESSFREECATCHDLL(recovery);
    }

    // Runs work on the engine: SQLITE_OK, or the failure with its message
    // in *message.
    template <typename Work>
    int run(Work &&work, std::string *message) {
        std::string captured;
        std::string *outer = g_capture;
        g_capture = &captured;
        struct Restore {
            std::string *outer;
            ~Restore() { g_capture = outer; }
        } restore{outer};
        try {
            int16_t code = TessCatch(recovery, work);
            if (code == 0)
                return SQLITE_OK;
            *message = captured.empty() ? "tessary: engine error " + std::to_string(code) : captured;
            return SQLITE_ERROR;
        } catch (const Failure &f) {
            *message = f.message;
            return f.rc;
        } catch (const std::bad_alloc &) {
            *message = "out of memory";
            return SQLITE_NOMEM;
        } catch (const std::exception &e) {
            *message = e.what();
            return SQLITE_ERROR;
        }
    }

    // The text of a memo field of the current record (code page 1252).
    std::string memo_text(int16_t field) {
        if (memo_file < 0 || ftruncate(memo_file, 0) != 0 || lseek(memo_file, 0, SEEK_SET) != 0)
            fail(SQLITE_IOERR, "tessary: the memo text cannot be read");
        int32_t n = DBCOPYFIELDTOFILEDLL(engine, field, static_cast<int16_t>(memo_file));
        std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        if (n > 0 && pread(memo_file, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            fail(SQLITE_IOERR, "tessary: the memo text cannot be read");
        return text;
    }
};

// ---------------------------------------------------------------------
// Tables and cursors
// ---------------------------------------------------------------------

struct Cursor;

struct Table {
    sqlite3_vtab base{};  // first: SQLite's view of the table
    Connection *conn = nullptr;
    std::string file;
    int16_t area = -1;
    std::vector<FieldDesc> fields;
    std::vector<int> key_field;  // per index: the field its key is, or -1
    bool show_deleted = false;
    int32_t records = 0;            // the plan's estimate
    const Cursor *owner = nullptr;  // the cursor the area is positioned for
    int order = -1;                 // the area's controlling order

    uint16_t engine() const { return conn->engine; }
    void select() const { DBSELECTDLL(engine(), area); }
    void set_order(int wanted) {
        if (order != wanted)
            DBSETORDERDLL(engine(), static_cast<int16_t>(wanted));
        order = wanted;
    }
    int deleted_column() const { return static_cast<int>(fields.size()); }
};

// Where a walk in key order stops: past the upper bound of its key field.
enum class Stop { None, Key, Number };

struct Cursor {
    sqlite3_vtab_cursor base{};  // first: SQLite's view of the cursor
    Table *t = nullptr;
    int order = -1;
    int32_t record = 0;
    bool eof = true;
    bool single = false;  // a record found by its number: the walk is that one
    Stop stop = Stop::None;
    int stop_field = -1;
    std::string upper_key;  // Stop::Key: the stored bytes of the bound
    double upper_number = 0;
    bool upper_strict = false;
};

Table *table_of(sqlite3_vtab *v) { return reinterpret_cast<Table *>(v); }
Cursor *cursor_of(sqlite3_vtab_cursor *c) { return reinterpret_cast<Cursor *>(c); }

// The message of a failure on the table, for SQLite to show.
int said(sqlite3_vtab *v, int rc, const std::string &message) {
    if (rc != SQLITE_OK) {
        sqlite3_free(v->zErrMsg);
        v->zErrMsg = sqlite3_mprintf("%s", message.c_str());
    }
    return rc;
}

template <typename Work>
int on_table(Table *t, Work &&work) {
    std::string message;
    return said(&t->base, t->conn->run(work, &message), message);
}

std::string field_bytes(uint16_t engine, const FieldDesc &f, int16_t number) {
    const char *p = DBADLL(engine, number);
    return p ? std::string(p, static_cast<size_t>(f.length)) : std::string();
}

// Puts the area back on the cursor's record when another cursor moved it.
void claim(Cursor *c) {
    Table *t = c->t;
    t->select();
    if (t->owner == c)
        return;
    t->set_order(c->order);
    DBGOTODLL(t->engine(), c->record);
    t->owner = c;
}

bool beyond_upper(const Cursor *c) {
    const Table *t = c->t;
    if (c->stop == Stop::None)
        return false;
    const FieldDesc &f = t->fields[static_cast<size_t>(c->stop_field)];
    std::string bytes = field_bytes(t->engine(), f, static_cast<int16_t>(c->stop_field));
    if (c->stop == Stop::Key) {
        int cmp = std::memcmp(bytes.data(), c->upper_key.data(), std::min(bytes.size(), c->upper_key.size()));
        return cmp > 0 || (cmp == 0 && c->upper_strict);
    }
    SqlValue v = read_field(f, bytes);
    double x = v.kind == SqlValue::Kind::Integer ? static_cast<double>(v.integer) : v.real;
    if (v.kind == SqlValue::Kind::Null)
        return false;  // a blank number: SQLite passes over it
    return x > c->upper_number || (x == c->upper_number && c->upper_strict);
}

// From where the area now stands: the first record of the walk to show,
// or the end.
void settle(Cursor *c) {
    Table *t = c->t;
    uint16_t e = t->engine();
    for (;;) {
        if (DBEOFDLL(e)) {
            c->eof = true;
            return;
        }
        g_visited.fetch_add(1, std::memory_order_relaxed);
        c->record = DBRECNODLL(e);
        if (beyond_upper(c)) {
            c->eof = true;
            return;
        }
        if (t->show_deleted || !DBDELETEDDLL(e)) {
            c->eof = false;
            return;
        }
        if (c->single) {
            c->eof = true;
            return;
        }
        DBSKIPDLL(e, 1);
    }
}

// ---------------------------------------------------------------------
// Plans: what xBestIndex chooses and xFilter carries out
// ---------------------------------------------------------------------

// idxNum: these flags in the low byte, the index number above them.
constexpr int kPlanRowid = 1;  // rowid = ?
constexpr int kPlanEqual = 2;  // key = ?
constexpr int kPlanLower = 4;  // key > ? or key >= ?
constexpr int kPlanUpper = 8;  // key < ? or key <= ?
constexpr int kPlanUpperStrict = 16;
constexpr int kPlanIndexShift = 8;

bool lower_op(int op) { return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE; }
bool upper_op(int op) { return op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE; }

int best_index(sqlite3_vtab *v, sqlite3_index_info *info) {
    Table *t = table_of(v);
    double records = std::max<int32_t>(t->records, 1);
    // A full walk in natural order, unless a constraint serves better.
    info->idxNum = 0;
    info->estimatedCost = records;
    info->estimatedRows = static_cast<sqlite3_int64>(records);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &k = info->aConstraint[i];
        if (k.usable && k.iColumn == -1 && k.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->idxNum = kPlanRowid;
            info->aConstraintUsage[i].argvIndex = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    int best_flags = 0, best_index = -1, best_first = -1, best_second = -1;
    double best_cost = records;
    for (size_t x = 0; x < t->key_field.size(); ++x) {
        if (t->key_field[x] < 0)
            continue;
        int equal = -1, lower = -1, upper = -1;
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto &k = info->aConstraint[i];
            if (!k.usable || k.iColumn != t->key_field[x])
                continue;
            if (k.op == SQLITE_INDEX_CONSTRAINT_EQ)
                equal = i;
            else if (lower_op(k.op))
                lower = i;
            else if (upper_op(k.op))
                upper = i;
        }
        int flags = 0, first = -1, second = -1;
        double cost = records;
        if (equal >= 0) {
            flags = kPlanEqual, first = equal, cost = 10;
        } else if (lower >= 0 || upper >= 0) {
            flags = (lower >= 0 ? kPlanLower : 0) | (upper >= 0 ? kPlanUpper : 0);
            if (upper >= 0 && info->aConstraint[upper].op == SQLITE_INDEX_CONSTRAINT_LT)
                flags |= kPlanUpperStrict;
            first = lower >= 0 ? lower : upper;
            second = lower >= 0 && upper >= 0 ? upper : -1;
            cost = 10 + records / (lower >= 0 && upper >= 0 ? 10 : 3);
        }
        if (flags && cost < best_cost) {
            best_flags = flags, best_index = static_cast<int>(x), best_first = first, best_second = second;
            best_cost = cost;
        }
    }
    if (best_index < 0)
        return SQLITE_OK;
    // The constraints stay SQLite's to check as well: the walk may give
    // more records than they let through, never fewer.
    info->idxNum = best_flags | (best_index << kPlanIndexShift);
    info->aConstraintUsage[best_first].argvIndex = 1;
    if (best_second >= 0)
        info->aConstraintUsage[best_second].argvIndex = 2;
    info->estimatedCost = best_cost;
    info->estimatedRows = static_cast<sqlite3_int64>(best_flags & kPlanEqual ? 10 : best_cost);
    info->idxStr =
        sqlite3_mprintf("index %d on %s", best_index,
                        t->fields[static_cast<size_t>(t->key_field[static_cast<size_t>(best_index)])].name.c_str());
    info->needToFreeIdxStr = 1;
    return SQLITE_OK;
}

// The key bytes of a text or date bound, in the index's order; nothing
// when the index cannot be trusted with the bound (the walk then runs in
// natural order).  A text's byte order agrees with SQL's as long as it
// holds printable ASCII; an equal key may hold anything, it is found or
// not as a whole.
std::optional<std::string> key_bound(const FieldDesc &f, sqlite3_value *value, bool equal, bool *none_equal) {
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return std::nullopt;
    std::string text(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                     static_cast<size_t>(sqlite3_value_bytes(value)));
    if (f.type == 'D') {
        std::optional<std::string> date = stored_date(text);
        if (!date && equal)
            *none_equal = true;
        return date;
    }
    if (!equal) {
        for (unsigned char ch : text)
            if (ch < 0x20 || ch > 0x7E)
                return std::nullopt;
    }
    std::optional<std::string> ansi = cli::utf8_to_ansi(text);
    if (!ansi || ansi->size() > static_cast<size_t>(f.length)) {
        if (equal)
            *none_equal = true;
        return std::nullopt;
    }
    return *ansi + std::string(static_cast<size_t>(f.length) - ansi->size(), ' ');
}

std::optional<double> number_bound(sqlite3_value *value) {
    int type = sqlite3_value_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return std::nullopt;
    return sqlite3_value_double(value);
}

// Positions the cursor for a key plan; false when its values do not suit
// the index (the walk is then the natural one).  *empty: no record can
// match.
bool seek_plan(Cursor *c, int flags, int index, sqlite3_value **argv, bool *empty) {
    Table *t = c->t;
    uint16_t e = t->engine();
    int field = t->key_field[static_cast<size_t>(index)];
    const FieldDesc &f = t->fields[static_cast<size_t>(field)];
    sqlite3_value *low = flags & (kPlanEqual | kPlanLower) ? argv[0] : nullptr;
    sqlite3_value *high = flags & kPlanEqual   ? argv[0]
                          : flags & kPlanUpper ? argv[flags & kPlanLower ? 1 : 0]
                                               : nullptr;
    bool equal = flags & kPlanEqual;
    bool numeric = f.type == 'N';
    std::optional<double> low_number, high_number;
    std::optional<std::string> low_key, high_key;
    if (numeric) {
        if ((low && !(low_number = number_bound(low))) || (high && !(high_number = number_bound(high))))
            return false;
    } else {
        if (low && !(low_key = key_bound(f, low, equal, empty)))
            return false;
        if (high && !(high_key = key_bound(f, high, equal, empty)))
            return false;
    }
    c->order = index;
    t->set_order(index);
    if (low_number)
        DBFLOATGTESEEKDLL(e, *low_number);
    else if (low_key)
        DBMEMGTESEEKDLL(e, low_key->data(), static_cast<int16_t>(low_key->size()));
    else if (f.type == 'D')
        DBMEMGTESEEKDLL(e, kFirstDigit, 1);  // blank dates first: NULL, never below a bound
    else
        DBTOPDLL(e);
    if (high) {
        c->stop = numeric ? Stop::Number : Stop::Key;
        c->stop_field = field;
        c->upper_number = high_number.value_or(0);
        c->upper_key = high_key.value_or("");
        c->upper_strict = (flags & kPlanUpperStrict) != 0;
    }
    return true;
}

int filter(sqlite3_vtab_cursor *cur, int idxNum, const char *, int, sqlite3_value **argv) {
    Cursor *c = cursor_of(cur);
    Table *t = c->t;
    return on_table(t, [&] {
        uint16_t e = t->engine();
        c->single = false;
        c->stop = Stop::None;
        c->eof = true;
        c->order = -1;
        t->select();
        t->owner = c;
        int flags = idxNum & 0xFF;
        if (flags & kPlanRowid) {
            c->single = true;
            sqlite3_int64 n = sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[0]) : 0;
            if (n < 1 || n > DBRECCOUNTDLL(e))
                return;
            t->set_order(-1);
            DBGOTODLL(e, static_cast<int32_t>(n));
        } else if (flags) {
            bool empty = false;
            if (!seek_plan(c, flags, idxNum >> kPlanIndexShift, argv, &empty)) {
                if (empty)
                    return;
                c->order = -1;
                t->set_order(-1);
                DBTOPDLL(e);
            }
        } else {
            t->set_order(-1);
            DBTOPDLL(e);
        }
        settle(c);
    });
}

int next(sqlite3_vtab_cursor *cur) {
    Cursor *c = cursor_of(cur);
    if (c->single) {
        c->eof = true;
        return SQLITE_OK;
    }
    return on_table(c->t, [&] {
        claim(c);
        DBSKIPDLL(c->t->engine(), 1);
        settle(c);
    });
}

int eof(sqlite3_vtab_cursor *cur) { return cursor_of(cur)->eof; }

void result(sqlite3_context *ctx, const SqlValue &v) {
    switch (v.kind) {
    case SqlValue::Kind::Null: sqlite3_result_null(ctx); break;
    case SqlValue::Kind::Integer: sqlite3_result_int64(ctx, v.integer); break;
    case SqlValue::Kind::Real: sqlite3_result_double(ctx, v.real); break;
    case SqlValue::Kind::Text:
        sqlite3_result_text(ctx, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        break;
    }
}

int column(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int i) {
    Cursor *c = cursor_of(cur);
    Table *t = c->t;
    return on_table(t, [&] {
        claim(c);
        uint16_t e = t->engine();
        if (i == t->deleted_column()) {
            sqlite3_result_int(ctx, DBDELETEDDLL(e));
            return;
        }
        const FieldDesc &f = t->fields[static_cast<size_t>(i)];
        if (f.type == 'M') {
            // An UPDATE that leaves the memo alone does not read it.
            if (sqlite3_vtab_nochange(ctx))
                return;
            result(ctx, read_field(f, t->conn->memo_text(static_cast<int16_t>(i))));
            return;
        }
        result(ctx, read_field(f, field_bytes(e, f, static_cast<int16_t>(i))));
    });
}

int rowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *out) {
    *out = cursor_of(cur)->record;
    return SQLITE_OK;
}

// ---------------------------------------------------------------------
// Changes
// ---------------------------------------------------------------------

SqlValue value_of(sqlite3_value *v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return SqlValue::of(static_cast<int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return SqlValue::of_real(sqlite3_value_double(v));
    case SQLITE_NULL: return SqlValue::null();
    default:
        return SqlValue::of(std::string(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                        static_cast<size_t>(sqlite3_value_bytes(v))));
    }
}

// The stored bytes of every column argv gives (null: left unchanged),
// checked before anything is written.
std::vector<std::optional<std::string>> stored_values(const Table *t, sqlite3_value **values) {
    std::vector<std::optional<std::string>> out(t->fields.size());
    for (size_t i = 0; i < t->fields.size(); ++i) {
        if (sqlite3_value_nochange(values[i]))
            continue;
        std::string why;
        out[i] = store_field(t->fields[i], value_of(values[i]), &why);
        if (!out[i])
            fail(SQLITE_CONSTRAINT, "tessary: " + t->fields[i].name + " " + why);
    }
    return out;
}

// Runs change with the current record locked in shared use.
template <typename Change>
void locked(Table *t, Change &&change) {
    uint16_t e = t->engine();
    if (!t->conn->options.shared) {
        change();
        return;
    }
    int16_t code = DBLOCKDLL(e);
    if (code == kErrRecordLocked)
        fail(SQLITE_BUSY,
             "tessary: record " + std::to_string(DBRECNODLL(e)) + " of " + t->file + " is locked by another program");
    if (code != 0)
        fail(SQLITE_IOERR, "tessary: record " + std::to_string(DBRECNODLL(e)) + " of " + t->file +
                               " cannot be locked (error " + std::to_string(code) + ")");
    try {
        change();
    } catch (...) {
        // The change failed: its lock goes all the same, quietly.
        int16_t shown = DBSETDLL(e, TESS_SET_SHOW_ERRORS, 0);
        DBUNLOCKDLL(e);
        DBSETDLL(e, TESS_SET_SHOW_ERRORS, shown);
        throw;
    }
    DBUNLOCKDLL(e);
}

void write_memos(Table *t, const std::vector<std::optional<std::string>> &stored, bool skip_empty) {
    for (size_t i = 0; i < t->fields.size(); ++i)
        if (t->fields[i].type == 'M' && stored[i] && !(skip_empty && stored[i]->empty()))
            DBSETMEMFIELDDLL(t->engine(), static_cast<int16_t>(i), stored[i]->data(),
                             static_cast<int32_t>(stored[i]->size()));
}

bool marked_deleted(sqlite3_value *v) { return sqlite3_value_type(v) != SQLITE_NULL && sqlite3_value_double(v) != 0; }

void go_to_record(Table *t, sqlite3_value *v) {
    sqlite3_int64 n = sqlite3_value_int64(v);
    uint16_t e = t->engine();
    if (n < 1 || n > DBRECCOUNTDLL(e))
        fail(SQLITE_NOTFOUND, "tessary: " + t->file + " has no record " + std::to_string(n));
    t->set_order(-1);
    DBGOTODLL(e, static_cast<int32_t>(n));
}

int update(sqlite3_vtab *v, int argc, sqlite3_value **argv, sqlite3_int64 *new_rowid) {
    Table *t = table_of(v);
    return on_table(t, [&] {
        uint16_t e = t->engine();
        t->select();
        t->owner = nullptr;
        if (argc == 1) {  // DELETE
            go_to_record(t, argv[0]);
            locked(t, [&] { DBDELETEDLL(e, 1); });
            return;
        }
        sqlite3_value **columns = argv + 2;
        sqlite3_value *deleted = columns[t->deleted_column()];
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {  // INSERT
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                fail(SQLITE_CONSTRAINT, "tessary: a new record's number is given by the table, not chosen");
            std::vector<std::optional<std::string>> stored = stored_values(t, columns);
            DBWRKBLANKDLL(e);
            DBWRKBUFFERADLL(e)[0] = marked_deleted(deleted) ? kDeletedMark : ' ';
            for (size_t i = 0; i < t->fields.size(); ++i)
                if (t->fields[i].type != 'M' && stored[i])
                    std::memcpy(DBWRKADLL(e, static_cast<int16_t>(i)), stored[i]->data(), stored[i]->size());
            DBINSERTDLL(e);
            *new_rowid = DBRECNODLL(e);
            ++t->records;
            locked(t, [&] { write_memos(t, stored, true); });
            return;
        }
        // UPDATE
        if (sqlite3_value_int64(argv[0]) != sqlite3_value_int64(argv[1]))
            fail(SQLITE_CONSTRAINT, "tessary: a record's number cannot change");
        std::vector<std::optional<std::string>> stored = stored_values(t, columns);
        go_to_record(t, argv[0]);
        locked(t, [&] {
            write_memos(t, stored, false);
            // The lock read the record again: the changes go into that.
            char *record = DBBUFFERADLL(e);
            if (!sqlite3_value_nochange(deleted))
                record[0] = marked_deleted(deleted) ? kDeletedMark : ' ';
            for (size_t i = 0; i < t->fields.size(); ++i)
                if (t->fields[i].type != 'M' && stored[i])
                    std::memcpy(DBADLL(e, static_cast<int16_t>(i)), stored[i]->data(), stored[i]->size());
            DBUPDATEBUFFERDLL(e);
        });
    });
}

// ---------------------------------------------------------------------
// Declaring, opening and closing
// ---------------------------------------------------------------------

std::string quoted_identifier(const std::string &name) {
    std::string q = "\"";
    for (char ch : name)
        q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
}

// An argument of CREATE VIRTUAL TABLE as written: quotes taken off.
std::string unquoted(const char *arg) {
    std::string a = arg;
    while (!a.empty() && a.front() == ' ')
        a.erase(0, 1);
    while (!a.empty() && a.back() == ' ')
        a.pop_back();
    if (a.size() < 2 || (a.front() != '\'' && a.front() != '"') || a.back() != a.front())
        return a;
    char q = a.front();
    std::string out;
    for (size_t i = 1; i + 1 < a.size(); ++i) {
        out += a[i];
        if (a[i] == q && a[i + 1] == q)
            ++i;
    }
    return out;
}

std::string upper_trimmed(const std::string &s) {
    std::string out;
    for (char ch : s)
        if (ch != ' ')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

// The field each attached index's key is, when the key is a plain C, N
// or D field whose order the bounds can follow.
std::vector<int> key_fields(uint16_t engine, const std::vector<FieldDesc> &fields) {
    std::vector<int> out;
    int16_t count = DBINDEXCOUNTDLL(engine);
    for (int16_t x = 0; x < count; ++x) {
        char expr[257] = "";
        DBINDEXEXPRDLL(engine, x, expr);
        std::string key = upper_trimmed(expr);
        int found = -1;
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldDesc &f = fields[i];
            bool orderable = f.type == 'C' || f.type == 'N' || f.type == 'D';
            int expected = f.type == 'D' ? static_cast<int>(kDateKeyLength) : f.length;
            if (orderable && upper_trimmed(f.name) == key && (f.type == 'N' || DBKEYSIZEDLL(engine, x) == expected))
                found = static_cast<int>(i);
        }
        out.push_back(found);
    }
    return out;
}

int connect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **error) {
    auto *conn = static_cast<Connection *>(aux);
    auto say = [&](int rc, const std::string &message) {
        *error = sqlite3_mprintf("%s", message.c_str());
        return rc;
    };
    auto t = std::make_unique<Table>();
    t->conn = conn;
    std::vector<std::string> indexes;
    for (int i = 3; i < argc; ++i) {
        std::string a = unquoted(argv[i]);
        if (a.rfind(kDeletedOption, 0) == 0) {
            std::string v = a.substr(std::strlen(kDeletedOption));
            if (v != "0" && v != "1")
                return say(SQLITE_ERROR, "tessary: deleted= takes 0 or 1");
            t->show_deleted = v == "1";
        } else if (a.find('=') != std::string::npos) {
            return say(SQLITE_ERROR, "tessary: unknown option " + a);
        } else if (t->file.empty()) {
            t->file = a;
        } else if (a.find(' ') != std::string::npos) {
            return say(SQLITE_ERROR, "tessary: an index file name with a blank cannot be attached: " + a);
        } else {
            indexes.push_back(a);
        }
    }
    if (t->file.empty())
        return say(SQLITE_ERROR, "tessary: name the table file: USING tessary('TABLE.DBF', 'INDEX.NTX', ...)");
    std::string message;
    int rc = conn->run(
        [&] {
            uint16_t e = conn->engine;
            t->area = DBFREEDLL(e);
            DBSELECTDLL(e, t->area);
            DBUSEDLL(e, t->file.c_str());
            std::string list;
            for (const std::string &n : indexes)
                list += (list.empty() ? "" : " ") + n;
            if (!list.empty())
                DBUSEINDEXDLL(e, list.c_str());
            for (int16_t i = 0, n = DBFIELDCOUNTDLL(e); i < n; ++i) {
                char name[11] = "";
                DBFIELDNAMEDLL(e, i, name);
                t->fields.push_back({name, DBTYPEDLL(e, i), DBLDLL(e, i), DBDECDLL(e, i)});
            }
            t->key_field = key_fields(e, t->fields);
            t->order = DBGETORDERDLL(e);  // the first index attached controls
            t->set_order(-1);
            t->records = DBRECCOUNTDLL(e);
        },
        &message);
    auto close_area = [&] {
        if (t->area < 0)
            return;
        std::string ignored;
        conn->run(
            [&] {
                DBSELECTDLL(conn->engine, t->area);
                DBCLOSEDLL(conn->engine);
            },
            &ignored);
    };
    if (rc != SQLITE_OK) {
        close_area();
        return say(rc, message);
    }
    std::string schema = "CREATE TABLE x(";
    for (const FieldDesc &f : t->fields)
        schema += quoted_identifier(f.name) + " " + sql_type(f) + ", ";
    schema += quoted_identifier(kDeletedColumn) + " INTEGER HIDDEN)";
    rc = sqlite3_declare_vtab(db, schema.c_str());
    if (rc != SQLITE_OK) {
        close_area();
        return say(rc, "tessary: " + t->file + ": " + sqlite3_errmsg(db));
    }
    // Tables that read and write files are for statements only, never for
    // triggers or views a database file brings along.
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    *out = &t.release()->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *v) {
    std::unique_ptr<Table> t(table_of(v));
    std::string ignored;
    t->conn->run(
        [&] {
            t->select();
            DBCLOSEDLL(t->engine());
        },
        &ignored);
    return SQLITE_OK;
}

int open(sqlite3_vtab *v, sqlite3_vtab_cursor **out) {
    auto *c = new (std::nothrow) Cursor;
    if (!c)
        return SQLITE_NOMEM;
    c->t = table_of(v);
    *out = &c->base;
    return SQLITE_OK;
}

int close_cursor(sqlite3_vtab_cursor *cur) {
    Cursor *c = cursor_of(cur);
    if (c->t->owner == c)
        c->t->owner = nullptr;
    delete c;
    return SQLITE_OK;
}

const sqlite3_module &module() {
    static const sqlite3_module m = [] {
        sqlite3_module x{};
        x.iVersion = 1;
        x.xCreate = connect;
        x.xConnect = connect;
        x.xBestIndex = best_index;
        x.xDisconnect = disconnect;
        x.xDestroy = disconnect;
        x.xOpen = open;
        x.xClose = close_cursor;
        x.xFilter = filter;
        x.xNext = next;
        x.xEof = eof;
        x.xColumn = column;
        x.xRowid = rowid;
        x.xUpdate = update;
        return x;
    }();
    return m;
}

}  // namespace

int register_module(sqlite3 *db, const ModuleOptions &options, std::string *error) {
    install_ui();
    auto conn = std::make_unique<Connection>();
    conn->options = options;
    if (DBINITDLL(kAreaCount, 0, 0, options.exclusive ? 1 : 0, kCachePages, options.shared ? 1 : 0, 1, &conn->engine) !=
        0) {
        conn->engine = 0;
        *error = "tessary: the table engine does not start";
        return SQLITE_ERROR;
    }
    DBSETCAPTIONDLL(conn->engine, kModuleName);
    conn->recovery = TESSNEWCATCHDLL();
    DBSETCATCHDLL(conn->engine, conn->recovery);
    conn->memo_file = memfd_create("tessary-memo", MFD_CLOEXEC);
    int rc = sqlite3_create_module_v2(db, kModuleName, &module(), conn.get(),
                                      [](void *p) { delete static_cast<Connection *>(p); });
    if (rc != SQLITE_OK) {
        // create_module_v2 has called the destructor already.
        conn.release();
        *error = std::string("tessary: ") + sqlite3_errmsg(db);
        return rc;
    }
    conn.release();
    return SQLITE_OK;
}

uint64_t records_visited() { return g_visited.load(); }

}  // namespace tess::sql
