// The environment's dialogs: Open and Save As with their lists of files
// and directories, Home Directory, Preface/Wrap-up, and the save question
// before New, Open, Exit and the close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/environment/environment_file.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/file_dialogs_lists.h"
#include "platform/qt/mdi_frame.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::TemplateDialog;

// Menu command numbers, passed to send() to trigger a command and to item() to read its menu
// state.
constexpr int kOpen = 127, kSaveAs = 103, kSave = 102, kHome = 507, kPreface = 218;

// A single-database environment is enough to enable Save As and Preface/Wrap-up, so tests push
// this entry instead of loading a file.
app::DatabaseEntry client_database() {
    app::DatabaseEntry d;
    d.table.set("CLIENT.DBF");
    d.alias.set("CLIENT");
    d.main = 1;
    return d;
}

// Writes an environment file with one database at path.
void write_environment(const std::string &path, const std::string &alias = "CLIENT") {
    // The alias is the mark by which a test tells which file was loaded. The environment and its
    // file state are local, so writing a file leaves a running program's own state alone.
    app::Environment env;
    env.databases.push_back(client_database());
    env.databases[0].alias.set(alias);
    app::EnvironmentFileState state{"(Untitled)", "(Untitled)", "", false};
    // A result of 1 means the file was written. ASSERT in a helper leaves just the helper, so the
    // calling test carries on after a failure here.
    ASSERT_EQ(app::save_environment(env, state, app::EnvironmentFileHost{}, path, true), 1);
}

// Paths are kept as std::string while dialog texts are QString; this lets the two be compared.
QString q(const std::string &s) { return QString::fromStdString(s); }

// Every test runs in a scratch directory of its own and leaves the
// process where it was: the dialogs move the current directory.
class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fs::current_path();
        // The temporary directory may be reached through a symbolic link, while the current
        // directory is reported with links resolved. Without canonical() the later comparisons
        // with root_ could fail on equal directories.
        root_ = fs::canonical(dir_.path()).string();
        fs::current_path(root_);
        // The tree holds one example for each listing rule: plain and nested directories, a hidden
        // directory and a hidden file, other extensions, and a name in capitals. The files written
        // as "x" are there for their names; sales.tpr is a real environment that can be opened.
        fs::create_directory(root_ + "/sub");
        fs::create_directory(root_ + "/sub/deeper");
        fs::create_directory(root_ + "/Beta");
        fs::create_directory(root_ + "/.git");
        write_file(root_ + "/notes.txt", "x");
        write_file(root_ + "/clients.dbf", "x");
        write_file(root_ + "/.hidden.tpr", "x");
        write_file(root_ + "/ARCHIVE.TPR", "x");
        write_file(root_ + "/sub/inner.tpr", "x");
        write_environment(root_ + "/sales.tpr");
    }
    // TearDown runs before the fixture's members are destroyed, so the process has left the
    // scratch directory by the time dir_ goes away.
    void TearDown() override { fs::current_path(saved_); }

    std::string file(const std::string &name) const { return root_ + "/" + name; }

    TempDir dir_;
    // The directory the process was in before the test, restored by TearDown.
    fs::path saved_;
    // The resolved path of the scratch directory; expected paths are built from it.
    std::string root_;
};

TEST_F(FileDialogs, OpenListsTheEnvironmentFilesAndDirectoriesOfTheCurrentDirectory) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Open and Home Directory are there from the start; Save As and
    // Preface/Wrap-up need a database.
    EXPECT_TRUE(p.item(kOpen).enabled);
    EXPECT_TRUE(p.item(kHome).enabled);
    EXPECT_FALSE(p.item(kSaveAs).enabled);
    EXPECT_FALSE(p.item(kPreface).enabled);

    int runs = 0;
    // Puts a counter in place of running the environment, so that a test can tell loading from
    // running.
    p.app().parts.run = [&](app::AppState &) { ++runs; };
    // Handlers are queued before the command is sent, because the dialog is modal and send() does
    // not return until it has closed. Each handler serves one dialog, in order.
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("*.TPR"));
        // Extensions match in any case; hidden names and other files stay out.
        EXPECT_EQ(list_items(d, app::kOpenFiles), (QStringList{"ARCHIVE.TPR", "sales.tpr"}));
        // Directories are shown in brackets with the parent first, and ".git" is left out like the
        // hidden file.
        EXPECT_EQ(list_items(d, app::kOpenDirectories), (QStringList{"[..]", "[Beta]", "[sub]"}));
        EXPECT_EQ(d.text(app::kOpenPath), q(root_));
        EXPECT_EQ(d.check(app::kOpenDoNotRun), 0);

        // A list that takes the focus puts nothing in the field; a click
        // on a line does.
        d.set_focus(app::kOpenDirectories);
        // Lets events caused by the focus change arrive before the check; otherwise a late one
        // could still alter the field unnoticed.
        QApplication::processEvents();
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("*.TPR"));
        auto *files = qobject_cast<QListWidget *>(d.control(app::kOpenFiles));
        ASSERT_TRUE(files);
        // A real mouse click on the second line, sales.tpr, rather than a call that sets the
        // selection, since the difference between focus and click is what is tested.
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
        QApplication::processEvents();
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("sales.tpr"));
        d.press(platform::qt::IDCANCEL);
    }});
    p.send(kOpen);
    EXPECT_EQ(p.dialogs_seen(), std::vector<QString>{QStringLiteral("OPEN")});
    // Cancel neither runs nor loads anything, although a file name was already in the field.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(p.app().env.databases.empty());
    EXPECT_TRUE(p.boxes().empty());
}

TEST_F(FileDialogs, AFileChosenFromTheListIsOpenedAndRunUnlessDoNotRunIsChecked) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    int runs = 0;
    p.app().parts.run = [&](app::AppState &) { ++runs; };
    p.on_dialogs({[&](TemplateDialog &d) {
        // Choosing the line fills the name field, and OK then opens what the field says.
        ASSERT_TRUE(choose_item(d, app::kOpenFiles, QStringLiteral("sales.tpr")));
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("sales.tpr"));
        d.press(platform::qt::IDOK);
        EXPECT_TRUE(d.ended());
    }});
    p.send(kOpen);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "CLIENT");
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - sales.tpr"));
    EXPECT_EQ(p.app().file_path, file("sales.tpr"));

    // A named environment opens the dialog on its own directory and name;
    // a double click is OK, and "&Do not run" loads without running.
    write_environment(file("other.tpr"), "OTHER");
    // Moves the process elsewhere on purpose: the dialog must then show root_, which it can know
    // only from the open environment's path.
    fs::current_path(root_ + "/sub");
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("sales.tpr"));
        EXPECT_EQ(d.text(app::kOpenPath), q(root_));
        // The box is checked before the double click, since the double click closes the dialog and
        // leaves no later chance.
        d.press(app::kOpenDoNotRun);
        EXPECT_EQ(d.check(app::kOpenDoNotRun), 1);
        ASSERT_TRUE(double_click_item(d, app::kOpenFiles, QStringLiteral("other.tpr")));
        EXPECT_TRUE(d.ended());
    }});
    p.send(kOpen);
    // Still 1 from the first opening: this load did not run. The single database with alias OTHER
    // shows that the new environment replaced the old one instead of being added to it.
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "OTHER");
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - other.tpr"));
    EXPECT_EQ(p.unexpected_boxes(), 0);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(FileDialogs, DirectoriesAndPatternsRefillTheListsInsteadOfOpening) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.on_dialogs({[&](TemplateDialog &d) {
        // Choosing a directory puts it before the field's pattern.
        ASSERT_TRUE(choose_item(d, app::kOpenDirectories, QStringLiteral("[sub]")));
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("sub/*.TPR"));
        d.set_text(app::kOpenName, QStringLiteral("*.T?R"));
        ASSERT_TRUE(choose_item(d, app::kOpenDirectories, QStringLiteral("[sub]")));
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("sub/*.T?R"));
        // A name that is no pattern is replaced by "*.TPR".
        d.set_text(app::kOpenName, QStringLiteral("sales.tpr"));
        ASSERT_TRUE(choose_item(d, app::kOpenDirectories, QStringLiteral("[sub]")));
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("sub/*.TPR"));

        // OK on a name that ends in a pattern is a move, not an opening. The directory part "sub"
        // is entered and removed from the field, the pattern stays, and both lists are read again.
        d.press(platform::qt::IDOK);
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("*.TPR"));
        EXPECT_EQ(d.text(app::kOpenPath), q(root_ + "/sub"));
        EXPECT_EQ(list_items(d, app::kOpenFiles), QStringList{"inner.tpr"});
        EXPECT_EQ(list_items(d, app::kOpenDirectories), (QStringList{"[..]", "[deeper]"}));
        // The move changes the process's current directory too, so relative names typed later
        // start from there.
        EXPECT_EQ(fs::current_path().string(), root_ + "/sub");

        // A double click on a directory goes there at once.
        ASSERT_TRUE(double_click_item(d, app::kOpenDirectories, QStringLiteral("[..]")));
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(app::kOpenPath), q(root_));
        EXPECT_EQ(list_items(d, app::kOpenFiles), (QStringList{"ARCHIVE.TPR", "sales.tpr"}));

        // Typed names: a directory in another case, "..", a pattern.
        struct Typed {
            // What is typed, the directory that should then be shown, and the text that should be
            // left in the name field.
            const char *name;
            std::string where;
            const char *field;
        };
        // The rows depend on their order, each starting where the one before ended: root to sub,
        // back by "..", into sub again, and out with "../ARCH*". The last also shows a typed
        // pattern being put in lower case and given the extension, as "arch*.tpr".
        const Typed typed[] = {
            {"SUB", root_ + "/sub", "*.TPR"},
            {"..", root_, "*.TPR"},
            {"sub/", root_ + "/sub", "*.TPR"},
            {"../ARCH*", root_, "arch*.tpr"},
        };
        for (const Typed &t : typed) {
            SCOPED_TRACE(t.name);
            d.set_text(app::kOpenName, QString::fromLatin1(t.name));
            d.press(platform::qt::IDOK);
            EXPECT_FALSE(d.ended());
            EXPECT_EQ(d.text(app::kOpenPath), q(t.where));
            EXPECT_EQ(d.text(app::kOpenName), QString::fromLatin1(t.field));
        }
        // Left over from the last row: "arch*.tpr" matches ARCHIVE.TPR despite the capitals and
        // filters out sales.tpr.
        EXPECT_EQ(list_items(d, app::kOpenFiles), QStringList{"ARCHIVE.TPR"});

        // A directory that is not there: "Invalid Information", lists kept.
        d.set_text(app::kOpenName, QStringLiteral("missing/*.TPR"));
        d.press(platform::qt::IDOK);
        EXPECT_FALSE(d.ended());
        EXPECT_EQ(d.text(app::kOpenPath), q(root_));
        EXPECT_EQ(d.text(app::kOpenName), QStringLiteral("missing/*.TPR"));
        d.press(platform::qt::IDCANCEL);
    }});
    // One answer for the one message box, that of the directory that does not exist. The moves
    // before it must raise none, which the count of boxes below confirms.
    p.answer({TESS_IDOK});
    p.send(kOpen);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Invalid Information"));
    EXPECT_TRUE(p.app().env.databases.empty());
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - (Untitled)"));
}

TEST_F(FileDialogs, AnEmptyNameIsInvalidInformationInBothFileDialogs) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Save As is disabled without a database, so one is needed before its command can be sent.
    p.app().env.databases.push_back(client_database());
    struct Case {
        int command;
        int name;
    };
    for (const Case c : {Case{kOpen, app::kOpenName}, Case{kSaveAs, app::kSaveName}}) {
        SCOPED_TRACE(c.command);
        // The driver collects boxes over the whole test, so each pass counts from where the
        // previous one stopped.
        const size_t before = p.boxes().size();
        p.on_dialogs({[&](TemplateDialog &d) {
            // A name of blanks is treated like an empty one. In both cases the dialog stays open
            // and the focus returns to the name field for another try.
            for (const char *typed : {"", "   "}) {
                d.set_text(c.name, QString::fromLatin1(typed));
                d.press(platform::qt::IDOK);
                EXPECT_FALSE(d.ended()) << '"' << typed << '"';
                EXPECT_EQ(d.focus_id(), c.name);
            }
            d.press(platform::qt::IDCANCEL);
        }});
        // Two answers, one for each of the two refused names.
        p.answer({TESS_IDOK, TESS_IDOK});
        p.send(c.command);
        ASSERT_EQ(p.boxes().size(), before + 2);
        for (size_t i = before; i < p.boxes().size(); ++i) {
            EXPECT_EQ(p.boxes()[i].text, QStringLiteral("Invalid Information"));
            EXPECT_EQ(p.boxes()[i].caption, QStringLiteral("Tessary"));
            EXPECT_EQ(p.boxes()[i].icon, QStringLiteral("information"));
        }
    }
    EXPECT_EQ(p.unexpected_boxes(), 0);
    EXPECT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().file_name, QStringLiteral("(Untitled)"));
}

TEST_F(FileDialogs, AFileThatCannotBeOpenedKeepsTheDialogAndTheEnvironment) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // A file that exists but holds no environment. The space after \x1A ends the escape; a hex
    // digit straight after it, such as the "a" of "and", would be read as part of the number.
    write_file(file("bad.tpr"), "Tessary for DOS\x1A and more");
    p.app().env.databases.push_back(client_database());
    // An alias that no file in the tree uses, so that finding it afterwards proves the failed
    // openings left the loaded environment in place.
    p.app().env.databases[0].alias.set("KEPT");
    struct Case {
        const char *typed;
        const char *message;
    };
    // "bad" shows the extension being added to a bare name, and "sub/none.tpr" shows that the
    // message gives the file name without its directory.
    const Case cases[] = {
        {"bad", "File bad.tpr is not a Tessary File or it is corrupt"},
        {"sub/none.tpr", "File none.tpr not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // An attempt may leave the program in another directory, so each case starts again from
        // the root.
        fs::current_path(root_);
        const size_t before = p.boxes().size();
        p.on_dialogs({[&](TemplateDialog &d) {
            d.set_text(app::kOpenName, QString::fromLatin1(c.typed));
            d.press(platform::qt::IDOK);
            EXPECT_FALSE(d.ended());
            // The lists show wherever the attempt left the program.
            EXPECT_EQ(d.text(app::kOpenPath), q(fs::current_path().string()));
            d.press(platform::qt::IDCANCEL);
        }});
        p.answer({TESS_IDOK});
        p.send(kOpen);
        ASSERT_EQ(p.boxes().size(), before + 1);
        EXPECT_EQ(p.boxes().back().text, QString::fromLatin1(c.message));
    }
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "KEPT");
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - (Untitled)"));
}

TEST_F(FileDialogs, SaveAsWritesTheNamedFileAndAsksBeforeReplacingOne) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases.push_back(client_database());
    // Set by hand so that the check after saving shows the flag being cleared.
    p.app().dirty = true;
    EXPECT_TRUE(p.item(kSaveAs).enabled);
    EXPECT_TRUE(p.item(kSave).enabled);

    // Save on an untitled environment is Save As.
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kSaveName), QStringLiteral("*.TPR"));
        EXPECT_EQ(list_items(d, app::kSaveFiles), (QStringList{"ARCHIVE.TPR", "sales.tpr"}));
        // The blanks around the name are cut, it is put in lower case and the extension is added:
        // "  NAME " becomes name.tpr.
        d.set_text(app::kSaveName, QStringLiteral("  NAME "));
        d.press(platform::qt::IDOK);
        EXPECT_TRUE(d.ended());
    }});
    p.send(kSave);
    EXPECT_EQ(p.dialogs_seen(), std::vector<QString>{QStringLiteral("SAVE")});
    // An environment with this one database takes 1026 bytes. The sizes below build on that to
    // tell how many databases were written.
    EXPECT_EQ(read_file(file("name.tpr")).size(), 1026u);
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - name.tpr"));
    EXPECT_EQ(p.app().file_path, file("name.tpr"));
    EXPECT_FALSE(p.app().dirty);

    // Save As again: the current name in its directory, and replacing it
    // takes the user's word.
    fs::current_path(root_ + "/sub");
    // A second database makes the overwritten file differ in size from the first save.
    p.app().env.databases.push_back(client_database());
    p.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.text(app::kSaveName), QStringLiteral("name.tpr"));
        EXPECT_EQ(d.text(app::kSavePath), q(root_));
        EXPECT_TRUE(list_items(d, app::kSaveFiles).contains(QStringLiteral("name.tpr")));
        d.press(platform::qt::IDOK);
        EXPECT_FALSE(d.ended());  // No: pick another name
        d.press(platform::qt::IDOK);
        EXPECT_TRUE(d.ended());
    }});
    // Answers are used up in order: No on the first OK leaves the dialog open, Yes on the second
    // lets the save go through.
    p.answer({TESS_IDNO, TESS_IDYES});
    p.send(kSaveAs);
    ASSERT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("File name.tpr already exists. Overwrite"));
    // The second entry adds 847 bytes, so the replaced file has 1026 + 847 = 1873.
    EXPECT_EQ(read_file(file("name.tpr")).size(), 1026u + 847u);

    // Save on a named environment writes over it without a dialog.
    p.app().env.databases.pop_back();
    p.send(kSave);
    // Still the two SAVE dialogs from before; this save opened no third.
    EXPECT_EQ(p.dialogs_seen().size(), 2u);
    EXPECT_EQ(read_file(file("name.tpr")).size(), 1026u);
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

TEST_F(FileDialogs, TheSaveQuestionComesBeforeNewOpenExitAndTheCloseBox) {
    const QString question = QStringLiteral("File (Untitled) has been changed. Save it");
    enum Action { kNew, kOpenAction, kExit, kCloseBox };
    for (Action action : {kNew, kOpenAction, kExit, kCloseBox}) {
        SCOPED_TRACE(int(action));
        fs::current_path(root_);
        // The previous pass saved a file of this name. Left in place, it would bring up the
        // overwrite question, for which no answer is queued.
        fs::remove(file("kept.tpr"));
        // Each action gets a program of its own, since Exit and the close box end it and the
        // counts below start from zero.
        ProgramDriver p;
        ASSERT_TRUE(p.started());
        auto act = [&] {
            switch (action) {
            case kNew: p.send(app::kCmdNew); break;
            case kOpenAction: p.send(kOpen); break;
            case kExit: p.send(app::kCmdExit); break;
            case kCloseBox:
                // The close box is not a menu command, so the frame is closed directly and pump()
                // handles what follows from that.
                p.app().frame->close();
                p.pump();
                break;
            }
        };
        p.app().env.databases.push_back(client_database());
        p.app().dirty = true;

        // Cancel in the question, and Yes with Save As cancelled: nothing
        // happens and nothing is lost.
        p.answer({TESS_IDCANCEL});
        act();
        p.answer({TESS_IDYES});
        p.on_dialogs({[](TemplateDialog &d) { d.press(platform::qt::IDCANCEL); }});
        act();
        // One SAVE dialog from the second attempt and nothing else. For the Open action this also
        // shows that its own dialog did not come up after the cancelled save.
        EXPECT_EQ(p.dialogs_seen(), std::vector<QString>{QStringLiteral("SAVE")});
        EXPECT_EQ(p.app().env.databases.size(), 1u);
        EXPECT_TRUE(p.app().dirty);
        EXPECT_TRUE(p.app().frame->isVisible());
        EXPECT_FALSE(p.quit_posted());

        // Yes and a name: saved, and then the action goes on.
        p.answer({TESS_IDYES});
        p.on_dialogs({[](TemplateDialog &d) {
            d.set_text(app::kSaveName, QStringLiteral("kept"));
            d.press(platform::qt::IDOK);
        }});
        // Open goes on to its own dialog after the save, so a second handler is queued behind the
        // one for SAVE; the other actions show no further dialog.
        if (action == kOpenAction)
            p.on_dialogs({[](TemplateDialog &d) { d.press(platform::qt::IDCANCEL); }});
        act();
        // One question for each of the three attempts. They share the same text, since the
        // environment stays untitled until the third attempt saves it.
        ASSERT_EQ(p.boxes().size(), 3u);
        for (const auto &box : p.boxes())
            EXPECT_EQ(box.text, question);
        EXPECT_EQ(read_file(file("kept.tpr")).size(), 1026u);
        EXPECT_FALSE(p.app().dirty);
        switch (action) {
        case kNew:
            EXPECT_TRUE(p.app().env.databases.empty());
            EXPECT_EQ(p.title(), QStringLiteral("Tessary - (Untitled)"));
            break;
        // The Open dialog was cancelled, so the environment just saved is still the current one
        // and its name is in the title.
        case kOpenAction:
            EXPECT_EQ(p.dialogs_seen().back(), QStringLiteral("OPEN"));
            EXPECT_EQ(p.title(), QStringLiteral("Tessary - kept.tpr"));
            break;
        case kExit:
        case kCloseBox: EXPECT_TRUE(p.quit_posted()); break;
        }
        EXPECT_EQ(p.unexpected_boxes(), 0);
        EXPECT_EQ(p.unexpected_dialogs(), 0);
    }
}

TEST_F(FileDialogs, HomeDirectoryWalksTheDirectoriesAndKeepsTheOneChosen) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.on_dialogs({[&](TemplateDialog &d) {
        // No home directory is stored yet, so the name field is empty while the path shows the
        // current directory.
        EXPECT_EQ(d.text(app::kHomeName), QString());
        EXPECT_EQ(d.text(app::kHomePath), q(root_));
        EXPECT_EQ(list_items(d, app::kHomeDirectories), (QStringList{"[..]", "[Beta]", "[sub]"}));
        ASSERT_TRUE(choose_item(d, app::kHomeDirectories, QStringLiteral("[sub]")));
        EXPECT_EQ(d.text(app::kHomeName), QStringLiteral("sub"));
        // This button goes to the directory without closing the dialog, and the field changes from
        // the bare "sub" to the full path.
        d.press(app::kHomeChangeDir);
        EXPECT_EQ(d.text(app::kHomeName), q(root_ + "/sub"));
        EXPECT_EQ(d.text(app::kHomePath), q(root_ + "/sub"));
        EXPECT_EQ(list_items(d, app::kHomeDirectories), (QStringList{"[..]", "[deeper]"}));
        ASSERT_TRUE(double_click_item(d, app::kHomeDirectories, QStringLiteral("[deeper]")));
        EXPECT_EQ(d.text(app::kHomeName), q(root_ + "/sub/deeper"));
        // Taken relative to the directory now shown, so ".." from sub/deeper stores and enters
        // sub.
        d.set_text(app::kHomeName, QStringLiteral(".."));
        d.press(platform::qt::IDOK);
        EXPECT_TRUE(d.ended());
    }});
    p.send(kHome);
    EXPECT_EQ(p.app().env.home.str(), root_ + "/sub");
    EXPECT_EQ(fs::current_path().string(), root_ + "/sub");
    // Choosing a home directory does not make the environment changed.
    EXPECT_FALSE(p.app().dirty);

    // Opening shows the stored one and goes there; a name that is not a
    // directory is refused, a trailing "/" is not kept, empty clears it.
    fs::current_path(root_);
    // Two handlers for the two kHome commands sent below: the first ends with Beta stored, the
    // second clears the field.
    p.on_dialogs({[&](TemplateDialog &d) {
                      EXPECT_EQ(d.text(app::kHomeName), q(root_ + "/sub"));
                      EXPECT_EQ(d.text(app::kHomePath), q(root_ + "/sub"));
                      d.set_text(app::kHomeName, QStringLiteral("nowhere"));
                      d.press(platform::qt::IDOK);
                      EXPECT_FALSE(d.ended());
                      // The field still holds "nowhere", so this button is refused just as OK was.
                      // That is the second of the two message boxes answered below.
                      d.press(app::kHomeChangeDir);
                      EXPECT_EQ(d.text(app::kHomePath), q(root_ + "/sub"));
                      d.set_text(app::kHomeName, q(root_ + "/Beta/"));
                      d.press(platform::qt::IDOK);
                      EXPECT_TRUE(d.ended());
                  },
                  [&](TemplateDialog &d) {
                      d.set_text(app::kHomeName, QString());
                      d.press(platform::qt::IDOK);
                  }});
    p.answer({TESS_IDOK, TESS_IDOK});
    p.send(kHome);
    // Checked between the two commands, because the second one empties the value again.
    EXPECT_EQ(p.app().env.home.str(), root_ + "/Beta");
    p.send(kHome);
    EXPECT_EQ(p.app().env.home.str(), "");
    ASSERT_EQ(p.boxes().size(), 2u);
    for (const auto &box : p.boxes())
        EXPECT_EQ(box.text, QStringLiteral("Invalid Information"));
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

TEST_F(FileDialogs, AHomeDirectoryTooLongToStoreIsRefused) {
    // The stored form holds 127 characters: a longer path would be cut
    // into the name of another directory.
    std::string deep = root_;
    // Adds 10 characters at a time until the path is longer than 127. From a root of 20
    // characters, for example, it stops at 130.
    while (deep.size() <= 127)
        deep += "/directory";
    // The directory really exists, so its length is the one reason left for refusing it.
    fs::create_directories(deep);
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // A value stored beforehand shows that the refusal keeps the old home directory and does not
    // store a shortened path.
    p.app().env.home.set(root_ + "/sub");
    fs::current_path(root_);
    p.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kHomeName, q(deep));
        d.press(platform::qt::IDOK);
        EXPECT_FALSE(d.ended());
        d.press(platform::qt::IDCANCEL);
    }});
    p.answer({TESS_IDOK});
    p.send(kHome);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Invalid Information"));
    EXPECT_EQ(p.app().env.home.str(), root_ + "/sub");
}

TEST_F(FileDialogs, PrefaceAndWrapUpAreShownAndStored) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().env.databases.push_back(client_database());
    p.app().env.preface = "CUSTOMERS > 0";
    std::vector<QWidget *> zoomed;
    // This hook is called with the edit controls of the dialog, and the list records which ones it
    // was given.
    p.app().edit_subclass = [&](QWidget *w) { zoomed.push_back(w); };
    EXPECT_TRUE(p.item(kPreface).enabled);

    p.on_dialogs(
        {[&](TemplateDialog &d) {
             EXPECT_EQ(d.text(app::kPrefaceText), QStringLiteral("CUSTOMERS > 0"));
             EXPECT_EQ(d.text(app::kWrapupText), QString());
             // Both fields must already have been passed to the hook, Preface first, by the time
             // the dialog is up. The list is not reset, so this is checked in the first dialog
             // alone.
             EXPECT_EQ(zoomed, (std::vector<QWidget *>{d.control(app::kPrefaceText), d.control(app::kWrapupText)}));
             // Changed and then cancelled: the text must not reach the environment.
             d.set_text(app::kPrefaceText, QStringLiteral("changed"));
             d.press(platform::qt::IDCANCEL);
         },
         [&](TemplateDialog &d) {
             d.set_text(app::kPrefaceText, QString());
             d.set_text(app::kWrapupText, QStringLiteral("MSGBOX(\"done\")"));
             d.press(platform::qt::IDOK);
         }});
    p.send(kPreface);
    // Looked at before the second command, which would otherwise hide whether Cancel had kept the
    // old expression.
    EXPECT_EQ(p.app().env.preface, app::TextWord("CUSTOMERS > 0"));
    p.send(kPreface);
    // An emptied field removes its expression.
    EXPECT_FALSE(p.app().env.preface.has_value());
    EXPECT_EQ(p.app().env.wrapup, app::TextWord("MSGBOX(\"done\")"));
    // As with the home directory, storing these texts does not mark the environment as changed.
    EXPECT_FALSE(p.app().dirty);
    EXPECT_EQ(p.unexpected_dialogs(), 0);
}

// A plain TEST without the fixture: these functions work on the strings they are given and need no
// scratch directory or running program.
TEST(FileDialogLists, PatternsMatchLikeTheSystemsOwn) {
    struct Case {
        const char *pattern;
        const char *name;
        bool match;
    };
    // A pattern has to cover the whole name, so "*.TPR" refuses "sales.tpr.bak". A "?" takes
    // exactly one character, which is why "AB?.tpr" refuses "ab.tpr". "*.*" accepts "README"
    // although it has no dot, and brackets are ordinary characters, not a set: "[a].tpr" does not
    // match "a.tpr".
    const Case cases[] = {
        {"*.TPR", "sales.tpr", true}, {"*.TPR", "SALES.TPR", true}, {"*.TPR", "sales.tpr.bak", false},
        {"*.TPR", "salestpr", false}, {"AB?.tpr", "abc.TPR", true}, {"AB?.tpr", "ab.tpr", false},
        {"*.*", "README", true},      {"*", "x.y", true},           {"s*s.t*", "sales.tpr", true},
        {"[a].tpr", "[A].TPR", true}, {"[a].tpr", "a.tpr", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::pattern_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;

    struct Split {
        const char *typed;
        const char *directory;
        const char *file;
    };
    const Split splits[] = {
        {"*.TPR", "", "*.TPR"},   {"..\\*.TPR", "..", "*.TPR"}, {"a/b//*.TPR", "a/b", "*.TPR"},
        {"/*.TPR", "/", "*.TPR"}, {"sub/", "sub", ""},
    };
    for (const Split &s : splits) {
        std::string directory, file;
        app::split_directory(s.typed, directory, file);
        EXPECT_EQ(directory, s.directory) << s.typed;
        EXPECT_EQ(file, s.file) << s.typed;
    }
    // Exactly one pair of brackets is removed, so a directory whose own name has brackets keeps
    // them: "[[odd]]" gives "[odd]". A line without brackets is not a directory and gives an empty
    // string.
    EXPECT_EQ(app::chosen_directory(QStringLiteral("[..]")), "..");
    EXPECT_EQ(app::chosen_directory(QStringLiteral("[[odd]]")), "[odd]");
    EXPECT_EQ(app::chosen_directory(QStringLiteral("file.tpr")), "");
}

}  // namespace
}  // namespace tess::test
