// Small tables for the tests of the table commands.
//
//   area 1  CLIENT  CNO N 4, NAME C 10, AMOUNT N 8 2; index CNAME on NAME
//           1 SMITH 50.00   2 JONES 150.00   3 BROWN 250.50
//           4 ADAMS 80.00   5 MILLER 120.00
//           (NAME order: ADAMS 4, BROWN 3, JONES 2, MILLER 5, SMITH 1)
//   area 2  ORDERS  CNO N 4, ITEM C 8, QTY N 4; no index
//           1: 3 BOLT 10    2: 1 NUT 5    3: 5 SCREW 7
//   area 3  NOTES   NOTE C 10, TEXT M; two records, empty memo texts
//   ITEMS   (not open) CODE C 4; two records
//
// The tables are opened through the engine, so no alias variable exists
// until a script uses USE.  Texts of scripts write %D for the directory.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <strings.h>

#include <string>

#include "language/run_fixture.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {

// The file of dir whose name is name ignoring case, or empty.
inline std::string file_ignoring_case(const TempDir &dir, const std::string &name) {
    std::string out;
    if (DIR *d = opendir(dir.path().c_str())) {
        while (const dirent *e = readdir(d))
            if (strcasecmp(e->d_name, name.c_str()) == 0)
                out = dir.file(e->d_name);
        closedir(d);
    }
    return out;
}

class TableTest : public RunTest {
protected:
    TempDir dir;

    void SetUp() override {
        RunTest::SetUp();
        write_rows(dir.file("client.dbf"), {{"CNO", 'N', 4}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}},
                   {{"1", "SMITH", "50.00"},
                    {"2", "JONES", "150.00"},
                    {"3", "BROWN", "250.50"},
                    {"4", "ADAMS", "80.00"},
                    {"5", "MILLER", "120.00"}});
        write_rows(dir.file("orders.dbf"), {{"CNO", 'N', 4}, {"ITEM", 'C', 8}, {"QTY", 'N', 4}},
                   {{"3", "BOLT", "10"}, {"1", "NUT", "5"}, {"5", "SCREW", "7"}});
        write_rows(dir.file("items.dbf"), {{"CODE", 'C', 4}}, {{"A1"}, {"B2"}});
        ASSERT_EQ(DBCREATEDLL(engine, dir.file("notes").c_str(), "NOTE C 10 TEXT M"), 0);

        ASSERT_EQ(DBSELECTDLL(engine, 0), 0);
        ASSERT_EQ(DBUSEDLL(engine, dir.file("client.dbf").c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(engine, dir.file("cname.ntx").c_str(), "NAME"), 0);
        DBSELECTDLL(engine, 1);
        ASSERT_EQ(DBUSEDLL(engine, dir.file("orders.dbf").c_str()), 0);
        DBSELECTDLL(engine, 2);
        ASSERT_EQ(DBUSEDLL(engine, dir.file("notes.dbf").c_str()), 0);
        ASSERT_EQ(DBAPPENDDLL(engine), 0);
        ASSERT_EQ(DBAPPENDDLL(engine), 0);
        DBSELECTDLL(engine, 0);
    }

    // The text with every %D replaced by the directory.
    std::string in_dir(std::string text) const {
        for (size_t at; (at = text.find("%D")) != std::string::npos;)
            text.replace(at, 2, dir.path());
        return text;
    }

    // Runs a script that must succeed.
    Value ok(const std::string &text) {
        Value v = run(in_dir(text));
        EXPECT_EQ(v.code, 0) << text << ": " << v.message;
        return v;
    }

    // The file of the directory whose name is name ignoring case (the
    // commands upper-case the names they are given), or empty.
    std::string found(const std::string &name) const { return file_ignoring_case(dir, name); }

    // The record number and state of engine area n, selecting back.
    int32_t recno_in(int16_t n) {
        int16_t old = DBSELECTDLL(engine, n);
        int32_t r = DBRECNODLL(engine);
        DBSELECTDLL(engine, old);
        return r;
    }
};

}  // namespace tess::test
