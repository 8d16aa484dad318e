// The report definitions through the program: "Reports..." and its
// sub-dialogs building a report with two group levels, summed
// expressions, a headline and fonts that survives the environment file;
// refused fields and duplicates; Cancel keeping the old lists; "From
// &Columns"; "&Run" posting Run Report; and the default report.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include <filesystem>
#include <string>

#include "app/dialogs/definition_subdialogs.h"
#include "app/dialogs/fonts_create.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/environment/environment_file.h"
#include "app/reports/report_controls.h"
#include "app/reports/report_definitions.h"
#include "app/reports/report_dialogs.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::IDCANCEL;
using platform::qt::IDOK;
using platform::qt::TemplateDialog;

// The message for a refused field other than a label; a refused label is quoted in a message of
// its own.
const QString kInvalid = QStringLiteral("Invalid Information");

// Gives the first of the two faces that is both installed and smoothly scalable. The result is
// empty when neither is, and the caller then has to skip its test.
QString scalable_face() {
    for (const QString &face : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")})
        if (QFontDatabase::families().contains(face) && QFontDatabase::isSmoothlyScalable(face))
            return face;
    return {};
}

// Makes the table name from the alias, so "CLIENT" stands for CLIENT.DBF, and marks the entry as
// the main database.
app::DatabaseEntry database(const char *alias) {
    app::DatabaseEntry d;
    d.table.set((std::string(alias) + ".DBF").c_str());
    d.alias.set(alias);
    d.main = 1;
    return d;
}

app::ColumnEntry column(const char *expression, const char *heading, uint16_t width, char align,
                        bool disabled = false) {
    app::ColumnEntry c;
    c.expression.text = expression;
    c.heading.text = heading;
    c.width = width;
    c.alignment = align;
    c.disabled = disabled ? 1 : 0;
    return c;
}

app::ReportDefinition report(const char *name, const char *alias) {
    app::ReportDefinition r;
    r.name.set(name);
    r.alias.set(alias);
    r.lines_per_record = 1;
    app::ReportGroup g;
    g.label.set("region");
    r.groups.push_back(g);
    app::ReportExpression e;
    e.label.set("amount");
    e.at_line = 1;
    e.width = 10;
    e.align = 'R';
    r.expressions.push_back(e);
    return r;
}

// The dialog has to react to text set this way as it does to typing: the first test expects the
// report buttons to be enabled right after the name is set.
void type(TemplateDialog &d, int id, const QString &text) { d.set_text(id, text); }

// Each test runs the program in its own temporary directory, with one database, CLIENT, that has
// no columns yet. The tests script the dialogs first and then send the command that opens them.
class ReportDefinitions : public ::testing::Test {
protected:
    void SetUp() override {
        // The old directory must be read before the change below, since TearDown returns to it.
        saved_ = fs::current_path();
        root_ = fs::canonical(dir_.path()).string();
        // Tables and other files given by a bare name, such as client.dbf, are created here and
        // not in the directory the tests were started from.
        fs::current_path(root_);
        ASSERT_TRUE(p_.started());
        p_.app().env.databases.push_back(database("CLIENT"));
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time dir_ goes away.
    void TearDown() override { fs::current_path(saved_); }

    std::string file(const std::string &name) const { return root_ + "/" + name; }

    TempDir dir_;
    fs::path saved_;
    std::string root_;
    // Declared last and therefore destroyed first: the program ends while its directory still
    // exists.
    ProgramDriver p_;
};

// One pass through the main dialog and its sub-dialogs, then a check of the stored report field by
// field, and last a save and a load that must give an equal report.
TEST_F(ReportDefinitions, AReportMadeThroughTheDialogsRoundTripsThroughTheEnvironmentFile) {
    const QString face = scalable_face();
    if (face.isEmpty())
        GTEST_SKIP() << "no DejaVu font installed";
    // The preface dialog is shared with the environment. This text shows whether editing the
    // report's preface reads or overwrites the environment's.
    p_.app().env.preface = "MSGBOX('environment')";
    // Returns a script for the fonts dialog. The inner lambda copies the size and the button,
    // because it runs after this call has returned.
    auto choose_font = [&](int points, int style_button) {
        return [=](TemplateDialog &d) {
            d.set_selection(app::kFontFaceBox, d.find_item(app::kFontFaceBox, face));
            // The dialog is told of the new selection explicitly, before the size is typed for
            // that face.
            d.notify(app::kFontFaceBox, platform::qt::CBN_SELCHANGE);
            d.set_text(app::kFontSizeBox, QString::number(points));
            d.press(style_button);
            d.press(IDOK);
        };
    };
    // The scripts are used in the order in which the dialogs open. A button that opens a
    // sub-dialog runs the next script inside press, so the fonts script for a group stands right
    // after the groups script, and the one for an expression after the permission script. Moving a
    // press in one script means moving the scripts that follow.
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Reports..."));
            EXPECT_EQ(list_items(d, app::kReportList), QStringList{QString()});
            // The buttons that act on a report wait for a name.
            EXPECT_FALSE(d.is_enabled(app::kReportGroups));
            type(d, app::kReportName, QStringLiteral("  sales by region "));
            EXPECT_TRUE(d.is_enabled(app::kReportGroups));
            type(d, app::kReportDescription, QStringLiteral("Monthly\nsales"));
            d.press(app::kReportBorder);
            // The total expression can be edited only while "print total" is checked; the next
            // press turns it on.
            EXPECT_FALSE(d.is_enabled(app::kReportTotalExpr));
            d.press(app::kReportPrintTotal);
            EXPECT_TRUE(d.is_enabled(app::kReportTotalExpr));
            type(d, app::kReportTotalExpr, QStringLiteral("'Grand total'"));
            // No Set is pressed in this dialog. Opening a sub-dialog stores the report first,
            // which is why the list then shows the upper case name ahead of the empty line for a
            // new report.
            d.press(app::kReportAlias);
            EXPECT_EQ(list_items(d, app::kReportList), (QStringList{"SALES BY REGION", ""}));
            d.press(app::kReportGroups);
            d.press(app::kReportExpressions);
            d.press(app::kReportHeadlines);
            d.press(app::kReportPreface);
            d.press(app::kReportFont);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Alias to Run..."));
            // The names to choose from are the aliases of the environment's databases.
            EXPECT_EQ(d.item_text(app::kAliasName, 0), QStringLiteral("CLIENT"));
            type(d, app::kAliasName, QStringLiteral("CLIENT"));
            // The field for the top is left alone, so the stored report must have an end condition
            // and no top.
            type(d, app::kAliasEnd, QStringLiteral("PRICE > 1000"));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Group Levels..."));
            type(d, app::kGroupLabel, QStringLiteral(" Region "));
            type(d, app::kGroupBreak, QStringLiteral("REGION"));
            type(d, app::kGroupToPrint, QStringLiteral("'Region: ' + REGION"));
            type(d, app::kGroupSubtotal, QStringLiteral("'Total of ' + REGION"));
            type(d, app::kGroupBelow, QStringLiteral("1"));
            d.press(app::kGroupSet);
            // A new group starts from the defaults.
            EXPECT_EQ(d.text(app::kGroupIndent), QStringLiteral("0"));
            type(d, app::kGroupLabel, QStringLiteral("city"));
            type(d, app::kGroupBreak, QStringLiteral("CITY"));
            type(d, app::kGroupIndent, QStringLiteral("2"));
            type(d, app::kGroupAbove, QStringLiteral("1"));
            d.press(app::kGroupEject);
            d.press(app::kGroupSet);
            // The tab shows the place in the list, not the indent: the city was given indent 2 but
            // is the second level and gets one tab.
            EXPECT_EQ(list_items(d, app::kGroupList), (QStringList{"region", "\tcity", ""}));
            // The same label again changes the group where it stands.
            ASSERT_TRUE(choose_item(d, app::kGroupList, QStringLiteral("\tcity")));
            EXPECT_EQ(d.check(app::kGroupEject), 1);
            // The label is normalized before it is looked up, so "REGION" finds the group
            // "region", although the city is the selected line.
            type(d, app::kGroupLabel, QStringLiteral("REGION"));
            type(d, app::kGroupIndent, QStringLiteral("1"));
            // These three are typed again because the fields still hold the city's values, and Set
            // writes everything they show into the region.
            type(d, app::kGroupBreak, QStringLiteral("REGION"));
            type(d, app::kGroupToPrint, QStringLiteral("'Region: ' + REGION"));
            type(d, app::kGroupSubtotal, QStringLiteral("'Total of ' + REGION"));
            d.press(app::kGroupSet);
            EXPECT_EQ(list_items(d, app::kGroupList), (QStringList{"region", "\tcity", ""}));
            // The city has to be selected again before Font, as the font goes to the group in the
            // fields. OK sets the fields once more, which here rewrites the city with its own
            // values.
            ASSERT_TRUE(choose_item(d, app::kGroupList, QStringLiteral("\tcity")));
            d.press(app::kGroupFont);
            d.press(IDOK);
        },
        choose_font(12, app::kFontItalicBox),
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Expressions..."));
            EXPECT_EQ(d.text(app::kExprLines), QStringLiteral("1"));  // stored as 0
            type(d, app::kExprLines, QStringLiteral("2"));
            type(d, app::kExprLabel, QStringLiteral("name"));
            type(d, app::kExprExpression, QStringLiteral("NAME"));
            type(d, app::kExprHeading, QStringLiteral("\"Name\""));
            type(d, app::kExprWidth, QStringLiteral("20"));
            EXPECT_EQ(d.check(app::kExprLeft), 1);
            // The offset is not typed for this expression: 2 is what the field starts with, and it
            // is stored as such.
            EXPECT_EQ(d.text(app::kExprOffset), QStringLiteral("2"));
            d.press(app::kExprSet);
            type(d, app::kExprLabel, QStringLiteral("amount"));
            type(d, app::kExprAtLine, QStringLiteral("2"));
            type(d, app::kExprOffset, QStringLiteral("0"));
            type(d, app::kExprExpression, QStringLiteral("PRICE * QTY"));
            type(d, app::kExprHeading, QStringLiteral("\"Amount\""));
            type(d, app::kExprWidth, QStringLiteral("12"));
            // Set is not pressed for "amount". By the time the permission and fonts dialogs have
            // returned, it is in the list all the same, so the changes they make have an
            // expression to go to.
            d.press(app::kExprPrintTotal);
            d.press(app::kExprRight);
            d.press(app::kExprPermission);
            d.press(app::kExprFont);
            EXPECT_EQ(list_items(d, app::kExprList), (QStringList{"name", "amount", ""}));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Permission Expression..."));
            type(d, app::kPermissionText, QStringLiteral("USER() = 'boss'"));
            d.press(IDOK);
        },
        choose_font(9, app::kFontBoldBox),
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Report Headlines..."));
            QStringList from;
            for (int i = 0; i < d.item_count(app::kHeadFrom); ++i)
                from << d.item_text(app::kHeadFrom, i);
            // The groups come first and then the expressions, each in list order, between the two
            // fixed ends. With six entries the last one, chosen for To, has index 5.
            EXPECT_EQ(from, (QStringList{"First Col", "region", "city", "name", "amount", "Last Col"}));
            EXPECT_EQ(d.selection(app::kHeadFrom), 0);
            EXPECT_EQ(d.selection(app::kHeadTo), 5);
            EXPECT_EQ(d.check(app::kHeadCenter), 1);
            type(d, app::kHeadLines, QStringLiteral("2"));
            type(d, app::kHeadText, QStringLiteral("'Sales by region'"));
            d.press(app::kHeadSet);
            type(d, app::kHeadText, QStringLiteral("DTOC(DATE())"));
            type(d, app::kHeadAtLine, QStringLiteral("2"));
            // Index 4 is "amount" in the list checked above. To keeps its default, the last
            // column.
            d.set_selection(app::kHeadFrom, 4);
            d.press(app::kHeadRight);
            d.press(app::kHeadSet);
            EXPECT_EQ(list_items(d, app::kHeadList), (QStringList{"'Sales by region'", "DTOC(DATE())", ""}));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            // The shared dialog shows the report's texts, not the environment's.
            EXPECT_TRUE(d.text(app::kPrefaceText).isEmpty());
            type(d, app::kPrefaceText, QStringLiteral("MSGBOX('start')"));
            type(d, app::kWrapupText, QStringLiteral("MSGBOX('done')"));
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("SALES BY REGION"));
            // The title has to be checked before the font is chosen, so the script made by
            // choose_font is called directly instead of being listed by itself.
            choose_font(10, app::kFontUnderlineBox)(d);
        },
    });
    p_.send(app::kCmdReport);
    // An extra dialog or a message box would mean that a step was refused or that the scripts no
    // longer match the order of the dialogs.
    EXPECT_EQ(p_.unexpected_dialogs(), 0);
    EXPECT_EQ(p_.boxes().size(), 0u);
    EXPECT_TRUE(p_.app().dirty);
    // The report's preface and wrapup must not leak into the environment: its preface is the one
    // set at the start, and its wrapup is still empty.
    EXPECT_EQ(p_.app().env.preface, app::TextWord("MSGBOX('environment')"));
    EXPECT_FALSE(p_.app().env.wrapup);

    ASSERT_EQ(p_.app().env.reports.size(), 1u);
    // A copy, taken before the environment is saved, so that the loaded report is compared with
    // what the dialogs made.
    const app::ReportDefinition made = p_.app().env.reports[0];
    EXPECT_EQ(made.name.str(), "SALES BY REGION");
    EXPECT_EQ(made.description, app::TextWord("Monthly\nsales"));
    EXPECT_EQ(made.border, 1);
    EXPECT_EQ(made.summary_only, 0);
    EXPECT_EQ(made.print_total, 1);
    EXPECT_EQ(made.total_label, app::TextWord("'Grand total'"));
    EXPECT_EQ(made.alias.str(), "CLIENT");
    // A field left empty is stored as no text at all.
    EXPECT_FALSE(made.top.text);
    EXPECT_EQ(made.end.text, app::TextWord("PRICE > 1000"));
    EXPECT_EQ(made.preface, app::TextWord("MSGBOX('start')"));
    EXPECT_EQ(made.wrapup, app::TextWord("MSGBOX('done')"));
    EXPECT_EQ(made.font.face.str(), face.toStdString());
    EXPECT_EQ(made.font.point_size, 10);

    ASSERT_EQ(made.groups.size(), 2u);
    const app::ReportGroup &region = made.groups[0];
    const app::ReportGroup &city = made.groups[1];
    EXPECT_EQ(region.label.str(), "region");
    EXPECT_EQ(region.indent, 1);
    // Set again, it took what the fields showed: the city's blank lines
    // and eject.
    EXPECT_EQ(region.blank_above, 1);
    // The 1 first typed for the region is gone: the city's 0 stood in the field when the region
    // was set again.
    EXPECT_EQ(region.blank_below, 0);
    EXPECT_EQ(region.eject, 1);
    EXPECT_EQ(region.break_expr.text, app::TextWord("REGION"));
    EXPECT_EQ(region.subtotal.text, app::TextWord("'Total of ' + REGION"));
    EXPECT_EQ(city.label.str(), "city");
    EXPECT_EQ(city.indent, 2);
    EXPECT_EQ(city.blank_above, 1);
    // The font went to the city only after the region had been set again, so it shows that the
    // selected group was the one changed.
    EXPECT_EQ(city.font.face.str(), face.toStdString());
    EXPECT_EQ(city.font.point_size, 12);
    EXPECT_EQ(city.font.style, app::kFontItalic);

    EXPECT_EQ(made.lines_per_record, 2);
    ASSERT_EQ(made.expressions.size(), 2u);
    const app::ReportExpression &name = made.expressions[0];
    const app::ReportExpression &amount = made.expressions[1];
    EXPECT_EQ(name.at_line, 1);
    // The field's starting value, stored without being typed.
    EXPECT_EQ(name.offset, 2);
    EXPECT_EQ(name.width, 20);
    EXPECT_EQ(name.align, 'L');
    EXPECT_EQ(name.print_total, 0);
    EXPECT_EQ(amount.at_line, 2);
    EXPECT_EQ(amount.offset, 0);
    EXPECT_EQ(amount.expression.text, app::TextWord("PRICE * QTY"));
    EXPECT_EQ(amount.heading.text, app::TextWord("\"Amount\""));
    EXPECT_EQ(amount.width, 12);
    EXPECT_EQ(amount.align, 'R');
    EXPECT_EQ(amount.print_total, 1);
    EXPECT_EQ(amount.permission, app::TextWord("USER() = 'boss'"));
    EXPECT_EQ(amount.font.point_size, 9);
    EXPECT_EQ(amount.font.style, app::kFontBold);

    EXPECT_EQ(made.headline_lines, 2);
    ASSERT_EQ(made.headlines.size(), 2u);
    EXPECT_EQ(made.headlines[0].at_line, 1);
    EXPECT_EQ(made.headlines[0].align, 'C');
    EXPECT_EQ(made.headlines[0].from_label.str(), "First Col");
    EXPECT_EQ(made.headlines[0].to_label.str(), "Last Col");
    EXPECT_EQ(made.headlines[1].at_line, 2);
    EXPECT_EQ(made.headlines[1].align, 'R');
    // The ends are stored as labels and not as positions: index 4 in the dialog became "amount". A
    // group added later would shift the positions but not the label.
    EXPECT_EQ(made.headlines[1].from_label.str(), "amount");

    app::EnvironmentFileState state{"(Untitled)", "(Untitled)", "", false};
    const app::EnvironmentFileHost host;
    // Both saving and loading report success with 1. Without it there is nothing to compare, hence
    // the ASSERT.
    ASSERT_EQ(app::save_environment(p_.app().env, state, host, file("sales.tpr"), true), 1);
    app::Environment loaded;
    ASSERT_EQ(app::load_environment(loaded, state, host, file("sales.tpr")), 1);
    ASSERT_EQ(loaded.reports.size(), 1u);
    // Compares the whole report, nested groups, expressions, headlines and fonts included, so a
    // field the file drops shows up here.
    EXPECT_EQ(loaded.reports[0], made);
}

// The first run makes each kind of refusal and ends with Cancel; the second run uses the same
// dialogs and keeps the result.
TEST_F(ReportDefinitions, RefusedFieldsStoreNothingAndCancelKeepsTheOldLists) {
    p_.app().env.reports = {report("OLD", "CLIENT")};
    // A copy, since the list itself is what the dialogs could change.
    const app::ReportList before = p_.app().env.reports;
    // The main script presses the three sub-dialog buttons in the order of the scripts below it,
    // and only then adds a report of its own.
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            EXPECT_EQ(d.text(app::kReportName), QStringLiteral("OLD"));
            d.press(app::kReportGroups);
            d.press(app::kReportExpressions);
            d.press(app::kReportHeadlines);
            // A new report, set and then dropped with the whole copy.
            ASSERT_TRUE(choose_item(d, app::kReportList, QString()));
            type(d, app::kReportName, QStringLiteral("new"));
            d.press(app::kReportSet);
            EXPECT_EQ(list_items(d, app::kReportList), (QStringList{"OLD", "NEW", ""}));
            // Cancel also throws away what the headlines dialog had accepted with OK, because the
            // sub-dialogs work on the main dialog's copy.
            d.press(IDCANCEL);
        },
        [&](TemplateDialog &d) {
            type(d, app::kGroupLabel, QStringLiteral("Re-gion"));
            d.press(app::kGroupSet);
            type(d, app::kGroupLabel, QStringLiteral("zone"));
            type(d, app::kGroupIndent, QStringLiteral("two"));
            d.press(app::kGroupSet);
            // The focus moves to the refused field so that the user can correct it at once.
            EXPECT_EQ(d.focus_id(), app::kGroupIndent);
            // OK sets first: refused, the dialog stays.
            d.press(IDOK);
            EXPECT_FALSE(d.ended());
            EXPECT_EQ(list_items(d, app::kGroupList), (QStringList{"region", ""}));
            type(d, app::kGroupIndent, QStringLiteral("0"));
            d.press(app::kGroupSet);
            // A new label goes before the selected line, and the lines show
            // the new depths.
            EXPECT_EQ(list_items(d, app::kGroupList), (QStringList{"zone", "\tregion", ""}));
            d.press(IDCANCEL);
        },
        [&](TemplateDialog &d) {
            type(d, app::kExprLines, QStringLiteral("2"));
            type(d, app::kExprLabel, QStringLiteral("qty"));
            type(d, app::kExprAtLine, QStringLiteral("3"));
            d.press(app::kExprSet);
            EXPECT_EQ(d.focus_id(), app::kExprAtLine);
            type(d, app::kExprAtLine, QStringLiteral("2"));
            type(d, app::kExprWidth, QStringLiteral("0"));
            d.press(app::kExprSet);
            // Two refused sets leave the list as it was, with "qty" nowhere in it.
            EXPECT_EQ(list_items(d, app::kExprList), (QStringList{"amount", ""}));
            d.press(IDCANCEL);
        },
        [&](TemplateDialog &d) {
            // The same headline set twice is two headlines; OK keeps the list
            // and not what the fields show.
            type(d, app::kHeadText, QStringLiteral("'Title'"));
            d.press(app::kHeadSet);
            // The text is typed again because a Set leaves the fields ready for a new headline.
            // Headlines have no key, so equal texts do not replace each other.
            type(d, app::kHeadText, QStringLiteral("'Title'"));
            d.press(app::kHeadSet);
            EXPECT_EQ(list_items(d, app::kHeadList), (QStringList{"'Title'", "'Title'", ""}));
            type(d, app::kHeadText, QStringLiteral("'Not set'"));
            type(d, app::kHeadAtLine, QStringLiteral("5"));
            d.press(IDOK);
        },
    });
    p_.send(app::kCmdReport);
    EXPECT_EQ(p_.unexpected_dialogs(), 0);
    // One for the label, two for the indent, as both Set and OK refuse "two", then one for the
    // expression's line and one for its width.
    ASSERT_EQ(p_.boxes().size(), 5u);
    // The message quotes the label after normalizing: "Re-gion" was typed and "re-gion" is shown.
    EXPECT_EQ(p_.boxes()[0].text, QStringLiteral("Field 're-gion' is invalid"));
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(p_.boxes()[i].text, kInvalid) << i;
    EXPECT_EQ(p_.app().env.reports, before);
    // Changes that were cancelled must not make the environment ask to be saved.
    EXPECT_FALSE(p_.app().dirty);

    // The same sub-dialogs, this time kept with OK.
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            d.press(app::kReportHeadlines);
            d.press(app::kReportExpressions);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            for (int i = 0; i < 2; ++i) {
                type(d, app::kHeadText, QStringLiteral("'Title'"));
                d.press(app::kHeadSet);
            }
            // The fields are left empty after the second Set, and OK closes without asking for
            // another headline.
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            // "No. of lines" goes into the report with a Set, even one that
            // stores no expression.
            ASSERT_TRUE(choose_item(d, app::kExprList, QString()));
            // With the empty line selected there is no label, so the check ends after the number
            // of lines and no expression is made.
            type(d, app::kExprLines, QStringLiteral("3"));
            d.press(IDOK);
        },
    });
    p_.send(app::kCmdReport);
    // The count runs on from the first run: still five means that the second run raised no
    // message.
    EXPECT_EQ(p_.boxes().size(), 5u);
    ASSERT_EQ(p_.app().env.reports.size(), 1u);
    EXPECT_EQ(p_.app().env.reports[0].headlines.size(), 2u);
    EXPECT_EQ(p_.app().env.reports[0].headline_lines, 1);
    EXPECT_EQ(p_.app().env.reports[0].lines_per_record, 3);
    // The new number of lines belongs to the report, so the expressions are the same as before.
    EXPECT_EQ(p_.app().env.reports[0].expressions, before[0].expressions);
    EXPECT_TRUE(p_.app().dirty);
}

// A name of blanks is empty once trimmed. It counts as nothing to store and not as an error, so OK
// may close the dialog.
TEST_F(ReportDefinitions, AnEmptyNameStoresNothingAndStillLetsOkClose) {
    p_.on_dialogs({[&](TemplateDialog &d) {
        type(d, app::kReportName, QStringLiteral("   "));
        d.press(app::kReportGroups);  // a sub-dialog needs a report
        d.press(IDOK);
        EXPECT_TRUE(d.ended());
    }});
    p_.send(app::kCmdReport);
    // The names seen here are those of the templates, not the window titles. A single entry proves
    // that the Groups button opened nothing.
    EXPECT_EQ(p_.dialogs_seen(), std::vector<QString>{QStringLiteral("REPORT")});
    EXPECT_TRUE(p_.app().env.reports.empty());
}

TEST_F(ReportDefinitions, FromColumnsTakesTheEnabledColumnsOfTheReportsDatabaseOnly) {
    // The first column is disabled, so the expressions must start with PRICE and leave one column
    // free in front.
    p_.app().env.databases[0].columns = {column("NAME", "\"Name\"", 20, 'L', true),
                                         column("PRICE", "\"Price\"", 9, 'R'), column("CITY", "\"City\"", 15, 'L')};
    // "client" in lower case has to find the database CLIENT. ORDERS matches no database, so the
    // second report has no columns to take.
    p_.app().env.reports = {report("BY CLIENT", "client"), report("ELSEWHERE", "ORDERS")};
    p_.on_dialogs({
        [&](TemplateDialog &d) {
            d.press(app::kReportExpressions);
            ASSERT_TRUE(choose_item(d, app::kReportList, QStringLiteral("ELSEWHERE")));
            // The expressions dialog opens a second time, now for the other report, and uses the
            // third script.
            d.press(app::kReportExpressions);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            d.press(app::kExprFromColumns);
            // The made expressions replace the list: the "amount" the report came with is gone.
            EXPECT_EQ(list_items(d, app::kExprList), (QStringList{"1", "2", ""}));
            EXPECT_EQ(d.text(app::kExprExpression), QStringLiteral("PRICE"));
            EXPECT_EQ(d.text(app::kExprOffset), QStringLiteral("1"));
            EXPECT_EQ(d.check(app::kExprRight), 1);
            d.press(IDOK);
        },
        [&](TemplateDialog &d) {
            d.press(app::kExprFromColumns);
            // Without a matching database the button changes nothing; the old expression must not
            // be lost to an empty list.
            EXPECT_EQ(list_items(d, app::kExprList), (QStringList{"amount", ""}));
            d.press(IDOK);
        },
    });
    p_.send(app::kCmdReport);
    const app::ReportList &reports = p_.app().env.reports;
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_EQ(reports[0].expressions.size(), 2u);
    EXPECT_EQ(reports[0].expressions[0].offset, 1);
    EXPECT_EQ(reports[0].expressions[1].expression.text, app::TextWord("CITY"));
    EXPECT_EQ(reports[0].expressions[1].width, 15);
    // Only the report of the first dialog was changed, although both went through the same button.
    EXPECT_EQ(reports[1].expressions.size(), 1u);
    EXPECT_EQ(reports[1].expressions[0].label.str(), "amount");
}

// The command has to find the new list in the environment, so the dialog must close and install
// its list before the command runs.
TEST_F(ReportDefinitions, RunInstallsTheListAndThenPostsRunReport) {
    size_t reports_when_run = 0;
    int runs = 0;
    // Takes the place of the real command, counts the calls and notes how many reports the
    // environment holds at that moment.
    app::set_command_handler(p_.app(), app::kCmdRunReport, [&](app::AppState &a, int) {
        ++runs;
        reports_when_run = a.env.reports.size();
    });
    p_.on_dialogs({[&](TemplateDialog &d) {
        type(d, app::kReportName, QStringLiteral("quick"));
        // Run stores the report in the fields and ends the dialog as OK does; no Set is needed.
        d.press(app::kReportRun);
        EXPECT_TRUE(d.ended());
        EXPECT_EQ(runs, 0);  // posted, not run inside the dialog
    }});
    p_.send(app::kCmdReport);
    // The posted command has been handled by the time send returns, and only once.
    EXPECT_EQ(runs, 1);
    // A 0 here would mean that the command ran before the list was installed.
    EXPECT_EQ(reports_when_run, 1u);
    ASSERT_EQ(p_.app().env.reports.size(), 1u);
    EXPECT_EQ(p_.app().env.reports[0].name.str(), "QUICK");
}

// With no columns in the database entry, the expressions are made from the fields of the table,
// which therefore has to exist on disk first.
TEST_F(ReportDefinitions, TheDefaultReportComesFromTheTableWhenTheDatabaseHasNoColumns) {
    app::AppState &app = p_.app();
    ASSERT_EQ(DBCREATEDLL(app.engine, "client.dbf", "NAME C 20 PRICE N 8 2"), 0);
    app.env.reports = {report("OLD", "CLIENT")};
    // Reading the table may need another work area. The current one is noted so that the test can
    // check that it is selected again afterwards.
    const int16_t area = DBAREADLL(app.engine);

    // The answer is queued before the call, because the question is asked and answered inside it.
    p_.answer({TESS_IDNO});
    EXPECT_FALSE(app::offer_default_report(app));
    ASSERT_EQ(p_.boxes().size(), 1u);
    // The question comes although OLD is in the list, so it is for the caller to decide when to
    // offer a default report.
    EXPECT_EQ(p_.boxes()[0].text, QStringLiteral("There is no REPORT defined.\nCreate from current browse window"));
    EXPECT_EQ(app.env.reports[0].name.str(), "OLD");

    p_.answer({TESS_IDYES});
    EXPECT_TRUE(app::offer_default_report(app));
    EXPECT_EQ(DBAREADLL(app.engine), area);
    // The default report replaces the whole list; OLD is not kept beside it.
    ASSERT_EQ(app.env.reports.size(), 1u);
    const app::ReportDefinition &r = app.env.reports[0];
    EXPECT_EQ(r.name.str(), "CLIENT");
    EXPECT_EQ(r.alias.str(), "CLIENT");
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.page_range, 'A');
    ASSERT_EQ(r.expressions.size(), 2u);
    EXPECT_EQ(r.expressions[0].label.str(), "1");
    // Both fields are enabled, so the first expression starts at 0 and the ones after it leave a
    // column between them.
    EXPECT_EQ(r.expressions[0].offset, 0);
    EXPECT_EQ(r.expressions[0].expression.text, app::TextWord("Name"));
    // The width is that of the field, "NAME C 20". The numeric PRICE is aligned to the right.
    EXPECT_EQ(r.expressions[0].width, 20);
    EXPECT_EQ(r.expressions[1].offset, 1);
    EXPECT_EQ(r.expressions[1].align, 'R');
    EXPECT_TRUE(app.dirty);
    // The database's own columns are not made by this.
    EXPECT_TRUE(app.env.databases[0].columns.empty());
}

}  // namespace
}  // namespace tess::test
