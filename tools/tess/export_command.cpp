// tess export: a table's records into a table of an SQLite database or of
// a PostgreSQL server.
//
// The target table gets a column for every field, named as the field in
// lower case, typed as below; --append adds to a table made by an earlier
// run (made now when it is missing), otherwise a table of that name must
// not exist yet.  Records marked deleted are left out.  The copy is one
// transaction: a failure leaves the target as it was.
//
//   field   SQLite    PostgreSQL
//   C n     TEXT      varchar(n)
//   N n 0   INTEGER   numeric(n)
//   N n d   REAL      numeric(n,d)
//   R       REAL      double precision
//   D       TEXT      date             (ISO text in SQLite, NULL when blank)
//   L       INTEGER   boolean          (0/1 in SQLite)
//   M       TEXT      text
//
// PostgreSQL's rows go through COPY ... FROM STDIN in its text format,
// every value escaped, so no value is ever part of a statement; table and
// column names are quoted identifiers.  The connection string is never
// printed: it may hold a password.
#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "sql/columns.h"
#include "sql/sqlite_api.h"
#include "tess.h"

namespace tess::cli {
namespace {

using sql::FieldDesc;
using sql::SqlValue;

// Copies a table's records, one by one, into an SQL database behind the Target interface, which
// has one implementation for SQLite and one for PostgreSQL. cmd_export picks the target from --to,
// opens the source table, and only then calls begin, which connects, opens the transaction and
// creates the table. Each record that is not deleted becomes a vector of SqlValue in field order
// and goes to row; commit ends the copy, and a failed row or commit leads to rollback. The field
// order is shared by the column list, the values and the engine's field numbers, so it must stay
// the same throughout.
const CommandHelp kExportHelp{
    "export TABLE --to sqlite:FILE|postgresql:CONNINFO [--table NAME] [--append] [options]",
    "Copies a table's records into an SQLite database or a PostgreSQL server.",
    "The target table (NAME, else the table's base name in lower case) gets a column for every\n"
    "field, in lower case: C as text, N as integer or real (PostgreSQL: numeric), D as a date,\n"
    "L as 0/1 (PostgreSQL: boolean), M as text.  Records marked deleted are left out.  The copy\n"
    "is one transaction.  CONNINFO is libpq's connection string or URI\n"
    "(postgresql:host=/run/postgresql dbname=shop, postgresql://user@host/shop).",
    {{"--to", "TARGET", "sqlite:FILE or postgresql:CONNINFO"},
     {"--table", "NAME", "the target table's name"},
     {"--append", nullptr, "add to the table an earlier export made"},
     kSharedOption,
     kExclusiveOption},
};

// Quotes a name for use in a statement, doubling the quotes inside it: a"b becomes "a""b". Names
// cannot be bound as parameters, so each one put into a statement has to pass through here.
std::string identifier(const std::string &name) {
    std::string q = "\"";
    for (char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives "name", "age" for the fields NAME and AGE. Naming the columns ties values to them by name,
// so a table that --append finds may have its columns in another order.
std::string column_list(const std::vector<FieldDesc> &fields) {
    std::string s;
    for (const FieldDesc &f : fields)
        s += (s.empty() ? "" : ", ") + identifier(lower(f.name));
    return s;
}

// Where the rows go.  Each step says what went wrong on stderr and gives
// false.
struct Target {
    // Virtual because cmd_export destroys the target through a pointer to Target.
    virtual ~Target() = default;
    // Called once, before any row. When it fails the caller only returns, so the destructor has to
    // drop whatever was opened; closing the connection ends an unfinished transaction without
    // keeping its work.
    virtual bool begin(const std::string &table, const std::vector<FieldDesc> &fields, bool append) = 0;
    // The values must be in the order of the fields given to begin.
    virtual bool row(const std::vector<SqlValue> &values) = 0;
    virtual bool commit() = 0;
    // Has to be harmless when begin was never reached or failed early, since cmd_export also hands
    // it to Session::run as a separate callback.
    virtual void rollback() = 0;
};

// ---------------------------------------------------------------------
// SQLite
// ---------------------------------------------------------------------

class SqliteTarget : public Target {
public:
    // Only keeps the name; the file is not opened or created until begin, so a wrong source table
    // leaves no empty database behind.
    explicit SqliteTarget(const std::string &file) : file_(file) {}
    ~SqliteTarget() override {
        // The statement goes first: sqlite3_close refuses a connection that still has prepared
        // statements. Both calls accept null, which is what they get if begin never ran.
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    bool begin(const std::string &table, const std::vector<FieldDesc> &fields, bool append) override {
        if (sqlite3_open(file_.c_str(), &db_) != SQLITE_OK)
            return said();
        std::string columns;
        std::string places;
        for (const FieldDesc &f : fields) {
            columns += (columns.empty() ? "" : ", ") + identifier(lower(f.name)) + " " + sql::sql_type(f);
            places += places.empty() ? "?" : ", ?";
        }
        // Without --append an existing table makes CREATE TABLE fail, which ends the export. With
        // it the existing table is kept as it is, and its column types are not compared with the
        // fields.
        std::string create =
            std::string("CREATE TABLE ") + (append ? "IF NOT EXISTS " : "") + identifier(table) + " (" + columns + ")";
        std::string insert =
            "INSERT INTO " + identifier(table) + " (" + column_list(fields) + ") VALUES (" + places + ")";
        // The order matters: the table is created inside the transaction, so a rollback removes it
        // too, and the INSERT can be prepared only once the table exists.
        return exec("BEGIN") && exec(create) &&
               (sqlite3_prepare_v2(db_, insert.c_str(), -1, &insert_, nullptr) == SQLITE_OK || said());
    }

    bool row(const std::vector<SqlValue> &values) override {
        // A statement that has been stepped must be reset before new values can be bound; on the
        // first row this does nothing.
        sqlite3_reset(insert_);
        for (size_t i = 0; i < values.size(); ++i) {
            // SQLite numbers parameters from 1, the vector from 0.
            int n = static_cast<int>(i) + 1;
            const SqlValue &v = values[i];
            switch (v.kind) {
            case SqlValue::Kind::Null: sqlite3_bind_null(insert_, n); break;
            case SqlValue::Kind::Integer: sqlite3_bind_int64(insert_, n, v.integer); break;
            case SqlValue::Kind::Real: sqlite3_bind_double(insert_, n, v.real); break;
            case SqlValue::Kind::Text:
                sqlite3_bind_text(insert_, n, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        // An INSERT returns no rows, so SQLITE_DONE is its one successful result.
        return sqlite3_step(insert_) == SQLITE_DONE || said();
    }

    bool commit() override { return exec("COMMIT"); }
    void rollback() override {
        // The result is ignored: SQLite reports an error when no transaction is open, and here
        // that simply means there is nothing to undo.
        if (db_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    // Always false, so that callers can write "succeeded || said()". A failed sqlite3_open
    // normally still leaves a handle holding the message; it is null only when memory ran out.
    bool said() {
        std::fprintf(stderr, "tess: %s: %s\n", file_.c_str(), db_ ? sqlite3_errmsg(db_) : "cannot be opened");
        return false;
    }
    bool exec(const std::string &statement) {
        return sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK || said();
    }

    std::string file_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
};

// ---------------------------------------------------------------------
// PostgreSQL
// ---------------------------------------------------------------------

std::string pg_type(const FieldDesc &f) {
    switch (f.type) {
    case 'C': return "varchar(" + std::to_string(f.length) + ")";
    // An N field of length 8 with 2 decimals gives numeric(8,2), one without decimals numeric(8).
    // The stored length also counts the point, so the precision is not too small for the digits.
    case 'N': return "numeric(" + std::to_string(f.length) + (f.decimals ? "," + std::to_string(f.decimals) : "") + ")";
    case 'R': return "double precision";
    case 'D': return "date";
    case 'L': return "boolean";
    default: return "text";
    }
}

// A value in COPY's text format: \N for NULL; backslash, tab and line
// breaks escaped.
std::string copy_text(const FieldDesc &f, const SqlValue &v) {
    char buf[64];
    switch (v.kind) {
    case SqlValue::Kind::Null: return "\\N";
    case SqlValue::Kind::Integer:
        // Logical values arrive as integers, but COPY into a boolean column needs a word such as t
        // or f.
        if (f.type == 'L')
            return v.integer ? "t" : "f";
        return std::to_string(v.integer);
    // N fields are written with their declared decimals, so 12.5 with two decimals is sent as
    // 12.50. Other reals get 17 significant digits, enough to read back the same double.
    case SqlValue::Kind::Real:
        if (f.type == 'N')
            std::snprintf(buf, sizeof buf, "%.*f", f.decimals, v.real);
        else
            std::snprintf(buf, sizeof buf, "%.17g", v.real);
        return buf;
    case SqlValue::Kind::Text: break;
    }
    // Tab separates columns and a newline ends the row, so neither may appear raw. Doubling the
    // backslash also keeps a text that reads \N apart from NULL. An empty text stays an empty
    // string.
    std::string out;
    for (char c : v.text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

class PostgresTarget : public Target {
public:
    explicit PostgresTarget(const std::string &conninfo) : conninfo_(conninfo) {}
    ~PostgresTarget() override { PQfinish(conn_); }

    bool begin(const std::string &table, const std::vector<FieldDesc> &fields, bool append) override {
        // Kept because row needs each field's type and decimals to format its value.
        fields_ = fields;
        conn_ = PQconnectdb(conninfo_.c_str());
        // PQconnectdb gives null only when memory runs out; PQstatus reports that as a bad
        // connection too, so this one test covers both.
        if (PQstatus(conn_) != CONNECTION_OK)
            return said("cannot connect to the PostgreSQL server");
        if (PQsetClientEncoding(conn_, "UTF8") != 0)
            return said("the server does not take UTF-8");
        std::string columns;
        for (const FieldDesc &f : fields)
            columns += (columns.empty() ? "" : ", ") + identifier(lower(f.name)) + " " + pg_type(f);
        std::string create =
            std::string("CREATE TABLE ") + (append ? "IF NOT EXISTS " : "") + identifier(table) + " (" + columns + ")";
        if (!command("BEGIN", PGRES_COMMAND_OK) || !command(create, PGRES_COMMAND_OK))
            return false;
        // Set only after CREATE TABLE has passed. If BEGIN or CREATE fails, rollback does nothing
        // and PQfinish ends the session, which discards the transaction.
        in_transaction_ = true;
        // From here the connection is in copy mode and takes only row data until commit or
        // rollback ends the copy.
        return command("COPY " + identifier(table) + " (" + column_list(fields) + ") FROM STDIN", PGRES_COPY_IN);
    }

    bool row(const std::vector<SqlValue> &values) override {
        std::string line;
        for (size_t i = 0; i < values.size(); ++i)
            line += (i ? "\t" : "") + copy_text(fields_[i], values[i]);
        line += "\n";
        // Success means the data was queued, not that the server accepted it: a value it rejects
        // may show up only in the results that commit reads.
        if (PQputCopyData(conn_, line.data(), static_cast<int>(line.size())) != 1)
            return said("the rows cannot be sent");
        return true;
    }

    bool commit() override {
        // A null message ends the copy normally; a text, as in rollback, makes the server fail it.
        if (PQputCopyEnd(conn_, nullptr) != 1)
            return said("the rows cannot be sent");
        bool copied = true;
        // Results must be read until null before the connection takes another command, so the loop
        // goes on after an error.
        while (PGresult *r = PQgetResult(conn_)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "tess: PostgreSQL: %s", PQresultErrorMessage(r));
                copied = false;
            }
            PQclear(r);
        }
        // This must come before COMMIT: in a failed transaction PostgreSQL answers COMMIT by
        // rolling back, and libpq still reports PGRES_COMMAND_OK for it.
        if (!copied)
            return false;
        // Cleared first because COMMIT ends the transaction whether it succeeds or not, so a later
        // rollback has nothing left to do.
        in_transaction_ = false;
        return command("COMMIT", PGRES_COMMAND_OK);
    }

    void rollback() override {
        if (!conn_ || !in_transaction_)
            return;
        // Active here means the copy is still open; it has to be ended and its results read before
        // ROLLBACK can be sent.
        if (PQtransactionStatus(conn_) == PQTRANS_ACTIVE)
            PQputCopyEnd(conn_, "cancelled");
        while (PGresult *r = PQgetResult(conn_))
            PQclear(r);
        PQclear(PQexec(conn_, "ROLLBACK"));
        in_transaction_ = false;
    }

private:
    // libpq's messages name the server, never the password.
    bool said(const char *what) {
        // libpq's messages end with their own newline, so the format has none.
        std::fprintf(stderr, "tess: %s: %s", what, conn_ ? PQerrorMessage(conn_) : "out of memory\n");
        return false;
    }
    bool command(const std::string &statement, ExecStatusType wanted) {
        // PQexec may give null; PQresultStatus then reports a fatal error and PQclear ignores it,
        // so no separate test is needed.
        PGresult *r = PQexec(conn_, statement.c_str());
        bool ok = PQresultStatus(r) == wanted;
        if (!ok)
            std::fprintf(stderr, "tess: PostgreSQL: %s", PQresultErrorMessage(r));
        PQclear(r);
        return ok;
    }

    std::string conninfo_;
    PGconn *conn_ = nullptr;
    std::vector<FieldDesc> fields_;
    bool in_transaction_ = false;
};

constexpr const char *kSqlitePrefix = "sqlite:";
constexpr const char *kPostgresPrefix = "postgresql:";

// The target of --to; nothing when it names neither kind.
std::unique_ptr<Target> target_of(const std::string &to, std::string *kind) {
    // "sqlite:shop.db" gives the file shop.db; "sqlite:" with nothing after it matches no kind and
    // is refused.
    if (to.rfind(kSqlitePrefix, 0) == 0 && to.size() > std::strlen(kSqlitePrefix)) {
        *kind = "SQLite database " + to.substr(std::strlen(kSqlitePrefix));
        return std::make_unique<SqliteTarget>(to.substr(std::strlen(kSqlitePrefix)));
    }
    *kind = "PostgreSQL server";
    // A URI is libpq's as a whole; otherwise the prefix goes.
    if (to.rfind("postgresql://", 0) == 0 || to.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresTarget>(to);
    if (to.rfind(kPostgresPrefix, 0) == 0)
        return std::make_unique<PostgresTarget>(to.substr(std::strlen(kPostgresPrefix)));
    return nullptr;
}

std::string base_name(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts at the first point: data/SHOP.OLD.DBF gives "shop". A name that starts with a point
    // gives an empty string, which cmd_export refuses.
    return lower(base.substr(0, base.find('.')));
}

}  // namespace

int cmd_export(int argc, char **argv) {
    Args args;
    if (std::optional<int> end = parse_args(argc, argv, kExportHelp, args))
        return *end;
    if (args.positionals.size() != 1)
        return usage_error(kExportHelp, "export takes one table");
    std::optional<std::string> to = args.last("--to");
    if (!to)
        return usage_error(kExportHelp, "--to names the target");
    std::string kind;
    std::unique_ptr<Target> target = target_of(*to, &kind);
    if (!target)
        return usage_error(kExportHelp, "--to takes sqlite:FILE or postgresql:CONNINFO");
    const std::string &table = args.positionals[0];
    std::string name = args.last("--table").value_or(base_name(table));
    if (name.empty())
        return usage_error(kExportHelp, "the target table needs a name (--table)");

    Session s(session_options(args));
    int32_t exported = 0;
    // The first function does the work and gives the exit status; the second undoes the target.
    // Both use target by reference, so it is declared before the session and outlives it.
    int status = s.run(
        [&] {
            uint16_t e = s.engine();
            if (!s.use(table))
                return kExitFailed;
            std::vector<FieldDesc> fields;
            for (const FieldInfo &f : fields_of(e))
                fields.push_back({f.name, f.type, f.length, f.decimals});
            if (!target->begin(name, fields, args.flag("--append")))
                return kExitFailed;
            uint16_t running = CREATERUNNING(static_cast<uint16_t>(DBGETDLL(e, TESS_SET_OWNER_WINDOW)),
                                             DBRECCOUNTDLL(e), DBGETDLL(e, TESS_SET_ODOMETER_STEP), "tess",
                                             table.c_str(), name.c_str(), "Exporting records...");
            // A local guard, so that DESTROYRUNNING is called on the early returns in the loop as
            // well as at the end.
            struct Window {
                uint16_t running;
                ~Window() { DESTROYRUNNING(running); }
            } window{running};
            DBSETDLL(e, TESS_SET_SKIP_DELETED, 0);
            std::vector<SqlValue> values(fields.size());
            for (DBTOPDLL(e); !DBEOFDLL(e); DBSKIPDLL(e, 1)) {
                // Called before the deletion test, so records left out still move the progress on
                // towards the DBRECCOUNTDLL total.
                GORUNNING(running);
                if (DBDELETEDDLL(e))
                    continue;
                for (size_t i = 0; i < fields.size(); ++i) {
                    const FieldDesc &f = fields[i];
                    int16_t n = static_cast<int16_t>(i);
                    // DBADLL is not asked for memo fields; their text comes from memo_text. For
                    // other fields the length is passed explicitly, so the bytes need no
                    // terminator, and a null pointer becomes an empty string.
                    const char *p = f.type == 'M' ? nullptr : DBADLL(e, n);
                    std::string bytes = f.type == 'M' ? memo_text(e, n)
                                        : p           ? std::string(p, static_cast<size_t>(f.length))
                                                      : std::string();
                    values[i] = sql::read_field(f, bytes);
                }
                if (!target->row(values)) {
                    target->rollback();
                    return kExitFailed;
                }
                ++exported;
            }
            ENDRUNNING(running);
            if (!target->commit()) {
                target->rollback();
                return kExitFailed;
            }
            return kExitOk;
        },
        [&] { target->rollback(); });
    // Printed only after a successful commit, and the count leaves out deleted records.
    if (status == kExitOk)
        std::printf("%s: %ld records exported to table %s of the %s\n", table.c_str(), static_cast<long>(exported),
                    name.c_str(), kind.c_str());
    return status;
}

}  // namespace tess::cli
