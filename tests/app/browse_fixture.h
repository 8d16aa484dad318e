// What the browse tests share: a started program (engine, parser
// environment, strings), numbered tables in a scratch directory opened as
// databases of the environment with their default columns compiled, and
// a canvas that records what the row model draws.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/browse/browse_model.h"
#include "app/dialogs/columns_measure.h"
#include "app/dialogs/default_columns.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {

// The font every model test lays out with: rows 16 pixels, characters 8.
inline const app::FontMeasures kTestFont{16, 0, 8};
constexpr int kTestRow = 16;
constexpr int kTestHeading = kTestRow + app::kHeadingExtra;

// A client height with room for exactly n rows below the headings.
constexpr int height_for_rows(int n) { return kTestHeading + n * kTestRow; }

class RecordingCanvas : public app::BrowseCanvas {
public:
    struct Text {
        app::BrowseRect r;
        std::string text;
        bool heading = false;
    };
    int width = 400;
    int height = height_for_rows(5);
    std::vector<Text> texts;
    std::vector<app::BrowseRect> inversions;
    std::vector<app::BrowseRect> scrolled;
    std::vector<int> scroll_dy;
    std::vector<int> messages;
    std::vector<int> invalidated_databases;
    int invalidations = 0;
    std::string title;
    int vmax = -1, vpos = -1, hmax = -1, hpos = -1;

    int client_width() const override { return width; }
    int client_height() const override { return height; }
    void fill(const app::BrowseRect &, app::BrowseBrush) override {}
    void draw_text(const app::BrowseRect &r, const std::string &text, char, bool heading) override {
        texts.push_back({r, text, heading});
    }
    void line(int, int, int, int) override {}
    void invert(const app::BrowseRect &r) override { inversions.push_back(r); }
    void scroll(const app::BrowseRect &band, int, int dy) override {
        scrolled.push_back(band);
        scroll_dy.push_back(dy);
    }
    void invalidate() override { ++invalidations; }
    void validate() override {}
    void discard_snapshot() override {}
    void set_title(const std::string &t) override { title = t; }
    void set_vertical_bar(int max, int position) override {
        vmax = max;
        vpos = position;
    }
    void set_horizontal_bar(int max, int position, int) override {
        hmax = max;
        hpos = position;
    }
    void message(int n) override { messages.push_back(n); }
    void let_keys_through() override {}
    void set_busy(bool) override {}
    void invalidate_database(int database) override { invalidated_databases.push_back(database); }

    void clear() {
        texts.clear();
        inversions.clear();
        scrolled.clear();
        scroll_dy.clear();
        messages.clear();
        invalidated_databases.clear();
        invalidations = 0;
    }
    // The cell texts drawn in the row whose top is y, left to right.
    std::vector<std::string> row_texts(int row) const {
        std::vector<std::string> out;
        for (const Text &t : texts)
            if (!t.heading && t.r.top == kTestHeading + row * kTestRow)
                out.push_back(t.text);
        return out;
    }
    std::vector<std::string> headings() const {
        std::vector<std::string> out;
        for (const Text &t : texts)
            if (t.heading)
                out.push_back(t.text);
        return out;
    }
};

// A program with tables of numbered records: field N (the record's number)
// and NAME ("name<n>").
struct BrowseTables : ::testing::Test {
    ProgramDriver p;
    TempDir dir;
    int closed = 0;

    void SetUp() override {
        ASSERT_TRUE(p.started());
        p.app().parts.close_run = [this](app::AppState &a) {
            ++closed;
            a.running = 0;
        };
    }
    void TearDown() override { p.app().parts.close_run = nullptr; }

    app::AppState &app() { return p.app(); }
    uint16_t engine() { return p.app().engine; }

    // Writes table name with records 1..count (those in deleted marked) and
    // opens it as the next database of the environment; its index.
    int add_table(const std::string &name, int count, std::vector<int> deleted = {}) {
        std::vector<RecordSpec> records;
        for (int n = 1; n <= count; ++n) {
            const bool gone = std::find(deleted.begin(), deleted.end(), n) != deleted.end();
            records.push_back({{std::to_string(n), "name" + std::to_string(n)}, gone});
        }
        const std::string path = dir.file(name + ".DBF");
        write_table(path, {{"N", 'N', 5}, {"NAME", 'C', 10}}, records);
        return open_database(path, name);
    }

    int open_database(const std::string &path, const std::string &alias) {
        const int16_t area = DBFREEDLL(engine());
        DBSELECTDLL(engine(), area);
        EXPECT_EQ(DBUSEDLL(engine(), path.c_str()), 0);
        DBSETALIASDLL(engine(), alias.c_str());
        app::DatabaseEntry db;
        db.area = area;
        db.table.set(path);
        db.alias.set(alias);
        db.main = 1;
        db.columns = app::default_columns_of_current_area(app());
        EXPECT_TRUE(app::compile_and_measure_columns(app(), db));
        app().env.databases.push_back(std::move(db));
        return int(app().env.databases.size()) - 1;
    }

    app::DatabaseEntry &db(int i) { return app().env.databases[size_t(i)]; }

    // The records of the row table, rows filled only.
    std::vector<int32_t> rows(int i) {
        const app::DatabaseEntry &d = db(i);
        return std::vector<int32_t>(d.rows.begin(), d.rows.begin() + d.rows_filled);
    }
};

}  // namespace tess::test
