// What the tests of totals share: the program started in a scratch
// directory with a sales table open under its alias, total definitions
// put together in code, the total table read back, and the profile
// pointed at a PDF file.
#pragma once

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/printing.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {

// Builds the groups and expressions of a total in code and gives the tests a base class that runs
// the program inside a scratch directory. SetUp moves the working directory there. open_table then
// writes a table, opens it in the engine and enters it as the running environment's main database,
// which a run looks up afterwards. Results come back through read_table for a table on disk, or
// through clipboard and lines_of for printed rows. number and padded form expected cells at the
// fixed widths of the columns.
inline app::TotalGroup total_group(const std::string &label, uint16_t level, uint16_t width, const std::string &key,
                                   const std::string &heading) {
    app::TotalGroup g;
    g.level = level;
    g.label.set(label);
    g.width = width;
    g.print_result = 1;
    g.sort = ' ';
    app::set_text(g.group, key);
    app::set_text(g.heading, heading);
    return g;
}

// sub1 and result are set only when given, so an empty argument leaves the expression without that
// part. permitted is not touched here; tests that call the layout or sort key rules directly set
// it themselves.
inline app::TotalExpression total_expression(const std::string &label, const std::string &sub1,
                                             const std::string &result, char mode, uint16_t width, uint16_t decimals,
                                             const std::string &heading) {
    app::TotalExpression e;
    e.label.set(label);
    e.at_line = 1;
    e.offset = 1;
    if (!sub1.empty())
        app::set_text(e.sub1, sub1);
    if (!result.empty())
        app::set_text(e.result, result);
    e.print_mode = mode;
    e.align = 'R';
    e.width = width;
    e.decimals = decimals;
    app::set_text(e.heading, heading);
    return e;
}

class TotalFixture : public ::testing::Test {
protected:
    // The directory changes before a test writes anything, so bare names such as SALES.DBF land in
    // the scratch directory.
    void SetUp() override {
        std::error_code ec;
        saved_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(std::filesystem::canonical(dir.path()));
        ASSERT_TRUE(p.started());
    }
    // Leaves the scratch directory before the members are destroyed. saved_ is empty where the old
    // directory could not be read, and then nothing is restored.
    void TearDown() override {
        std::error_code ec;
        if (!saved_.empty())
            std::filesystem::current_path(saved_, ec);
    }

    app::AppState &app() { return p.app(); }
    uint16_t engine() { return p.app().engine; }

    // A table written and opened under alias as Run opens it, the
    // environment running.
    void open_table(const std::string &file, const std::string &alias, const std::vector<FieldSpec> &fields,
                    const std::vector<std::vector<std::string>> &rows) {
        write_rows(file, fields, rows);
        // The engine calls work on the selected area, so a free one is selected before the file is
        // opened and given its alias.
        const int16_t area = DBFREEDLL(engine());
        ASSERT_GE(area, 0);
        DBSELECTDLL(engine(), area);
        ASSERT_EQ(DBUSEDLL(engine(), file.c_str()), 0);
        ASSERT_EQ(DBSETALIASDLL(engine(), alias.c_str()), 0);
        app::DatabaseEntry db;
        db.table.set(file);
        db.alias.set(alias);
        db.main = 1;
        db.area = area;
        app().env.databases.push_back(db);
        app().running = 1;
        app().current_database = 0;
    }

    // The records of a table as field name -> stored bytes (R fields as
    // their 8 bytes), in physical order.
    using Record = std::map<std::string, std::string>;
    std::vector<Record> read_table(const std::string &file) {
        std::vector<Record> out;
        // DBSELECTDLL returns the area selected until now. Both ways out select it again, so the
        // main table stays current for the next run.
        const int16_t previous = DBSELECTDLL(engine(), DBFREEDLL(engine()));
        if (DBUSEDLL(engine(), file.c_str()) != 0) {
            DBSELECTDLL(engine(), previous);
            return out;
        }
        const int16_t fields = DBFIELDCOUNTDLL(engine());
        for (DBTOPDLL(engine()); !DBEOFDLL(engine()); DBSKIPDLL(engine(), 1)) {
            Record r;
            for (int16_t f = 0; f < fields; ++f) {
                // Ten characters, the longest name a DBF field can have, and the terminator.
                char name[11] = {};
                DBFIELDNAMEDLL(engine(), f, name);
                // The length is given because the bytes of an R field may include zeros, which
                // would cut a plain C string short.
                r[name] = std::string(DBADLL(engine(), f), size_t(DBLDLL(engine(), f)));
            }
            out.push_back(r);
        }
        DBUSEDLL(engine(), "");
        DBSELECTDLL(engine(), previous);
        return out;
    }
    // A field that is absent or not 8 bytes long gives 0 instead of failing.
    static double real(const Record &r, const std::string &field) {
        double v = 0;
        const auto it = r.find(field);
        if (it != r.end() && it->second.size() == sizeof v)
            std::memcpy(&v, it->second.data(), sizeof v);
        return v;
    }

    static std::string clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }

    // A closing line end adds no empty entry: "a\r\nb\r\n" and "a\r\nb" both give two lines.
    static std::vector<std::string> lines_of(const std::string &text) {
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find("\r\n", at);
            out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
        return out;
    }

    // A number as the engine formats it into a column of width.
    static std::string number(double v, int width, int decimals) {
        std::string text(size_t(width), ' ');
        FLOATTOSTR(v, text.data(), int16_t(width), int16_t(decimals));
        return text;
    }
    // Fills with blanks up to width and cuts anything longer, as a C field does.
    static std::string padded(const std::string &s, size_t width) {
        std::string out = s;
        out.resize(width, ' ');
        return out;
    }

    // Declared before p, so the directory exists when the program starts and outlives it.
    TempDir dir;
    ProgramDriver p;

private:
    std::filesystem::path saved_;
};

}  // namespace tess::test
