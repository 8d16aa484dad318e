// The database definition dialogs through the program: "FILE" with its
// list editor and sub-dialogs, Cancel putting lists back, the choice of a
// database, a function and a table, and a database list made through the
// dialogs that survives Save and Open byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/dialogs/database_dialogs.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::IDCANCEL;
using platform::qt::IDOK;
using platform::qt::TemplateDialog;

const QString kNotImplemented = QStringLiteral("Sorry! This option is not implemented yet");
const QString kInvalid = QStringLiteral("Invalid Information");

// Builds an expected or starting entry. The text is stored as given, while the dialogs turn table
// names and aliases into upper case, so entries meant to equal a dialog's result must be written
// in upper case here.
app::DatabaseEntry database(const char *table, const char *alias, bool main = true) {
    app::DatabaseEntry d;
    d.table.set(table);
    d.alias.set(alias);
    d.main = main ? 1 : 0;
    return d;
}

// The index counterpart of database(), used both to set up lists and to state what INDEX should
// have stored.
app::IndexEntry index(const char *name, const char *key) {
    app::IndexEntry e;
    e.file_name.set(name);
    e.key.set(key);
    return e;
}

// Types into a control as a user does: a combo box's field reports the
// edit as typing does.
void type(TemplateDialog &d, int id, const QString &text) {
    // The text is set first, so that a handler reacting to the edit notice already finds the new
    // text in the control.
    d.set_text(id, text);
    if (d.control_class(id) == platform::qt::ControlClass::ComboBox)
        d.notify(id, platform::qt::CBN_EDITCHANGE);
}

// Every test runs in a scratch directory of its own.
class DatabaseDialogs : public ::testing::Test {
protected:
    // The directory is changed before a test creates its ProgramDriver, so the program starts in
    // the scratch directory. The driver is local to the test body and is gone before TearDown
    // changes back.
    void SetUp() override {
        saved_ = fs::current_path();
        root_ = fs::canonical(dir_.path()).string();
        fs::current_path(root_);
    }
    void TearDown() override { fs::current_path(saved_); }

    // Gives an absolute path, for engine calls and for files shared with a child process, where
    // the name should not depend on the current directory.
    std::string file(const std::string &name) const { return root_ + "/" + name; }

    TempDir dir_;
    fs::path saved_;
    std::string root_;
};

TEST_F(DatabaseDialogs, AnEmptyAliasIsTakenFromTheTableNameWithEitherSeparator) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    EXPECT_TRUE(p.item(app::kCmdDatabases).enabled);
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("File Definition"));
        EXPECT_EQ(list_items(d, app::kFileList), QStringList{QString()});
        // Only the table is typed. The alias stays empty until OK, which takes the part between
        // the last separator and the extension, here CUSTOMER.
        type(d, app::kFileTable, QStringLiteral("C:\\DATA\\CUSTOMER.DBF"));
        // The buttons that act on a record wait for an alias.
        EXPECT_FALSE(d.is_enabled(app::kFileSet));
        EXPECT_FALSE(d.is_enabled(app::kFileIndex));
        // OK stores the record still in the boxes even though Set was not pressed, and could not
        // be, since it is disabled without an alias.
        d.press(IDOK);
        EXPECT_TRUE(d.ended());
    }});
    p.send(app::kCmdDatabases);
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "CUSTOMER");
    EXPECT_EQ(p.app().env.databases[0].table.str(), "C:\\DATA\\CUSTOMER.DBF");
    // A record counts as a main database unless Auxiliary is pressed, which gives 0 for ORDERS
    // further down.
    EXPECT_EQ(p.app().env.databases[0].main, 1);
    EXPECT_TRUE(p.app().dirty);

    p.on_dialogs({[&](TemplateDialog &d) {
        // The first line is selected and loaded on opening.
        EXPECT_EQ(d.text(app::kFileAlias), QStringLiteral("CUSTOMER"));
        EXPECT_TRUE(d.is_enabled(app::kFileSet));
        // The empty last line is the place for a new record. Choosing it empties the boxes and
        // disables Clear, as there is nothing to remove.
        ASSERT_TRUE(choose_item(d, app::kFileList, QString()));
        EXPECT_TRUE(d.text(app::kFileTable).isEmpty());
        EXPECT_FALSE(d.is_enabled(app::kFileClear));
        // This is the same derivation with forward slashes and lower case: the alias becomes
        // ORDERS, and the whole path is stored in upper case.
        type(d, app::kFileTable, QStringLiteral("/data/orders.dbf"));
        d.press(app::kFileAuxiliary);
        d.press(IDOK);
    }});
    p.send(app::kCmdDatabases);
    ASSERT_EQ(p.app().env.databases.size(), 2u);
    EXPECT_EQ(p.app().env.databases[1].alias.str(), "ORDERS");
    EXPECT_EQ(p.app().env.databases[1].table.str(), "/DATA/ORDERS.DBF");
    EXPECT_EQ(p.app().env.databases[1].main, 0);
    EXPECT_EQ(p.boxes().size(), 0u);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(DatabaseDialogs, SetOverwritesTheRecordWithTheSameAliasInAnyCase) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases = {database("CUSTOMER.DBF", "CUSTOMER"), database("ORDERS.DBF", "ORDERS")};
    // A copy by value, so that the list can be compared entry by entry after the dialog has been
    // cancelled.
    const app::DatabaseList before = p.app().env.databases;
    p.on_dialogs({[&](TemplateDialog &d) {
        // The empty line is selected on purpose: Set must still find the existing CUSTOMER by its
        // alias and overwrite it, not add a second one at the selected place.
        ASSERT_TRUE(choose_item(d, app::kFileList, QString()));
        // Surrounding blanks are dropped from both the table name and the caption. The table name
        // is also raised to upper case, while the caption keeps its letters as typed.
        type(d, app::kFileTable, QStringLiteral(" newcust.dbf "));
        type(d, app::kFileAlias, QStringLiteral("cusTomer"));
        type(d, app::kFileCaption, QStringLiteral(" Customers "));
        d.press(app::kFileAuxiliary);
        d.press(app::kFileSet);
        EXPECT_EQ(list_items(d, app::kFileList), (QStringList{"CUSTOMER", "ORDERS", ""}));
        // The line after the stored record is selected and loaded.
        EXPECT_EQ(d.selection(app::kFileList), 1);
        EXPECT_EQ(d.text(app::kFileAlias), QStringLiteral("ORDERS"));
        ASSERT_TRUE(choose_item(d, app::kFileList, QStringLiteral("CUSTOMER")));
        EXPECT_EQ(d.text(app::kFileTable), QStringLiteral("NEWCUST.DBF"));
        EXPECT_EQ(d.text(app::kFileCaption), QStringLiteral("Customers"));
        EXPECT_EQ(d.check(app::kFileAuxiliary), 1);
        // A new alias goes before the selected line.
        type(d, app::kFileTable, QStringLiteral("stock.dbf"));
        type(d, app::kFileAlias, QStringLiteral("stock"));
        d.press(app::kFileSet);
        // CUSTOMER was the selected line when the unknown alias was set, so STOCK lands before it
        // and not at the end.
        EXPECT_EQ(list_items(d, app::kFileList), (QStringList{"STOCK", "CUSTOMER", "ORDERS", ""}));
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdDatabases);
    // Cancel drops the edit copy.
    EXPECT_EQ(p.app().env.databases, before);
    EXPECT_FALSE(p.app().dirty);

    p.on_dialogs({[&](TemplateDialog &d) {
        ASSERT_TRUE(choose_item(d, app::kFileList, QStringLiteral("ORDERS")));
        // Clear removes the entry from the edit copy, and the OK that follows installs the shorter
        // list without bringing ORDERS back from the boxes.
        d.press(app::kFileClear);
        EXPECT_EQ(list_items(d, app::kFileList), (QStringList{"CUSTOMER", ""}));
        d.press(IDOK);
    }});
    p.send(app::kCmdDatabases);
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "CUSTOMER");
}

// A record needs a table as well as an alias. With the alias alone, Index, Set and OK each refuse
// with one box, which makes the three boxes counted at the end.
TEST_F(DatabaseDialogs, AHalfFilledRecordIsRefusedAndOpensNoSubDialog) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.on_dialogs({[&](TemplateDialog &d) {
        type(d, app::kFileAlias, QStringLiteral("CUSTOMER"));
        d.press(app::kFileIndex);
        // FILE itself is the one dialog counted, so a second entry would mean that INDEX had
        // opened on the incomplete record.
        EXPECT_EQ(p.dialogs_seen().size(), 1u);  // no "INDEX"
        d.press(app::kFileSet);
        d.press(IDOK);
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(list_items(d, app::kFileList), QStringList{QString()});
        // The refused OK left the dialog open, so the step has to end it.
        d.press(IDCANCEL);
    }});
    p.send(app::kCmdDatabases);
    ASSERT_EQ(p.boxes().size(), 3u);
    for (const auto &box : p.boxes())
        EXPECT_EQ(box.text, kInvalid);
    EXPECT_EQ(p.dialogs_seen(), std::vector<QString>{QStringLiteral("FILE")});
    EXPECT_TRUE(p.app().env.databases.empty());
}

TEST_F(DatabaseDialogs, ANameTheWindowsCharacterSetCannotHoldIsRefused) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.on_dialogs({[&](TemplateDialog &d) {
        type(d, app::kFileTable, QStringLiteral("X.DBF"));
        // The capital omega is not part of Windows code page 1252, so the alias cannot be stored
        // in one byte per character. Set refuses it, quotes the text and leaves the list empty.
        type(d, app::kFileAlias, QStringLiteral("\u03a9MEGA"));
        d.press(app::kFileSet);
        EXPECT_EQ(list_items(d, app::kFileList), QStringList{QString()});
        // Letters of the code page are stored as typed.
        type(d, app::kFileAlias, QStringLiteral("caf\u00e9"));
        d.press(app::kFileSet);
        d.press(IDOK);
    }});
    p.send(app::kCmdDatabases);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Invalid characters in [\u03a9MEGA]. Only the characters of the "
                                                "Windows character set can be stored"));
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    // The small e with acute is byte E9 in code page 1252. Aliases are raised to upper case,
    // accented letters included, which gives C9.
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "CAF\xc9");
}

TEST_F(DatabaseDialogs, CancelInIndexPutsTheListBackExactly) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases = {database("CLIENT.DBF", "CLIENT")};
    p.app().env.databases[0].indexes = {index("X.NTX", "NAME"), index("Y.NTX", "CITY")};
    const app::DatabaseList before = p.app().env.databases;

    // One edit of each kind: the key of X is changed, Z is added at the end and Y is removed. Both
    // runs below use it, and its first checks expect X and Y, so the second run also depends on
    // the Cancel of the first having restored the list.
    auto edit_indexes = [&](TemplateDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Index Definition for CLIENT.DBF"));
        EXPECT_EQ(list_items(d, app::kIndexList), (QStringList{"X.NTX", "Y.NTX", ""}));
        ASSERT_TRUE(choose_item(d, app::kIndexList, QStringLiteral("X.NTX")));
        EXPECT_EQ(d.text(app::kIndexKey), QStringLiteral("NAME"));
        type(d, app::kIndexKey, QStringLiteral("UPPER(NAME)"));
        d.press(app::kIndexSet);
        ASSERT_TRUE(choose_item(d, app::kIndexList, QString()));
        type(d, app::kIndexFile, QStringLiteral("z.ntx"));
        type(d, app::kIndexKey, QStringLiteral("ZIP"));
        d.press(app::kIndexSet);
        ASSERT_TRUE(choose_item(d, app::kIndexList, QStringLiteral("Y.NTX")));
        d.press(app::kIndexClear);
        EXPECT_EQ(list_items(d, app::kIndexList), (QStringList{"X.NTX", "Z.NTX", ""}));
    };
    // Cancel of the sub-dialog puts back the edit copy's list, which OK of
    // "FILE" then installs.
    p.on_dialogs({[&](TemplateDialog &d) {
                      // INDEX runs inside this press, driven by the second step. The OK of FILE
                      // comes only after INDEX has closed.
                      d.press(app::kFileIndex);
                      d.press(IDOK);
                  },
                  [&](TemplateDialog &d) {
                      edit_indexes(d);
                      d.press(IDCANCEL);
                  }});
    p.send(app::kCmdDatabases);
    // The comparison covers order and keys, so a list with the same files but the changed key of X
    // would fail.
    EXPECT_EQ(p.app().env.databases, before);

    p.on_dialogs({[&](TemplateDialog &d) {
                      d.press(app::kFileIndex);
                      d.press(IDOK);
                  },
                  [&](TemplateDialog &d) {
                      edit_indexes(d);
                      // The difference from the first run is this OK alone, so the result below
                      // shows that the edits themselves work and that it was Cancel that dropped
                      // them.
                      d.press(IDOK);
                  }});
    p.send(app::kCmdDatabases);
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].indexes,
              (std::vector<app::IndexEntry>{index("X.NTX", "UPPER(NAME)"), index("Z.NTX", "ZIP")}));
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

TEST_F(DatabaseDialogs, AnIndexNameWithoutKeyGetsTheKeyStoredInTheIndexFile) {
    write_rows(file("CLIENT.DBF"), {{"NAME", 'C', 10}}, {{"ann"}, {"bob"}});
    {
        // The engine lives in its own block, so it is gone before the program starts and looks at
        // the same table and index.
        Engine e;
        ASSERT_EQ(DBUSEDLL(e.h, file("CLIENT.DBF").c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(e.h, file("NAMES.NTX").c_str(), "UPPER(NAME)"), 0);
    }
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases = {database("CLIENT.DBF", "CLIENT")};
    const int16_t area = DBAREADLL(p.app().engine);
    p.on_dialogs({[&](TemplateDialog &d) { d.press(app::kFileIndex); },
                  [&](TemplateDialog &d) {
                      // Focus notices depend on the window being active, and the key is looked up
                      // when the focus leaves the file name.
                      d.activateWindow();
                      // Dropping the list down with an empty name lists
                      // the index files here.
                      auto *box = qobject_cast<QComboBox *>(d.control(app::kIndexFile));
                      ASSERT_TRUE(box);
                      // A real mouse click is used because the file list is filled when the box
                      // drops down. The popup is hidden again at once, so that it does not take
                      // the focus from the steps that follow.
                      QTest::mouseClick(box, Qt::LeftButton);
                      box->hidePopup();
                      // Only index files are listed: CLIENT.DBF lies in the same directory and
                      // does not appear.
                      EXPECT_EQ(list_items(d, app::kIndexFile), QStringList{"NAMES.NTX"});
                      d.set_focus(app::kIndexFile);
                      QApplication::processEvents();
                      type(d, app::kIndexFile, QStringLiteral("names.ntx"));
                      // Moving to the key box is what triggers the lookup. The events are then
                      // processed so that the focus change has taken effect before the key is
                      // read.
                      d.set_focus(app::kIndexKey);
                      QApplication::processEvents();
                      // The key comes from the index file itself, as the entry in the environment
                      // has no index and only the file name was typed, in lower case.
                      EXPECT_EQ(d.text(app::kIndexKey), QStringLiteral("UPPER(NAME)"));
                      // A name that does not open leaves the field empty,
                      // and shows nothing.
                      type(d, app::kIndexKey, QString());
                      d.set_focus(app::kIndexFile);
                      type(d, app::kIndexFile, QStringLiteral("none.ntx"));
                      d.set_focus(app::kIndexKey);
                      QApplication::processEvents();
                      EXPECT_TRUE(d.text(app::kIndexKey).isEmpty());
                      d.press(IDCANCEL);
                  }});
    p.send(app::kCmdDatabases);
    // The failed lookup of none.ntx must stay silent, since the user has merely left a box. The
    // setting that shows errors is checked below to be on again.
    EXPECT_TRUE(p.boxes().empty());
    // The table was looked at on the side and closed again.
    EXPECT_EQ(DBFILESOPENEDDLL(p.app().engine), 0);
    EXPECT_EQ(DBAREADLL(p.app().engine), area);
    EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_SHOW_ERRORS), 1);
}

TEST_F(DatabaseDialogs, OpenDataBaseRefusesATableAnotherProcessHolds) {
    write_rows(file("HELD.DBF"), {{"NAME", 'C', 10}}, {{"ann"}});
    write_rows(file("FREE.DBF"), {{"NAME", 'C', 10}}, {{"bob"}});
    write_file(file("JUNK.DBF"), "this is no table");
    // Two signals between the processes: ready tells that the child has the table open, release
    // tells it to let go.
    Line ready, release;
    // The child is started before the program and has reported by the time the dialog appears, so
    // the refusal does not depend on timing.
    const pid_t child = start_child([&] {
        Engine e(16, 0, 1);
        // If the open fails the child leaves without sending, so the parent does not get its 'r'
        // and the test stops there.
        if (DBUSEDLL(e.h, file("HELD.DBF").c_str()) != 0)
            return 1;
        ready.send('r');
        // The child keeps the table open while it waits here. The limit lets it end by itself if
        // the parent fails before releasing it.
        release.receive(20);
        return 0;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(ready.receive(), 'r');

    ProgramDriver p;
    ASSERT_TRUE(p.started());
    const uint16_t engine = p.app().engine;
    const int16_t area = DBAREADLL(engine);
    app::TableChoice choice;
    // The answers match the boxes in order: OK for the held table, No for the missing one, OK for
    // the file that is no table, and Yes when the missing one is tried again.
    p.answer({TESS_IDOK, TESS_IDNO, TESS_IDOK, TESS_IDYES});
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kOpenDbName), QStringLiteral("*.DBF"));
        // The list goes by extension only, so the held table and the file with junk in it are
        // offered too. They are refused when chosen.
        EXPECT_EQ(list_items(d, app::kOpenDbFiles), (QStringList{"FREE.DBF", "HELD.DBF", "JUNK.DBF"}));
        const struct {
            const char *name;
            const char *message;
        } refused[] = {
            {"held", "This file is already opened.  Its structure cannot be modified"},
            {"missing", "File missing.dbf not found. Do you want to create it"},  // answered No
            {"JUNK.DBF", "This file is not a data base"},
        };
        for (const auto &r : refused) {
            SCOPED_TRACE(r.name);
            type(d, app::kOpenDbName, QString::fromLatin1(r.name));
            d.press(IDOK);
            EXPECT_FALSE(d.ended());
            // Checked before back() is called, which is undefined on an empty list of boxes.
            ASSERT_FALSE(p.boxes().empty());
            EXPECT_EQ(p.boxes().back().text, QString::fromLatin1(r.message));
            // The settings and the areas are as they were in between.
            EXPECT_EQ(DBGETDLL(engine, TESS_SET_EXCLUSIVE), 0);
            EXPECT_EQ(DBGETDLL(engine, TESS_SET_SHOW_ERRORS), 1);
            EXPECT_EQ(DBFILESOPENEDDLL(engine), 0);
            EXPECT_EQ(DBAREADLL(engine), area);
        }
        // Yes creates the table that is not there.
        type(d, app::kOpenDbName, QStringLiteral("missing"));
        d.press(IDOK);
        EXPECT_TRUE(d.ended());
    }});
    EXPECT_TRUE(app::choose_table(p.app(), choice));
    // The extension is added to the typed name, and create tells the caller that no such file
    // exists yet. The dialog itself does not make the table.
    EXPECT_EQ(choice.name, "missing.dbf");
    EXPECT_TRUE(choice.create);

    // An empty name is invalid; a table nobody holds is accepted as it is.
    p.on_dialogs({[&](TemplateDialog &d) {
        type(d, app::kOpenDbName, QStringLiteral("  "));
        d.press(IDOK);
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(p.boxes().back().text, kInvalid);
        // A double click accepts the file at once, as OK would, and the name is taken as listed,
        // in upper case.
        ASSERT_TRUE(double_click_item(d, app::kOpenDbFiles, QStringLiteral("FREE.DBF")));
        EXPECT_TRUE(d.ended());
    }});
    p.answer({TESS_IDOK});
    EXPECT_TRUE(app::choose_table(p.app(), choice));
    EXPECT_EQ(choice.name, "FREE.DBF");
    // The same choice object still held true from the first call, so this also shows that create
    // is written on an existing table.
    EXPECT_FALSE(choice.create);
    EXPECT_EQ(p.unexpected_boxes(), 0);
    // The child is let go only now, so HELD.DBF stayed in use through both dialogs. Its exit code
    // 0 confirms that it had opened the table and ended normally.
    release.send('x');
    EXPECT_EQ(wait_child(child, 10), 0);
}

// Walks through the cases of select_database in turn: one main database, two of them, Cancel, none
// at all and a running environment.
TEST_F(DatabaseDialogs, SelectAliasAsksOnlyWhenThereIsAChoice) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    app::AppState &a = p.app();
    // One main and one auxiliary database: the main one, without asking.
    a.env.databases = {database("AUX.DBF", "AUX", false), database("MAIN.DBF", "MAIN")};
    a.current_database = 0;
    EXPECT_TRUE(app::select_database(a));
    EXPECT_EQ(a.current_database, 1);
    for (int command : {app::kCmdFilter, app::kCmdFonts, app::kCmdColumns, app::kCmdAttachDialog}) {
        SCOPED_TRACE(command);
        // Set back to the auxiliary database on each turn, so that the switch to 1 and the return
        // to 0 can both be seen.
        a.current_database = 0;
        a.env.dialogs.emplace_back();  // Attach needs a dialog list
        int acted_on = -1;
        // The chosen database is current only while the action runs; with_selected_database then
        // restores the earlier index.
        app::with_selected_database(a, [&](app::AppState &s) { acted_on = s.current_database; });
        EXPECT_EQ(acted_on, 1);
        EXPECT_EQ(a.current_database, 0);  // given back afterwards
        // Filter, Fonts, Columns and Attach open their dialog on the
        // chosen database.
        const bool own_dialog = true;
        const size_t seen = p.dialogs_seen().size();
        if (own_dialog)
            p.on_dialogs({[&](TemplateDialog &d) {
                // Checked while the command's dialog is open, since the index is back at 0 once
                // the command has returned.
                EXPECT_EQ(a.current_database, 1);
                d.press(IDCANCEL);
            }});
        p.send(command);
        if (own_dialog)
            EXPECT_EQ(p.dialogs_seen().size(), seen + 1);
        else
            EXPECT_EQ(p.boxes().back().text, kNotImplemented);
        EXPECT_EQ(a.current_database, 0);
    }
    // One dialog for each of the four commands and no more, so the choice of the single main
    // database was made without showing SELALIAS-like questions.
    EXPECT_EQ(p.dialogs_seen().size(), 4u);

    // Two main databases: the dialog, on the current one's line.
    a.env.databases.push_back(database("MORE.DBF", "MORE"));
    a.current_database = 2;
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(list_items(d, app::kSelectAliasList), (QStringList{"MAIN", "MORE"}));
        EXPECT_EQ(d.selection(app::kSelectAliasList), 1);
        ASSERT_TRUE(choose_item(d, app::kSelectAliasList, QStringLiteral("MAIN")));
        d.press(IDOK);
    }});
    EXPECT_TRUE(app::select_database(a));
    EXPECT_EQ(a.current_database, 1);
    // Cancel chooses nothing; no main database at all, nothing to choose.
    p.on_dialogs({[&](TemplateDialog &d) { d.press(IDCANCEL); }});
    EXPECT_FALSE(app::select_database(a));
    for (app::DatabaseEntry &e : a.env.databases)
        e.main = 0;
    // No step is queued for this call, so a dialog here would be counted as unexpected at the end.
    EXPECT_FALSE(app::select_database(a));
    // A running environment acts on the active window's database.
    a.running = 1;
    a.current_database = 2;
    // At this point no entry is marked as main, which shows that a running environment takes the
    // current database without looking at that mark.
    EXPECT_TRUE(app::select_database(a));
    EXPECT_EQ(a.current_database, 2);
    a.running = 0;
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(DatabaseDialogs, SelectFunctionListsTheRunnableFunctions) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    app::AppState &a = p.app();
    int chosen = 0;
    EXPECT_FALSE(app::select_function(a, chosen));  // none defined
    for (auto [name, runnable] : {std::pair{"F1", 1}, {"F2", 0}, {"F3", 1}}) {
        a.env.functions.emplace_back();
        a.env.functions.back().name.set(name);
        a.env.functions.back().runnable = uint16_t(runnable);
    }
    chosen = 1;  // not runnable: the first line
    p.on_dialogs({[&](TemplateDialog &d) {
                      EXPECT_EQ(list_items(d, app::kSelectFunctionList), (QStringList{"F1", "F3"}));
                      EXPECT_EQ(d.selection(app::kSelectFunctionList), 0);
                      ASSERT_TRUE(double_click_item(d, app::kSelectFunctionList, QStringLiteral("F3")));
                  },
                  [&](TemplateDialog &d) {
                      EXPECT_EQ(d.selection(app::kSelectFunctionList), 1);
                      d.press(IDCANCEL);
                  }});
    EXPECT_TRUE(app::select_function(a, chosen));
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(app::select_function(a, chosen));
    // An index outside the list must not be used to look up a function; the dialog falls back to
    // its first line, F1, which is index 0.
    chosen = 7;  // past the end of the list
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.selection(app::kSelectFunctionList), 0);
        d.press(IDOK);
    }});
    EXPECT_TRUE(app::select_function(a, chosen));
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(DatabaseDialogs, OkSetsTheDirtyFlagAndRunsAgainWhatWasRunning) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases = {database("CLIENT.DBF", "CLIENT")};
    // The window number and the code below stand for what a run leaves behind. OK must clear both,
    // as they belong to the definitions before the edit.
    p.app().env.databases[0].browse_window = 7;
    p.app().env.functions.emplace_back();
    p.app().env.functions[0].text.code = {1, 2, 3};
    int runs = 0, closes = 0;
    // Both hooks are replaced by counters. They must also keep the running flag up to date,
    // because the program goes by it to decide whether to close and start again.
    p.app().parts.run = [&](app::AppState &a) {
        ++runs;
        a.running = 1;
    };
    p.app().parts.close_run = [&](app::AppState &a) {
        ++closes;
        a.running = 0;
    };
    // Set directly and not through the run hook, so both counters start from 0 and the 1 and 1
    // below come from OK alone.
    p.app().running = 1;
    p.on_dialogs({[&](TemplateDialog &d) {
        // Running: "&Run" waits for a line to be chosen.
        EXPECT_FALSE(d.is_enabled(app::kFileRun));
        d.press(IDOK);
    }});
    p.send(app::kCmdDatabases);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(p.app().dirty);  // even with nothing changed
    EXPECT_EQ(p.app().env.databases[0].browse_window, 0);
    EXPECT_TRUE(p.app().env.functions[0].text.code.empty());

    // Not running, "&Run" runs; New asks before the changes go.
    p.app().parts.close_run(p.app());
    // With the environment stopped the button is enabled at once. The count goes from 1 to 2, so
    // it is this press that starts the run.
    p.on_dialogs({[&](TemplateDialog &d) { d.press(app::kFileRun); }});
    p.send(app::kCmdDatabases);
    EXPECT_EQ(runs, 2);
    // The dirty flag set by OK makes New ask first. Cancel must stop New altogether, which the
    // database still in the list confirms.
    p.answer({TESS_IDCANCEL});
    p.send(app::kCmdNew);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("File (Untitled) has been changed. Save it"));
    EXPECT_EQ(p.app().env.databases.size(), 1u);
}

TEST_F(DatabaseDialogs, ADatabaseMadeThroughTheDialogsRoundTripsThroughSaveAndOpen) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // A dialog has to exist beforehand, as OPTIONS offers the names of the defined dialogs for the
    // key dialog.
    p.app().env.dialogs.emplace_back();
    p.app().env.dialogs[0].name.set("KEYDLG");
    // The first step drives FILE, and the other three belong to the sub-dialogs its presses open.
    // They must stand in the order of those presses: index, relations, options.
    p.on_dialogs({
        [&](TemplateDialog &d) {
            type(d, app::kFileTable, QStringLiteral("ORDERS.DBF"));
            type(d, app::kFileAlias, QStringLiteral("orders"));
            d.press(app::kFileAuxiliary);
            // ORDERS is stored first so that the relation of the second record can name it as its
            // target.
            d.press(app::kFileSet);
            type(d, app::kFileTable, QStringLiteral("C:\\DATA\\CUSTOMER.DBF"));
            type(d, app::kFileAlias, QStringLiteral("customer"));
            type(d, app::kFileCaption, QStringLiteral("Customers"));
            // The customer record has not been set yet. Being complete, it is accepted when a
            // sub-dialog is asked for, unlike the half-filled one in the earlier test.
            d.press(app::kFileIndex);
            d.press(app::kFileRelations);
            d.press(app::kFileOptions);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            type(d, app::kIndexFile, QStringLiteral("name.ntx"));
            type(d, app::kIndexKey, QStringLiteral("UPPER(NAME)"));
            d.press(app::kIndexSet);
            type(d, app::kIndexFile, QStringLiteral("city.ntx"));
            type(d, app::kIndexKey, QStringLiteral("CITY+NAME"));
            // The second index is left in the boxes without Set, and OK is expected to store it
            // after the first.
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Relation Definition for C:\\DATA\\CUSTOMER.DBF"));
            // Two aliases are offered, so the customer record being edited is in the list along
            // with ORDERS.
            EXPECT_EQ(d.item_count(app::kRelationAlias), 2);
            type(d, app::kRelationExpression, QStringLiteral("CUSTNO"));
            type(d, app::kRelationAlias, QStringLiteral("orders"));
            d.press(app::kRelationDisabled);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.item_text(app::kOptionsKeyDialog, 0), QStringLiteral("KEYDLG"));
            type(d, app::kOptionsAfterOpen, QStringLiteral("MSGBOX('opened')"));
            type(d, app::kOptionsDelete, QStringLiteral("!EMPTY(NAME)"));
            type(d, app::kOptionsKeyDialog, QStringLiteral("KEYDLG"));
            d.press(app::kOptionsKeyDisabled);
            d.press(IDOK);
        },
    });
    p.send(app::kCmdDatabases);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
    // A copy, because Open later replaces the list in the environment and the result is compared
    // with this one.
    const app::DatabaseList made = p.app().env.databases;
    ASSERT_EQ(made.size(), 2u);
    const app::DatabaseEntry &customer = made[1];
    EXPECT_EQ(made[0].alias.str(), "ORDERS");
    EXPECT_EQ(customer.alias.str(), "CUSTOMER");
    EXPECT_EQ(customer.caption.str(), "Customers");
    EXPECT_EQ(customer.indexes,
              (std::vector<app::IndexEntry>{index("NAME.NTX", "UPPER(NAME)"), index("CITY.NTX", "CITY+NAME")}));
    ASSERT_EQ(customer.relations.size(), 1u);
    EXPECT_EQ(customer.relations[0].target_alias.str(), "ORDERS");
    EXPECT_EQ(customer.relations[0].expression.str(), "CUSTNO");
    EXPECT_EQ(customer.relations[0].disabled, 1);
    EXPECT_EQ(customer.after_open, app::TextWord("MSGBOX('opened')"));
    EXPECT_EQ(customer.delete_permission, app::TextWord("!EMPTY(NAME)"));
    // The recall box was left empty, so its text must test as not set, in contrast to the delete
    // permission above.
    EXPECT_FALSE(customer.recall_permission);
    EXPECT_EQ(customer.key_dialog.str(), "KEYDLG");
    EXPECT_EQ(customer.key_dialog_disabled, 1);

    // Queues the answer to the file dialog and then sends the command, in that order, since the
    // dialog is handled while the command is being sent.
    auto save_as = [&](const char *name) {
        p.on_dialogs({[&, name](TemplateDialog &d) {
            d.set_text(app::kSaveName, QString::fromLatin1(name));
            d.press(IDOK);
        }});
        p.send(app::kCmdSaveAs);
    };
    save_as("first.tpr");
    // Loaded without running: the tables are not there.
    p.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kOpenName, QStringLiteral("first.tpr"));
        d.press(app::kOpenDoNotRun);
        d.press(IDOK);
    }});
    // Saving has just stored the changes, so Open is expected to go ahead without asking to save.
    // A question would count as an unexpected box at the end.
    p.send(app::kCmdOpen);
    EXPECT_EQ(p.app().env.databases, made);
    save_as("second.tpr");
    const std::string first = read_file(file("first.tpr")), second = read_file(file("second.tpr"));
    // Two files that could not be read would both be empty and so compare equal; this rules that
    // out.
    ASSERT_FALSE(first.empty());
    // Comparing the bytes goes further than comparing the lists: it also covers whatever else the
    // project file holds, not just the databases.
    EXPECT_EQ(first, second);
    // The two searches make sure that the texts typed in the dialogs reached the file, as two
    // equal files could both lack them.
    EXPECT_NE(first.find("UPPER(NAME)"), std::string::npos);
    EXPECT_NE(first.find("MSGBOX('opened')"), std::string::npos);
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

TEST_F(DatabaseDialogs, CommandsGoThroughTheirChoiceFirst) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Create/Modify: the table first, then its dialog.
    p.on_dialogs({[&](TemplateDialog &d) { d.press(IDCANCEL); }});
    // Cancel in OPENDB ends the command, so CREATE does not follow and the dialog list further
    // down starts with two OPENDB entries.
    p.send(app::kCmdCreateModify);
    EXPECT_TRUE(p.boxes().empty());
    write_rows(file("FREE.DBF"), {{"NAME", 'C', 10}}, {{"bob"}});
    p.on_dialogs({[&](TemplateDialog &d) {
                      // The name without extension finds FREE.DBF, so no question about creating
                      // it appears and CREATE opens directly. Cancelling there is silent as well.
                      type(d, app::kOpenDbName, QStringLiteral("free"));
                      d.press(IDOK);
                  },
                  [&](TemplateDialog &d) { d.press(IDCANCEL); }});
    p.send(app::kCmdCreateModify);
    EXPECT_TRUE(p.boxes().empty());
    // Run Function: the function first.
    p.app().env.functions.emplace_back();
    p.app().env.functions[0].name.set("F1");
    p.app().env.functions[0].text.text = "1";
    // Marks the function as runnable, because SELFUNCTION lists no others.
    p.app().env.functions[0].runnable = 1;
    p.on_dialogs({[&](TemplateDialog &d) { d.press(IDOK); }});
    p.send(app::kCmdRunFunction);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Function F1 was executed successfully."));
    // The sequence shows the order of the choices: OPENDB cancelled, OPENDB accepted and followed
    // by CREATE, then the function list.
    EXPECT_EQ(p.dialogs_seen(), (std::vector<QString>{"OPENDB", "OPENDB", "CREATE", "SELFUNCTION"}));
    // "&View..." of "FILE" shows the structure of the table named there.
    p.on_dialogs({[&](TemplateDialog &d) {
                      type(d, app::kFileTable, QStringLiteral("FREE.DBF"));
                      // View works on the name in the box, with no alias typed and nothing stored.
                      // STRUCTURE runs inside this press under the second step, and FILE is
                      // cancelled afterwards.
                      d.press(app::kFileView);
                      d.press(IDCANCEL);
                  },
                  [&](TemplateDialog &d) { d.press(IDOK); }});
    p.send(app::kCmdDatabases);
    // Still the one box from Run Function, so viewing without an alias was not refused.
    EXPECT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.dialogs_seen().back(), QStringLiteral("STRUCTURE"));
}

}  // namespace
}  // namespace tess::test
