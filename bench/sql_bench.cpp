// SQL through the tessary virtual table against the same SQL on a native
// SQLite copy of the data.
//
//     tess_sql_bench [SIZE] [REPETITIONS] [DIRECTORY]
//
// A deterministic table of SIZE records (default 200,000) with an index on
// its code is made under DIRECTORY (default ./sql-bench-data), and copied
// into a native SQLite table of the same columns with an index on code.
// Every query runs REPETITIONS times (default 5) on each side, the sides
// taking turns; a row shows the medians and the ratio virtual / native
// (above 1 the virtual table is slower).  The virtual table runs for
// exclusive use (read-ahead on) and for shared use (every record read on
// its own, locks for changes).  Each query's answer is checked against
// the native one; a difference stops the program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sql/vtab.h"
#include "tessdb.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "tess_sql_bench: %s\n", what.c_str());
    std::exit(1);
}

void exec(sqlite3 *db, const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(sql + ": " + (error ? error : "?"));
}

// The rows of a query as one text, for comparing the two sides.
std::string answer(sqlite3 *db, const std::string &sql) {
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        fail(sql + ": " + sqlite3_errmsg(db));
    std::string out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char *t = sqlite3_column_text(stmt, i);
            out += t ? reinterpret_cast<const char *>(t) : "NULL";
            out += '|';
        }
        out += '\n';
    }
    sqlite3_finalize(stmt);
    return out;
}

void make_table(const std::string &dir, int size) {
    std::string table = dir + "/ITEMS.DBF";
    if (fs::exists(table) && fs::exists(dir + "/CODE.NTX") && fs::exists(dir + "/native.db"))
        return;
    fs::create_directories(dir);
    fs::remove(table);
    fs::remove(dir + "/native.db");
    uint16_t e = 0;
    DBINITDLL(4, 0, 0, 1, 2000, 0, 1, &e);
    if (DBCREATEDLL(e, table.c_str(), "CODE C 8 CITY C 12 AMOUNT N 10 2 DAY D ACTIVE L") != 0)
        fail("the table cannot be made");
    DBSELECTDLL(e, 0);
    DBUSEDLL(e, table.c_str());
    static const char *kCities[] = {"Bern", "Lyon", "Porto", "Graz", "Turku", "Cork", "Split", "Ghent"};
    unsigned seed = 12345;
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        char code[16], amount[16], day[16];
        std::snprintf(code, sizeof code, "C%07u", (seed >> 4) % 10000000u);
        std::snprintf(amount, sizeof amount, "%10.2f", ((seed >> 8) % 100000u) / 100.0);
        std::snprintf(day, sizeof day, "20%02d%02d%02d", 10 + i % 15, 1 + i % 12, 1 + i % 28);
        DBAPPENDDLL(e);
        DBREPLACEDLL(e, 0, code);
        DBREPLACEDLL(e, 1, kCities[(seed >> 16) % 8]);
        DBREPLACEDLL(e, 2, amount);
        DBREPLACEDLL(e, 3, day);
        DBREPLACEDLL(e, 4, i % 3 ? "T" : "F");
    }
    if (DBINDEXDLL(e, (dir + "/CODE.NTX").c_str(), "CODE") != 0)
        fail("the index cannot be built");
    DBTHEENDDLL(&e);

    // The native copy, through the virtual table.
    sqlite3 *db = nullptr;
    sqlite3_open((dir + "/native.db").c_str(), &db);
    std::string error;
    tess::sql::ModuleOptions options;
    options.shared = false;
    options.exclusive = true;
    if (tess::sql::register_module(db, options, &error) != SQLITE_OK)
        fail(error);
    exec(db, "CREATE VIRTUAL TABLE temp.src USING tessary('" + table +
                 "');"
                 "CREATE TABLE items (CODE TEXT, CITY TEXT, AMOUNT REAL, DAY TEXT, ACTIVE INTEGER);"
                 "INSERT INTO items SELECT CODE, CITY, AMOUNT, DAY, ACTIVE FROM src;"
                 "CREATE INDEX items_code ON items (CODE);");
    sqlite3_close(db);
}

double seconds(const std::function<void()> &work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Query {
    const char *name;
    std::string sql;  // over the table "items"
    int times;        // runs of the statement in one measurement
};

}  // namespace

int main(int argc, char **argv) {
    int size = argc > 1 ? std::atoi(argv[1]) : 200000;
    int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    std::string dir = argc > 3 ? argv[3] : "sql-bench-data";
    if (size <= 0 || repetitions <= 0)
        fail("SIZE and REPETITIONS are positive numbers");
    make_table(dir, size);

    sqlite3 *native = nullptr;
    sqlite3_open((dir + "/native.db").c_str(), &native);
    const Query queries[] = {
        {"group by city (full walk)", "SELECT city, COUNT(*), ROUND(SUM(amount), 2) FROM items GROUP BY city", 1},
        {"filtered count (full walk)", "SELECT COUNT(*) FROM items WHERE amount > 500 AND active = 1", 1},
        {"1000 seeks on code", "SELECT amount FROM items WHERE code = 'C%07d'", 1000},
        {"code range, 1/100",
         "SELECT COUNT(*), ROUND(SUM(amount), 2) FROM items WHERE code BETWEEN 'C0500000' AND 'C0600000'", 1},
    };
    std::printf("%d records, %d repetitions; medians in ms; ratio = virtual table / native SQLite\n", size,
                repetitions);
    // Exclusive use takes the table for itself: the two uses take turns
    // with the native side one after the other, never at once.
    for (bool shared : {false, true}) {
        sqlite3 *db = nullptr;
        sqlite3_open(":memory:", &db);
        tess::sql::ModuleOptions options;
        options.shared = shared;
        options.exclusive = !shared;
        std::string error;
        if (tess::sql::register_module(db, options, &error) != SQLITE_OK)
            fail(error);
        exec(db, "CREATE VIRTUAL TABLE items USING tessary('" + dir + "/ITEMS.DBF', '" + dir + "/CODE.NTX')");
        std::printf("\n%s use\n%-28s %10s %12s %8s\n", shared ? "shared" : "exclusive", "query", "native", "virtual",
                    "ratio");
        for (const Query &q : queries) {
            auto statement = [&](int k) {
                if (q.times == 1)
                    return q.sql;
                char buf[256];
                std::snprintf(buf, sizeof buf, q.sql.c_str(), (k * 7919) % 10000000);
                return std::string(buf);
            };
            auto run = [&](sqlite3 *on) {
                std::string all;
                for (int k = 0; k < q.times; ++k)
                    all += answer(on, statement(k));
                return all;
            };
            if (run(db) != run(native))
                fail(std::string(q.name) + ": the virtual table answers differently");
            std::vector<double> t_native, t_virtual;
            for (int r = 0; r < repetitions; ++r) {
                bool native_first = r % 2 == 0;
                if (native_first)
                    t_native.push_back(seconds([&] { run(native); }));
                t_virtual.push_back(seconds([&] { run(db); }));
                if (!native_first)
                    t_native.push_back(seconds([&] { run(native); }));
            }
            double n = median(t_native), v = median(t_virtual);
            std::printf("%-28s %10.1f %12.1f %8.2f\n", q.name, n * 1000, v * 1000, v / n);
        }
        sqlite3_close(db);
    }
    sqlite3_close(native);
    return 0;
}
