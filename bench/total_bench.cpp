// A total over a large sales table, against the same grouping done by
// SQLite: the program's total run (offscreen) groups RECORDS sales by
// region and city (two levels, sums of an amount and a quantity) into its
// total table; SQLite answers GROUP BY region, city and GROUP BY region on
// the same rows in a file database.  Both answers are checked against each
// other; the progress window's updates are counted.
//
//   total_bench [records] [directory] [repetitions]
#include <QApplication>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/shell/startup.h"
#include "app/totals/total_run.h"
#include "platform/byte_order.h"
#include "tessdb.h"

namespace {

using Clock = std::chrono::steady_clock;

// The two numbers have no common factor, and neither do the multipliers below with their moduli,
// so any 200 records in a row hit each of the 8 * 25 region and city pairs once. With 200 records
// or more both answers have 200 leaves and 8 regions.
constexpr int kRegions = 8;
constexpr int kCities = 25;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// These four functions make the data from the record number alone, so the table and the SQLite
// copy get equal rows without keeping them in memory. Record 1 is region R7, city C13, 137 cents
// and quantity 3. Both loaders must count from 1 to the same end.
std::string region_of(int i) { return "R" + std::to_string((i * 7) % kRegions); }
std::string city_of(int i) { return "C" + std::to_string((i * 13) % kCities); }
// From 100 to 10106 cents, that is 1.00 to 101.06, which fits the ten characters of AMOUNT.
int cents_of(int i) { return (i * 37) % 10007 + 100; }
int qty_of(int i) { return (i * 11) % 9 + 1; }

// SALES: REGION C 8, CITY C 10, AMOUNT N 10 2, QTY N 5, written straight
// to the file.
void write_table(const std::string &path, int count) {
    struct Field {
        const char *name;
        char type;
        uint8_t length, decimals;
    };
    const Field fields[] = {{"REGION", 'C', 8, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0}};
    constexpr int kFieldCount = 4;
    // One leading byte and the four field lengths make 34. The fixed offsets 1, 9, 19 and 29 in
    // the loop below follow from the same lengths, so a changed field means changing both.
    const int record_length = 1 + 8 + 10 + 10 + 5;
    const int header_length = 32 + 32 * kFieldCount + 1;
    std::string header(size_t(header_length), '\0');
    auto *h = reinterpret_cast<uint8_t *>(header.data());
    h[0] = 0x03;
    h[1] = 124;
    h[2] = 12;
    h[3] = 25;
    tess::platform::put32(h + 4, uint32_t(count));
    tess::platform::put16(h + 8, uint16_t(header_length));
    tess::platform::put16(h + 10, uint16_t(record_length));
    for (int i = 0; i < kFieldCount; ++i) {
        uint8_t *d = h + 32 + 32 * i;
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = uint8_t(fields[i].type);
        d[16] = fields[i].length;
        d[17] = fields[i].decimals;
    }
    h[header_length - 1] = 0x0D;
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    std::string record(size_t(record_length), ' ');
    char text[32];
    for (int i = 1; i <= count; ++i) {
        // Names are copied without padding, so the last record's bytes must be cleared first. City
        // C8 follows C20 in this sequence, and without the fill it would be read as C80.
        std::fill(record.begin(), record.end(), ' ');
        const std::string region = region_of(i), city = city_of(i);
        std::memcpy(&record[1], region.data(), region.size());
        std::memcpy(&record[9], city.data(), city.size());
        std::snprintf(text, sizeof text, "%10.2f", cents_of(i) / 100.0);
        // The number goes through text because snprintf also writes a terminating zero, which must
        // not land in the record's next field.
        std::memcpy(&record[19], text, 10);
        std::snprintf(text, sizeof text, "%5d", qty_of(i));
        std::memcpy(&record[29], text, 5);
        out.write(record.data(), std::streamsize(record.size()));
    }
    out.put(0x1A);
}

// The library's UI table with the progress window's bar fills counted.
const TessUiServices *program_ui = nullptr;
// Set back to 0 before each total run, so it holds the updates of one run.
long fills = 0;
// Takes the place of the original progressFill and passes each call on to it, so the run still
// does the window's work. program_ui must be set before this function is installed, as main does.
void counted_fill(void *window, int from, int to) {
    ++fills;
    program_ui->progressFill(window, from, to);
}

struct Sums {
    double amount = 0;
    double qty = 0;
};
using Answer = std::map<std::string, Sums>;  // "REGION" or "REGION/CITY"

std::string trimmed(const char *bytes, size_t n) {
    std::string s(bytes, n);
    // For a field of blanks only, find_last_not_of returns npos; adding 1 wraps to 0 and the whole
    // string is erased, which gives an empty name.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The total table's answer: each leaf's city sums and its region's.
Answer read_total(uint16_t engine, const std::string &table) {
    // If the total table does not open, the answer stays empty, and main then reports a difference
    // because the sizes do not match.
    Answer out;
    DBSELECTDLL(engine, DBFREEDLL(engine));
    if (DBUSEDLL(engine, table.c_str()) != 0)
        return out;
    auto real = [&](const char *name) {
        double v = 0;
        // The sums are stored as eight raw bytes of a double, not as digits. They are copied out
        // because the field may start at an address that does not suit a double.
        std::memcpy(&v, DBADLL(engine, DBFIELDDLL(engine, name)), sizeof v);
        return v;
    };
    for (DBTOPDLL(engine); !DBEOFDLL(engine); DBSKIPDLL(engine, 1)) {
        const std::string region = trimmed(DBADLL(engine, DBFIELDDLL(engine, "REGION")), 8);
        const std::string city = trimmed(DBADLL(engine, DBFIELDDLL(engine, "CITY")), 10);
        // In A1_2 the first number is the expression and the second the group level: A1 is the
        // amount, A2 the quantity, level 1 the region and level 2 the city. The order and levels
        // of the definitions in main decide these names.
        out[region + "/" + city] = {real("A1_2"), real("A2_2")};
        // Each leaf of a region writes this entry again, so it is assigned and not added to;
        // adding would count the region's sums once for each of its cities.
        out[region] = {real("A1_1"), real("A2_1")};
    }
    DBUSEDLL(engine, "");
    return out;
}

bool exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "total_bench: %s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
}

// Fills the same kind of map as read_total. The second statement selects NULL as the city, which
// leaves the key at "R7" where the first one makes "R7/C13", so both levels fit in one map without
// clashing.
Answer sqlite_grouping(sqlite3 *db) {
    Answer out;
    for (const char *sql : {"SELECT region, city, SUM(amount), SUM(qty) FROM sales GROUP BY region, city",
                            "SELECT region, NULL, SUM(amount), SUM(qty) FROM sales GROUP BY region"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            if (sqlite3_column_type(st, 1) != SQLITE_NULL)
                key += "/" + std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            out[key] = {sqlite3_column_double(st, 2), sqlite3_column_double(st, 3)};
        }
        sqlite3_finalize(st);
    }
    return out;
}

// Fills in what the two groups share and takes the rest from the caller. The key is an expression
// on the alias, such as SALES->REGION, so a table must be open under that alias when the total
// runs.
tess::app::TotalGroup group(const char *label, uint16_t level, uint16_t width, const char *key) {
    tess::app::TotalGroup g;
    g.level = level;
    g.label.set(label);
    g.width = width;
    g.print_result = 1;
    g.sort = ' ';
    tess::app::set_text(g.group, std::string(key));
    tess::app::set_text(g.heading, std::string("''"));
    return g;
}

// Both sums get the same settings and differ in label, the expression added up and the name of the
// result.
tess::app::TotalExpression expression(const char *label, const char *sub1, const char *result) {
    tess::app::TotalExpression e;
    e.label.set(label);
    e.at_line = 1;
    tess::app::set_text(e.sub1, std::string(sub1));
    tess::app::set_text(e.result, std::string(result));
    e.print_mode = 'R';
    e.align = 'R';
    e.width = 14;
    e.decimals = 2;
    return e;
}

}  // namespace

int main(int argc, char **argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    // At least one run, since the medians are taken from the lists of times and the total table
    // must have been written before it is read.
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // "single" runs the engine out of shared use (one program on the
    // tables: no locks, no header rereads); by default it is in shared use,
    // as the program starts.
    const bool single = argc > 4 && std::string(argv[4]) == "single";
    // Must come before QApplication, which picks its platform when it is made. The last argument 0
    // lets a value already in the environment win.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    tess::app::AppState app;
    app.quit = [](int) {};
    // Must succeed before app.engine is used below; the table is opened in that same engine.
    if (!tess::app::start_program(app, {})) {
        std::fprintf(stderr, "total_bench: the program did not start\n");
        return 1;
    }
    // The table names below have no directory, so this is what puts SALES.DBF and the total table
    // into the chosen one.
    std::filesystem::current_path(dir);
    const std::string table = "SALES.DBF";
    write_table(table, count);
    const uint16_t engine = app.engine;
    DBSETDLL(engine, TESS_SET_ODOMETER_STEP, 1000);
    if (single)
        DBSETDLL(engine, TESS_SET_SHARED, 0);
    DBSELECTDLL(engine, 0);
    if (DBUSEDLL(engine, table.c_str()) != 0 || DBSETALIASDLL(engine, "SALES") != 0) {
        std::fprintf(stderr, "total_bench: %s does not open\n", table.c_str());
        return 1;
    }
    // Describes the table just opened to the program: area 0, file and alias must agree with the
    // calls above, because the total's expressions find their fields through SALES.
    tess::app::DatabaseEntry db;
    db.area = 0;
    db.table.set(table);
    db.alias.set("SALES");
    db.main = 1;
    app.env.databases.push_back(db);
    app.running = 1;

    tess::app::TotalDefinition t;
    t.name.set("SALES");
    t.alias.set("SALES");
    t.output.set("SALESTOT.DBF");
    t.group_column_width = 12;
    t.lines_per_row = 1;
    t.build_file = 1;
    t.groups = {group("region", 1, 8, "SALES->REGION"), group("city", 2, 10, "SALES->CITY")};
    t.expressions = {expression("amount", "SALES->AMOUNT", "amount1"), expression("qty", "SALES->QTY", "qty1")};
    app.env.totals.push_back(t);

    // The program's own table of functions is kept, a copy gets the counting fill, and the copy is
    // installed. The copy is a local of main, and the kept table is put back before main ends
    // normally.
    program_ui = TESSSETUIDLL(nullptr);
    TessUiServices counting = *program_ui;
    counting.progressFill = counted_fill;
    TESSSETUIDLL(&counting);

    // SQLite: the same rows in a file database, loaded in one transaction.
    const std::string sqlite_file = dir + "/total_bench.sqlite";
    // A file left by an earlier run would make CREATE TABLE fail and add its rows to the new ones.
    std::filesystem::remove(sqlite_file);
    sqlite3 *sq = nullptr;
    sqlite3_open(sqlite_file.c_str(), &sq);
    exec(sq, "PRAGMA journal_mode=WAL");
    exec(sq, "PRAGMA synchronous=OFF");
    exec(sq, "CREATE TABLE sales(region TEXT, city TEXT, amount REAL, qty INTEGER)");
    exec(sq, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(sq, "INSERT INTO sales VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 1; i <= count; ++i) {
        const std::string region = region_of(i), city = city_of(i);
        // SQLITE_TRANSIENT makes SQLite copy the text. The strings end with each pass of the loop,
        // while the statement keeps its bindings after the reset.
        sqlite3_bind_text(insert, 1, region.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, cents_of(i) / 100.0);
        sqlite3_bind_int(insert, 4, qty_of(i));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(sq, "COMMIT");

    std::vector<double> total_ms, sqlite_ms;
    Answer total_answer, sqlite_answer;
    long fills_per_run = 0;
    // The two sides take turns, so a slow spell of the machine is less likely to fall on one
    // alone. Each keeps the answer of its last run.
    for (int r = 0; r < repetitions; ++r) {
        fills = 0;
        auto start = Clock::now();
        if (!tess::app::run_total(app, nullptr, 0)) {
            std::fprintf(stderr, "total_bench: the total did not run\n");
            return 1;
        }
        total_ms.push_back(milliseconds(Clock::now() - start));
        fills_per_run = fills;
        start = Clock::now();
        // Reading the rows into the map is part of SQLite's time, while the total table is read
        // back once, after the loop and outside the timing.
        sqlite_answer = sqlite_grouping(sq);
        sqlite_ms.push_back(milliseconds(Clock::now() - start));
    }
    total_answer = read_total(engine, "SALESTOT.DBF");
    TESSSETUIDLL(program_ui);
    sqlite3_close(sq);

    // Equal sizes and every SQLite key found in the other map together mean that the two sets of
    // keys are the same.
    bool same = total_answer.size() == sqlite_answer.size();
    for (const auto &[key, sums] : sqlite_answer) {
        const auto it = total_answer.find(key);
        // The missing key is tested first, since the iterator may not be followed then. Amounts
        // are sums of doubles that may have been added in another order, so they may differ by a
        // millionth: about 6 on a region sum of 6,000,000. Quantities are whole numbers, which
        // doubles add exactly here, so they must be equal.
        if (it == total_answer.end() || std::fabs(it->second.amount - sums.amount) > 1e-6 * std::fabs(sums.amount) ||
            it->second.qty != sums.qty) {
            same = false;
            std::fprintf(stderr, "total_bench: %s differs\n", key.c_str());
        }
    }
    if (!same) {
        std::fprintf(stderr, "total_bench: the answers differ\n");
        return 1;
    }
    std::sort(total_ms.begin(), total_ms.end());
    std::sort(sqlite_ms.begin(), sqlite_ms.end());
    // The middle of the sorted times: the second of 3, and for an even number the upper of the two
    // middle ones.
    const double total_median = total_ms[total_ms.size() / 2], sqlite_median = sqlite_ms[sqlite_ms.size() / 2];
    std::printf("records                      %d\n", count);
    // The map holds regions and leaves together, so the regions are taken off: 208 entries less 8
    // leave 200.
    std::printf("groups (regions, leaves)     %d, %zu\n", kRegions, sqlite_answer.size() - kRegions);
    std::printf("progress window updates      %ld per run\n", fills_per_run);
    std::printf("total run (3 passes + index) %10.1f ms (median of %d)\n", total_median, repetitions);
    std::printf("SQLite GROUP BY (2 levels)   %10.1f ms\n", sqlite_median);
    std::printf("ratio total / SQLite         %10.2f\n", total_median / sqlite_median);
    std::filesystem::remove(sqlite_file);
    return 0;
}
