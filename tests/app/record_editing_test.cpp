// Editing records through the users' dialogs, on the running program:
// a chain of two dialogs with a validation, a required and a protected
// control; Cancel leaving the record and the files as they were; a new
// record through the default dialog of a table with every field type,
// its keys in every open index; permissions and on-entry expressions of
// a chain; and a record another process holds locked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "app/userdialogs/attach_dialog.h"
#include "app/userdialogs/dialog_runtime.h"
#include "app/userdialogs/record_editing.h"
#include "platform/qt/window_styles.h"
#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::qt;
using app::ControlRecord;
using app::DialogRecord;

// Every control needs these two bits to be created and seen inside its dialog, so control() adds
// them and its callers pass only the bits of their own class.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// The record stores narrower types than the parameters, so each value is cast down: ids, positions
// and sizes have to fit 16 bits. Fields not set here keep the defaults of ControlRecord, and
// callers change them on the returned copy.
ControlRecord control(ControlClass cls, int id, int x, int y, int cx, int cy, uint32_t style) {
    ControlRecord c;
    c.control_class = static_cast<uint8_t>(cls);
    c.id = static_cast<int16_t>(id);
    c.x = static_cast<int16_t>(x);
    c.y = static_cast<int16_t>(y);
    c.width = static_cast<int16_t>(cx);
    c.height = static_cast<int16_t>(cy);
    c.style = kChild | style;
    return c;
}

// Takes the same y as the edit beside it and centres itself on it: an edit at y 4 with height 12
// covers 4 to 16, the label 6 to 14. All labels share the id -1, so a test cannot address one by
// its id.
ControlRecord label(const char *text, int x, int y, int cx) {
    ControlRecord c = control(ControlClass::Static, -1, x, y + 2, cx, 8, SS_RIGHT);
    c.content = text;
    return c;
}

// An edit filled from the field and writing back into it.
ControlRecord field_edit(int id, const char *field, int x, int y, int cx) {
    ControlRecord c = control(ControlClass::Edit, id, x, y, cx, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    // With this set, value_from is an expression to evaluate. It names the alias CLIENT outright,
    // so these edits work only with a table defined under that alias.
    c.value_is_expression = 1;
    c.value_from.text = std::string("CLIENT->") + field;
    // The way back takes the bare field name, without the alias that the expression above carries.
    c.field_name.set(field);
    return c;
}

// The button with IDOK gets the default style, any other id the plain one, so a dialog built here
// has one default button as long as it has one OK.
ControlRecord push_button(int id, const char *caption, int x, int y) {
    ControlRecord c =
        control(ControlClass::Button, id, x, y, 40, 14, WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
    c.content = caption;
    return c;
}

// The name is what chain entries and dialogs_seen() refer to, the title is what the window shows.
// The list of controls is taken by value and moved into the record, and its order is kept: tests
// reach the name edit as controls[1], behind its label.
DialogRecord dialog(const char *name, const char *title, int cx, int cy, std::vector<ControlRecord> controls) {
    DialogRecord d;
    d.name.set(name);
    d.title.set(title);
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.x = 20;
    d.y = 20;
    d.width = static_cast<int16_t>(cx);
    d.height = static_cast<int16_t>(cy);
    d.controls = std::move(controls);
    controls.clear();
    return d;
}

// A dialog with nothing but OK and Cancel.
DialogRecord buttons_only(const char *name) {
    return dialog(name, name, 120, 40, {push_button(IDOK, "OK", 10, 10), push_button(IDCANCEL, "Cancel", 60, 10)});
}

// Without a permission the expression stays empty, and the tests expect such a dialog to be shown
// in any mode.
app::DialogChainEntry chain_entry(const char *name, const char *permission = nullptr) {
    app::DialogChainEntry e;
    e.dialog.set(name);
    if (permission)
        e.permission.text = permission;
    return e;
}

// The name dialog: the name is required and has at least three letters;
// it is shown only while the record is being updated.
DialogRecord name_dialog() {
    // A copy of this control goes into the list below, so its required flag and validation have to
    // be set before the dialog is built.
    ControlRecord name = field_edit(100, "NAME", 50, 4, 80);
    name.required = 1;
    // The expression looks at the field, not at the edit. Typing "jo" over a stored "bob" can
    // therefore fail only if the typed text is in the record buffer before the validation runs:
    // the length is then 2, where "bob" would give 3 and pass.
    name.validation.text = "LEN(TRIM(CLIENT->NAME)) > 2";
    DialogRecord d = dialog(
        "NAMES", "Client name", 180, 50,
        {label("&Name:", 2, 4, 44), name, push_button(IDOK, "OK", 40, 28), push_button(IDCANCEL, "Cancel", 90, 28)});
    // MODE is a parser variable that exists while edit_record runs and holds its mode letter; the
    // tests check that it is gone afterwards.
    d.on_entry.text = "MODE = \"U\"";
    return d;
}

// The amount dialog: the code is shown but protected.
DialogRecord amount_dialog() {
    // Ids from 200 keep this dialog's controls apart from the name dialog's 100, which matters
    // because both dialogs are open at the same time.
    ControlRecord code = field_edit(200, "CODE", 50, 4, 30);
    code.is_protected = 1;
    return dialog("AMOUNTS", "Client amount", 180, 64,
                  {label("&Code:", 2, 4, 44), code, label("&Amount:", 2, 20, 44), field_edit(201, "AMOUNT", 50, 20, 40),
                   push_button(IDOK, "OK", 40, 42), push_button(IDCANCEL, "Cancel", 90, 42)});
}

// The widths decide the expected texts. NAME is padded to 12 characters; AMOUNT has 5 places with
// 2 decimals, so 7.5 is stored as " 7.50", 99.99 is the largest value that fits, and 12345 does
// not.
const std::vector<FieldSpec> kClientFields = {{"NAME", 'C', 12}, {"CODE", 'C', 4}, {"AMOUNT", 'N', 5, 2}};

// Every test runs in a scratch directory of its own, with the program
// started and its tables opened in their work areas as Run opens them.
class RecordEditing : public ::testing::Test {
protected:
    // The order matters: the tests define their tables by relative names, so the scratch directory
    // has to be the current one before the program starts and opens anything.
    void SetUp() override {
        // The directory the test started in, when it still exists.
        std::error_code ignored;
        // The overload with an error code gives an empty path instead of throwing when the current
        // directory has been removed; TearDown looks for that empty path.
        saved_ = fs::current_path(ignored);
        root_ = fs::canonical(dir_.path()).string();
        fs::current_path(root_);
        driver_ = std::make_unique<ProgramDriver>();
        ASSERT_TRUE(p().started());
    }
    // The program goes first, while its relative file names still lead to the scratch directory.
    // The process then leaves that directory before dir_ is destroyed, which happens with the
    // fixture, after TearDown.
    void TearDown() override {
        driver_.reset();
        std::error_code ignored;
        fs::current_path(saved_.empty() ? fs::temp_directory_path() : saved_, ignored);
    }

    // Valid only between SetUp and TearDown, since it dereferences driver_.
    ProgramDriver &p() { return *driver_; }
    uint16_t engine() { return p().app().engine; }
    // Gives the absolute path, for the test's own engines, the child process and direct reads of a
    // file. The environment's entries hold the bare names instead.
    std::string file(const std::string &name) const { return root_ + "/" + name; }

    // A database entry for table with its indexes (name, key).
    int define(const char *table, const char *alias, std::vector<std::pair<const char *, const char *>> indexes = {}) {
        // Adding an entry can move the whole vector, which would leave references to earlier
        // entries dangling. For that reason the function returns the index, and callers look the
        // entry up again. Nothing is opened or created on disk here; open() does that.
        app::DatabaseEntry &db = p().app().env.databases.emplace_back();
        db.table.set(table);
        db.alias.set(alias);
        db.main = 1;
        for (const auto &[name, key] : indexes) {
            app::IndexEntry &i = db.indexes.emplace_back();
            i.file_name.set(name);
            i.key.set(key);
        }
        return static_cast<int>(p().app().env.databases.size() - 1);
    }

    // Opens a database's table in a free work area with its alias, the
    // alias variable and its indexes (built when missing), the first index
    // controlling.
    void open(int database) {
        app::DatabaseEntry &db = p().app().env.databases[size_t(database)];
        // A negative area means that none is free. The ASSERT macros in this helper return from
        // open() alone: the test is marked as failed but goes on after the call.
        const int16_t area = DBFREEDLL(engine());
        ASSERT_GE(area, 0);
        DBSELECTDLL(engine(), area);
        // Kept in the entry because close(), record_buffer() and the calls of run_dialog find the
        // table again through it.
        db.area = area;
        ASSERT_EQ(DBUSEDLL(engine(), db.table.str().c_str()), 0);
        ASSERT_EQ(DBSETALIASDLL(engine(), db.alias.str().c_str()), 0);
        // The environment may be used only between this lock and the unlock below. When the lock
        // gives null there is nothing to unlock, so leaving through the ASSERT is right.
        TessParserEnv *env = DBPARSERLOCKENV(p().app().parser_env);
        ASSERT_NE(env, nullptr);
        // The alias variable counts work areas from 1 while the engine counts from 0: area 0 gives
        // 1.0. It is passed as the 8 raw bytes of a double, which fits the type 'R'.
        const double number = area + 1;
        DBPARSERADDVAR(env, db.alias.str().c_str(), 'R', reinterpret_cast<const char *>(&number), 8, 0);
        DBPARSERUNLOCKENV(p().app().parser_env);
        std::string list;
        for (const app::IndexEntry &i : db.indexes) {
            // An index file that is already there is used as it is. Only a missing one is built,
            // from the table just opened in the selected area.
            if (!fs::exists(i.file_name.str())) {
                ASSERT_EQ(DBINDEXDLL(engine(), i.file_name.str().c_str(), i.key.str().c_str()), 0);
            }
            // All indexes are opened by one call that takes the names separated by blanks, and
            // their order in the entry makes the first one the controlling index.
            list += i.file_name.str() + " ";
        }
        if (!list.empty()) {
            ASSERT_EQ(DBUSEINDEXDLL(engine(), list.c_str()), 0);
        }
    }

    // DBCLOSEDLL is given no area and works on the selected one, so the database's own area is
    // selected first; an edit may have left another one selected.
    void close(int database) {
        DBSELECTDLL(engine(), p().app().env.databases[size_t(database)].area);
        ASSERT_EQ(DBCLOSEDLL(engine()), 0);
    }

    // Returns a copy, so a test can take it before an edit and compare it afterwards. The length
    // is given explicitly because a record may hold zero bytes, for example in a real. The
    // database's area stays selected.
    std::string record_buffer(int database) {
        DBSELECTDLL(engine(), p().app().env.databases[size_t(database)].area);
        return std::string(DBBUFFERADLL(engine()), size_t(DBRECSIZEDLL(engine())));
    }

    // The fields of record n of a table as stored, read by an engine of
    // the test's own.
    std::vector<std::string> stored(const std::string &table, int32_t n) {
        Engine e(16, 1, 0);
        std::vector<std::string> fields;
        // A table that does not open or a record that is not there gives an empty list, which then
        // fails the caller's comparison with the expected fields.
        if (DBUSEDLL(e.h, table.c_str()) != 0 || DBGOTODLL(e.h, n) != 0)
            return fields;
        for (int16_t f = 0; f < DBFIELDCOUNTDLL(e.h); ++f)
            fields.push_back(field_text(e.h, f));
        return fields;
    }

    // A position of 0 is a valid find, so only a negative result means that the variable is
    // missing.
    bool variable_exists(const char *name) {
        TessParserEnv *env = DBPARSERLOCKENV(p().app().parser_env);
        const bool found = env && DBPARSERSEEKVAR(env, name) >= 0;
        if (env)
            DBPARSERUNLOCKENV(p().app().parser_env);
        return found;
    }

    // The list grows over the whole test, in the order the boxes were shown; a second edit in the
    // same test adds to it.
    std::vector<QString> box_texts() {
        std::vector<QString> out;
        for (const MessageBoxRecord &b : p().boxes())
            out.push_back(b.text);
        return out;
    }

    // Members are destroyed in reverse order, so the driver at the end goes before the directory
    // at the start, should it still be there.
    TempDir dir_;
    fs::path saved_;
    std::string root_;
    std::unique_ptr<ProgramDriver> driver_;
};

// One edit is driven through every refusal and then stored. The handlers of on_dialogs serve the
// dialogs in the order they open, and the result is checked in the message boxes, the table and
// the index.
TEST_F(RecordEditing, AChainOfTwoDialogsChecksProtectsAndStoresTheRecord) {
    write_rows(file("CLIENT.DBF"), kClientFields, {{"ann", "A1", "1.50"}, {"bob", "B2", "2.25"}});
    const int db = define("CLIENT.DBF", "CLIENT", {{"NAMES.NTX", "UPPER(NAME)"}});
    open(db);
    app::AppState &a = p().app();
    a.env.dialogs = {name_dialog(), amount_dialog()};
    a.env.databases[0].chain = {chain_entry("NAMES"), chain_entry("AMOUNTS")};
    // The browse window's current row shows record 2.
    a.env.databases[0].rows[0] = 1;
    a.env.databases[0].rows[1] = 2;
    // Rows count from 0 and records from 1: row 1 holds record 2, which is why the dialog below
    // has to open with "bob" and not "ann".
    a.env.databases[0].current_row = 1;
    a.env.databases[0].rows_filled = 2;

    // One answer for each of the four boxes listed in expected below. The name that is too short
    // takes none, because that refusal is silent.
    p().answer({TESS_IDOK, TESS_IDOK, TESS_IDOK, TESS_IDOK});
    bool second_shown = false;
    p().on_dialogs({[&](TemplateDialog &d) {
                        EXPECT_EQ(d.windowTitle(), QStringLiteral("Client name"));
                        EXPECT_EQ(d.text(100).trimmed(), QStringLiteral("bob"));
                        // Too short: the validation keeps the dialog open, silently.
                        d.set_text(100, QStringLiteral("jo"));
                        d.press(IDOK);
                        EXPECT_FALSE(d.ended());
                        EXPECT_TRUE(p().boxes().empty());
                        // Required: blanks count as empty.
                        d.set_text(100, QStringLiteral("   "));
                        d.press(IDOK);
                        EXPECT_FALSE(d.ended());
                        // A character code page 1252 cannot hold is refused by name.
                        d.set_text(100, QStringLiteral("Zo\u00eb \u03a9"));
                        d.press(IDOK);
                        EXPECT_FALSE(d.ended());
                        EXPECT_EQ(d.focus_id(), 100);
                        // This name passes both checks: U+00EB exists in code page 1252 as the
                        // single byte EB, so the name has three characters and satisfies the
                        // validation's "> 2".
                        d.set_text(100, QStringLiteral("Zo\u00eb"));
                        // The second dialog runs inside this call, from the first one's OK. When
                        // press returns, the second handler has finished, and only then has the
                        // first dialog ended.
                        d.press(IDOK);
                        EXPECT_TRUE(second_shown);
                        EXPECT_TRUE(d.ended());
                    },
                    [&](TemplateDialog &d) {
                        second_shown = true;
                        EXPECT_EQ(d.text(200).trimmed(), QStringLiteral("B2"));
                        EXPECT_FALSE(d.is_enabled(200));
                        d.set_text(201, QStringLiteral("12345"));  // N 5 2 cannot hold it
                        d.press(IDOK);
                        EXPECT_FALSE(d.ended());
                        EXPECT_EQ(d.focus_id(), 201);
                        d.set_text(201, QStringLiteral("1x"));
                        d.press(IDOK);
                        EXPECT_FALSE(d.ended());
                        d.set_text(201, QStringLiteral("7.5"));
                        d.press(IDOK);
                        EXPECT_TRUE(d.ended());
                    }});
    EXPECT_TRUE(app::edit_record(a, nullptr, db, 'U', false));
    EXPECT_EQ(p().unexpected_dialogs(), 0);
    EXPECT_EQ(p().unexpected_boxes(), 0);
    const std::vector<QString> expected = {
        QStringLiteral("This field has to be informed"),
        QStringLiteral("Invalid characters in [Zo\u00eb \u03a9]. Only the characters of the Windows character set "
                       "can be stored"),
        QStringLiteral("Data will be lost"),
        QStringLiteral("Invalid Information"),
    };
    EXPECT_EQ(box_texts(), expected);
    EXPECT_FALSE(variable_exists("MODE"));

    // The program closes the table before an engine of the test's own reads the files, so what is
    // compared is what reached the disk.
    close(db);
    EXPECT_EQ(stored(file("CLIENT.DBF"), 1), (std::vector<std::string>{"ann         ", "A1  ", " 1.50"}));
    EXPECT_EQ(stored(file("CLIENT.DBF"), 2), (std::vector<std::string>{"Zo\xEB         ", "B2  ", " 7.50"}));
    // The key has to follow the field. UPPER turns the byte EB into CB, and the new key sorts
    // behind "ANN". Two entries, not three, show that the old key "BOB" was removed.
    const NtxCheck names = check_ntx(file("NAMES.NTX"));
    EXPECT_EQ(names.error, "");
    ASSERT_EQ(names.entries.size(), 2u);
    EXPECT_EQ(names.entries[1].record, 2u);
    EXPECT_EQ(names.entries[1].key, "ZO\xCB         ");
}

TEST_F(RecordEditing, CancelLeavesTheRecordAndTheFilesAsTheyWere) {
    write_rows(file("CLIENT.DBF"), kClientFields, {{"ann", "A1", "1.50"}, {"bob", "B2", "2.25"}});
    const int db = define("CLIENT.DBF", "CLIENT", {{"NAMES.NTX", "UPPER(NAME)"}});
    open(db);
    // The copies are taken after open(), because the index file is only built there.
    const std::string table = read_file(file("CLIENT.DBF"));
    const std::string index = read_file(file("NAMES.NTX"));
    const std::string record = record_buffer(db);
    app::AppState &a = p().app();
    a.env.dialogs = {name_dialog(), amount_dialog()};
    a.env.databases[0].chain = {chain_entry("NAMES"), chain_entry("AMOUNTS")};

    p().on_dialogs({[&](TemplateDialog &d) {
                        // Four letters satisfy the validation, so OK reaches the second dialog
                        // with a changed name already entered; the Cancel that follows has to undo
                        // that as well.
                        d.set_text(100, QStringLiteral("dave"));
                        d.press(IDOK);
                        // The second was cancelled: this one is open again.
                        EXPECT_FALSE(d.ended());
                        d.press(IDCANCEL);
                        EXPECT_TRUE(d.ended());
                    },
                    [&](TemplateDialog &d) {
                        d.set_text(201, QStringLiteral("9"));
                        d.press(IDCANCEL);
                    }});
    EXPECT_FALSE(app::edit_record(a, nullptr, db, 'U', false));
    // NAMES appears once: coming back from the second dialog continues the first, it does not open
    // it anew.
    EXPECT_EQ(p().dialogs_seen(), (std::vector<QString>{"NAMES", "AMOUNTS"}));
    // The buffer is compared while the table is open, the files only after closing, so that a
    // change still waiting to be written would show up in them.
    EXPECT_EQ(record_buffer(db), record);
    EXPECT_FALSE(variable_exists("MODE"));
    close(db);
    EXPECT_EQ(read_file(file("CLIENT.DBF")), table);
    EXPECT_EQ(read_file(file("NAMES.NTX")), index);
}

TEST_F(RecordEditing, OkWithoutAChangeWritesNothingButRunsThePostScriptum) {
    write_rows(file("CLIENT.DBF"), kClientFields, {{"ann", "A1", "1.50"}});
    const int db = define("CLIENT.DBF", "CLIENT");
    open(db);
    const std::string table = read_file(file("CLIENT.DBF"));
    app::AppState &a = p().app();
    a.env.dialogs = {name_dialog()};
    // The assignment leaves a trace that outlives the edit. It also needs MODE, so the post
    // scriptum has to run before that variable is removed.
    a.env.dialogs[0].post_scriptum.text = "M->EDITED := MODE";
    a.env.databases[0].chain = {chain_entry("NAMES")};
    p().on_dialogs({[&](TemplateDialog &d) { d.press(IDOK); }});
    EXPECT_TRUE(app::edit_record(a, nullptr, db, 'U', false));
    EXPECT_TRUE(variable_exists("EDITED"));
    close(db);
    EXPECT_EQ(read_file(file("CLIENT.DBF")), table);
}

TEST_F(RecordEditing, ANewRecordThroughTheDefaultDialogOfEveryFieldType) {
    {
        // The inner block ends this engine's life before the program opens the same table.
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, file("ALL.DBF").c_str(), "NAME C 8 AMOUNT N 7 2 BORN D ACTIVE L NOTES M RATE R"), 0);
        ASSERT_EQ(DBUSEDLL(e.h, file("ALL.DBF").c_str()), 0);
        for (const char *name : {"kim", "lee"}) {
            ASSERT_EQ(DBAPPENDDLL(e.h), 0);
            ASSERT_EQ(DBREPLACEDLL(e.h, 0, name), 0);
        }
    }
    // No chain and no dialog is defined, so edit_record has to build a dialog from the table's
    // fields. The second index is not the controlling one and must receive the new key all the
    // same.
    const int db = define("ALL.DBF", "ALL", {{"ALLNAME.NTX", "UPPER(NAME)"}, {"ALLAMT.NTX", "AMOUNT"}});
    app::AppState &a = p().app();
    a.env.databases[0].caption.set("Everything");
    open(db);
    // The library itself turns the date into the text to be typed, so the test does not depend on
    // the order or separators of the date format. Eleven bytes hold ten characters and the
    // terminator.
    char born[11] = {};
    DATETOSTR("19991231", born);

    // The ids of the generated controls run from 100 in field order: 100 is NAME, 103 ACTIVE, 105
    // RATE.
    p().on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Everything"));
        EXPECT_EQ(d.control_class(103), ControlClass::Button);  // the logical's check box
        EXPECT_EQ(d.text(100).trimmed(), QString());            // a blank record
        d.set_text(100, QStringLiteral("a much longer name"));  // cut to the field
        d.set_text(101, QStringLiteral("3.25"));
        d.set_text(102, QString::fromLatin1(born));
        d.set_check(103, 1);
        d.set_text(104, QStringLiteral("a memo text"));
        d.set_text(105, QStringLiteral("2.5"));
        d.press(IDOK);
        EXPECT_TRUE(d.ended());
    }});
    EXPECT_TRUE(app::edit_record(a, nullptr, db, 'N', true));
    EXPECT_EQ(p().unexpected_boxes(), 0);
    EXPECT_EQ(p().dialogs_seen(), (std::vector<QString>{"ALL1"}));
    ASSERT_EQ(a.env.databases[0].chain.size(), 1u);
    EXPECT_EQ(a.env.databases[0].chain[0].dialog.str(), "ALL1");
    ASSERT_EQ(a.env.dialogs.size(), 1u);
    // That is 13: a label and a control for each of the six fields, plus OK and Cancel, less one
    // because the check box of the logical field needs no separate label.
    EXPECT_EQ(a.env.dialogs[0].controls.size(), size_t(2 * 6 + 2 - 1));
    EXPECT_TRUE(a.dirty);
    close(db);

    Engine e;
    ASSERT_EQ(DBUSEDLL(e.h, file("ALL.DBF").c_str()), 0);
    ASSERT_EQ(DBRECCOUNTDLL(e.h), 3);
    ASSERT_EQ(DBGOTODLL(e.h, 3), 0);
    EXPECT_EQ(field_text(e.h, 0), "a much l");
    EXPECT_EQ(field_text(e.h, 1), "   3.25");
    EXPECT_EQ(field_text(e.h, 2), "19991231");
    EXPECT_EQ(field_text(e.h, 3), "T");
    char memo[64] = {};
    // The call returns the length of the memo, 11 here, and the text is then built from that many
    // bytes.
    EXPECT_EQ(DBGETFIELDDLL(e.h, 4, memo, sizeof memo), 11);
    EXPECT_EQ(std::string(memo, 11), "a memo text");
    double rate = 0;
    // A real lies in the record as the raw bytes of a double at an address that need not be
    // aligned, so it is copied out and not read through a pointer.
    std::memcpy(&rate, DBADLL(e.h, 5), sizeof rate);
    EXPECT_EQ(rate, 2.5);
    // Finding record 3 in both files shows that the append updated every open index, not just the
    // controlling one.
    for (const char *index : {"ALLNAME.NTX", "ALLAMT.NTX"}) {
        SCOPED_TRACE(index);
        const NtxCheck c = check_ntx(file(index));
        EXPECT_EQ(c.error, "");
        ASSERT_EQ(c.entries.size(), 3u);
        EXPECT_TRUE(std::any_of(c.entries.begin(), c.entries.end(), [](const NtxEntry &n) { return n.record == 3; }));
    }
}

// A real shows without its fraction and a date with a two-digit year:
// written back as shown they would lose the fraction and the century.
TEST_F(RecordEditing, DatesAndRealsLeftAloneKeepWhatTheRecordHolds) {
    {
        Engine e;
        ASSERT_EQ(DBCREATEDLL(e.h, file("KEEP.DBF").c_str(), "NAME C 8 BORN D RATE R"), 0);
        ASSERT_EQ(DBUSEDLL(e.h, file("KEEP.DBF").c_str()), 0);
        ASSERT_EQ(DBAPPENDDLL(e.h), 0);
        ASSERT_EQ(DBREPLACEDLL(e.h, 0, "kim"), 0);
        ASSERT_EQ(DBREPLACEDLL(e.h, 1, "20150601"), 0);
        const double rate = 4.75;
        // The value goes straight into the record buffer, past DBREPLACEDLL, so DBUPDATEBUFFERDLL
        // follows to tell the engine about the change.
        std::memcpy(DBADLL(e.h, 2), &rate, sizeof rate);
        ASSERT_EQ(DBUPDATEBUFFERDLL(e.h), 0);
    }
    const int db = define("KEEP.DBF", "KEEP");
    open(db);
    const std::string table = read_file(file("KEEP.DBF"));
    p().on_dialogs({[&](TemplateDialog &d) {
        // Typing the name that is already stored touches an edit without changing the record. The
        // comparison of the whole file below then catches a date or a real rewritten from its
        // shortened display.
        d.set_text(100, QStringLiteral("kim"));
        d.press(IDOK);
    }});
    EXPECT_TRUE(app::edit_record(p().app(), nullptr, db, 'U', false));
    close(db);
    EXPECT_EQ(read_file(file("KEEP.DBF")), table);
}

TEST_F(RecordEditing, PermissionsAndOnEntryDecideWhatIsShown) {
    write_rows(file("CLIENT.DBF"), kClientFields, {{"ann", "A1", "1.50"}});
    const int db = define("CLIENT.DBF", "CLIENT");
    open(db);
    app::AppState &a = p().app();
    a.env.dialogs = {buttons_only("D1"), buttons_only("D2"), buttons_only("D3"), buttons_only("HIDDEN")};
    a.env.dialogs[3].on_entry.text = ".F.";
    // In mode 'U' the permission of D2 is false, so OK in D1 leads directly to D3. HIDDEN is left
    // out of the chain because it is run on its own below.
    a.env.databases[0].chain = {chain_entry("D1"), chain_entry("D2", "MODE = \"N\""), chain_entry("D3")};

    p().on_dialogs({[&](TemplateDialog &d) {
                        d.press(IDOK);
                        EXPECT_FALSE(d.ended());  // the third was cancelled
                        d.press(IDCANCEL);
                    },
                    [&](TemplateDialog &d) {
                        EXPECT_EQ(d.name(), QStringLiteral("D3"));
                        d.press(IDCANCEL);
                    }});
    EXPECT_FALSE(app::edit_record(a, nullptr, db, 'U', false));
    EXPECT_EQ(p().dialogs_seen(), (std::vector<QString>{"D1", "D3"}));

    // A dialog whose on-entry yields false never appears.
    EXPECT_EQ(app::run_dialog(a, nullptr, "hidden", a.env.databases[0].area), 0);
    // The count stays at the two dialogs of the edit. The lower-case "hidden" did find HIDDEN, or
    // a "not found" box would stand before the one expected for NOPE.
    EXPECT_EQ(p().dialogs_seen().size(), 2u);
    p().answer({TESS_IDOK});
    EXPECT_EQ(app::run_dialog(a, nullptr, "NOPE", a.env.databases[0].area), 0);
    EXPECT_EQ(box_texts(), (std::vector<QString>{QStringLiteral("Dialog Box 'NOPE' not found")}));
}

// An error inside a dialog answered No ends that dialog and the edit, and
// nothing beyond: the run stays open and the program's recovery point is
// registered again.
TEST_F(RecordEditing, AnErrorAnsweredNoEndsTheDialogNotTheRun) {
    write_rows(file("CLIENT.DBF"), kClientFields, {{"ann", "A1", "1.50"}});
    const int db = define("CLIENT.DBF", "CLIENT");
    open(db);
    const std::string record = record_buffer(db);
    app::AppState &a = p().app();
    int closed = 0;
    // Replaces the program's own way of closing a run with a counter, so the test can prove that
    // the error did not reach that far.
    a.parts.close_run = [&closed](app::AppState &) { ++closed; };
    a.env.dialogs = {name_dialog()};
    // Index 1 is the name edit; index 0 is its label. The function does not exist, so the error
    // comes up when OK runs the validation.
    a.env.dialogs[0].controls[1].validation.text = "NOSUCHFUNCTION(1)";
    a.env.databases[0].chain = {chain_entry("NAMES")};
    p().answer({TESS_IDNO});
    p().on_dialogs({[&](TemplateDialog &d) {
        d.set_text(100, QStringLiteral("anna"));
        d.press(IDOK);
    }});
    EXPECT_FALSE(app::edit_record(a, nullptr, db, 'U', false));
    EXPECT_EQ(p().boxes().size(), 1u);
    EXPECT_EQ(p().unexpected_boxes(), 0);
    EXPECT_EQ(closed, 0);
    // The dialog has a recovery point of its own while it runs. Were it still registered after the
    // dialog is gone, a later error would unwind into a finished call.
    EXPECT_EQ(DBGETCATCHDLL(engine()), a.recovery);
    EXPECT_EQ(record_buffer(db), record);
    EXPECT_FALSE(variable_exists("MODE"));
    // Answered Yes, the validation that cannot be compiled checks nothing
    // and OK goes on: the parser works again after the unwind.
    p().answer({TESS_IDYES});
    p().on_dialogs({[&](TemplateDialog &d) {
        d.set_text(100, QStringLiteral("anna"));
        d.press(IDOK);
    }});
    EXPECT_TRUE(app::edit_record(a, nullptr, db, 'U', false));
    // Two in all: the one answered No and the one answered Yes.
    EXPECT_EQ(p().boxes().size(), 2u);
    close(db);
    EXPECT_EQ(stored(file("CLIENT.DBF"), 1), (std::vector<std::string>{"anna        ", "A1  ", " 1.50"}));
}

TEST_F(RecordEditing, ARecordAnotherProcessHoldsLockedIsNotEdited) {
    write_rows(file("CLIENT.DBF"), kClientFields, {{"ann", "A1", "1.50"}, {"bob", "B2", "2.25"}});
    // Both lines exist before the child starts, so that parent and child share them: ready reports
    // that the lock is held, release ends it.
    Line ready, release;
    const pid_t child = start_child([&] {
        Engine e(16, 1, 0);
        // If a step fails the child returns without sending, and the parent's check for 'r' stops
        // the test before it relies on a lock that is not there.
        if (DBUSEDLL(e.h, file("CLIENT.DBF").c_str()) != 0 || DBGOTODLL(e.h, 1) != 0 || DBLOCKDLL(e.h) != 0)
            return 1;
        ready.send('r');
        release.receive(20);
        return 0;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(ready.receive(), 'r');

    // Has to come before open(): sharing is settled when the table is opened, and the child
    // already has the file open.
    DBSETDLL(engine(), TESS_SET_SHARED, 1);
    const int db = define("CLIENT.DBF", "CLIENT");
    open(db);
    // Makes sure that the program stands on the very record the child has locked; no browse row is
    // set here that would choose another.
    ASSERT_EQ(DBRECNODLL(engine()), 1);
    app::AppState &a = p().app();
    a.env.dialogs = {name_dialog()};
    a.env.databases[0].chain = {chain_entry("NAMES")};
    const std::string table = read_file(file("CLIENT.DBF"));
    const std::string record = record_buffer(db);

    p().answer({TESS_IDOK});
    EXPECT_FALSE(app::edit_record(a, nullptr, db, 'U', false));
    // The lock is tried before anything is shown, so the user never types into a record that
    // cannot be written.
    EXPECT_TRUE(p().dialogs_seen().empty());
    ASSERT_EQ(p().boxes().size(), 1u);
    EXPECT_TRUE(p().boxes()[0].text.contains(QStringLiteral("another user"))) << p().boxes()[0].text.toStdString();
    EXPECT_TRUE(p().boxes()[0].text.contains(QStringLiteral("CLIENT.DBF"), Qt::CaseInsensitive));
    EXPECT_EQ(record_buffer(db), record);
    EXPECT_EQ(read_file(file("CLIENT.DBF")), table);

    // Once the other process lets go, the record is edited and written.
    release.send('x');
    // Waiting for the child to end, and not just sending the signal, guarantees that the lock is
    // gone before the second edit tries it.
    EXPECT_EQ(wait_child(child, 20), 0);
    p().on_dialogs({[&](TemplateDialog &d) {
        d.set_text(100, QStringLiteral("anna"));
        d.press(IDOK);
    }});
    EXPECT_TRUE(app::edit_record(a, nullptr, db, 'U', false));
    // Read while the program still has the table open, so the edit must have written the record by
    // itself, without help from a close.
    EXPECT_EQ(stored(file("CLIENT.DBF"), 1), (std::vector<std::string>{"anna        ", "A1  ", " 1.50"}));
}

// The chain editor: Set and Clear on the chain itself, OK keeping it and
// marking the environment changed, Cancel putting it back.
TEST_F(RecordEditing, TheChainIsEditedInTheAttachDialog) {
    app::AppState &a = p().app();
    // Only the entry is needed. The chain belongs to the environment, so no table is created or
    // opened in this test.
    define("CLIENT.DBF", "CLIENT");
    a.env.databases[0].caption.set("Clients");
    a.env.dialogs = {buttons_only("D1"), buttons_only("D2"), buttons_only("D3")};
    const auto pick = [](TemplateDialog &d, const char *name) {
        d.set_selection(app::kAttachName, d.find_item(app::kAttachName, QString::fromLatin1(name)));
    };
    p().on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Attach Dialogs To Clients"));
        EXPECT_EQ(list_items(d, app::kAttachName), (QStringList{"", "D1", "D2", "D3"}));
        pick(d, "D2");
        d.set_text(app::kAttachPermission, QStringLiteral("MODE = \"U\""));
        d.press(app::kAttachSet);
        ASSERT_TRUE(choose_item(d, app::kAttachList, QStringLiteral("D2")));
        EXPECT_EQ(d.text(app::kAttachPermission), QStringLiteral("MODE = \"U\""));
        pick(d, "D1");
        d.set_text(app::kAttachPermission, QString());
        d.press(app::kAttachSet);  // before the selected D2
        // The empty item at the end of the list stands for the place behind the last entry;
        // choosing it makes the next Set append and not insert before D2.
        ASSERT_TRUE(choose_item(d, app::kAttachList, QString()));
        pick(d, "D3");
        d.set_check(app::kAttachDisabled, 1);
        d.press(app::kAttachSet);  // at the end
        EXPECT_EQ(list_items(d, app::kAttachList), (QStringList{"D1", "D2", "D3", ""}));
        ASSERT_TRUE(choose_item(d, app::kAttachList, QStringLiteral("D1")));
        // Removes the selected D1 alone, so D2 and D3 remain for the checks after OK.
        d.press(app::kAttachClear);
        d.press(IDOK);
    }});
    p().send(app::kCmdAttachDialog);
    const std::vector<app::DialogChainEntry> &chain = a.env.databases[0].chain;
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].dialog.str(), "D2");
    EXPECT_EQ(chain[0].permission.text, std::string("MODE = \"U\""));
    EXPECT_EQ(chain[0].disabled, 0);
    EXPECT_EQ(chain[1].dialog.str(), "D3");
    EXPECT_EQ(chain[1].disabled, 1);
    EXPECT_TRUE(a.dirty);

    // Cleared by hand, so that a true value at the end could only come from the cancelled dialog.
    a.dirty = false;
    p().on_dialogs({[&](TemplateDialog &d) {
        d.press(app::kAttachClear);  // nothing selected: nothing goes
        ASSERT_TRUE(choose_item(d, app::kAttachList, QStringLiteral("D2")));
        d.press(app::kAttachClear);
        EXPECT_EQ(list_items(d, app::kAttachList), (QStringList{"D3", ""}));
        d.press(IDCANCEL);
    }});
    p().send(app::kCmdAttachDialog);
    EXPECT_EQ(a.env.databases[0].chain.size(), 2u);
    EXPECT_EQ(a.env.databases[0].chain[0].dialog.str(), "D2");
    EXPECT_FALSE(a.dirty);
    EXPECT_EQ(p().unexpected_dialogs(), 0);
}

}  // namespace
}  // namespace tess::test
