// The total definition dialogs through the program: a total with two
// group levels, expressions, a headline and fonts made in "Totals..." and
// its sub-dialogs, saved and loaded back equal; the messages and focus of
// refused fields; Cancel at every level keeping what was there; "&Run"
// posting Run Total; and the default total of a table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "app/totals/total_controls.h"
#include "app/totals/total_dialogs.h"
#include "run_fixture.h"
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

// Shared by the three refusals in this suite that do not name the offending field. A refused group
// label has its own text, which quotes the label.
const QString kInvalid = QStringLiteral("Invalid Information");

// Each test queues one handler per dialog, sends a command, and then checks both the message boxes
// and `env.totals`. Handlers are used in the order the dialogs open, not the order they close. A
// sub-dialog opened from another sub-dialog therefore takes the next handler in the list, while
// its parent's handler is still in the middle of a `press`.
class TotalDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything that can fail. A fatal assertion in `SetUp` skips the test body,
        // but `TearDown` still runs and needs this path.
        saved_ = fs::current_path();
        // Relative names used by the tests, such as SALES.DBF and totals.tpr, resolve in the
        // temporary directory from here on.
        fs::current_path(fs::canonical(dir_.path()));
        ASSERT_TRUE(p_.started());
        app::DatabaseEntry db;
        db.table.set("SALES.DBF");
        db.alias.set("SALES");
        db.main = 1;
        // The entry goes straight into the environment without passing through a dialog, and no
        // table file is written for it here. Tests that read the fields must create SALES.DBF
        // themselves.
        p_.app().env.databases.push_back(db);
    }
    // Runs before the members are destroyed, so the process has already left the temporary
    // directory when `dir_` goes away.
    void TearDown() override { fs::current_path(saved_); }

    // One step that types a group and sets it.
    static void set_group(TemplateDialog &d, const char *label, const char *level, const char *expr) {
        d.set_text(app::kGroupLabel, QString::fromLatin1(label));
        d.set_text(app::kGroupLevel, QString::fromLatin1(level));
        // A fixed valid width, so a refusal in a test can only come from the label, level or
        // expression it passed in.
        d.set_text(app::kGroupWidth, QStringLiteral("12"));
        d.set_text(app::kGroupExpression, QString::fromLatin1(expr));
        // The heading is an expression too, so the label is wrapped in quotes to make a string
        // constant: Region becomes "Region" with its quotes.
        d.set_text(app::kGroupHeading, QStringLiteral("\"%1\"").arg(QString::fromLatin1(label)));
        // Set leaves the dialog open, so several groups can be entered one after the other.
        d.press(app::kGroupSet);
    }

    TempDir dir_;
    fs::path saved_;
    ProgramDriver p_;
};

// The handlers follow the opening order: Totals, Alias, Groups, Group Options (opened inside
// Groups), Expressions, Permission (opened inside Expressions), Headlines, Preface, Font. Moving a
// button press in one handler means moving the matching handler in the list as well.
TEST_F(TotalDefinitions, ATotalMadeInTheDialogsSurvivesSaveAndOpen) {
    // Filled in by the font handler and compared after the dialogs have closed, because the
    // installed faces differ between machines.
    QString face;
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Totals..."));
            // The list ends with an empty line that stands for a new record, so a list without
            // totals still has one item.
            EXPECT_EQ(list_items(d, app::kTotalList), QStringList{QString()});
            // The buttons that act on a total wait for its name.
            EXPECT_FALSE(d.is_enabled(app::kTotalGroups));
            // The blanks and lower case are deliberate: the name is stored trimmed and in
            // capitals, as SALES BY REGION.
            d.set_text(app::kTotalName, QStringLiteral(" sales by region "));
            EXPECT_TRUE(d.is_enabled(app::kTotalGroups));
            d.set_text(app::kTotalColumnWidth, QStringLiteral("20"));
            d.set_text(app::kTotalDescription, QStringLiteral("Sales per region and city"));
            d.set_text(app::kTotalOutput, QStringLiteral("SALESTOT.DBF"));
            d.press(app::kTotalPrintTotal);
            // Each of these presses returns only when the sub-dialog it opened has ended, so the
            // six sub-dialogs run one after another inside this handler.
            d.press(app::kTotalAlias);
            d.press(app::kTotalGroups);
            d.press(app::kTotalExpressions);
            d.press(app::kTotalHeadlines);
            d.press(app::kTotalPreface);
            d.press(app::kTotalFont);
            // Set was never pressed here. Opening a sub-dialog stores the total in the dialog's
            // list first, which is why the name shows before OK.
            EXPECT_EQ(list_items(d, app::kTotalList), (QStringList{"SALES BY REGION", ""}));
            d.press(IDOK);
            EXPECT_TRUE(d.ended());
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Total Alias to Run..."));
            EXPECT_EQ(d.item_count(app::kAliasName), 1);
            d.set_text(app::kAliasName, QStringLiteral("SALES"));
            d.set_text(app::kAliasEnd, QStringLiteral("SALES->YEAR > 2024"));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Total Group Levels..."));
            set_group(d, "Region", "1", "SALES->REGION");
            set_group(d, "city", "2", "SALES->CITY");
            EXPECT_EQ(list_items(d, app::kGroupList), (QStringList{"region", "\tcity", ""}));
            // The item text includes the tab that indents a level 2 group, so the match needs it.
            // If this assertion fails it leaves only the handler, not the whole test.
            ASSERT_TRUE(choose_item(d, app::kGroupList, QStringLiteral("\tcity")));
            EXPECT_EQ(d.text(app::kGroupExpression), QStringLiteral("SALES->CITY"));
            // The options apply to the group just chosen, city, so their values are expected in
            // `groups[1]` below.
            d.press(app::kGroupOptions);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Total Group Options..."));
            // Its own label is offered first.
            EXPECT_EQ(d.item_text(app::kSortBy, 0), QStringLiteral("city"));
            EXPECT_TRUE(d.check(app::kSortNone) == 1);
            EXPECT_FALSE(d.is_enabled(app::kSortBy));
            d.press(app::kSortDescending);
            EXPECT_TRUE(d.is_enabled(app::kSortBy));
            // No expression called amount exists yet; it is made in the next sub-dialog. The sort
            // label is accepted as typed.
            d.set_text(app::kSortBy, QStringLiteral("amount"));
            d.set_text(app::kSortTop, QStringLiteral("5"));
            d.press(app::kSortAggregate);
            d.set_text(app::kSortAggregateLabel, QStringLiteral("'Others'"));
            d.press(app::kSortBorder);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Total Expressions..."));
            EXPECT_EQ(d.text(app::kExprLines), QStringLiteral("1"));
            // Gives each row a second line, which the count expression is placed on further down.
            d.set_text(app::kExprLines, QStringLiteral("2"));
            d.set_text(app::kExprLabel, QStringLiteral("amount"));
            d.set_text(app::kExprSub1, QStringLiteral("SALES->AMOUNT"));
            d.set_text(app::kExprResult, QStringLiteral("amount1"));
            d.set_text(app::kExprHeading, QStringLiteral("\"Amount\""));
            d.set_text(app::kExprWidth, QStringLiteral("12"));
            d.set_text(app::kExprDecimals, QStringLiteral("2"));
            d.press(app::kExprModeData);
            d.press(app::kExprSet);
            d.set_text(app::kExprLabel, QStringLiteral("count"));
            d.set_text(app::kExprAtLine, QStringLiteral("2"));
            d.set_text(app::kExprSub1, QStringLiteral("1"));
            d.press(app::kExprModeRaw);
            EXPECT_TRUE(d.is_enabled(app::kExprRawGroup));
            // The choices are the two groups made earlier, region and city, so the Groups dialog
            // has to come before this one.
            EXPECT_EQ(d.item_count(app::kExprRawGroup), 2);
            d.set_text(app::kExprRawGroup, QStringLiteral("region"));
            d.press(app::kExprAlignLeft);
            d.press(app::kExprPermission);
            // "&Permission" set "count" first.
            EXPECT_EQ(list_items(d, app::kExprList), (QStringList{"amount", "count", ""}));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Total Permission Expression..."));
            d.set_text(app::kPermissionText, QStringLiteral("SALES->AMOUNT > 0"));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Total Headlines..."));
            EXPECT_EQ(d.item_count(app::kHeadFrom), 6);  // First Col, 2 groups, 2 expressions, Last Col
            d.set_text(app::kHeadLines, QStringLiteral("2"));
            d.set_text(app::kHeadText, QStringLiteral("\"Sales \" + STR(YEAR(DATE()))"));
            // Index 0 is First Col, so 1 is region. The end column is left alone and is expected
            // to be Last Col.
            d.set_selection(app::kHeadFrom, 1);
            d.press(app::kHeadSet);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            d.set_text(app::kPrefaceText, QStringLiteral("MSGBOX('total')"));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("SALES BY REGION"));
            ASSERT_GT(d.item_count(app::kFontFaceBox), 0);
            d.set_selection(app::kFontFaceBox, 0);
            // Selecting from code is followed by the change notification that a user's pick would
            // send, so the dialog reacts to the new face.
            d.notify(app::kFontFaceBox, platform::qt::CBN_SELCHANGE);
            face = d.item_text(app::kFontFaceBox, 0);
            d.set_text(app::kFontSizeBox, QStringLiteral("12"));
            d.press(app::kFontBoldBox);
            d.press(IDOK);
        },
    });
    p_.send(app::kCmdTotal);
    EXPECT_EQ(p_.unexpected_dialogs(), 0);
    EXPECT_TRUE(p_.boxes().empty());
    EXPECT_TRUE(p_.app().dirty);
    // The environment's own preface was only lent to the total.
    EXPECT_FALSE(p_.app().env.preface);

    ASSERT_EQ(p_.app().env.totals.size(), 1u);
    // A copy, not a reference: the list is cleared and loaded again below, and the reloaded total
    // is compared with this one.
    const app::TotalDefinition made = p_.app().env.totals[0];
    EXPECT_EQ(made.name.str(), "SALES BY REGION");
    EXPECT_EQ(made.group_column_width, 20);
    EXPECT_EQ(made.description, app::TextWord("Sales per region and city"));
    EXPECT_EQ(made.output.str(), "SALESTOT.DBF");
    EXPECT_EQ(made.print_total, 1);
    EXPECT_EQ(made.alias.str(), "SALES");
    EXPECT_EQ(made.end.text, app::TextWord("SALES->YEAR > 2024"));
    // The alias handler typed only an end condition; a field left blank stays unset.
    EXPECT_FALSE(made.top.text);
    ASSERT_EQ(made.groups.size(), 2u);
    EXPECT_EQ(made.groups[0].label.str(), "region");
    EXPECT_EQ(made.groups[0].level, 1);
    EXPECT_EQ(made.groups[1].level, 2);
    // No handler touched this option, so 1 is the value a group made in the dialog starts with.
    EXPECT_EQ(made.groups[1].print_result, 1);
    EXPECT_EQ(made.groups[1].sort, 'D');
    EXPECT_EQ(made.groups[1].sort_by, app::TextWord("amount"));
    EXPECT_EQ(made.groups[1].top_count, 5);
    EXPECT_EQ(made.groups[1].aggregate, 1);
    EXPECT_EQ(made.groups[1].aggregate_label, app::TextWord("'Others'"));
    EXPECT_EQ(made.groups[1].border, 1);
    EXPECT_EQ(made.lines_per_row, 2);
    ASSERT_EQ(made.expressions.size(), 2u);
    const app::TotalExpression &amount = made.expressions[0], &count = made.expressions[1];
    EXPECT_EQ(amount.print_mode, 'D');
    // Alignment and offset were never entered for amount, so 'R' and 2 are the starting values.
    // The count expression shows 'L' because its handler pressed the left button.
    EXPECT_EQ(amount.align, 'R');
    EXPECT_EQ(amount.offset, 2);
    EXPECT_EQ(amount.width, 12);
    EXPECT_EQ(amount.decimals, 2);
    EXPECT_EQ(count.at_line, 2);
    EXPECT_EQ(count.print_mode, 'V');
    EXPECT_EQ(count.raw_group.str(), "region");
    EXPECT_EQ(count.align, 'L');
    EXPECT_EQ(count.permission, app::TextWord("SALES->AMOUNT > 0"));
    EXPECT_EQ(made.headline_lines, 2);
    ASSERT_EQ(made.headlines.size(), 1u);
    EXPECT_EQ(made.headlines[0].from_label.str(), "region");
    EXPECT_EQ(made.headlines[0].to_label.str(), "Last Col");
    // The headline's alignment and line were not entered either, so these are starting values as
    // well.
    EXPECT_EQ(made.headlines[0].align, 'C');
    EXPECT_EQ(made.headlines[0].at_line, 1);
    EXPECT_EQ(made.preface, app::TextWord("MSGBOX('total')"));
    EXPECT_EQ(made.font.face.str(), face.toStdString());
    EXPECT_EQ(made.font.point_size, 12);
    EXPECT_EQ(made.font.style, 1);

    p_.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kSaveName, QStringLiteral("totals.tpr"));
        d.press(IDOK);
    }});
    p_.send(app::kCmdSaveAs);
    // Empties the list so that the total found after Open can only have come from the file.
    p_.app().env.totals.clear();
    p_.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kOpenName, QStringLiteral("totals.tpr"));
        // Loads the environment without starting it; this test writes no SALES.DBF that a run
        // could open.
        d.press(app::kOpenDoNotRun);
        d.press(IDOK);
    }});
    p_.send(app::kCmdOpen);
    ASSERT_EQ(p_.app().env.totals.size(), 1u);
    // Compares the whole record, so fields without a check of their own above are covered too.
    EXPECT_EQ(p_.app().env.totals[0], made);
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

TEST_F(TotalDefinitions, RefusedFieldsSayWhyAndTakeTheFocus) {
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            d.set_text(app::kTotalName, QStringLiteral("T"));
            d.set_text(app::kTotalColumnWidth, QStringLiteral("0"));
            d.press(app::kTotalGroups);  // refused: no sub-dialog
            EXPECT_EQ(d.focus_id(), app::kTotalColumnWidth);
            d.set_text(app::kTotalColumnWidth, QStringLiteral("10"));
            d.press(app::kTotalGroups);
            d.press(app::kTotalExpressions);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            // A group label may not contain a blank, although a total's name may, as SALES BY
            // REGION shows.
            set_group(d, "net sum", "1", "X");
            EXPECT_EQ(d.focus_id(), app::kGroupLabel);
            set_group(d, "region", "1", "");
            EXPECT_EQ(d.focus_id(), app::kGroupExpression);
            set_group(d, "region", "1", "X");
            // The same label at another level updates it in place.
            set_group(d, "city", "2", "Y");
            // Labels match regardless of case, so this changes region's expression from X to Z.
            // The level typed as 3 does not stay: the group remains first in the list and ends
            // with level 1.
            set_group(d, "REGION", "3", "Z");
            EXPECT_EQ(list_items(d, app::kGroupList), (QStringList{"region", "\tcity", ""}));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            d.set_text(app::kExprLabel, QStringLiteral("amount"));
            d.set_text(app::kExprWidth, QStringLiteral("5"));
            // Four decimals need a width of at least 6, which leaves room for the point and one
            // digit before it. Width 5 is refused and 6 is accepted below, with the decimals
            // unchanged.
            d.set_text(app::kExprDecimals, QStringLiteral("4"));
            // OK's implicit Set refuses it and the dialog stays.
            d.press(IDOK);
            EXPECT_FALSE(d.ended());
            EXPECT_EQ(d.focus_id(), app::kExprDecimals);
            d.set_text(app::kExprWidth, QStringLiteral("6"));
            d.press(IDOK);
            EXPECT_TRUE(d.ended());
        },
    });
    p_.send(app::kCmdTotal);
    EXPECT_EQ(p_.unexpected_dialogs(), 0);
    // In order: the column width of 0, the label with a blank, the empty group expression, and the
    // decimals that do not fit.
    ASSERT_EQ(p_.boxes().size(), 4u);
    EXPECT_EQ(p_.boxes()[0].text, kInvalid);
    EXPECT_EQ(p_.boxes()[1].text, QStringLiteral("Field 'net sum' is invalid"));
    EXPECT_EQ(p_.boxes()[2].text, kInvalid);
    EXPECT_EQ(p_.boxes()[3].text, kInvalid);
    ASSERT_EQ(p_.app().env.totals.size(), 1u);
    const app::TotalDefinition &t = p_.app().env.totals[0];
    ASSERT_EQ(t.groups.size(), 2u);
    EXPECT_EQ(t.groups[0].level, 1);
    EXPECT_EQ(t.groups[0].group.text, app::TextWord("Z"));
    ASSERT_EQ(t.expressions.size(), 1u);
    EXPECT_EQ(t.expressions[0].width, 6);
    EXPECT_EQ(t.expressions[0].decimals, 4);
}

TEST_F(TotalDefinitions, CancelKeepsWhatWasThereAtEveryLevel) {
    app::TotalDefinition kept{};
    kept.name.set("KEPT");
    // A width of 0 would be refused when a sub-dialog button is pressed, so the prepared total
    // needs a valid one.
    kept.group_column_width = 10;
    kept.headline_lines = 1;
    kept.headlines.resize(1);
    kept.headlines[0].text.text = "\"Old\"";
    kept.groups.resize(1);
    kept.groups[0].label.set("region");
    kept.groups[0].level = 1;
    p_.app().env.totals = {kept};
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.text(app::kTotalName), QStringLiteral("KEPT"));
            d.press(app::kTotalGroups);
            d.press(app::kTotalHeadlines);
            // Checked while the dialog is still open: neither the cancelled group changes nor the
            // headline dialog's OK have reached the environment.
            EXPECT_EQ(p_.app().env.totals[0].groups, kept.groups);
            EXPECT_EQ(p_.app().env.totals[0].headlines, kept.headlines);
            // Clears only the dialog's working list; Cancel then drops it, and KEPT is still in
            // the environment afterwards.
            d.press(app::kTotalClear);
            EXPECT_EQ(list_items(d, app::kTotalList), QStringList{QString()});
            d.press(IDCANCEL);
        },
        [&](TemplateDialog &d) {
            d.press(app::kGroupClear);
            EXPECT_EQ(list_items(d, app::kGroupList), QStringList{QString()});
            d.press(IDCANCEL);
        },
        [&](TemplateDialog &d) {
            // A headline typed but not set is not stored by OK.
            d.set_text(app::kHeadText, QStringLiteral("\"New\""));
            d.press(IDOK);
        },
    });
    p_.send(app::kCmdTotal);
    EXPECT_EQ(p_.unexpected_dialogs(), 0);
    EXPECT_EQ(p_.app().env.totals, app::TotalList{kept});
    EXPECT_FALSE(p_.app().dirty);

    // An empty name stores nothing and OK still closes.
    p_.on_dialogs({[&](TemplateDialog &d) {
        ASSERT_TRUE(choose_item(d, app::kTotalList, QString()));
        EXPECT_FALSE(d.is_enabled(app::kTotalSet));
        // Blanks are trimmed away, so this counts as an empty name and brings no message.
        d.set_text(app::kTotalName, QStringLiteral("   "));
        d.press(IDOK);
        EXPECT_TRUE(d.ended());
    }});
    p_.send(app::kCmdTotal);
    EXPECT_EQ(p_.app().env.totals, app::TotalList{kept});
    EXPECT_TRUE(p_.boxes().empty());
}

TEST_F(TotalDefinitions, AClickOnALineLoadsItsRecord) {
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            d.set_text(app::kTotalName, QStringLiteral("T"));
            d.set_text(app::kTotalColumnWidth, QStringLiteral("10"));
            d.press(app::kTotalGroups);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            set_group(d, "region", "1", "X");
            set_group(d, "city", "2", "Y");
            auto *list = qobject_cast<QListWidget *>(d.control(app::kGroupList));
            ASSERT_NE(list, nullptr);
            // A click reports the new line before the list selects it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            QCoreApplication::processEvents();
            EXPECT_EQ(d.selection(app::kGroupList), 1);
            EXPECT_EQ(d.text(app::kGroupLabel), QStringLiteral("city"));
            EXPECT_TRUE(d.is_enabled(app::kGroupOptions));
            d.press(IDOK);
        },
    });
    p_.send(app::kCmdTotal);
    EXPECT_EQ(p_.unexpected_dialogs(), 0);
}

TEST_F(TotalDefinitions, RunInstallsTheListAndPostsRunTotal) {
    int runs = 0;
    // Replaces the real command, so nothing is totalled and the handler can inspect the state at
    // the moment Run Total arrives.
    app::set_command_handler(p_.app(), app::kCmdRunTotal, [&](app::AppState &a, int) {
        ++runs;
        // Posted: the dialog is gone and its list in place.
        EXPECT_FALSE(a.in_dialog);
        EXPECT_EQ(a.env.totals.size(), 1u);
    });
    p_.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kTotalName, QStringLiteral("quick"));
        d.set_text(app::kTotalColumnWidth, QStringLiteral("8"));
        d.press(app::kTotalRun);
    }});
    p_.send(app::kCmdTotal);
    // The command was posted rather than called, so the queue is pumped before the count is
    // checked.
    p_.pump();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(p_.app().env.totals.size(), 1u);
    EXPECT_EQ(p_.app().env.totals[0].name.str(), "QUICK");
}

TEST_F(TotalDefinitions, TheDefaultTotalIsOfferedAndMadeFromTheFirstDatabase) {
    write_rows("SALES.DBF", {{"DAY", 'D', 8}, {"REGION", 'C', 10}, {"AMOUNT", 'N', 9, 2}},
               {{"20250101", "North", "1.50"}});
    ASSERT_NE(app::ensure_engine(p_.app()), 0);
    // The answers are used in order: No to the first offer, which must leave the list empty, and
    // Yes to the second.
    p_.answer({TESS_IDNO, TESS_IDYES});
    EXPECT_FALSE(app::offer_default_total(p_.app()));
    EXPECT_TRUE(p_.app().env.totals.empty());
    EXPECT_TRUE(app::offer_default_total(p_.app()));
    ASSERT_EQ(p_.boxes().size(), 2u);
    EXPECT_EQ(p_.boxes()[0].text, QStringLiteral("There is no TOTAL defined.\nCreate a default"));
    ASSERT_EQ(p_.app().env.totals.size(), 1u);
    const app::TotalDefinition &t = p_.app().env.totals[0];
    EXPECT_EQ(t.name.str(), "SALES");
    // DAY comes first in the table but is a date, so the group falls on REGION, the character
    // field. Alias and field are written in lower case.
    EXPECT_EQ(t.groups[0].group.text, app::TextWord("sales->region"));
    EXPECT_EQ(t.expressions[0].sub1.text, app::TextWord("sales->amount"));
    EXPECT_EQ(t.expressions[0].width, 12);
    EXPECT_EQ(t.expressions[0].decimals, 2);

    // Without a character or a numeric field: the constant key of string
    // 161 and a count of records.
    write_rows("SALES.DBF", {{"DAY", 'D', 8}}, {{"20250101"}});
    p_.answer({TESS_IDYES});
    EXPECT_TRUE(app::offer_default_total(p_.app()));
    // The total from the first half was still in the list, so a size of 1 with new contents shows
    // that the default replaces the list instead of adding to it.
    ASSERT_EQ(p_.app().env.totals.size(), 1u);
    EXPECT_EQ(p_.app().env.totals[0].groups[0].group.text, app::TextWord("'Total of File'"));
    EXPECT_EQ(p_.app().env.totals[0].expressions[0].sub1.text, app::TextWord("1"));
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

// While the environment runs, the default total reads the fields of the
// first database in its own work area, and the area that was current is
// current again afterwards.
class DefaultTotalRunning : public RunFixture {};

TEST_F(DefaultTotalRunning, TheFieldsAreReadInTheDatabasesWorkArea) {
    start();
    make_table("sales.dbf", "DAY D REGION C 10 AMOUNT N 9 2", {{"20250101", "North", "1.50"}});
    add_database("SALES.DBF", "SALES");
    run();
    // Without a running environment the rest would not exercise the work areas at all.
    ASSERT_EQ(app().running, 1);
    // An unused work area is made current, so the fields of SALES can only be found by switching
    // to its own area.
    const int16_t elsewhere = DBFREEDLL(engine());
    DBSELECTDLL(engine(), elsewhere);
    p->answer({TESS_IDYES});
    ASSERT_TRUE(app::offer_default_total(app()));
    // The area selected before the offer must be current again, or later calls that rely on the
    // current area would act on the wrong table.
    EXPECT_EQ(DBAREADLL(engine()), elsewhere);
    ASSERT_EQ(app().env.totals.size(), 1u);
    EXPECT_EQ(app().env.totals[0].groups[0].group.text, app::TextWord("sales->region"));
    EXPECT_EQ(app().env.totals[0].expressions[0].sub1.text, app::TextWord("sales->amount"));
    EXPECT_EQ(p->unexpected_boxes(), 0);
    close();
}

}  // namespace
}  // namespace tess::test
