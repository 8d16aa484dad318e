// The enabling rules of the frame's menu: the rule table itself, and what
// a user finds on opening the menu of a freshly started program.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>

#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "app/shell/menu_rules.h"
#include "platform/platform.h"
#include "platform/qt/clipboard_format.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using app::MenuFacts;
using enum app::Command;

// Checks enabling_rules as a pure table: each case hands it a MenuFacts value, with no program
// started. A command named in neither list of a case is simply not checked there, so the lists
// hold what the changed fact decides rather than the whole menu.
TEST(MenuRules, TableDecidesEachItemFromItsFacts) {
    struct Case {
        const char *name;
        MenuFacts facts;
        std::vector<int> enabled;
        std::vector<int> grayed;
    };
    // The facts are built by copying: defined adds a database to idle, running adds the run to
    // defined, browsing adds a shown record to running, and indexed adds an index to browsing. A
    // difference between two neighbouring cases therefore comes from the few facts set in between.
    // The designing set starts from idle, so it has neither a database nor a run.
    MenuFacts idle;
    MenuFacts defined;
    defined.has_databases = true;
    MenuFacts with_dialogs = defined;
    with_dialogs.has_dialog_list = true;
    MenuFacts running = defined;
    running.running = true;
    MenuFacts browsing = running;
    browsing.browse_active = true;
    browsing.current_has_browse = true;
    browsing.current_record_shown = true;
    MenuFacts indexed = browsing;
    indexed.current_has_index = true;
    MenuFacts with_function = running;
    with_function.has_functions = true;
    MenuFacts designing = idle;
    designing.designing = true;
    designing.design_has_controls = true;

    const Case cases[] = {
        {"idle",
         idle,
         {},
         {kCmdSave, kCmdSaveAs, kCmdFilter, kCmdFonts, kCmdColumns, kCmdPreface, kCmdTotal, kCmdReport, kCmdFunction,
          kCmdAttachDialog, kCmdRun, kCmdTop, kCmdClose, kCmdPaste, kCmdNewRecord, kCmdCopy, kCmdDeleteRecord,
          kCmdDialogView}},
        {"a database",
         defined,
         {kCmdSave, kCmdSaveAs, kCmdFilter, kCmdFonts, kCmdColumns, kCmdPreface, kCmdTotal, kCmdReport, kCmdFunction,
          kCmdRun},
         {kCmdAttachDialog, kCmdDialogView, kCmdClose, kCmdTop, kCmdRunFunction}},
        {"databases and dialogs",
         with_dialogs,
         {kCmdAttachDialog, kCmdDialogView},
         {kCmdDialogDelete, kCmdEndEditing, kCmdDialogGroups}},
        {"running",
         running,
         {kCmdTop, kCmdBottom, kCmdGoTo, kCmdLocate, kCmdScanRecords, kCmdCountRecords, kCmdSumExpressions, kCmdCopyTo,
          kCmdAppendFrom, kCmdClose, kCmdPack, kCmdPackMemos, kCmdRunTotal, kCmdRunReport},
         {kCmdRun, kCmdRunFunction, kCmdKey, kCmdNewRecord, kCmdCopy, kCmdDeleteRecord}},
        {"running with a function", with_function, {kCmdRunFunction}, {}},
        {"a record shown", browsing, {kCmdNewRecord, kCmdCopy, kCmdDeleteRecord}, {kCmdKey}},
        {"an index open", indexed, {kCmdKey}, {}},
        {"designing",
         designing,
         {kCmdDialogDelete, kCmdDialogRename, kCmdEndEditing, kCmdDialogGroups, kCmdCopy},
         {kCmdCut, kCmdDeleteRecord}},
    };
    // The failure text carries the case name and the command number, since one loop covers all the
    // cases and the line number alone would not tell them apart.
    for (const Case &c : cases) {
        const app::MenuRules r = app::enabling_rules(c.facts);
        for (int cmd : c.enabled)
            EXPECT_TRUE(r.items.at(cmd)) << c.name << ": " << cmd;
        for (int cmd : c.grayed)
            EXPECT_FALSE(r.items.at(cmd)) << c.name << ": " << cmd;
    }
    // Popups are decided separately from items. The Dialogs popup needs a dialog list and the
    // range popup an index: browsing and indexed differ in current_has_index alone, and only the
    // second opens it.
    EXPECT_FALSE(app::enabling_rules(idle).popups.at(app::kDialogsPopup));
    EXPECT_TRUE(app::enabling_rules(with_dialogs).popups.at(app::kDialogsPopup));
    EXPECT_FALSE(app::enabling_rules(browsing).popups.at(app::kRangePopup));
    EXPECT_TRUE(app::enabling_rules(indexed).popups.at(app::kRangePopup));
    EXPECT_TRUE(app::enabling_rules(designing).popups.at(app::kControlsPopup));
}

// One MenuFacts value is changed step by step and keeps what was set before, so the order of the
// steps matters. When designing is set, for instance, running and clipboard_text are still true
// from the step above.
TEST(MenuRules, PasteFollowsTheClipboardAndTheRun) {
    MenuFacts f;
    EXPECT_FALSE(app::enabling_rules(f).items.at(kCmdPaste));
    f.clipboard_dialog = true;  // not running: only the dialog format
    EXPECT_TRUE(app::enabling_rules(f).items.at(kCmdPaste));
    f.clipboard_dialog = false;
    f.clipboard_text = true;
    EXPECT_FALSE(app::enabling_rules(f).items.at(kCmdPaste));
    f.running = true;
    EXPECT_TRUE(app::enabling_rules(f).items.at(kCmdPaste));
    f.designing = true;  // text does not paste into a design
    EXPECT_FALSE(app::enabling_rules(f).items.at(kCmdPaste));
    // Both formats are flagged by now, text from an earlier step and dialog from the next line.
    // With clipboard_open false neither of them enables Paste.
    f.clipboard_open = false;
    f.clipboard_dialog = true;
    EXPECT_FALSE(app::enabling_rules(f).items.at(kCmdPaste));
}

// The wording depends on two facts together: the record must be deleted and also be shown. Taking
// away current_record_shown while current_record_deleted stays true turns the text back and grays
// the item.
TEST(MenuRules, DeleteItemReadsRecallForADeletedRecord) {
    MenuFacts f;
    f.running = f.browse_active = f.current_has_browse = f.current_record_shown = true;
    EXPECT_FALSE(app::enabling_rules(f).delete_is_recall);
    f.current_record_deleted = true;
    EXPECT_TRUE(app::enabling_rules(f).delete_is_recall);
    f.current_record_shown = false;  // no current record: "&Delete Record", grayed
    EXPECT_FALSE(app::enabling_rules(f).delete_is_recall);
    EXPECT_FALSE(app::enabling_rules(f).items.at(kCmdDeleteRecord));
}

TEST(FrameRules, IdleProgramGraysWhatTheRulesGray) {
    // The clipboard belongs to the whole test process, so what another test left there could
    // enable Paste. It is emptied before the program starts, because Paste is among the items
    // expected to be gray below.
    QGuiApplication::clipboard()->clear();
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // Allowed in the idle state: built, or not built yet and saying so.
    for (int cmd :
         {kCmdNew, kCmdExit, kCmdAbout, kCmdSkipDeleted, kCmdTile, kCmdCascade, kCmdCloseAll, kCmdArrangeIcons,
          kCmdOpen, kCmdHomeDirectory, kCmdDatabases, kCmdPrintSource, kCmdEvaluate, kCmdCreateModify})
        EXPECT_TRUE(p.item(cmd).enabled) << cmd;
    // Grayed by the rules: no database, not running, not designing.
    for (int cmd :
         {kCmdRun,           kCmdRunReport, kCmdRunTotal,  kCmdRunFunction, kCmdClose,        kCmdSave,
          kCmdSaveAs,        kCmdPack,      kCmdPackMemos, kCmdNewRecord,   kCmdDeleteRecord, kCmdCut,
          kCmdCopy,          kCmdPaste,     kCmdKey,       kCmdTop,         kCmdBottom,       kCmdGoTo,
          kCmdLocate,        kCmdColumns,   kCmdFilter,    kCmdFonts,       kCmdPreface,      kCmdReport,
          kCmdTotal,         kCmdFunction,  kCmdCopyTo,    kCmdAppendFrom,  kCmdScanRecords,  kCmdCountRecords,
          kCmdSumExpressions})
        EXPECT_FALSE(p.item(cmd).enabled) << cmd;
    EXPECT_FALSE(p.popup_enabled(app::kDialogsPopup));
    EXPECT_FALSE(p.popup_enabled(app::kControlsPopup));
    EXPECT_FALSE(p.popup_enabled(app::kRangePopup));
    EXPECT_EQ(p.item(kCmdDeleteRecord).text, QStringLiteral("&Delete Record"));
    // No [Tessary] section: skip deleted is off.
    EXPECT_FALSE(p.item(kCmdSkipDeleted).checked);
}

TEST(FrameRules, UnbuiltCommandSaysSoWhenItsRuleHolds) {
    const QString not_implemented = QStringLiteral("Sorry! This option is not implemented yet");
    ProgramDriver p;
    // The parts are taken away only after start-up, when the program has set up its own. An empty
    // part leaves the command registered, while erasing the entry from commands leaves no handler
    // at all; both ways must end in the same message.
    ASSERT_TRUE(p.started());
    // Without the part that saves, Save is offered once its rule holds,
    // and says it is not there yet.
    p.app().parts.save_as_dialog = nullptr;
    p.app().parts.save_to_file = nullptr;
    // Totals stands for a command whose handler is not registered.
    p.app().commands.erase(kCmdTotal);
    EXPECT_FALSE(p.item(kCmdSave).enabled);
    // An empty database entry is enough here, for the rule asks only whether a database is
    // defined. The item is inquired again after the change and shows the new state without the
    // program being restarted.
    p.app().env.databases.emplace_back();
    EXPECT_TRUE(p.item(kCmdSave).enabled);
    EXPECT_TRUE(p.item(kCmdTotal).enabled);
    p.send(kCmdSave);
    p.send(kCmdTotal);
    // The same through a key.
    p.press(QKeySequence(Qt::CTRL | Qt::Key_T));
    // Three boxes: Save by command, Total by command, and Total again through Ctrl+T. No answers
    // were queued, which is why all three also count as unexpected.
    ASSERT_EQ(p.boxes().size(), 3u);
    for (const auto &box : p.boxes())
        EXPECT_EQ(box.text, not_implemented);
    EXPECT_EQ(p.unexpected_boxes(), 3);  // each box answered with its OK

    // Both parts raise the same counter, so a value of 1 after a single Save means that exactly
    // one of them ran. Each returns the raised counter, which is non-zero.
    int saved = 0;
    p.app().parts.save_as_dialog = [&](app::AppState &) { return ++saved; };
    p.app().parts.save_to_file = [&](app::AppState &, const std::string &) { return ++saved; };
    // Save on an untitled environment opens Save As.
    p.send(kCmdSave);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(p.boxes().size(), 3u);
    // Numbers that are not the program's commands stay the frame's.
    p.send(9999);
    EXPECT_EQ(p.boxes().size(), 3u);
}

TEST(FrameRules, SkipDeletedFollowsProfileAndToggles) {
    TempDir dir;
    write_file(dir.file("win.ini"), "[Tessary]\nSkipDeleted=1\n");
    // The variable and the reload must come before the ProgramDriver is made, because the skip
    // deleted setting is taken from the profile at start-up.
    setenv("TESSARY_PROFILE", dir.file("win.ini").c_str(), 1);
    platform::profile_reload();
    {
        ProgramDriver p;
        ASSERT_TRUE(p.started());
        EXPECT_TRUE(p.item(kCmdSkipDeleted).checked);
        EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_SKIP_DELETED), 1);
        // One command has to change two places: the tick in the menu and the engine's own setting.
        // Both are read before and after, so that neither can move without the other.
        p.send(kCmdSkipDeleted);
        EXPECT_FALSE(p.item(kCmdSkipDeleted).checked);
        EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_SKIP_DELETED), 0);
    }
    // The inner block has ended the program by now. The variable is removed and the profile read
    // again so that later tests in this process do not start with SkipDeleted=1.
    unsetenv("TESSARY_PROFILE");
    platform::profile_reload();
}

TEST(FrameRules, PasteDispatchesByClipboardFormat) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    int dialogs = 0, texts = 0;
    // Starts as true so that the false expected below can only come from the handler's argument,
    // not from a handler that never ran.
    bool was_designing = true;
    p.app().parts.paste_dialog = [&](app::AppState &, bool designing) {
        ++dialogs;
        was_designing = designing;
    };
    p.app().parts.paste_text = [&](app::AppState &) { ++texts; };

    // The clipboard takes ownership of the object in setMimeData, so it is allocated with new and
    // not deleted here. The content is mere filler: paste_dialog has been replaced by a counter,
    // and the format name alone decides which part is called.
    auto *data = new QMimeData;
    data->setData(platform::qt::kDialogClipboardFormat, QByteArray(127, '\0'));
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(p.item(kCmdPaste).enabled);
    p.send(kCmdPaste);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(was_designing);

    // Text pastes only into a running environment's active browse window.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb"));
    EXPECT_FALSE(p.item(kCmdPaste).enabled);
    // Sending a command whose item is gray must not reach its handler, so the text counter stays
    // at 0. The dialog format is gone too, because setText replaced the earlier content.
    p.send(kCmdPaste);
    EXPECT_EQ(texts, 0);
    QGuiApplication::clipboard()->clear();
}

}  // namespace
}  // namespace tess::test
