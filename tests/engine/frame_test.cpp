// The engine instance: settings, areas and aliases, the error report and
// the recovery point, the name-to-path list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/frame.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// Drives one engine instance through its exported calls, using the handle a fixture or a local
// Engine supplies. A call's return value often can't tell failure from an ordinary answer, so many
// tests read the stored result code straight after it. The error report tests make their own
// instance and switch showing errors on where the report itself is under test; the answer to a
// report has to be queued before the call that fails. The values put into a message come from
// msg(), which is reached without a handle.
const std::vector<FieldSpec> kPeople = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};

// Members are destroyed in reverse order, so the engine goes before the directory that holds its
// tables.
struct FrameTest : ::testing::Test {
    TempDir dir;
    Engine engine;
    std::string table(const std::string &name) {
        std::string path = dir.file(name);
        write_table(path, kPeople, {{{"Ann", "31"}}, {{"Bob", "42"}}});
        return path;
    }
};

TEST_F(FrameTest, SettingsByNumber) {
    uint16_t h = engine.h;
    // Initial values: as passed to DBINITDLL, range trimming 1, odometer 100.
    struct Case {
        int16_t setting;
        int16_t initial;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}, {10, 1}, {12, 0}, {13, 0}, {14, 100}, {15, 0}};
    // A setting is put back before the next one is tried, since one can change another, as shared
    // does with exclusive below.
    for (const Case &c : cases) {
        EXPECT_EQ(DBGETDLL(h, c.setting), c.initial) << "setting " << c.setting;
        EXPECT_EQ(DBSETDLL(h, c.setting, 7), c.initial) << "setting " << c.setting;
        EXPECT_EQ(DBGETDLL(h, c.setting), 7) << "setting " << c.setting;
        DBSETDLL(h, c.setting, c.initial);
    }
    // 7, 8, 9 and unknown numbers are not settings.
    for (int16_t n : {7, 8, 9, 0, 16, -1, 999}) {
        // The 0 read back afterwards shows that the 5 was not stored.
        EXPECT_EQ(DBSETDLL(h, n, 5), 0);
        EXPECT_EQ(DBGETDLL(h, n), 0);
    }
    // Shared clears exclusive.
    DBSETDLL(h, TESS_SET_EXCLUSIVE, 1);
    DBSETDLL(h, TESS_SET_SHARED, 1);
    EXPECT_EQ(DBGETDLL(h, TESS_SET_EXCLUSIVE), 0);
    // The returned 1 is the old value: switching shared on cleared exclusive but kept shared
    // itself.
    EXPECT_EQ(DBSETDLL(h, TESS_SET_SHARED, 0), 1);
}

TEST_F(FrameTest, AreaSettingsNeedATable) {
    uint16_t h = engine.h;
    DBSELECTDLL(h, 2);
    // 0 is also a valid value of this setting, so the result code 64 is what tells that area 2 has
    // no table.
    EXPECT_EQ(DBGETDLL(h, TESS_SET_COMMIT_AFTER_WRITE), 0);
    EXPECT_EQ(DBGETRESULTDLL(h), 64);
    EXPECT_EQ(DBSETDLL(h, TESS_SET_TERMINATED, 1), 0);
    EXPECT_EQ(DBGETRESULTDLL(h), 64);

    // The defaults must be set before the table is opened, because the area takes its own values
    // from them at that point.
    DBSETDLL(h, TESS_SET_TERMINATED_DEFAULT, 1);
    DBSETDLL(h, TESS_SET_COMMIT_DEFAULT, 1);
    ASSERT_EQ(DBUSEDLL(h, table("P.DBF").c_str()), 0);
    EXPECT_EQ(DBGETDLL(h, TESS_SET_TERMINATED), 1);
    EXPECT_EQ(DBGETDLL(h, TESS_SET_COMMIT_AFTER_WRITE), 1);
    EXPECT_EQ(DBSETDLL(h, TESS_SET_TERMINATED, 0), 1);
    EXPECT_EQ(DBGETDLL(h, TESS_SET_TERMINATED), 0);
}

TEST_F(FrameTest, SelectingAreas) {
    uint16_t h = engine.h;
    EXPECT_EQ(DBSELECTDLL(h, 3), 0);
    EXPECT_EQ(DBAREADLL(h), 3);
    for (int16_t bad : {int16_t(-1), int16_t(16)}) {
        // A refused selection returns the area still selected, here 3. The error is in the result
        // code, and the number asked for is in msg().L.
        EXPECT_EQ(DBSELECTDLL(h, bad), 3);
        EXPECT_EQ(DBGETRESULTDLL(h), 68);
        EXPECT_EQ(tess::engine::msg().L, bad);
        EXPECT_EQ(DBAREADLL(h), 3);
    }
    EXPECT_EQ(DBAREADLL(0), 0);
}

TEST_F(FrameTest, AreasAndAliases) {
    uint16_t h = engine.h;
    std::string path = table("PEOPLE.DBF");
    // As an argument, -1 starts the search from the first area; as an answer, it means no further
    // area has a table.
    EXPECT_EQ(DBNEXTAREADLL(h, -1), -1);
    DBSELECTDLL(h, 3);
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    EXPECT_EQ(DBNEXTAREADLL(h, -1), 3);
    EXPECT_EQ(DBNEXTAREADLL(h, 3), -1);
    EXPECT_EQ(DBFILESOPENEDDLL(h), 1);

    // Room for an alias of 32 characters and the terminator.
    char alias[33];
    DBGETALIASDLL(h, alias);
    EXPECT_STREQ(alias, "PEOPLE");  // base name, no directory, no extension
    EXPECT_EQ(DBSEARCHALIASDLL(h, "people"), 3);
    EXPECT_EQ(DBSETALIASDLL(h, "staff"), 0);
    DBGETALIASDLL(h, alias);
    EXPECT_STREQ(alias, "STAFF");
    EXPECT_EQ(DBSEARCHALIASDLL(h, "Staff"), 3);
    EXPECT_EQ(DBSEARCHALIASDLL(h, "PEOPLE"), -1);

    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    // Areas 0, 1 and 3 now hold tables, so the lowest free one is 2.
    EXPECT_EQ(DBFREEDLL(h), 2);
    // The 40 letters are cut to 32 and stored in upper case.
    EXPECT_EQ(DBSETALIASDLL(h, std::string(40, 'x').c_str()), 0);
    DBGETALIASDLL(h, alias);
    EXPECT_EQ(std::string(alias), std::string(32, 'X'));

    DBSELECTDLL(h, 5);
    EXPECT_EQ(DBSETALIASDLL(h, "X"), 64);
    DBGETALIASDLL(h, alias);
    EXPECT_STREQ(alias, "");
}

TEST_F(FrameTest, NoFreeArea) {
    Engine small(2);
    std::string path = table("T.DBF");
    for (int16_t n = 0; n < 2; ++n) {
        DBSELECTDLL(small.h, n);
        ASSERT_EQ(DBUSEDLL(small.h, path.c_str()), 0);
    }
    EXPECT_EQ(DBFREEDLL(small.h), -1);
    EXPECT_EQ(DBGETRESULTDLL(small.h), 98);
}

TEST_F(FrameTest, ResultCaptionCatchAndParserEnvironment) {
    uint16_t h = engine.h;
    EXPECT_EQ(DBOK(), 1);
    EXPECT_EQ(DBGETRESULTDLL(0), 64);
    EXPECT_EQ(DBSETRESULTDLL(h, 12), 0);
    // Setting the result returns the one before it, so the 12 comes back here.
    EXPECT_EQ(DBSETRESULTDLL(h, 0), 12);

    char caption[65];
    DBGETCAPTIONDLL(h, caption);
    EXPECT_STREQ(caption, "Velthorne DB");
    DBSETCAPTIONDLL(h, std::string(70, 'c').c_str());
    DBGETCAPTIONDLL(h, caption);
    EXPECT_EQ(std::string(caption), std::string(64, 'c'));

    EXPECT_EQ(DBSETCATCHDLL(h, 77), 0);
    EXPECT_EQ(DBGETCATCHDLL(h), 77);
    // No recovery point was made for 77, so it is taken out again before an error could make use
    // of it.
    DBSETCATCHDLL(h, 0);

    EXPECT_NE(DBGETPARSERENVDLL(h), 0);
    EXPECT_EQ(DBGETPARSERENVDLL(0), 0);
}

TEST_F(FrameTest, NameToPathList) {
    uint16_t h = engine.h;
    char buf[65] = "MISSING.DBF";
    // The buffer carries the name in and the path out; a name not in the list leaves it unchanged
    // and returns 0.
    EXPECT_EQ(DBGETPATHDLL(h, buf), 0);
    EXPECT_STREQ(buf, "MISSING.DBF");

    std::string real = table("REAL.DBF");
    DBSETPATHDLL(h, "CLIENTS.DBF", "/nowhere/OLD.DBF");
    DBSETPATHDLL(h, "clients.dbf", real.c_str());
    std::snprintf(buf, sizeof buf, "Clients.Dbf");
    // Both nodes match whatever the case of the name. The return value is the length of the path,
    // which has to fit the 65-byte buffer for this to hold.
    EXPECT_EQ(DBGETPATHDLL(h, buf), static_cast<int16_t>(real.size()));
    EXPECT_EQ(std::string(buf), real);  // newest node first

    // Opening goes through the list after the default extension.
    ASSERT_EQ(DBUSEDLL(h, "CLIENTS"), 0);
    // The first name padded to the field's width of 10, which proves that REAL.DBF was opened
    // under the listed name.
    EXPECT_EQ(tess::test::field_text(h, 0), "Ann       ");

    DBCLEARPATHDLL(h);
    std::snprintf(buf, sizeof buf, "CLIENTS.DBF");
    EXPECT_EQ(DBGETPATHDLL(h, buf), 0);
}

TEST(ErrorReport, ComposedTextOfError64) {
    Engine engine;
    DBSELECTDLL(engine.h, 5);
    DBSETDLL(engine.h, TESS_SET_SHOW_ERRORS, 1);
    // Queued first, because the report takes its answer while the failing call is still running.
    TESSPUSHANSWERDLL(TESS_IDYES);
    EXPECT_EQ(DBFIELDCOUNTDLL(engine.h), 0);
    EXPECT_EQ(DBGETRESULTDLL(engine.h), 64);
    char shown[512];
    TESSLASTMESSAGEDLL(shown, sizeof shown);
    // The area number is padded to six places and the error code to three, hence "[     5]" and "#
    // 64".
    EXPECT_STREQ(shown,
                 "Velthorne DB\n"
                 "Error in function\n"
                 "DBFieldCount\n"
                 "Error # 64\n"
                 "\n"
                 "No file is in the area [     5]\n"
                 "\n"
                 "Continue running the program");
}

TEST(ErrorReport, PlaceholdersAndCodesWithoutText) {
    tess::engine::msg().D = "C:\\DATA\\X.DBF";
    tess::engine::msg().F = "AMOUNT";
    EXPECT_EQ(tess::engine::compose_message(66, 7),
              "Error in function\nDBField\nError # 66\n\n"
              "The field [AMOUNT] does not exist in the file\n[C:\\DATA\\X.DBF]\n"
              "\nContinue running the program");
    // A code without a text of its own has no explanatory line.
    EXPECT_EQ(tess::engine::compose_message(521, 94),
              "Error in function\nDBParserCompile\nError #521\n\nContinue running the program");
    // The text never outgrows the 256-byte buffer.
    tess::engine::msg().D = std::string(64, 'd');
    tess::engine::msg().I = std::string(64, 'i');
    // Two values of 64 characters make 128 before any fixed text; 255 leaves one byte for the
    // terminator.
    EXPECT_LE(tess::engine::compose_message(104, 13).size(), 255u);
}

TEST(ErrorReport, NoUnwindsToTheRecoveryPoint) {
    Engine engine;
    DBSETDLL(engine.h, TESS_SET_SHOW_ERRORS, 1);
    uint16_t rp = TESSNEWCATCHDLL();
    ASSERT_NE(rp, 0);
    DBSETCATCHDLL(engine.h, rp);
    bool after = false;
    // TessCatch returns the error code when the report unwinds to its recovery point, so the
    // assignment after the failing call is skipped.
    int16_t code = TessCatch(rp, [&] {
        TESSPUSHANSWERDLL(TESS_IDNO);
        DBSELECTDLL(engine.h, 99);
        after = true;
    });
    EXPECT_EQ(code, 68);
    EXPECT_FALSE(after);
    // The instance stays usable.
    EXPECT_EQ(DBSELECTDLL(engine.h, 1), 0);
    // The instance lets go of the recovery point before it is freed, so that no later error can
    // unwind to it.
    DBSETCATCHDLL(engine.h, 0);
    TESSFREECATCHDLL(rp);
}

TEST(ErrorReport, NoWithoutRecoveryPointEndsTheProgramWithStatus1) {
    // Answering No without a recovery point ends the whole process, so this runs in a child and is
    // judged by its exit status; carrying on would give 0.
    int status = run_child([] {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();  // the program ends on the spot, owning what it had
#endif
        Engine engine;
        DBSETDLL(engine.h, TESS_SET_SHOW_ERRORS, 1);
        TESSPUSHANSWERDLL(TESS_IDNO);
        DBSELECTDLL(engine.h, 99);
        return 0;  // not reached
    });
    EXPECT_EQ(status, 1);
}

TEST(ErrorReport, NotShownWithShowErrorsOff) {
    Engine engine;
    char before[512], after[512];
    DBSETDLL(engine.h, TESS_SET_SHOW_ERRORS, 1);
    DBSELECTDLL(engine.h, 98);  // shown and answered with the default, Yes
    TESSLASTMESSAGEDLL(before, sizeof before);
    DBSETDLL(engine.h, TESS_SET_SHOW_ERRORS, 0);
    // The error is still recorded as 68, but the last message stays that of area 98.
    EXPECT_EQ(DBSELECTDLL(engine.h, 99), 0);
    EXPECT_EQ(DBGETRESULTDLL(engine.h), 68);
    TESSLASTMESSAGEDLL(after, sizeof after);
    EXPECT_STREQ(before, after);
    // Makes sure the first report was really captured, as two empty texts would also compare
    // equal.
    EXPECT_NE(std::string(before).find("[    98]"), std::string::npos);
}

}  // namespace
