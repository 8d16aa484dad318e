// The language's share of a conditional count: one condition compiled once
// and run on every record of a natural-order walk, as COUNT does, timed
// against SQLite counting the same rows in the same process.
//
//   lang_count_bench [RECORDS] [REPETITIONS] [condition]
//
// With "condition" it times the condition alone without SQLite, for a
// profile of the language's share.  Built with the benchmark
// (-DTESS_BENCH=ON, scripts/bench) as build-bench/bench/tess_lang_count_bench.
// Each figure is the median of the repetitions.  The table (NAME C 20,
// AMOUNT N 10 2, ACTIVE L, CODE C 8, QTY N 7, DAY D: 55 bytes a record)
// is written byte by byte from a fixed pseudo-random sequence, and SQLite
// gets the same rows; both counts must agree.  Besides the count itself
// it times the walk alone and the condition alone on one record, so that
// the engine's and the language's shares can be told apart.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tessdb.h"

namespace {

// The condition stands in three places that must change together: here for the engine, in kQuery
// for SQLite, and in C++ in main where the expected count is made. If one differs, main stops at
// the count checks and prints no times.
constexpr const char *kCondition = "AMOUNT > 500 .AND. ACTIVE";
constexpr const char *kQuery = "SELECT count(*) FROM t WHERE amount > 500 AND active";

// The character arrays leave room for the terminating zero: 21 bytes for the 20 of NAME, 9 for the
// 8 of CODE. Both writers read them as C strings.
struct Row {
    char name[21];
    double amount;  // two decimals, 0 to 999.99
    bool active;
    char code[9];
    int qty;
};

// A fixed sequence, so that every run counts the same rows.
uint64_t next_random(uint64_t &state) {
    // The state is changed in place and handed on from draw to draw. It must never be zero, since
    // shifts and exclusive-ors of zero give zero again and every later draw would be 0.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Each row takes five draws in a fixed order: name, amount, active, code, qty. A draw added,
// dropped or moved changes all the data after it, and with it the count. The modulus of each draw
// keeps the text within its field, so a name has 4 + 8 = 12 characters and a qty at most 6 digits.
std::vector<Row> make_rows(long n) {
    std::vector<Row> rows(static_cast<size_t>(n));
    uint64_t s = 88172645463325252ull;
    for (long i = 0; i < n; ++i) {
        Row &r = rows[static_cast<size_t>(i)];
        std::snprintf(r.name, sizeof r.name, "NAME%08ld", static_cast<long>(next_random(s) % 100000000));
        // A draw that leaves 50000 gives 500.00, which the condition's "> 500" excludes; 50001
        // gives 500.01, the smallest amount that counts.
        r.amount = static_cast<double>(next_random(s) % 100000) / 100.0;
        // Remainders 1 and 2 are active, about two rows in three. With nearly half of the amounts
        // above 500, about one row in three meets the whole condition.
        r.active = next_random(s) % 3 != 0;
        std::snprintf(r.code, sizeof r.code, "C%05d", static_cast<int>(next_random(s) % 100000));
        r.qty = static_cast<int>(next_random(s) % 1000000);
    }
    return rows;
}

// Low byte first, whatever the byte order of the machine: 225, or 0x00E1, becomes E1 00. The
// string must already reach past at + 1, because nothing is appended.
void put16(std::string &b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct FieldLayout {
    const char *name;
    char type;
    int length, decimals;
};

// The order and lengths here must match the format string in write_table, which lays out the
// records without looking at this table. The lengths add up to 54, and one leading byte makes the
// 55 of kRecordLength.
constexpr FieldLayout kFields[] = {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"ACTIVE", 'L', 1, 0},
                                   {"CODE", 'C', 8, 0},  {"QTY", 'N', 7, 0},     {"DAY", 'D', 8, 0}};
constexpr int kFieldCount = static_cast<int>(sizeof kFields / sizeof kFields[0]);
constexpr int kRecordLength = 55;

// The whole file is built in memory and written with one call: header, one descriptor of 32 bytes
// a field, the records and a closing byte. With six fields the header takes 32 + 192 + 1 = 225
// bytes. A failed open, short write or failed close ends the program, so no timing runs on a
// partial table.
void write_table(const std::string &path, const std::vector<Row> &rows) {
    const size_t header = 32 + 32 * kFieldCount + 1;
    std::string b(header, '\0');
    b[0] = 0x03;
    b[1] = 126;
    b[2] = 1;
    b[3] = 1;
    put32(b, 4, static_cast<uint32_t>(rows.size()));
    put16(b, 8, static_cast<uint16_t>(header));
    put16(b, 10, kRecordLength);
    for (int f = 0; f < kFieldCount; ++f) {
        size_t at = 32 + 32 * static_cast<size_t>(f);
        // Only the letters are copied. The zeros the string was filled with pad the name up to the
        // type byte at offset 11, so a name may not be longer than that.
        std::memcpy(&b[at], kFields[f].name, std::strlen(kFields[f].name));
        b[at + 11] = kFields[f].type;
        b[at + 16] = static_cast<char>(kFields[f].length);
        b[at + 17] = static_cast<char>(kFields[f].decimals);
    }
    b[header - 1] = 0x0D;
    b.reserve(header + rows.size() * kRecordLength + 1);
    char rec[kRecordLength + 1];
    for (const Row &r : rows) {
        // The leading blank and the padded widths give exactly 55 characters: 1 + 20 + 10 + 1 + 8
        // + 7 + 8. The buffer has one byte more for the zero of snprintf, and the append below
        // leaves that byte out of the file.
        std::snprintf(rec, sizeof rec, " %-20s%10.2f%c%-8s%7d%s", r.name, r.amount, r.active ? 'T' : 'F', r.code, r.qty,
                      "20240101");
        b.append(rec, kRecordLength);
    }
    b.push_back(0x1A);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// Takes the plain success code as well as the two that sqlite3_step returns for a row and for the
// end, so one check serves every call. Anything else prints SQLite's message and ends the program.
void check_sqlite(int rc, sqlite3 *db, const char *what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The BEGIN at the end of the create step and the COMMIT after the loop put all the inserts into
// one transaction; without it each insert would be committed by itself. The caller owns the
// connection returned.
sqlite3 *make_sqlite(const std::string &path, const std::vector<Row> &rows) {
    unlink(path.c_str());
    sqlite3 *db = nullptr;
    check_sqlite(sqlite3_open(path.c_str(), &db), db, "open");
    check_sqlite(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr), db,
                 "pragma");
    check_sqlite(sqlite3_exec(db,
                              "CREATE TABLE t(name TEXT, amount REAL, active INTEGER, code TEXT, qty INTEGER,"
                              " day TEXT); BEGIN;",
                              nullptr, nullptr, nullptr),
                 db, "create");
    sqlite3_stmt *ins = nullptr;
    check_sqlite(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,'20240101')", -1, &ins, nullptr), db,
                 "prepare");
    for (const Row &r : rows) {
        // SQLITE_STATIC makes SQLite use the row's own bytes without a copy. That holds because
        // rows outlives the statement and is not changed while the loop runs.
        sqlite3_bind_text(ins, 1, r.name, -1, SQLITE_STATIC);
        sqlite3_bind_double(ins, 2, r.amount);
        sqlite3_bind_int(ins, 3, r.active ? 1 : 0);
        sqlite3_bind_text(ins, 4, r.code, -1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 5, r.qty);
        check_sqlite(sqlite3_step(ins), db, "insert");
        // The statement must be reset before the next row can be bound and stepped.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check_sqlite(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    return db;
}

// Prepares, steps and finalizes on every call, so a timed SQLite run includes preparing the query,
// while the engine's condition is compiled once before the timing starts.
long sqlite_count(sqlite3 *db) {
    sqlite3_stmt *q = nullptr;
    check_sqlite(sqlite3_prepare_v2(db, kQuery, -1, &q, nullptr), db, "prepare count");
    check_sqlite(sqlite3_step(q), db, "count");
    long n = sqlite3_column_int64(q, 0);
    sqlite3_finalize(q);
    return n;
}

double seconds_of(const std::function<void()> &work) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs one after the other and takes the middle of the sorted times: the third of 5. With an even
// number it is the upper of the two middle ones, again the third for 4.
double median_of(int repetitions, const std::function<void()> &work) {
    std::vector<double> t;
    for (int i = 0; i < repetitions; ++i)
        t.push_back(seconds_of(work));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

void need(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char **argv) {
    long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    bool condition_alone = argc > 3 && std::strcmp(argv[3], "condition") == 0;
    char dir[] = "/tmp/langcountXXXXXX";
    need(mkdtemp(dir) != nullptr, "temporary directory");
    std::string table = std::string(dir) + "/COUNTS.DBF";
    std::string database = std::string(dir) + "/counts.sqlite";

    std::vector<Row> rows = make_rows(records);
    long expected = 0;
    for (const Row &r : rows)
        expected += r.amount > 500 && r.active;
    write_table(table, rows);
    // With "condition" there is no SQLite side: db stays null, and main returns before sqlite_run
    // could use it.
    sqlite3 *db = condition_alone ? nullptr : make_sqlite(database, rows);

    uint16_t engine = 0;
    need(DBINITDLL(4, 0, 0, 1, 4, 0, 0, &engine) == 0, "DBINITDLL");
    need(DBUSEDLL(engine, table.c_str()) == 0, "DBUSEDLL");
    uint16_t envh = DBPARSERALLOCENVDLL(engine, 128, 0, nullptr, nullptr);
    need(envh != 0, "DBPARSERALLOCENVDLL");
    TessParserEnv *env = DBPARSERLOCKENV(envh);
    char code[256];
    // The compile call takes the address of the text pointer. kCondition is itself constant, so a
    // pointer that may be changed stands in for it.
    const char *source = kCondition;
    need(DBPARSERCOMPILE(env, &source, code, sizeof code) == 0, "DBPARSERCOMPILE");

    long tess_counted = 0;
    // The compiled code is run again at each record the walk reaches, and a result starting with
    // 'T' counts. A run that fails counts as no match, so failures show up later as a count that
    // differs from the expected one. The total is kept in tess_counted, where each repetition
    // replaces the one before.
    auto count_walk = [&] {
        long n = 0;
        char result[8];
        DBTOPDLL(engine);
        while (!DBEOFDLL(engine)) {
            if (DBPARSEREXECUTE(env, code, nullptr, 0, result, sizeof result) == 0 && result[0] == 'T')
                ++n;
            DBSKIPDLL(engine, 1);
        }
        tess_counted = n;
    };
    // The same loop as count_walk without the condition, so the gap between their times is roughly
    // the condition's share. The length check catches a walk that ends early or passes over
    // records.
    auto walk_only = [&] {
        long n = 0;
        DBTOPDLL(engine);
        while (!DBEOFDLL(engine)) {
            ++n;
            DBSKIPDLL(engine, 1);
        }
        need(n == records, "walk length");
    };
    // Stays on record 1 and runs the condition as often as the table has records, so its time can
    // be set beside the full count and divided by records for one run.
    auto condition_only = [&] {
        char result[8];
        DBGOTODLL(engine, 1);
        for (long i = 0; i < records; ++i)
            DBPARSEREXECUTE(env, code, nullptr, 0, result, sizeof result);
    };
    long sqlite_counted = 0;
    auto sqlite_run = [&] { sqlite_counted = sqlite_count(db); };

    if (condition_alone) {
        double t = median_of(repetitions, condition_only);
        // A median of 0.05 s over 1,000,000 records prints as 50.00 ms and 50.0 ns a run.
        std::printf("condition alone %.2f ms (%.1f ns a run)\n", t * 1e3, t * 1e9 / static_cast<double>(records));
        return 0;
    }
    double t_sqlite = median_of(repetitions, sqlite_run);
    double t_count = median_of(repetitions, count_walk);
    double t_walk = median_of(repetitions, walk_only);
    double t_condition = median_of(repetitions, condition_only);
    // Both counts are checked after the timing and before any figure is printed, so the table
    // below only appears for equal answers.
    need(tess_counted == expected, "Tessary's count");
    need(sqlite_counted == expected, "SQLite's count");

    std::printf("records %ld, repetitions %d, count %ld\n", records, repetitions, expected);
    std::printf("%-34s %10.2f ms\n", "SQLite count", t_sqlite * 1e3);
    std::printf("%-34s %10.2f ms  ratio %.2f\n", "Tessary count (walk + condition)", t_count * 1e3, t_count / t_sqlite);
    std::printf("%-34s %10.2f ms  ratio %.2f\n", "Tessary walk alone", t_walk * 1e3, t_walk / t_sqlite);
    std::printf("%-34s %10.2f ms  ratio %.2f  (%.1f ns a run)\n", "Tessary condition alone", t_condition * 1e3,
                t_condition / t_sqlite, t_condition * 1e9 / static_cast<double>(records));

    // Taken down in the reverse order of the setup: the parser environment is unlocked, then
    // freed, before the table and the engine are closed.
    DBPARSERUNLOCKENV(envh);
    DBPARSERFREEENV(envh);
    DBCLOSEDLL(engine);
    DBTHEENDDLL(&engine);
    sqlite3_close(db);
    unlink(table.c_str());
    unlink(database.c_str());
    // rmdir only removes an empty directory, so the side files of WAL mode must go too. If SQLite
    // has already removed them, unlink just fails and the result is ignored.
    unlink((database + "-wal").c_str());
    unlink((database + "-shm").c_str());
    rmdir(dir);
    return 0;
}
