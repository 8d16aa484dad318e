// The browse window on a large table: a table of 1,000,000 records with an
// index on its number, browsed in key order by the program's own window
// (offscreen).  Prints what opening the window, a page down, Bottom, Top
// and a thumb dragged to either end cost, each to the repainted window.
//
//   browse_bench [records] [directory]
#include <QApplication>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/browse/browse_window.h"
#include "app/dialogs/columns_measure.h"
#include "app/dialogs/default_columns.h"
#include "app/shell/startup.h"
#include "platform/byte_order.h"
#include "tessdb.h"

namespace {

using Clock = std::chrono::steady_clock;

// A dBASE III table of count records: N (numeric 8), NAME (character 20),
// CITY (character 16), written straight to the file.
void write_table(const std::string &path, int count) {
    struct Field {
        const char *name;
        char type;
        uint8_t length;
    };
    const Field fields[] = {{"N", 'N', 8}, {"NAME", 'C', 20}, {"CITY", 'C', 16}};
    constexpr int kFieldCount = 3;
    // One leading byte for the deletion flag plus the three field widths gives 45. This sum and
    // the copy offsets below repeat the widths in fields, so a change to one width must be made in
    // all of them.
    const int record_length = 1 + 8 + 20 + 16;
    // A 32-byte main header, one 32-byte descriptor per field and a closing byte: 32 + 96 + 1 =
    // 129.
    const int header_length = 32 + 32 * kFieldCount + 1;
    // Zero filling matters: bytes not set below stay zero, including the padding after each field
    // name.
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
        // The name is copied without its terminator, which the zeroed header already supplies.
        // Type and width go to offsets 11 and 16 of the same descriptor.
        std::memcpy(d, fields[i].name, std::strlen(fields[i].name));
        d[11] = uint8_t(fields[i].type);
        d[16] = fields[i].length;
    }
    h[header_length - 1] = 0x0D;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), std::streamsize(header.size()));
    const char *cities[] = {"Lisboa", "Porto", "Braga", "Coimbra", "Faro", "Evora", "Aveiro"};
    std::string record(size_t(record_length), ' ');
    for (int n = 1; n <= count; ++n) {
        // Numbers in a scrambled order, so that key order is not record order.
        const long key = (long(n) * 7919L) % (long(count) + 1);
        // Blanks clear what a longer city left behind (Coimbra before Faro), pad the character
        // fields, and keep byte 0 a space, which marks the record as not deleted.
        std::fill(record.begin(), record.end(), ' ');
        char number[16];
        // With 1,000,000 records, n = 1 gives key 7919 and n = 127 wraps to 1005713 - 1000001 =
        // 5712. Keys stay distinct as long as count + 1 is not a multiple of the prime 7919.
        std::snprintf(number, sizeof number, "%8ld", key);
        std::memcpy(record.data() + 1, number, 8);
        char name[24];
        const int len = std::snprintf(name, sizeof name, "Customer %d", n);
        // NAME starts at 9, after the flag and the 8 digits of N; CITY follows at 9 + 20 = 29.
        std::memcpy(record.data() + 9, name, size_t(len));
        const char *city = cities[n % 7];
        std::memcpy(record.data() + 29, city, std::strlen(city));
        out.write(record.data(), std::streamsize(record.size()));
    }
    out.put(0x1A);
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What work and the repaint it asks for cost.
double timed(tess::app::BrowseWindow *w, const std::function<void()> &work) {
    const auto start = Clock::now();
    work();
    w->repaint_now();
    // Drains events queued by the work, so their cost counts here and not in the next measurement.
    QApplication::processEvents();
    return milliseconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char **argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    // Must come before QApplication, which picks its platform plugin when constructed. The final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    tess::app::AppState app;
    app.quit = [](int) {};
    if (!tess::app::start_program(app, {})) {
        std::fprintf(stderr, "browse_bench: the program did not start\n");
        return 1;
    }
    const std::string table = dir + "/BENCH.DBF";
    const std::string index = dir + "/BENCHN.NTX";
    auto t0 = Clock::now();
    write_table(table, count);
    std::printf("records                 %d\n", count);
    std::printf("table written           %8.1f ms\n", milliseconds(Clock::now() - t0));
    const uint16_t engine = app.engine;
    DBSETDLL(engine, TESS_SET_SHOW_ERRORS, 0);
    DBSELECTDLL(engine, 0);
    if (DBUSEDLL(engine, table.c_str()) != 0) {
        std::fprintf(stderr, "browse_bench: %s does not open\n", table.c_str());
        return 1;
    }
    t0 = Clock::now();
    if (DBINDEXDLL(engine, index.c_str(), "N") != 0) {
        std::fprintf(stderr, "browse_bench: the index was not built\n");
        return 1;
    }
    std::printf("index built             %8.1f ms\n", milliseconds(Clock::now() - t0));
    // Puts the table at the first key before the entry is built, outside any timed section.
    DBTOPDLL(engine);

    tess::app::DatabaseEntry db;
    db.area = 0;
    db.table.set("BENCH.DBF");
    db.alias.set("BENCH");
    db.main = 1;
    // Reads the current work area, so the table must already be open and selected.
    db.columns = tess::app::default_columns_of_current_area(app);
    if (!tess::app::compile_and_measure_columns(app, db))
        return 1;
    app.env.databases.push_back(std::move(db));
    app.running = 1;

    tess::app::BrowseWindow *w = nullptr;
    // Timed by hand because timed() needs a window, and w is only set inside this lambda.
    const double open = [&] {
        const auto start = Clock::now();
        QMdiSubWindow *sub = tess::app::create_browse_window(app, 0);
        sub->resize(900, 700);
        w = tess::app::browse_window_of(app, 0);
        w->repaint_now();
        QApplication::processEvents();
        return milliseconds(Clock::now() - start);
    }();
    // db was moved from, so the live entry is reached through the vector; the reference holds only
    // while databases does not reallocate.
    tess::app::DatabaseEntry &entry = app.env.databases[0];
    std::printf("rows shown              %d\n", entry.rows_filled);
    std::printf("open the window         %8.2f ms\n", open);

    double page_down = 0;
    constexpr int kPages = 20;
    // Each pass starts where the last one ended, so these are 20 successive pages, and the slowest
    // is kept.
    for (int i = 0; i < kPages; ++i)
        page_down = std::max(page_down, timed(w, [&] { w->perform([&] { w->model().page_down(); }); }));
    std::printf("page down (worst of %d) %8.2f ms\n", kPages, page_down);
    const double page_up = timed(w, [&] { w->perform([&] { w->model().page_up(); }); });
    std::printf("page up                 %8.2f ms\n", page_up);
    // Moves the engine's own position first and then refills, unlike the paging above, which goes
    // through the window's model.
    const double bottom = timed(w, [&] {
        DBSELECTDLL(engine, 0);
        DBBOTTOMDLL(engine);
        tess::app::refill(app, 0);
    });
    std::printf("bottom                  %8.2f ms\n", bottom);
    const double top = timed(w, [&] {
        DBSELECTDLL(engine, 0);
        DBTOPDLL(engine);
        tess::app::refill(app, 0);
    });
    std::printf("top                     %8.2f ms\n", top);
    QScrollBar *v = w->verticalScrollBar();
    // Plays a whole drag: press, move, release. Qt limits the position to the bar's range, and on
    // release commits it if tracking had not already done so.
    auto drag = [&](int to) {
        return timed(w, [&] {
            v->setSliderDown(true);
            v->setSliderPosition(to);
            v->setSliderDown(false);
        });
    };
    // 100 comes before 0 so that the second drag really moves the thumb; Qt ignores a position
    // equal to the current one.
    std::printf("thumb dragged to 100    %8.2f ms\n", drag(100));
    std::printf("thumb dragged to 0      %8.2f ms\n", drag(0));
    // Prints a record number, not a key. With 1,000,000 records the lowest key, 1, sits in record
    // 748075, as 748075 * 7919 leaves 1 when divided by 1000001.
    std::printf("first row after drag    record %d\n", int(entry.rows[0]));

    tess::app::shutdown_program(app);
    std::filesystem::remove(table);
    std::filesystem::remove(index);
    return 0;
}
