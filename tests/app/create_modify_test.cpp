// Creating and restructuring tables through the program: the field list's
// rules as a table, the "CREATE" dialog's editing and refusals, a table
// created with every field type and then restructured with its data
// converted and its index rebuilt (judged by the independent checker and
// read by Debian's python3-dbf), a table open in the running environment
// refused, and the read-only structure view.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dialogs/database_dialogs.h"
#include "app/shell/commands.h"
#include "app/utilities/create_modify.h"
#include "app/utilities/field_lines.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using app::FieldCheck;
using app::FieldDef;
using platform::qt::IDCANCEL;
using platform::qt::IDOK;
using platform::qt::TemplateDialog;

// Two refusals share this text: a width or decimal count that CREATE cannot accept, and an empty
// table name given to view_structure.
const QString kInvalid = QStringLiteral("Invalid Information");

// Lines are written with field_line and read back with parse_field_line. The name is left out of
// the comparison because the line holds it in lower case, so "Amount" comes back as "amount".
TEST(FieldLines, LinesChecksAndTheDescription) {
    struct LineCase {
        FieldDef field;
        std::string line;
    };
    // A line is the lower-case name padded to ten columns, a tab, the type letter, a tab and the
    // numbers. The width is right-aligned in three columns and the decimals in two, so N 10,2 ends
    // in " 10", a tab and " 2 ". Date, logical, memo and real fields show blanks instead of a
    // width.
    const LineCase lines[] = {
        {{"Amount", 'N', 10, 2}, "amount    \tn\t 10\t 2 "}, {{"NAME", 'C', 30, 0}, "name      \tc\t 30\t    "},
        {{"born", 'D', 8, 0}, "born      \td\t    "},        {{"ok", 'L', 1, 0}, "ok        \tl\t    "},
        {{"notes", 'M', 10, 0}, "notes     \tm\t    "},      {{"ratio", 'R', 8, 0}, "ratio     \tr\t    "},
    };
    std::vector<std::string> all;
    for (const LineCase &c : lines) {
        EXPECT_EQ(app::field_line(c.field), c.line);
        const std::optional<FieldDef> back = app::parse_field_line(c.line);
        // Stops before the optional is read, since dereferencing an empty one is undefined.
        ASSERT_TRUE(back) << c.line;
        EXPECT_EQ(back->type, c.field.type);
        // The "born" line carries no width, yet 8 is expected back: the parser has to supply the
        // fixed width from the type letter, as it does 1 for logical, 10 for memo and 8 for real.
        EXPECT_EQ(back->length, c.field.length);
        EXPECT_EQ(back->decimals, c.field.decimals);
        all.push_back(c.line);
    }
    all.push_back(" ");  // the insertion line adds nothing
    EXPECT_FALSE(app::parse_field_line(" "));
    // The description is the lines joined in order with each tab turned into a blank, so the
    // columns keep their widths. The " " line at the end of the list adds nothing to it.
    EXPECT_EQ(app::structure_description(all),
              "amount     n  10  2 name       c  30     born       d     ok         l     notes      m     "
              "ratio      r     ");

    struct CheckCase {
        FieldDef field;
        FieldCheck expected;
    };
    // The rows sit on both sides of each limit. Ten name characters pass and eleven fail, a
    // character width of 255 passes while 0 and 256 fail, and decimals must stay below the width,
    // so 5,4 passes and 5,5 does not. A type of 0 stands for no type chosen.
    const CheckCase checks[] = {
        {{"", 'C', 10, 0}, FieldCheck::NoName},
        {{"first name", 'C', 10, 0}, FieldCheck::InvalidName},
        {{"first-name", 'C', 10, 0}, FieldCheck::InvalidName},
        {{"abcdefghijk", 'C', 10, 0}, FieldCheck::InvalidName},  // 11 characters
        {{"abcdefghij", 'C', 10, 0}, FieldCheck::Ok},
        {{"Cust_No2", 'C', 10, 0}, FieldCheck::Ok},
        {{"x", 0, 10, 0}, FieldCheck::NoType},
        {{"x", 'C', 0, 0}, FieldCheck::InvalidWidth},
        {{"x", 'C', 256, 0}, FieldCheck::InvalidWidth},
        {{"x", 'C', 255, 0}, FieldCheck::Ok},
        {{"x", 'N', 5, 5}, FieldCheck::InvalidWidth},
        {{"x", 'N', 5, 4}, FieldCheck::Ok},
        {{"x", 'N', 5, -1}, FieldCheck::InvalidWidth},
    };
    for (const CheckCase &c : checks)
        EXPECT_EQ(app::check_field(c.field), c.expected) << c.field.name << " " << c.field.length;
}

// Types a field into "CREATE" and sets it.
void set_field(TemplateDialog &d, const char *name, int type, const char *width = "", const char *decimals = "") {
    // The name goes in first because Set is disabled in a fresh dialog with no name, and the type
    // comes before the numbers because it decides which number boxes can be filled.
    d.set_text(app::kCreateName, QString::fromLatin1(name));
    d.press(type);
    // Asked after the type is pressed, since date and memo disable the width box and show their
    // own value. A width passed for such a type is ignored, while an enabled box is overwritten
    // even with the default empty text.
    if (d.is_enabled(app::kCreateWidth))
        d.set_text(app::kCreateWidth, QString::fromLatin1(width));
    if (d.is_enabled(app::kCreateDecimals))
        d.set_text(app::kCreateDecimals, QString::fromLatin1(decimals));
    // Set may refuse the field with a message box, and nothing is returned here, so callers judge
    // the outcome by the list or by the recorded boxes.
    d.press(app::kCreateSet);
}

// Returns the raw bytes of a field in the current record, padding blanks included. The length
// comes from DBLDLL because fields lie side by side in the record with no terminator. A null
// address gives an empty string, and the copy stays valid when the record changes.
std::string field_bytes(uint16_t h, int16_t field) {
    const char *p = DBADLL(h, field);
    return p ? std::string(p, size_t(DBLDLL(h, field))) : std::string();
}

class CreateModify : public ::testing::Test {
protected:
    void SetUp() override {
        // A test before this one may have left the process in a directory
        // that is gone; this one starts from its own either way.
        std::error_code ec;
        // With an error code this returns an empty path instead of throwing when the directory no
        // longer exists. TearDown tests for that empty path.
        saved_ = fs::current_path(ec);
        // The canonical absolute path is kept because the index checker and the Python process are
        // given full file names built from it.
        root_ = fs::canonical(dir_.path()).string();
        fs::current_path(root_);
        // A fatal failure in SetUp keeps the test body from running, so no test sends commands to
        // a program that did not start. TearDown still restores the directory.
        ASSERT_TRUE(p.started());
    }
    void TearDown() override {
        std::error_code ec;
        if (!saved_.empty())
            fs::current_path(saved_, ec);
    }

    // 216 on the table named: "OPENDB" accepts it, then "CREATE" runs step.
    void create_modify(const char *name, const ProgramDriver::DialogStep &step) {
        // Both steps are handed over before the command is sent, because the dialogs run while
        // send is at work. They are used in order: the first fills in OPENDB, the second gets the
        // CREATE dialog that follows.
        p.on_dialogs({[name](TemplateDialog &d) {
                          d.set_text(app::kOpenDbName, QString::fromLatin1(name));
                          d.press(IDOK);
                      },
                      step});
        p.send(app::kCmdCreateModify);
    }

    // The record's fields as the python3-dbf module of Debian reads them.
    std::string python_reads(const std::string &table) {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import dbf, sys\n"
                                 "t = dbf.Table(sys.argv[1]); t.open()\n"
                                 "print(';'.join(t.field_names))\n"
                                 "for r in t:\n"
                                 "    print('|'.join(str(v).strip() for v in r))\n"),
                  QString::fromStdString(table)});
        // A timeout or an interpreter that cannot be started ends here. The returned text cannot
        // equal the expected listing, so the comparison fails and shows the reason.
        if (!py.waitForFinished(60000))
            return "python did not finish";
        // Error output is appended so that a traceback, such as one for a module that is not
        // installed, appears in the failed comparison.
        return (py.readAllStandardOutput() + py.readAllStandardError()).toStdString();
    }

    // Members are destroyed in reverse order, so the program goes before the directory its files
    // live in. TearDown has already left that directory by then.
    TempDir dir_;
    fs::path saved_;
    std::string root_;
    ProgramDriver p;
};

TEST_F(CreateModify, TheFieldListIsEditedAndRefusesWhatItCannotStore) {
    // Nothing there yet: the user agrees to create it, then cancels.
    p.answer({TESS_IDYES});
    // Declared outside the step because the list is captured while the dialog is open and compared
    // once more after it has closed.
    QStringList lines;
    create_modify("fresh", [&](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("fresh.dbf"));
        EXPECT_EQ(list_items(d, app::kCreateFields), QStringList{" "});
        EXPECT_FALSE(d.is_enabled(app::kCreateSet));
        EXPECT_EQ(d.check(app::kCreateCharacter), 1);
        set_field(d, "Amount", app::kCreateNumeric, "10", "2");
        EXPECT_EQ(list_items(d, app::kCreateFields), (QStringList{"amount    \tn\t 10\t 2 ", " "}));
        // The line after the stored one is selected and loaded: the blank
        // one, with empty fields.
        EXPECT_EQ(d.selection(app::kCreateFields), 1);
        EXPECT_TRUE(d.text(app::kCreateName).isEmpty());
        // Another name goes before the selected line; the same name (in
        // any case) changes it in place.
        d.set_selection(app::kCreateFields, 0);
        // The selection is moved by the test, so the notice that loads the chosen line into the
        // boxes is sent by hand.
        d.notify(app::kCreateFields, platform::qt::LBN_SELCHANGE);
        EXPECT_EQ(d.text(app::kCreateName), QStringLiteral("amount"));
        EXPECT_EQ(d.check(app::kCreateNumeric), 1);
        EXPECT_EQ(d.text(app::kCreateDecimals), QStringLiteral("2"));
        set_field(d, "born", app::kCreateDate);
        // The list is now born, amount, blank, so index 1 is the amount line. No notice is needed,
        // as set_field overwrites the boxes anyway. "AMOUNT" matches that line whatever the case
        // and turns N 10,2 into C 12 in place.
        d.set_selection(app::kCreateFields, 1);
        set_field(d, "AMOUNT", app::kCreateCharacter, "12");
        // Date and memo show their fixed widths, disabled.
        d.set_selection(app::kCreateFields, 0);
        d.notify(app::kCreateFields, platform::qt::LBN_SELCHANGE);
        EXPECT_EQ(d.text(app::kCreateWidth), QStringLiteral("8"));
        EXPECT_FALSE(d.is_enabled(app::kCreateWidth));
        // Pressing a type alone changes the width shown, here from 8 to 10. The list changes only
        // with Set, so born stays a date.
        d.press(app::kCreateMemo);
        EXPECT_EQ(d.text(app::kCreateWidth), QStringLiteral("10"));
        // Refusals keep the list as it is.
        d.set_selection(app::kCreateFields, 2);
        lines = list_items(d, app::kCreateFields);
        // The five refusals cover a width over 255, decimals equal to the width, a blank in the
        // name, a hyphen in the name and an eleventh character. The first two give the general
        // message, the other three quote the name.
        set_field(d, "wide", app::kCreateCharacter, "256");
        set_field(d, "cents", app::kCreateNumeric, "5", "5");
        set_field(d, "first name", app::kCreateCharacter, "5");
        set_field(d, "first-name", app::kCreateCharacter, "5");
        set_field(d, "abcdefghijk", app::kCreateCharacter, "5");
        EXPECT_EQ(list_items(d, app::kCreateFields), lines);
        // Clear the field lines, then OK on an empty list.
        d.set_selection(app::kCreateFields, 0);
        // Two presses suffice without selecting again: the first removes born, the second the
        // amount line that moved up into its place, and the blank insertion line remains.
        d.press(app::kCreateClear);
        d.press(app::kCreateClear);
        EXPECT_EQ(list_items(d, app::kCreateFields), QStringList{" "});
        d.set_text(app::kCreateName, QString());
        // This answers the "Are you sure" that OK asks first. The empty list is refused after
        // that, so the dialog is still open and has to be cancelled.
        p.answer({TESS_IDYES});
        d.press(IDOK);
        EXPECT_FALSE(d.ended());
        d.press(IDCANCEL);
    });
    EXPECT_EQ(lines, (QStringList{"born      \td\t    ", "amount    \tc\t 12\t    ", " "}));
    QStringList texts;
    for (const auto &b : p.boxes())
        texts << b.text;
    EXPECT_EQ(texts,
              (QStringList{"File fresh.dbf not found. Do you want to create it", kInvalid, kInvalid,
                           "Field 'first name' is invalid", "Field 'first-name' is invalid",
                           "Field 'abcdefghijk' is invalid", "Are you sure", "At least one field must be defined"}));
    // Agreeing to create the table in OPENDB writes nothing by itself, so Cancel in CREATE leaves
    // no file behind.
    EXPECT_FALSE(fs::exists("fresh.dbf"));
}

TEST_F(CreateModify, ATableOfEveryTypeIsCreatedThenRestructuredWithItsIndexRebuilt) {
    // The answers are for, in order, creating the missing table, confirming the structure and the
    // closing success message, which is therefore box number 2 counted from 0.
    p.answer({TESS_IDYES, TESS_IDYES, TESS_IDOK});
    create_modify("EVERY", [&](TemplateDialog &d) {
        set_field(d, "name", app::kCreateCharacter, "20");
        set_field(d, "amount", app::kCreateNumeric, "10", "2");
        set_field(d, "born", app::kCreateDate);
        set_field(d, "flag", app::kCreateLogical);
        set_field(d, "notes", app::kCreateMemo);
        set_field(d, "ratio", app::kCreateReal);
        set_field(d, "code", app::kCreateCharacter, "8");
        d.press(IDOK);
    });
    ASSERT_EQ(p.boxes().size(), 3u);
    // A name without extension is taken in lower case with ".dbf".
    EXPECT_EQ(p.boxes()[2].text, QStringLiteral("Data Base 'every.dbf' created/modified successfully"));
    ASSERT_TRUE(fs::exists("every.dbf"));
    // The memo field needs this second file, as memo text is stored outside the table's records.
    ASSERT_TRUE(fs::exists("every.dbt"));

    // Records, and an index on the name, as a user's work leaves them.
    const uint16_t h = p.app().engine;
    struct Row {
        const char *name, *amount, *born, *flag, *notes;
        double ratio;
        const char *code;
    };
    // The rows are picked for the conversion: names longer than the later ten characters, a
    // negative amount, a blank date and flag, an empty note and a ratio with four decimals. They
    // are not in name order, so a sound index has to sort them.
    const Row rows[] = {
        {"ZULU YANKEE XRAY WHI", "    123.45", "19991231", "T", "first note", 1.5, "C1"},
        {"ALPHA BRAVO", "     -7.10", "20240229", "F", "", -0.25, "C2"},
        {"MIKE NOVEMBER OSCAR", "   9999.99", "        ", " ", "a longer second note", 1234.5678, "C3"},
        {"ALPHA AARDVARK", "      0.00", "20000101", "T", "last", 0, "C4"},
    };
    const int16_t area = DBFREEDLL(h);
    DBSELECTDLL(h, area);
    ASSERT_EQ(DBUSEDLL(h, "EVERY.DBF"), 0);
    ASSERT_EQ(DBFIELDCOUNTDLL(h), 7);
    for (const Row &r : rows) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        // A real field holds the eight bytes of a double, so the value is copied straight into the
        // record buffer. The append has to come first, since it makes the new record the current
        // one.
        std::memcpy(DBADLL(h, 5), &r.ratio, sizeof r.ratio);
        ASSERT_EQ(DBREPLACEDLL(h, 0, r.name), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 1, r.amount), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 2, r.born), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 3, r.flag), 0);
        ASSERT_EQ(DBSETFIELDDLL(h, 4, r.notes), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 6, r.code), 0);
    }
    ASSERT_EQ(DBINDEXDLL(h, "EVERYNM.NTX", "NAME"), 0);
    // The table must be closed before CREATE gets it, because OPENDB refuses one that is still
    // open.
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    // The environment knows the table with its index; it is not running.
    app::DatabaseEntry db;
    db.table.set("EVERY.DBF");
    db.alias.set("EVERY");
    db.main = 1;
    app::IndexEntry ix;
    ix.file_name.set("EVERYNM.NTX");
    ix.key.set("NAME");
    db.indexes.push_back(ix);
    p.app().env.databases.push_back(db);

    // Shorten the name, give amount three decimals, make ratio numeric,
    // rename code to ref and add a memo field.
    QStringList shown;
    // Only two answers this time, the confirmation and the success message: the table exists, so
    // the question about creating it does not come. With the three earlier boxes that makes five.
    p.answer({TESS_IDYES, TESS_IDOK});
    create_modify("every", [&](TemplateDialog &d) {
        shown = list_items(d, app::kCreateFields);
        EXPECT_TRUE(d.is_enabled(app::kCreateSet));
        EXPECT_EQ(d.text(app::kCreateName), QStringLiteral("name"));
        // The first line is loaded on opening. Setting it selects the next one, so amount can be
        // set straight after. The line for ratio has to be chosen because born, flag and notes lie
        // between.
        set_field(d, "name", app::kCreateCharacter, "10");
        set_field(d, "amount", app::kCreateNumeric, "12", "3");
        ASSERT_TRUE(choose_item(d, app::kCreateFields, QStringLiteral("ratio     \tr\t    ")));
        set_field(d, "ratio", app::kCreateNumeric, "10", "3");
        // A new name goes before the selected line: the old one is cleared.
        set_field(d, "ref", app::kCreateCharacter, "8");
        ASSERT_TRUE(choose_item(d, app::kCreateFields, QStringLiteral("code      \tc\t  8\t    ")));
        // Clearing code selects the blank line at the end, so extra is added last and the final
        // order is the one in the names array below.
        d.press(app::kCreateClear);
        set_field(d, "extra", app::kCreateMemo);
        d.press(IDOK);
    });
    EXPECT_EQ(shown, (QStringList{"name      \tc\t 20\t    ", "amount    \tn\t 10\t 2 ", "born      \td\t    ",
                                  "flag      \tl\t    ", "notes     \tm\t    ", "ratio     \tr\t    ",
                                  "code      \tc\t  8\t    ", " "}));
    ASSERT_EQ(p.boxes().size(), 5u);
    EXPECT_EQ(p.boxes()[4].text, QStringLiteral("Data Base 'every.dbf' created/modified successfully"));

    // The data as the conversion rules make it, in the stored form.
    DBSETDLL(h, TESS_SET_LOCAL_NUMBERS, 0);
    DBSELECTDLL(h, area);
    ASSERT_EQ(DBUSEDLL(h, "EVERY.DBF"), 0);
    ASSERT_EQ(DBFIELDCOUNTDLL(h), 8);
    const char *names[] = {"NAME", "AMOUNT", "BORN", "FLAG", "NOTES", "RATIO", "REF", "EXTRA"};
    const char types[] = "CNDLMNCM";
    const int lengths[] = {10, 12, 8, 1, 10, 10, 8, 10};
    for (int16_t f = 0; f < 8; ++f) {
        // Ten characters are the longest field name, and the eleventh byte holds the terminator.
        char name[11] = {};
        DBFIELDNAMEDLL(h, f, name);
        EXPECT_STREQ(name, names[f]);
        EXPECT_EQ(DBTYPEDLL(h, f), types[f]);
        EXPECT_EQ(DBLDLL(h, f), lengths[f]);
    }
    const char *amounts[] = {"     123.450", "      -7.100", "    9999.990", "       0.000"};
    // Doubles become right-aligned text ten wide with three decimals, rounded and not cut:
    // 1234.5678 gives "  1234.568".
    const char *ratios[] = {"     1.500", "    -0.250", "  1234.568", "     0.000"};
    ASSERT_EQ(DBRECCOUNTDLL(h), 4);
    for (int r = 0; r < 4; ++r) {
        ASSERT_EQ(DBGOTODLL(h, r + 1), 0);
        // Shortening keeps the first ten characters, so "ALPHA AARDVARK" becomes "ALPHA AARD". No
        // name here is shorter than that, so the expected text needs no padding.
        EXPECT_EQ(field_bytes(h, 0), std::string(rows[r].name).substr(0, 10)) << r;
        EXPECT_EQ(field_bytes(h, 1), amounts[r]);
        EXPECT_EQ(field_bytes(h, 2), rows[r].born);
        EXPECT_EQ(field_bytes(h, 3), rows[r].flag);
        EXPECT_EQ(field_bytes(h, 5), ratios[r]);
        // Data is carried over by field name. For the table ref is a new field and code a removed
        // one, so C1 to C4 do not move across and ref holds eight blanks.
        EXPECT_EQ(field_bytes(h, 6), std::string(8, ' '));
    }
    ASSERT_EQ(DBCLOSEDLL(h), 0);

    // The index was rebuilt from the new records: sound, with keys of the
    // new length in name order.
    const NtxCheck check = check_ntx(root_ + "/EVERYNM.NTX");
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.key_size, 10);
    std::vector<std::string> keys;
    for (const auto &e : check.entries)
        keys.push_back(e.key);
    // The keys are cut to ten characters like the field, and come in name order although the
    // records are stored as ZULU, ALPHA BRAVO, MIKE, ALPHA AARDVARK.
    EXPECT_EQ(keys, (std::vector<std::string>{"ALPHA AARD", "ALPHA BRAV", "MIKE NOVEM", "ZULU YANKE"}));

    // Another reader of the format agrees.
    EXPECT_EQ(python_reads(root_ + "/every.dbf"),
              "name;amount;born;flag;notes;ratio;ref;extra\n"
              "ZULU YANKE|123.45|1999-12-31|True|first note|1.5||\n"
              "ALPHA BRAV|-7.1|2024-02-29|False||-0.25||\n"
              "MIKE NOVEM|9999.99|None|None|a longer second note|1234.568||\n"
              "ALPHA AARD|0.0|2000-01-01|True|last|0.0||\n");
}

TEST_F(CreateModify, ATableOpenInTheRunningEnvironmentIsNotRestructured) {
    write_rows("OPEN.DBF", {{"NAME", 'C', 10}}, {{"bob"}});
    const uint16_t h = p.app().engine;
    DBSELECTDLL(h, DBFREEDLL(h));
    ASSERT_EQ(DBUSEDLL(h, "OPEN.DBF"), 0);
    // The flag is set directly, with no environment started; together with the table open in the
    // engine it makes the situation OPENDB has to refuse.
    p.app().running = 1;
    p.on_dialogs({[](TemplateDialog &d) {
        d.set_text(app::kOpenDbName, QStringLiteral("open"));
        d.press(IDOK);
        EXPECT_FALSE(d.ended());
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdCreateModify);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("This file is already opened.  Its structure cannot be modified"));
    // OPENDB alone was seen: the refusal comes before CREATE is opened, so no structure was
    // offered for editing.
    EXPECT_EQ(p.dialogs_seen(), std::vector<QString>{"OPENDB"});
}

TEST_F(CreateModify, TheStructureViewShowsEachFieldReadOnly) {
    fs::create_directory("sub");
    // A table without records is enough, as the view reads only the field definitions. It lies in
    // a subdirectory to show that the title drops the path.
    write_rows("sub/PARTS.DBF", {{"NAME", 'C', 12}, {"QTY", 'N', 6, 2}, {"WHEN", 'D', 8}, {"OK", 'L', 1}}, {});
    p.on_dialogs({[](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("PARTS.DBF"));
        EXPECT_EQ(list_items(d, app::kStructureFields), (QStringList{"NAME", "QTY", "WHEN", "OK"}));
        // The first field is shown without a choice being made. Widths are padded to three columns
        // and decimals to two, and a character field leaves the decimals empty.
        EXPECT_EQ(d.text(app::kStructureType), QStringLiteral("Characters"));
        EXPECT_EQ(d.text(app::kStructureWidth), QStringLiteral(" 12"));
        EXPECT_EQ(d.text(app::kStructureDecimals), QString());
        for (int id : {app::kStructureType, app::kStructureWidth, app::kStructureDecimals})
            EXPECT_FALSE(d.is_enabled(id));
        ASSERT_TRUE(choose_item(d, app::kStructureFields, QStringLiteral("QTY")));
        EXPECT_EQ(d.text(app::kStructureType), QStringLiteral("Numeric"));
        EXPECT_EQ(d.text(app::kStructureWidth), QStringLiteral("  6"));
        EXPECT_EQ(d.text(app::kStructureDecimals), QStringLiteral(" 2"));
        ASSERT_TRUE(choose_item(d, app::kStructureFields, QStringLiteral("WHEN")));
        EXPECT_EQ(d.text(app::kStructureType), QStringLiteral("Date"));
        d.press(IDOK);
    }});
    // The view has to open the table to read its fields. The selected area and the count of open
    // files are compared afterwards to prove that it put both back.
    const int16_t area = DBAREADLL(p.app().engine);
    app::view_structure(p.app(), "sub\\PARTS.DBF");
    EXPECT_EQ(DBAREADLL(p.app().engine), area);
    EXPECT_EQ(DBFILESOPENEDDLL(p.app().engine), 0);
    // A missing file and an empty name each give one box and open no dialog, so STRUCTURE is still
    // seen just once.
    app::view_structure(p.app(), "nope.dbf");
    app::view_structure(p.app(), "");
    ASSERT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("File nope.dbf not found"));
    EXPECT_EQ(p.boxes()[1].text, kInvalid);
    EXPECT_EQ(p.dialogs_seen(), std::vector<QString>{"STRUCTURE"});
}

}  // namespace
}  // namespace tess::test
