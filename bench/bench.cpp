// Tessary's engine against SQLite, workload by workload, in one process.
//
//     tess_bench [SIZE] [REPETITIONS] [DIRECTORY] [ONLY]
//
// Both sides get the same deterministic table of SIZE records (default
// 1,000,000) in files under DIRECTORY (default ./bench-data): a dBASE table
// with two NTX indexes for the engine, a SQLite file database (WAL,
// synchronous off) for SQLite.  Every workload runs REPETITIONS times
// (default 5) on each side, the two sides taking turns within each
// repetition (the first side alternates), so that other work on the
// machine weighs on both alike.  A table row shows the medians and their
// ratio, engine time / SQLite time: below 1 the engine is faster.
//
// Every workload checks its answer against the other side's (counts, sums
// of the fields read, the order of the records walked): a wrong answer
// stops the program, so a fast wrong answer cannot win.  A workload that
// changes the data works on fresh copies of the files each time.  ONLY,
// when given, runs only the workloads whose name contains it (for
// profiling one of them) and skips the memory runs.  With the environment
// variable TESS_BENCH_PROFILE=engine (or =sqlite) only that side runs,
// unchecked, so that a profile shows nothing else.
//
// The engine is used only through its exported interface, tessdb.h.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tessdb.h"

namespace {

namespace fs = std::filesystem;

// The conditional count goes through the language's COUNT routine when
// this is true; when false, the condition is compiled once and run on
// every record of a natural-order walk by the benchmark itself, as COUNT
// does, which shows what the routine adds.
constexpr bool kCountThroughRoutine = true;

// count() writes the same condition again as SQL, so a change here must be made there too or the
// two counts will differ.
constexpr const char *kCondition = "AMOUNT > 500 .AND. ACTIVE";
constexpr int16_t kDefaultCachePages = 2000;  // 2 MiB, SQLite's default page cache
const int16_t kCacheSweep[] = {20, 2000, 8000};

// exit does not destroy local objects, so Engine and Db instances still open are not closed by
// their destructors. In the child process of peak_memory the status 1 is what tells the parent
// that the run failed.
[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "tess_bench: %s\n", what.c_str());
    std::exit(1);
}

// ---- the data -------------------------------------------------------------

uint64_t mix(uint64_t x) {
    // The steps of the splitmix64 generator applied to a single value. Each step can be undone, so
    // different inputs give different results, and the same input gives the same result on both
    // sides and in later runs.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// One record, computed from its number alone so that nothing of the data
// needs to stay in memory.
struct Row {
    char code[11];  // "K" + 9 digits, unique: the character key
    // Whole cents, so that sums can be compared exactly; a sum of doubles could differ by the
    // order of the additions.
    int64_t cents;  // AMOUNT, 0.00 to 1000.00: the numeric key
    bool active;    // ACTIVE
    char name[21];  // NAME, 20 characters
    char born[9];   // BORN, YYYYMMDD
    int qty;        // QTY, 0 to 99999
};

// A permutation of the numbers below 2^29 (each step can be undone), so
// that the codes are distinct and their order unrelated to the records'.
uint32_t scramble(uint32_t x) {
    // The multipliers are odd, so multiplying and masking to 29 bits loses nothing. 2^29 is
    // 536870912, which fits the nine digits of the code and lies above the 100000000 records main
    // allows; numbers that agree in their low 29 bits would get the same code.
    constexpr uint32_t kMask = (1u << 29) - 1;
    x &= kMask;
    x ^= x >> 15;
    x = (x * 0x2C1B3C6Du) & kMask;
    x ^= x >> 12;
    x = (x * 0x297A2D39u) & kMask;
    x ^= x >> 15;
    return x;
}

// prefix 'K' for the table's records, 'N' for the appended ones.
Row row(uint64_t n, char prefix = 'K') {
    Row r{};
    // The two prefixes seed different values, 7n + 1 and 7n + 2, so appended record 5 does not
    // repeat the hash of table record 5.
    uint64_t h = mix(n * 7 + (prefix == 'K' ? 1 : 2));
    std::snprintf(r.code, sizeof r.code, "%c%09u", prefix, scramble(static_cast<uint32_t>(n)));
    // The remainder runs from 0 to 100000, that is 0.00 to 1000.00. A table of 1000000 records
    // must therefore repeat amounts, which matters for the order check in engine_state.
    r.cents = static_cast<int64_t>(h % 100001);
    r.active = (h >> 20) & 1;
    // Taken modulo 10^16, the number has at most 16 digits, which with NAME fills the field's 20
    // characters exactly.
    std::snprintf(r.name, sizeof r.name, "NAME%016" PRIu64, static_cast<uint64_t>((h >> 8) % 10000000000000000ull));
    std::snprintf(r.born, sizeof r.born, "%04d%02d%02d", 1940 + static_cast<int>((h >> 24) % 60),
                  1 + static_cast<int>((h >> 32) % 12), 1 + static_cast<int>((h >> 40) % 28));
    r.qty = static_cast<int>((h >> 44) % 100000);
    return r;
}

// The table's fields, in this order for both sides.
constexpr const char *kStructure = "CODE C 10 AMOUNT N 10 2 ACTIVE L NAME C 20 BORN D QTY N 5";
// Field numbers for the engine, starting at 0. They must follow the order of the fields in
// kStructure.
enum FieldNo : int16_t { kCode = 0, kAmount = 1, kActive = 2, kName = 3, kBorn = 4, kQty = 5 };

// Ten characters with two decimals, the shape of AMOUNT in kStructure: 100000 cents give three
// blanks and 1000.00.
std::string amount_text(int64_t cents) {
    char b[16];
    std::snprintf(b, sizeof b, "%10.2f", static_cast<double>(cents) / 100.0);
    return b;
}

std::string qty_text(int qty) {
    char b[8];
    std::snprintf(b, sizeof b, "%5d", qty);
    return b;
}

// Rounds instead of cutting, because 0.29 * 100 in doubles comes out just below 29 and would be
// cut to 28.
int64_t cents_of(double amount) { return std::llround(amount * 100.0); }

// ---- timing and the table of results --------------------------------------

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Takes the vector by value and sorts that copy. An even count gives the mean of the middle two:
// 1, 2, 4, 9 give 3. The vector must not be empty; main turns down fewer than one repetition.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What one side's run of a workload found, compared with the other side's.
struct Answer {
    // Workloads may give the three fields other meanings, as build does, provided that both sides
    // do the same.
    int64_t count = 0;
    int64_t sum = 0;
    uint64_t order = 0;  // a hash of the records in the order walked
    bool operator==(const Answer &) const = default;
};

std::string describe(const Answer &a) {
    char b[96];
    std::snprintf(b, sizeof b, "count %" PRId64 " sum %" PRId64 " order %016" PRIx64, a.count, a.sum, a.order);
    return b;
}

struct Workload {
    std::string name;
    std::function<void()> prepare;   // before each repetition, untimed: fresh copies
    std::function<Answer()> tess;    // timed
    std::function<Answer()> sqlite;  // timed
    bool changes = false;            // the answers are the state of the files both sides left
};

struct Outcome {
    std::string name;
    double tess = 0;
    double sqlite = 0;
};

using StateCheck = std::function<void(const std::string &)>;

Outcome run(const Workload &w, int repetitions, const StateCheck &check_state) {
    if (const char *side = std::getenv("TESS_BENCH_PROFILE")) {
        bool engine = std::string(side) == "engine";
        std::vector<double> times;
        for (int rep = 0; rep < repetitions; ++rep) {
            if (w.prepare)
                w.prepare();
            Clock::time_point start = Clock::now();
            engine ? w.tess() : w.sqlite();
            times.push_back(seconds_since(start));
        }
        std::printf("%-40s %10.4f (%s only)\n", w.name.c_str(), median(times), side);
        return {w.name, median(times), 0};
    }
    std::vector<double> t, s;
    for (int rep = 0; rep < repetitions; ++rep) {
        if (w.prepare)
            w.prepare();
        Answer at, as;
        auto time_tess = [&] {
            // The clock covers the whole function, so opening and closing inside a workload count
            // as well. prepare has run before and is left out.
            Clock::time_point start = Clock::now();
            at = w.tess();
            t.push_back(seconds_since(start));
        };
        auto time_sqlite = [&] {
            Clock::time_point start = Clock::now();
            as = w.sqlite();
            s.push_back(seconds_since(start));
        };
        // Whichever side runs second may find the machine in another state, so the first place
        // alternates: with 5 repetitions the engine starts in numbers 0, 2 and 4.
        if (rep % 2 == 0) {
            time_tess();
            time_sqlite();
        } else {
            time_sqlite();
            time_tess();
        }
        if (!(at == as))
            fail(w.name + ": the answers differ: engine " + describe(at) + ", SQLite " + describe(as));
        // For a changing workload both answers above are empty and so equal; the real comparison
        // is made here on the files, outside the timed parts.
        if (w.changes)
            check_state(w.name);
    }
    Outcome o{w.name, median(t), median(s)};
    std::printf("%-40s %10.4f %10.4f %8.2f\n", o.name.c_str(), o.tess, o.sqlite, o.tess / o.sqlite);
    // Shows each row when it is ready even if the output goes to a file or pipe, and leaves
    // nothing of it in the buffer for the later fork to copy.
    std::fflush(stdout);
    return o;
}

// ---- the engine's side ----------------------------------------------------

// An engine instance, exclusive use, for the length of a workload.
struct Engine {
    uint16_t h = 0;
    explicit Engine(int16_t cache_pages = kDefaultCachePages) {
        if (DBINITDLL(4, 0, 0, 1, cache_pages, 0, 0, &h) || !h)
            fail("DBINITDLL failed");
    }
    ~Engine() { DBTHEENDDLL(&h); }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Any nonzero return ends the program, with the library's last message in the report. Calls
    // that report failure in another way must be translated first, as field does.
    void check(int16_t rc, const char *what) const {
        if (rc) {
            char text[512] = "";
            TESSLASTMESSAGEDLL(text, sizeof text);
            fail(std::string(what) + " failed with " + std::to_string(rc) + ": " + text);
        }
    }
    // indexes is a list of files separated by a blank. The order in the list fixes the numbers
    // engine_state passes to DBSETORDERDLL: 0 for the code index, 1 for the amount index.
    void use(const fs::path &table, const std::string &indexes = "") {
        check(DBUSEDLL(h, table.c_str()), "DBUSEDLL");
        if (!indexes.empty())
            check(DBUSEINDEXDLL(h, indexes.c_str()), "DBUSEINDEXDLL");
    }
    std::string field(int16_t f) const {
        char b[64];
        // A negative return is the failure here, so it is turned into the nonzero value check
        // expects. The buffer has room for the longest field, NAME with 20 characters.
        check(DBGETFIELDDLL(h, f, b, sizeof b) < 0 ? 1 : 0, "DBGETFIELDDLL");
        return b;
    }
    int64_t number(int16_t f) const { return std::strtoll(field(f).c_str(), nullptr, 10); }
    int64_t cents(int16_t f) const { return cents_of(std::strtod(field(f).c_str(), nullptr)); }
    void replace(int16_t f, const std::string &text) { check(DBREPLACEDLL(h, f, text.c_str()), "DBREPLACEDLL"); }
    void put(const Row &r) {
        replace(kCode, r.code);
        replace(kAmount, amount_text(r.cents));
        replace(kActive, r.active ? "T" : "F");
        replace(kName, r.name);
        replace(kBorn, r.born);
        replace(kQty, qty_text(r.qty));
    }
};

// ---- SQLite's side --------------------------------------------------------

struct Db {
    sqlite3 *db = nullptr;
    explicit Db(const fs::path &file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail("sqlite3_open_v2 failed");
        // The journal mode stays with the database file, but synchronous belongs to the
        // connection, so it has to be set on each opening.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=OFF");
    }
    // sqlite3_close refuses while prepared statements exist. Statement objects must therefore be
    // declared after their Db, so that they are destroyed first.
    ~Db() { sqlite3_close(db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void exec(const char *sql) const {
        char *error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
            fail(std::string(sql) + ": " + (error ? error : "?"));
    }
    // The query must return a row; a missing one is treated as an error. A NULL in the first
    // column reads as 0.
    int64_t value(const char *sql) const {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
            fail(std::string(sql) + ": " + sqlite3_errmsg(db));
        int64_t v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    std::string text(const char *sql) const {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW)
            fail(std::string(sql) + ": " + sqlite3_errmsg(db));
        // Copied before sqlite3_finalize, which makes the pointer from sqlite3_column_text
        // invalid. The column must not be NULL.
        std::string v = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    }
};

struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement(const Db &d, const char *sql) {
        if (sqlite3_prepare_v2(d.db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(std::string(sql) + ": " + sqlite3_errmsg(d.db));
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    // Parameter numbers follow the column list of kInsert. SQLITE_STATIC keeps pointers into r
    // instead of copies, so r must stay alive until done has run; the callers hold it in a named
    // variable for that.
    void bind(const Row &r) const {
        sqlite3_bind_text(st, 1, r.code, -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 2, static_cast<double>(r.cents) / 100.0);
        sqlite3_bind_int(st, 3, r.active ? 1 : 0);
        sqlite3_bind_text(st, 4, r.name, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, r.born, -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 6, r.qty);
    }
    void done() const {
        if (sqlite3_step(st) != SQLITE_DONE)
            fail(std::string("statement: ") + sqlite3_errmsg(sqlite3_db_handle(st)));
        sqlite3_reset(st);
    }
};

constexpr const char *kInsert = "INSERT INTO t(code, amount, active, name, born, qty) VALUES(?, ?, ?, ?, ?, ?)";

// ---- the files ------------------------------------------------------------

struct Files {
    fs::path dir;
    fs::path base_dbf, base_code, base_amount;  // the engine's table and its indexes
    fs::path base_db, plain_db;                 // SQLite's, with and without the two indexes
    fs::path dbf, code, amount, db;             // working copies
    std::string indexes() const { return code.string() + " " + amount.string(); }

    explicit Files(const fs::path &d) : dir(d) {
        base_dbf = dir / "BASE.DBF";
        base_code = dir / "BASECODE.NTX";
        base_amount = dir / "BASEAMT.NTX";
        base_db = dir / "base.db";
        plain_db = dir / "plain.db";
        dbf = dir / "WORK.DBF";
        code = dir / "WORKCODE.NTX";
        amount = dir / "WORKAMT.NTX";
        db = dir / "work.db";
    }
    static void copy(const fs::path &from, const fs::path &to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // A -wal or -shm file left from an older database could be taken as part of a new file with
    // the same name. Removing a file that does not exist is not an error for fs::remove.
    static void remove_db(const fs::path &db) {
        fs::remove(db);
        fs::remove(db.string() + "-wal");
        fs::remove(db.string() + "-shm");
    }
    // Fresh working copies of both sides' files.
    void fresh(bool with_sqlite_indexes = true) const {
        copy(base_dbf, dbf);
        copy(base_code, code);
        copy(base_amount, amount);
        remove_db(db);
        copy(with_sqlite_indexes ? base_db : plain_db, db);
    }
};

// Changed whenever the generated data changes, so that old files are made again.
constexpr const char *kDataVersion = "2";

// Makes the base files once and reuses them while SIZE records the same size and data version and
// all five files exist.
void generate(const Files &f, uint64_t size) {
    fs::create_directories(f.dir);
    if (fs::exists(f.dir / "SIZE")) {
        std::ifstream in(f.dir / "SIZE");
        uint64_t had = 0;
        std::string version;
        in >> had >> version;
        if (had == size && version == kDataVersion && fs::exists(f.base_dbf) && fs::exists(f.base_code) &&
            fs::exists(f.base_amount) && fs::exists(f.base_db) && fs::exists(f.plain_db))
            return;
    }
    std::printf("generating %" PRIu64 " records in %s\n", size, f.dir.c_str());
    // Removed first and written last, so that a run broken off in between leaves no marker and the
    // next one starts over.
    fs::remove(f.dir / "SIZE");
    {
        Engine e;
        e.check(DBCREATEDLL(e.h, f.base_dbf.c_str(), kStructure), "DBCREATEDLL");
        e.use(f.base_dbf);
        for (uint64_t n = 1; n <= size; ++n) {
            e.check(DBAPPENDDLL(e.h), "DBAPPENDDLL");
            e.put(row(n));
        }
        e.check(DBINDEXDLL(e.h, f.base_code.c_str(), "CODE"), "DBINDEXDLL");
        e.check(DBINDEXDLL(e.h, f.base_amount.c_str(), "AMOUNT"), "DBINDEXDLL");
    }
    {
        Files::remove_db(f.plain_db);
        Db d(f.plain_db);
        // id is the INTEGER PRIMARY KEY and so the rowid, and rows inserted into an empty table
        // get 1, 2, 3 and so on: the same as the engine's record numbers, which scan and updates
        // rely on.
        d.exec(
            "CREATE TABLE t(id INTEGER PRIMARY KEY, code TEXT, amount REAL, active INTEGER, name TEXT, born TEXT, "
            "qty INTEGER)");
        d.exec("BEGIN");
        Statement ins(d, kInsert);
        for (uint64_t n = 1; n <= size; ++n) {
            Row r = row(n);
            ins.bind(r);
            ins.done();
        }
        d.exec("COMMIT");
    }
    Files::remove_db(f.base_db);
    // The connection has been closed by now, and closing the last one writes the WAL back into the
    // main file, so copying that single file takes all rows along.
    Files::copy(f.plain_db, f.base_db);
    {
        Db d(f.base_db);
        d.exec("CREATE INDEX ix_code ON t(code)");
        d.exec("CREATE INDEX ix_amount ON t(amount)");
    }
    std::ofstream(f.dir / "SIZE") << size << " " << kDataVersion << "\n";
}

// ---- the workloads ----------------------------------------------------------

uint64_t order_step(uint64_t h, int64_t record) { return mix(h ^ static_cast<uint64_t>(record)); }

// The random records a workload visits: the same on both sides.
std::vector<uint64_t> random_records(uint64_t size, uint64_t count, uint64_t seed) {
    // mix(seed + i) % size is 0 to size - 1, and adding 1 makes it a record number. The same
    // record can come up more than once.
    std::vector<uint64_t> v(count);
    for (uint64_t i = 0; i < count; ++i)
        v[i] = 1 + mix(seed + i) % size;
    return v;
}

// The functions inside the workloads capture this, so a Bench must outlive the workloads it has
// made.
struct Bench {
    Files f;
    uint64_t size;
    uint64_t ops;  // seeks, appends, updates: a tenth of the table

    Bench(const fs::path &dir, uint64_t n) : f(dir), size(n), ops(std::max<uint64_t>(n / 10, 1)) {}

    Workload open() const {
        constexpr int kOpens = 100;
        return {"open (table + 2 indexes) x100", nullptr,
                [this] {
                    Engine e;
                    Answer a;
                    for (int i = 0; i < kOpens; ++i) {
                        e.use(f.base_dbf, f.base_code.string() + " " + f.base_amount.string());
                        a.count += DBRECCOUNTDLL(e.h);
                        e.check(DBCLOSEDLL(e.h), "DBCLOSEDLL");
                    }
                    return a;
                },
                [this] {
                    Answer a;
                    for (int i = 0; i < kOpens; ++i) {
                        Db d(f.base_db);
                        // Ids run from 1 without gaps in the base file, so the largest equals the
                        // engine's record count.
                        a.count += d.value("SELECT max(rowid) FROM t");
                    }
                    return a;
                }};
    }

    // A build answers with the count and the fields of the first and last
    // record in the new order (the whole order is checked by the scan).
    Workload build(const char *key, const char *column, int16_t field, const char *sql_index) const {
        std::string name = std::string("index build on ") + key;
        std::string create = std::string("CREATE INDEX ") + sql_index + " ON t(" + column + ")";
        std::string low = std::string("SELECT ") + column + " FROM t ORDER BY " + column + " LIMIT 1";
        std::string high = std::string("SELECT ") + column + " FROM t ORDER BY " + column + " DESC LIMIT 1";
        bool numeric = field == kAmount;
        // The shift drops one bit so that the value fits an int64_t without a sign. std::hash may
        // differ between programs but agrees within one process, and both sides are in one.
        auto hash = [](const std::string &text) { return static_cast<int64_t>(std::hash<std::string>()(text) >> 1); };
        // false copies the database without indexes, so that CREATE INDEX has the whole work to
        // do.
        return {name, [this] { f.fresh(false); },
                [this, key, field, numeric, hash] {
                    Engine e;
                    e.use(f.dbf);
                    e.check(DBINDEXDLL(e.h, (f.dir / (std::string("BUILD") + key + ".NTX")).c_str(), key),
                            "DBINDEXDLL");
                    Answer a;
                    a.count = DBRECCOUNTDLL(e.h);
                    auto value = [&] { return numeric ? e.cents(field) : hash(e.field(field)); };
                    // Read without a call to DBTOPDLL: it counts on the new index leaving the
                    // table on its first record.
                    a.sum = value();
                    e.check(DBBOTTOMDLL(e.h), "DBBOTTOMDLL");
                    a.order = static_cast<uint64_t>(value());
                    return a;
                },
                [this, create, low, high, numeric, hash] {
                    Db d(f.db);
                    d.exec(create.c_str());
                    Answer a;
                    a.count = d.value("SELECT max(rowid) FROM t");
                    auto value = [&](const std::string &sql) {
                        // Wraps the query as a subquery and turns its amount into cents, as cents
                        // does for the engine: 12.34 becomes 1234.
                        if (numeric)
                            return d.value(("SELECT CAST(round((" + sql + ") * 100) AS INTEGER)").c_str());
                        return hash(d.text(sql.c_str()));
                    };
                    a.sum = value(low);
                    a.order = static_cast<uint64_t>(value(high));
                    return a;
                }};
    }

    Workload seeks(int16_t cache_pages, bool label = false) const {
        // Chosen here, outside the timed functions, and copied into both, so the two sides look up
        // the same codes in the same order.
        std::vector<uint64_t> records = random_records(size, ops, 11);
        std::string name = "exact seeks x" + std::to_string(ops);
        if (label)
            name += " (cache " + std::to_string(cache_pages) + ")";
        return {name, nullptr,
                [this, records, cache_pages] {
                    Engine e(cache_pages);
                    e.use(f.base_dbf, f.base_code.string());
                    Answer a;
                    for (uint64_t n : records) {
                        // The row is computed again inside the timed part on both sides, so its
                        // cost weighs on both and draws the ratio a little towards 1.
                        Row r = row(n);
                        e.check(DBSEEKDLL(e.h, r.code), "DBSEEKDLL");
                        // A code that is not found is no error for DBSEEKDLL; it shows as end of
                        // file and is left out of count.
                        if (!DBEOFDLL(e.h)) {
                            ++a.count;
                            a.sum += e.cents(kAmount);
                        }
                    }
                    return a;
                },
                [this, records] {
                    Db d(f.base_db);
                    Statement q(d, "SELECT amount FROM t WHERE code = ?");
                    Answer a;
                    for (uint64_t n : records) {
                        Row r = row(n);
                        sqlite3_bind_text(q.st, 1, r.code, -1, SQLITE_STATIC);
                        if (sqlite3_step(q.st) == SQLITE_ROW) {
                            ++a.count;
                            a.sum += cents_of(sqlite3_column_double(q.st, 0));
                        }
                        sqlite3_reset(q.st);
                    }
                    return a;
                }};
    }

    Workload scan() const {
        return {"key-order scan reading QTY", nullptr,
                [this] {
                    Engine e;
                    e.use(f.base_dbf, f.base_code.string());
                    Answer a;
                    for (e.check(DBTOPDLL(e.h), "DBTOPDLL"); !DBEOFDLL(e.h); e.check(DBSKIPDLL(e.h, 1), "DBSKIPDLL")) {
                        ++a.count;
                        a.sum += e.number(kQty);
                        // Codes are unique, so the order has no ties and the record numbers must
                        // follow each other identically on both sides.
                        a.order = order_step(a.order, DBRECNODLL(e.h));
                    }
                    return a;
                },
                [this] {
                    Db d(f.base_db);
                    Statement q(d, "SELECT qty, rowid FROM t ORDER BY code");
                    Answer a;
                    while (sqlite3_step(q.st) == SQLITE_ROW) {
                        ++a.count;
                        a.sum += sqlite3_column_int64(q.st, 0);
                        a.order = order_step(a.order, sqlite3_column_int64(q.st, 1));
                    }
                    return a;
                }};
    }

    Workload count() const {
        return {
            std::string("count of ") + kCondition, nullptr,
            [this] {
                Engine e;
                e.use(f.base_dbf);
                uint16_t env = DBPARSERALLOCENVDLL(e.h, 128, 0, nullptr, nullptr);
                if (!env)
                    fail("DBPARSERALLOCENVDLL failed");
                TessParserEnv *p = DBPARSERLOCKENV(env);
                std::vector<char> code(1024);
                char out[64];
                Answer a;
                // The routine gets the condition as a quoted string: COUNT(1, "AMOUNT > 500 .AND.
                // ACTIVE").
                std::string text = kCountThroughRoutine ? std::string("COUNT(1, \"") + kCondition + "\")" : kCondition;
                const char *source = text.c_str();
                e.check(DBPARSERCOMPILE(p, &source, code.data(), static_cast<uint16_t>(code.size())),
                        "DBPARSERCOMPILE");
                if (kCountThroughRoutine) {
                    e.check(DBPARSEREXECUTE(p, code.data(), nullptr, 0, out, sizeof out), "DBPARSEREXECUTE");
                    // An R result is a double in the first bytes of out, copied out with memcpy;
                    // other results are read as digits.
                    if (DBPARSERRESULTTYPE(p) == 'R') {
                        double v = 0;
                        std::memcpy(&v, out, sizeof v);
                        a.count = std::llround(v);
                    } else {
                        // The digits are cut to the reported length, since nothing here relies on
                        // a terminator; the clamp keeps that length inside the 64 bytes of out.
                        a.count = std::strtoll(
                            std::string(out, static_cast<size_t>(std::clamp<int>(DBPARSERRESULTLENGTH(p), 0, 63)))
                                .c_str(),
                            nullptr, 10);
                    }
                } else {
                    for (e.check(DBTOPDLL(e.h), "DBTOPDLL"); !DBEOFDLL(e.h); e.check(DBSKIPDLL(e.h, 1), "DBSKIPDLL")) {
                        e.check(DBPARSEREXECUTE(p, code.data(), nullptr, 0, out, sizeof out), "DBPARSEREXECUTE");
                        if (out[0] == 'T')
                            ++a.count;
                    }
                }
                DBPARSERUNLOCKENV(env);
                DBPARSERFREEENV(env);
                return a;
            },
            [this] {
                Db d(f.base_db);
                Answer a;
                a.count = d.value("SELECT count(*) FROM t WHERE amount > 500 AND active");
                return a;
            }};
    }

    // Checks after the changing workloads, untimed: the state of the files.
    Answer engine_state() const {
        Engine e;
        e.use(f.dbf, f.indexes());
        Answer a;
        a.count = DBRECCOUNTDLL(e.h);
        // The new records through the character index, the whole table's
        // amounts through the numeric one: both indexes must be right.
        e.check(DBSETORDERDLL(e.h, 0), "DBSETORDERDLL");
        // Codes of appended records start with N and those of the table with K, so from the first
        // key not below N to the end the walk meets appended records only. After updates and pack
        // there are none and the loop adds nothing, matching coalesce on the other side.
        for (e.check(DBGTESEEKDLL(e.h, "N"), "DBGTESEEKDLL"); !DBEOFDLL(e.h); e.check(DBSKIPDLL(e.h, 1), "DBSKIPDLL"))
            a.sum += e.cents(kAmount) + e.number(kQty);
        e.check(DBSETORDERDLL(e.h, 1), "DBSETORDERDLL");
        for (e.check(DBTOPDLL(e.h), "DBTOPDLL"); !DBEOFDLL(e.h); e.check(DBSKIPDLL(e.h, 1), "DBSKIPDLL")) {
            a.sum += e.cents(kAmount);
            // Amounts go into the hash, not record numbers: records with equal amounts may come in
            // a different order on each side, and that is no error.
            a.order = order_step(a.order, e.cents(kAmount));
        }
        return a;
    }
    Answer sqlite_state() const {
        Db d(f.db);
        Answer a;
        // count(*) and not max(rowid), since pack leaves gaps in the ids.
        a.count = d.value("SELECT count(*) FROM t");
        a.sum = d.value("SELECT coalesce(sum(CAST(round(amount * 100) AS INTEGER) + qty), 0) FROM t WHERE code >= 'N'");
        Statement q(d, "SELECT CAST(round(amount * 100) AS INTEGER) FROM t ORDER BY amount");
        while (sqlite3_step(q.st) == SQLITE_ROW) {
            a.sum += sqlite3_column_int64(q.st, 0);
            a.order = order_step(a.order, sqlite3_column_int64(q.st, 0));
        }
        return a;
    }
    // A changing workload: its timed parts answer with the state checks.
    Workload changing(const std::string &name, std::function<void()> tess, std::function<void()> sqlite) const {
        return {name, [this] { f.fresh(); },
                [tess] {
                    tess();
                    return Answer{};
                },
                [sqlite] {
                    sqlite();
                    return Answer{};
                },
                true};
    }

    Workload appends(int16_t cache_pages, bool label = false) const {
        std::string name = "appends x" + std::to_string(ops) + ", 2 indexes";
        if (label)
            name += " (cache " + std::to_string(cache_pages) + ")";
        return changing(
            name,
            [this, cache_pages] {
                Engine e(cache_pages);
                e.use(f.dbf, f.indexes());
                for (uint64_t n = 1; n <= ops; ++n) {
                    e.check(DBAPPENDDLL(e.h), "DBAPPENDDLL");
                    e.put(row(n, 'N'));
                }
                // Closed by hand and not left to the destructor, so that an error in closing stops
                // the program.
                e.check(DBCLOSEDLL(e.h), "DBCLOSEDLL");
            },
            [this] {
                Db d(f.db);
                d.exec("BEGIN");
                Statement ins(d, kInsert);
                for (uint64_t n = 1; n <= ops; ++n) {
                    Row r = row(n, 'N');
                    ins.bind(r);
                    ins.done();
                }
                d.exec("COMMIT");
            });
    }

    Workload updates() const {
        std::vector<uint64_t> records = random_records(size, ops, 23);
        return changing(
            "updates of AMOUNT x" + std::to_string(ops),
            [this, records] {
                Engine e;
                e.use(f.dbf, f.indexes());
                for (size_t i = 0; i < records.size(); ++i) {
                    e.check(DBGOTODLL(e.h, static_cast<int32_t>(records[i])), "DBGOTODLL");
                    // The new amount depends on the position i, not on the record. A record drawn
                    // twice keeps the later value on both sides, since both go through the list in
                    // the same order.
                    e.replace(kAmount, amount_text(static_cast<int64_t>(mix(i) % 100001)));
                }
                e.check(DBCLOSEDLL(e.h), "DBCLOSEDLL");
            },
            [this, records] {
                Db d(f.db);
                d.exec("BEGIN");
                Statement up(d, "UPDATE t SET amount = ? WHERE rowid = ?");
                for (size_t i = 0; i < records.size(); ++i) {
                    sqlite3_bind_double(up.st, 1, static_cast<double>(mix(i) % 100001) / 100.0);
                    sqlite3_bind_int64(up.st, 2, static_cast<int64_t>(records[i]));
                    up.done();
                }
                d.exec("COMMIT");
            });
    }

    Workload pack() const {
        return changing(
            "delete every 10th + pack",
            [this] {
                Engine e;
                e.use(f.dbf, f.indexes());
                e.check(DBSETORDERDLL(e.h, -1), "DBSETORDERDLL");
                // Deletes by record number while nothing is removed yet, so the numbers stay valid
                // until DBPACKDLL. Of 25 records, 10 and 20 go and 23 remain.
                for (uint64_t n = 10; n <= size; n += 10) {
                    e.check(DBGOTODLL(e.h, static_cast<int32_t>(n)), "DBGOTODLL");
                    e.check(DBDELETEDLL(e.h, 1), "DBDELETEDLL");
                }
                e.check(DBPACKDLL(e.h), "DBPACKDLL");
                e.check(DBCLOSEDLL(e.h), "DBCLOSEDLL");
            },
            [this] {
                Db d(f.db);
                d.exec("DELETE FROM t WHERE rowid % 10 = 0");
                // VACUUM rewrites the file without the free pages, the counterpart to DBPACKDLL.
                // It cannot run inside a transaction, so there is no BEGIN here as in the other
                // changing workloads.
                d.exec("VACUUM");
            });
    }

    std::vector<Workload> all() const {
        std::vector<Workload> w;
        w.push_back(open());
        w.push_back(build("CODE", "code", kCode, "ix_code"));
        w.push_back(build("AMOUNT", "amount", kAmount, "ix_amount"));
        w.push_back(seeks(kDefaultCachePages));
        w.push_back(scan());
        w.push_back(count());
        w.push_back(appends(kDefaultCachePages));
        w.push_back(updates());
        w.push_back(pack());
        return w;
    }
    // Only the engine's cache changes from row to row; SQLite keeps its own setting throughout, so
    // its times show the spread between equal runs.
    std::vector<Workload> cache_sweep() const {
        std::vector<Workload> w;
        for (int16_t pages : kCacheSweep)
            w.push_back(seeks(pages, true));
        for (int16_t pages : kCacheSweep)
            w.push_back(appends(pages, true));
        return w;
    }
};

// The state both sides left after a changing workload, compared.
void check_state(const Bench &b, const std::string &name) {
    Answer at = b.engine_state();
    Answer as = b.sqlite_state();
    if (!(at == as))
        fail(name + ": the files differ: engine " + describe(at) + ", SQLite " + describe(as));
}

// ---- peak memory ------------------------------------------------------------

long status_kib(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    // The colon test keeps a field name from matching a longer one that begins the same way. A
    // line such as VmHWM: 2048 kB gives 2048.
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Runs one side of every workload once in a child process and gives the
// child's peak resident size above what it started with, in KiB.
long peak_memory(const Bench &b, bool engine_side) {
    // A child for each side, because the peak the kernel keeps for a process does not go down
    // again: in one process the second side would inherit the first one's peak.
    int pipefd[2];
    if (pipe(pipefd) != 0)
        fail("pipe failed");
    pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        close(pipefd[0]);
        // What the child has from its parent is measured first, so that it can be taken off the
        // peak.
        long start = status_kib("VmRSS");
        for (const Workload &w : b.all()) {
            if (w.prepare)
                w.prepare();
            engine_side ? w.tess() : w.sqlite();
        }
        long peak = status_kib("VmHWM") - start;
        if (write(pipefd[1], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
            _exit(1);
        // _exit skips the stdio buffers copied from the parent, whose text would otherwise be
        // printed twice.
        _exit(0);
    }
    // Without this the parent would hold a writing end itself, and read would wait forever if the
    // child ended without writing.
    close(pipefd[1]);
    long peak = -1;
    if (read(pipefd[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
        peak = -1;
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // fail in the child exits with 1, so an error in one of its workloads stops the parent here
    // too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the memory run failed");
    return peak;
}

}  // namespace

int main(int argc, char **argv) {
    uint64_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::path("bench-data");
    std::string only = argc > 4 ? argv[4] : "";
    // Text that is not a number converts to 0 and is turned down here. The upper bound stays below
    // the 2^29 codes scramble can give.
    if (size < 10 || size > 100000000 || repetitions < 1)
        fail("usage: tess_bench [SIZE >= 10] [REPETITIONS >= 1] [DIRECTORY]");
    dir = fs::absolute(dir);

    Bench b(dir, size);
    generate(b.f, size);
    std::printf("%" PRIu64 " records, %d repetitions, medians in seconds; ratio = engine / SQLite %s\n", size,
                repetitions, sqlite3_libversion());
    std::printf("%-40s %10s %10s %8s\n", "workload", "engine", "SQLite", "ratio");
    StateCheck state = [&b](const std::string &name) { check_state(b, name); };
    // An empty only is found at position 0 of each name, so without the fourth argument all
    // workloads run.
    for (const auto &list : {b.all(), b.cache_sweep()})
        for (const Workload &w : list)
            if (w.name.find(only) != std::string::npos)
                run(w, repetitions, state);
    if (!only.empty())
        return 0;
    long tess_kib = peak_memory(b, true);
    long sqlite_kib = peak_memory(b, false);
    std::printf("%-40s %9.1fM %9.1fM %8.2f\n", "peak memory above start", tess_kib / 1024.0, sqlite_kib / 1024.0,
                sqlite_kib > 0 ? static_cast<double>(tess_kib) / static_cast<double>(sqlite_kib) : 0.0);
    return 0;
}
