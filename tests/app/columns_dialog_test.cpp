// The Columns Definition dialog, the default columns of a table and the
// compiling and measuring of columns, on real tables through the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/dialogs/columns_dialog.h"
#include "app/dialogs/columns_measure.h"
#include "app/dialogs/default_columns.h"
#include "app/dialogs/fonts_create.h"
#include "platform/qt/window_handles.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::TemplateDialog;

// A column as the tests compare it.
struct Col {
    // Held as code page 1252 bytes, the way the entries store it, so a letter outside ASCII is
    // written as an escape such as \xC4 and takes one character.
    std::string expression;
    std::string heading;
    char alignment;
    // One number stands for both width and display_width, so this type suits only columns where
    // the two agree. A column whose display width differs has to be checked field by field.
    int width;
};

// The size is checked with a fatal assertion because the loop indexes got by the positions of
// want. That assertion leaves only this helper: the calling test goes on, and must not rely on the
// columns matching afterwards.
void expect_columns(const std::vector<app::ColumnEntry> &got, const std::vector<Col> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].expression);
        EXPECT_EQ(got[i].expression.text.value_or("<none>"), want[i].expression);
        EXPECT_EQ(got[i].heading.text.value_or("<none>"), want[i].heading);
        EXPECT_EQ(got[i].alignment, want[i].alignment);
        EXPECT_EQ(got[i].width, want[i].width);
        EXPECT_EQ(got[i].display_width, want[i].width);
    }
}

// Today's date as the engine writes it. Only its length matters to the caller, which takes it as
// the width of a date column and so need not assume a date format. The zeroed buffer holds up to
// ten characters, as in 05/17/2024, and the terminator.
std::string today_text() {
    char today[8];
    CURRENTDATE(today);
    char text[11] = {};
    DATETOSTR(today, text);
    return text;
}

// The function gets the fields and the sample texts for a date and a logical value as arguments,
// so this runs without the program or a table. Each width is the larger of the data's and the
// heading's length: for BORN the sample date has 10 characters and the heading 4, which gives 10,
// not the field's own 8.
TEST(DefaultColumns, OneColumnPerFieldByItsType) {
    const std::vector<app::FieldInfo> fields = {
        {"NAME", 'C', 20}, {"PRICE", 'N', 8}, {"BORN", 'D', 8},       {"PAID", 'L', 1},     {"NOTES", 'M', 10},
        {"RATE", 'R', 8},  {"X", 'C', 3},     {"LONGNAME_1", 'C', 2}, {"\xC4PFEL", 'C', 4},
    };
    const auto columns = app::default_columns(fields, "05/17/2024", "FALSE");
    // PAID is one character in the table but takes 5 from "FALSE", and the memo gets 32 whatever
    // its field length of 10. Numbers, dates and logicals go to the right, text and memos to the
    // left.
    expect_columns(columns, {{"Name", "\"Name\"", 'L', 20},
                             {"Price", "\"Price\"", 'R', 8},
                             {"Born", "\"Born\"", 'R', 10},
                             {"Paid", "\"Paid\"", 'R', 5},
                             {"Notes", "\"Notes\"", 'L', 32},
                             {"Rate", "\"Rate\"", 'R', 8},
                             {"X", "\"X\"", 'L', 3},
                             // A name longer than its data sets the width.
                             {"Longname_1", "\"Longname_1\"", 'L', 10},
                             // Letters of code page 1252 change case too.
                             {"\xC4pfel", "\"\xC4pfel\"", 'L', 5}});
    EXPECT_EQ(columns[0].data_length, 20);
    // The quotes belong to the heading's expression, not to what is shown, so "Name" counts 4
    // characters and not 6.
    EXPECT_EQ(columns[0].heading_length, 4);
    EXPECT_EQ(columns[7].data_length, 2);
    EXPECT_EQ(columns[7].heading_length, 10);
    // Default columns carry text only. Their code appears once compile_and_measure_columns has run
    // on them.
    EXPECT_TRUE(columns[0].expression.code.empty());
}

// The program started in a scratch directory of its own, with tables made
// by the engine there.
class ColumnsDialog : public ::testing::Test {
protected:
    // The engine is given bare file names such as client.dbf, which resolve against the current
    // directory, so the change has to come before a test body makes its table.
    void SetUp() override {
        saved_ = fs::current_path();
        fs::current_path(dir_.path());
        ASSERT_TRUE(p_.started());
    }
    // The current directory belongs to the whole process. It is put back here, before the members
    // are destroyed, so that the process no longer stands in the scratch directory when dir_ goes
    // and the next test does not start there.
    void TearDown() override { fs::current_path(saved_); }

    uint16_t engine() { return p_.app().engine; }

    // CLIENT.DBF with every field type and one record; the database
    // entry that names it is the current one.
    void make_client_table() {
        // The order of the fields matters: browse fills them by number, and the tests expect the
        // default columns in this order. Fields given without a length get the engine's own.
        ASSERT_EQ(DBCREATEDLL(engine(), "client.dbf", "NAME C 20 PRICE N 8 2 BORN D PAID L NOTES M RATE R"), 0);
        app::DatabaseEntry db;
        db.table.set("CLIENT.DBF");
        db.alias.set("CLIENT");
        db.main = 1;
        p_.app().env.databases.push_back(db);
        p_.app().current_database = 0;
    }

    // Opens the current database's table in a free area, as Run does,
    // with one record "Smith", 12.50, 1990-03-04, true, and marks it as
    // browsed by window.
    void browse(QWidget *window) {
        // A reference into the vector of databases, good only as long as no entry is added.
        // make_client_table must have run first.
        app::DatabaseEntry &db = p_.app().env.databases[0];
        const int16_t area = DBFREEDLL(engine());
        DBSELECTDLL(engine(), area);
        ASSERT_EQ(DBUSEDLL(engine(), db.table.str().c_str()), 0);
        ASSERT_EQ(DBAPPENDDLL(engine()), 0);
        // Fields are numbered from 0 in the order of the create call: 0 is NAME, 1 is PRICE and 3
        // is PAID.
        ASSERT_EQ(DBREPLACEDLL(engine(), 0, "Smith"), 0);
        ASSERT_EQ(DBREPLACEDLL(engine(), 1, "12.50"), 0);
        ASSERT_EQ(DBREPLACEDLL(engine(), 3, "T"), 0);
        // Columns are measured by running them on the area's current record, so the area is left
        // on the record just filled: Trim(Name) then gives the 5 characters of "Smith".
        ASSERT_EQ(DBTOPDLL(engine()), 0);
        // The entry is marked last. A failed assertion above leaves only this helper, and the
        // entry then still counts as not browsed. The area stays selected, which
        // default_columns_of_current_area relies on.
        db.area = area;
        db.browse_window = platform::qt::window_handle(window);
    }

    // Needs make_client_table first, since the program starts with no databases. Fetch it anew
    // after adding an entry, which may move the others.
    app::DatabaseEntry &db() { return p_.app().env.databases[0]; }

    // Members are destroyed in reverse order, so the program in p_ ends before its scratch
    // directory goes.
    TempDir dir_;
    fs::path saved_;
    ProgramDriver p_;
};

// The entry has no columns yet, so the dialog reads the table's fields and offers defaults;
// nothing is browsed, so OK only stores them.
TEST_F(ColumnsDialog, OpensWithTheDefaultColumnsOfTheTableAndOkInstallsThem) {
    make_client_table();
    db().caption.set("Our Clients");
    QString caption;
    QStringList lines;
    // The handler is queued before the dialog is run, because run_columns_dialog returns only when
    // the dialog has ended. What it sees is copied out and compared afterwards.
    p_.on_dialogs({[&](TemplateDialog &d) {
        caption = d.windowTitle();
        lines = list_items(d, app::kColumnList);
        EXPECT_EQ(d.selection(app::kColumnList), 0);
        // Update and Clear work on a column loaded with Modify, and none has been loaded yet.
        EXPECT_FALSE(d.is_enabled(app::kColumnUpdate));
        EXPECT_FALSE(d.is_enabled(app::kColumnClear));
        d.press(platform::qt::IDOK);
    }});
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 1);
    EXPECT_EQ(caption, QStringLiteral("Our Clients"));
    // The list shows the headings, not the expressions, and ends with an empty line that stands
    // for a new column: six fields give seven lines.
    EXPECT_EQ(lines, (QStringList{"\"Name\"", "\"Price\"", "\"Born\"", "\"Paid\"", "\"Notes\"", "\"Rate\"", ""}));
    // The date's width follows the engine's current format, with the 4 characters of the heading
    // "Born" as the least: a date of 8 characters gives 8, one of 10 gives 10.
    const int date = int(today_text().size());
    expect_columns(db().columns, {{"Name", "\"Name\"", 'L', 20},
                                  {"Price", "\"Price\"", 'R', 8},
                                  {"Born", "\"Born\"", 'R', std::max(date, 4)},
                                  {"Paid", "\"Paid\"", 'R', 5},
                                  {"Notes", "\"Notes\"", 'L', 32},
                                  {"Rate", "\"Rate\"", 'R', 8}});
    EXPECT_TRUE(p_.app().dirty);
    // The table was opened only to read its fields.
    EXPECT_EQ(DBFILESOPENEDDLL(engine()), 0);
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

// With no database there is no current entry to edit, so the call returns 0, as for Cancel, before
// a dialog is made.
TEST_F(ColumnsDialog, WithoutDatabasesItEndsAtOnce) {
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 0);
    EXPECT_TRUE(p_.dialogs_seen().empty());
}

TEST_F(ColumnsDialog, SetUpdateClearAndModifyWorkTheList) {
    make_client_table();
    // The entry already has columns, so the dialog starts from these two and not from the six
    // fields of the table. Both are character fields, so the empty date sample has no effect.
    db().columns = app::default_columns({{"NAME", 'C', 20}, {"CITY", 'C', 12}}, "", "FALSE");
    p_.on_dialogs({[&](TemplateDialog &d) {
        // Set before the selected line.
        d.set_selection(app::kColumnList, 1);
        // The blanks around the expression are dropped when it is stored; Modify shows the trimmed
        // text further down.
        d.set_text(app::kColumnExpression, QStringLiteral("  Upper(Name)  "));
        d.set_text(app::kColumnHeading, QStringLiteral("\"NAME\""));
        d.set_text(app::kColumnWidth, QStringLiteral("25"));
        d.press(app::kColumnCenter);
        d.press(app::kColumnDisabled);
        d.press(app::kColumnSet);
        EXPECT_EQ(list_items(d, app::kColumnList), (QStringList{"\"Name\"", "\"NAME\"", "\"City\"", ""}));
        // The new column takes position 1 and "City" moves to 2. The selection stays on the number
        // and so on the new column.
        EXPECT_EQ(d.selection(app::kColumnList), 1);
        // Set on the empty line appends; a width that is no number is 0.
        ASSERT_TRUE(choose_item(d, app::kColumnList, QString()));
        d.set_text(app::kColumnExpression, QStringLiteral("Price"));
        d.set_text(app::kColumnHeading, QStringLiteral("\"Price\""));
        d.set_text(app::kColumnWidth, QStringLiteral("wide"));
        d.press(app::kColumnRight);
        // Set leaves the buttons as they were, so Disabled is still on from the column before and
        // this press turns it off. That is why the price column ends with disabled 0.
        d.press(app::kColumnDisabled);
        d.press(app::kColumnSet);
        EXPECT_EQ(list_items(d, app::kColumnList).size(), 5);
        EXPECT_EQ(d.item_text(app::kColumnList, 3), QStringLiteral("\"Price\""));

        // Modify loads a column and enables Update and Clear.
        ASSERT_TRUE(choose_item(d, app::kColumnList, QStringLiteral("\"NAME\"")));
        // Emptied so that the text found after Modify can only have come from the stored column.
        d.set_text(app::kColumnExpression, QString());
        d.press(app::kColumnModify);
        EXPECT_EQ(d.text(app::kColumnExpression), QStringLiteral("Upper(Name)"));
        EXPECT_EQ(d.text(app::kColumnWidth), QStringLiteral("25"));
        EXPECT_EQ(d.check(app::kColumnCenter), 1);
        EXPECT_EQ(d.check(app::kColumnLeft), 0);
        EXPECT_EQ(d.check(app::kColumnDisabled), 1);
        EXPECT_TRUE(d.is_enabled(app::kColumnUpdate));
        // Update replaces it in place.
        d.set_text(app::kColumnHeading, QStringLiteral("\"Upper\""));
        d.press(app::kColumnLeft);
        d.press(app::kColumnUpdate);
        EXPECT_EQ(list_items(d, app::kColumnList), (QStringList{"\"Name\"", "\"Upper\"", "\"City\"", "\"Price\"", ""}));
        // A double click on the empty line empties the fields; Clear does
        // nothing there.
        ASSERT_TRUE(double_click_item(d, app::kColumnList, QString()));
        EXPECT_EQ(d.text(app::kColumnExpression), QString());
        // The sum is 0 only if no alignment button is on: the empty line has no column and hence
        // no alignment to show.
        EXPECT_EQ(d.check(app::kColumnLeft) + d.check(app::kColumnCenter) + d.check(app::kColumnRight), 0);
        d.press(app::kColumnClear);
        EXPECT_EQ(list_items(d, app::kColumnList).size(), 5);
        // Clear removes the selected column.
        ASSERT_TRUE(choose_item(d, app::kColumnList, QStringLiteral("\"City\"")));
        d.press(app::kColumnModify);
        d.press(app::kColumnClear);
        EXPECT_EQ(list_items(d, app::kColumnList), (QStringList{"\"Name\"", "\"Upper\"", "\"Price\"", ""}));
        d.press(platform::qt::IDOK);
    }});
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 1);
    // The empty last line is not stored: four lines give three columns.
    ASSERT_EQ(db().columns.size(), 3u);
    const app::ColumnEntry &upper = db().columns[1];
    EXPECT_EQ(upper.expression.text, "Upper(Name)");
    EXPECT_EQ(upper.heading.text, "\"Upper\"");
    EXPECT_EQ(upper.width, 25);
    EXPECT_EQ(upper.display_width, 0);  // Update stores a fresh column
    EXPECT_EQ(upper.alignment, 'L');
    EXPECT_EQ(upper.disabled, 1);
    const app::ColumnEntry &price = db().columns[2];
    // The table is not browsed here, so nothing is measured and the 0 stays. In a browsed table a
    // width of 0 is replaced by the measured one.
    EXPECT_EQ(price.width, 0);
    EXPECT_EQ(price.alignment, 'R');
    EXPECT_EQ(price.disabled, 0);
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

TEST_F(ColumnsDialog, CancelLeavesTheColumnsAsTheyWere) {
    make_client_table();
    db().columns = app::default_columns({{"NAME", 'C', 20}, {"CITY", 'C', 12}}, "", "FALSE");
    // A copy of the entries, so the comparison at the end covers their full contents and not only
    // the list's texts.
    const std::vector<app::ColumnEntry> before = db().columns;
    p_.on_dialogs({[&](TemplateDialog &d) {
        // The first line is selected when the dialog opens, so Modify and Clear remove "Name". Set
        // then adds one column, which makes two columns and the empty line: three lines. All of it
        // happens in the dialog's own list until OK.
        d.press(app::kColumnModify);
        d.press(app::kColumnClear);
        d.set_text(app::kColumnExpression, QStringLiteral("Name"));
        d.set_text(app::kColumnHeading, QStringLiteral("\"N\""));
        d.press(app::kColumnSet);
        EXPECT_EQ(list_items(d, app::kColumnList).size(), 3);
        d.press(platform::qt::IDCANCEL);
    }});
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 0);
    EXPECT_EQ(db().columns, before);
    EXPECT_FALSE(p_.app().dirty);
}

TEST_F(ColumnsDialog, AColumnWithoutBothTextsOrWithTextsThatCannotBeStoredIsRefused) {
    make_client_table();
    // The message names the text that cannot be stored.
    auto not_storable = [](const char16_t *text) {
        return QStringLiteral(
                   "Invalid characters in [%1]. Only the characters of the Windows character set can be "
                   "stored")
            .arg(QString::fromUtf16(text));
    };
    struct Case {
        const char16_t *expression;
        const char16_t *heading;
        QString message;
        // The control that must hold the focus after the refusal, the one whose text is at fault.
        int focus;
    };
    // An expression of blanks counts as empty. In the last case the euro sign is in the code page
    // and only the snowman is not, yet the message quotes the whole text.
    const Case cases[] = {
        {u"", u"\"Name\"", QStringLiteral("Invalid Information"), app::kColumnExpression},
        {u"   ", u"\"Name\"", QStringLiteral("Invalid Information"), app::kColumnExpression},
        {u"Name", u"", QStringLiteral("Invalid Information"), app::kColumnHeading},
        {u"Name", u"\"\u03A9\"", not_storable(u"\"\u03A9\""), app::kColumnHeading},
        {u"Name + \"\u20AC\u2603\"", u"\"N\"", not_storable(u"Name + \"\u20AC\u2603\""), app::kColumnExpression},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.expression).toStdString() + " / " +
                     QString::fromUtf16(c.heading).toStdString());
        const size_t boxes = p_.boxes().size();
        // One answer for one message box. It has to be queued before the dialog runs, since the
        // box opens inside Set.
        p_.answer({TESS_IDOK});
        p_.on_dialogs({[&](TemplateDialog &d) {
            ASSERT_TRUE(choose_item(d, app::kColumnList, QString()));
            d.set_text(app::kColumnExpression, QString::fromUtf16(c.expression));
            d.set_text(app::kColumnHeading, QString::fromUtf16(c.heading));
            d.press(app::kColumnSet);
            EXPECT_FALSE(d.ended());
            EXPECT_EQ(d.focus_id(), c.focus);
            // Six default columns and the empty line: the refused column was not added. Cancel
            // keeps the entry without columns, so each case starts from the same seven lines.
            EXPECT_EQ(list_items(d, app::kColumnList).size(), 7);
            d.press(platform::qt::IDCANCEL);
        }});
        app::run_columns_dialog(p_.app());
        ASSERT_EQ(p_.boxes().size(), boxes + 1);
        EXPECT_EQ(p_.boxes().back().text, c.message);
    }
    // A character the code page holds is kept as its byte.
    p_.on_dialogs({[&](TemplateDialog &d) {
        ASSERT_TRUE(choose_item(d, app::kColumnList, QString()));
        d.set_text(app::kColumnExpression, QStringLiteral("Name"));
        d.set_text(app::kColumnHeading, QString::fromUtf16(u"\"\u20AC \u00E9\""));
        d.press(app::kColumnSet);
        d.press(platform::qt::IDOK);
    }});
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 1);
    // In code page 1252 the euro sign is byte 80 and the accented e is byte E9, both in
    // hexadecimal. The new column is the last one because Set was pressed on the empty line.
    EXPECT_EQ(db().columns.back().heading.text, "\"\x80 \xE9\"");
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

TEST_F(ColumnsDialog, AnExpressionThatDoesNotCompileIsRefusedWithTheCompilersMessage) {
    make_client_table();
    // An operand missing after the plus, a parenthesis left open and a string left open: each
    // fails while compiling, before a record is read.
    for (const char *wrong : {"Name +", "(Price * 2", "Name \"x"}) {
        SCOPED_TRACE(wrong);
        const size_t boxes = p_.boxes().size();
        // The compiler's question is answered Yes, then No: either way
        // the dialog stays, without the column.
        for (int answer : {TESS_IDYES, TESS_IDNO}) {
            p_.answer({answer});
            p_.on_dialogs({[&](TemplateDialog &d) {
                ASSERT_TRUE(choose_item(d, app::kColumnList, QString()));
                d.set_text(app::kColumnExpression, QString::fromLatin1(wrong));
                d.set_text(app::kColumnHeading, QStringLiteral("\"Wrong\""));
                d.press(app::kColumnSet);
                EXPECT_FALSE(d.ended());
                EXPECT_EQ(d.focus_id(), app::kColumnExpression);
                EXPECT_EQ(list_items(d, app::kColumnList).size(), 7);
                // OK takes over the list alone. The refused text still standing in the fields is
                // not added, so the entry gets the six default columns and the call returns 1.
                d.press(platform::qt::IDOK);
            }});
            EXPECT_EQ(app::run_columns_dialog(p_.app()), 1);
        }
        ASSERT_EQ(p_.boxes().size(), boxes + 2);
        // The index is the number of boxes before this expression, so it picks the first of the
        // two boxes just shown.
        const QString text = p_.boxes()[boxes].text;
        EXPECT_TRUE(text.contains(QStringLiteral("DBParserCompile"))) << text.toStdString();
        EXPECT_EQ(db().columns.size(), 6u);
    }
    // A heading is an expression too.
    p_.answer({TESS_IDYES});
    p_.on_dialogs({[&](TemplateDialog &d) {
        d.set_text(app::kColumnExpression, QStringLiteral("Name"));
        // The expression is valid here, so the focus must go to the heading, whose string is left
        // open.
        d.set_text(app::kColumnHeading, QStringLiteral("\"Open"));
        d.press(app::kColumnSet);
        EXPECT_EQ(d.focus_id(), app::kColumnHeading);
        EXPECT_EQ(list_items(d, app::kColumnList).size(), 7);
        d.press(platform::qt::IDCANCEL);
    }});
    app::run_columns_dialog(p_.app());
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

TEST_F(ColumnsDialog, CompileAndMeasureSetsTheLengthsAndTheWidthsLeftToIt) {
    make_client_table();
    QWidget window;
    browse(&window);
    db().columns.clear();
    // A null heading leaves the text absent, while "" stores an empty one; both must measure as 0.
    // A width or display width of 0 leaves that value to the measuring.
    auto add = [&](const char *expression, const char *heading, uint16_t width, uint16_t display = 0) {
        app::ColumnEntry c;
        app::set_text(c.expression, std::string(expression));
        if (heading)
            app::set_text(c.heading, std::string(heading));
        c.width = width;
        c.display_width = display;
        c.alignment = 'L';
        db().columns.push_back(c);
    };
    add("Trim(Name)", "\"A long heading text\"", 0);  // heading longer than the data
    add("Name", "\"N\"", 0);                          // data longer than the heading
    add("Paid", "\"P\"", 0);                          // logical: 5
    add("Len(Name) * 2", "\"Double\"", 0);            // a binary number: 10
    add("Price * 2", "\"P2\"", 0);                    // with 2 decimals: 13
    add("Name", nullptr, 3, 7);                       // set widths stay; no heading
    add("Price", "\"P\"", 0);
    db().columns.back().disabled = 1;  // measured as well
    add("Name", "", 0);                // an empty heading, as a file may hold it
    ASSERT_TRUE(app::compile_and_measure_columns(p_.app(), db()));
    const auto &c = db().columns;
    // Trim(Name) gives "Smith", 5 characters, and the heading has 19, so both widths become 19. In
    // the next column the untrimmed field has its full 20 against a heading of 1, so the data
    // decides.
    EXPECT_EQ(c[0].data_length, 5);
    EXPECT_EQ(c[0].heading_length, 19);
    EXPECT_EQ(c[0].width, 19);
    EXPECT_EQ(c[0].display_width, 19);
    EXPECT_EQ(c[1].width, 20);
    EXPECT_EQ(c[2].data_length, 5);
    EXPECT_EQ(c[3].data_length, 10);
    EXPECT_EQ(c[3].width, 10);
    EXPECT_EQ(c[4].data_length, 13);
    EXPECT_EQ(c[5].heading_length, 0);
    // The data is 20 characters wide, but a width that is not 0 counts as chosen and is kept, and
    // so is the display width of 7.
    EXPECT_EQ(c[5].width, 3);
    EXPECT_EQ(c[5].display_width, 7);
    EXPECT_EQ(c[6].width, 8);
    EXPECT_EQ(c[7].heading_length, 0);
    EXPECT_EQ(c[7].width, 20);
    for (const app::ColumnEntry &col : c)
        EXPECT_FALSE(col.expression.code.empty());
    EXPECT_TRUE(c[5].heading.code.empty());
    // The area that was selected before is selected again.
    EXPECT_EQ(DBAREADLL(engine()), db().area);

    // A column that fails to run stops the measuring with failure.
    add("Nosuch + 1", "\"X\"", 0);
    p_.answer({TESS_IDYES});
    EXPECT_FALSE(app::compile_and_measure_columns(p_.app(), db()));
    ASSERT_EQ(p_.boxes().size(), 1u);
    EXPECT_TRUE(p_.boxes()[0].text.contains(QStringLiteral("DBParserExecute"))) << p_.boxes()[0].text.toStdString();
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

// The browse window counts its widths in characters of the chosen font:
// its average width, but never narrower than a digit, so that numbers and
// dates of a column's length fit it.
TEST_F(ColumnsDialog, WidthsInPixelsComeFromTheChosenFont) {
    make_client_table();
    for (const char *face : {"DejaVu Sans Mono", "DejaVu Sans"}) {
        // Starts again for each face, since widths are compared only between sizes of the same
        // face.
        int previous_width = 0;
        for (int points : {8, 12, 24}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(points));
            uint16_t object = app::create_font(face, points, app::kFontBold, nullptr);
            ASSERT_NE(object, 0);
            db().font_object = object;
            const QFontMetrics metrics(app::browse_font(db()));
            const int width = app::browse_character_width(metrics);
            EXPECT_GE(width, metrics.averageCharWidth());
            // The sample date has 8 characters, so an eighth of its length is the average advance
            // of its digits and slashes. Columns of numbers and dates would be cut off in a font
            // whose average width is less.
            EXPECT_GE(width, metrics.horizontalAdvance(QStringLiteral("06/02/94")) / 8);
            if (std::string(face) == "DejaVu Sans Mono") {
                // In a font of fixed width a digit is as wide as the average, so the lower limit
                // must change nothing.
                EXPECT_EQ(width, metrics.averageCharWidth());
            }
            EXPECT_GT(width, previous_width);
            previous_width = width;
            // Each pass makes a font object of its own, so it is released here before the next one
            // replaces it in the entry.
            app::delete_font_object(db().font_object);
        }
    }
}

TEST_F(ColumnsDialog, OkWhileBrowsedMeasuresAgainMakesDefaultsForAnEmptyListAndClosesTheRunOnFailure) {
    make_client_table();
    QWidget window;
    browse(&window);
    int closed = 0;
    // The program's parts are replaced by counters. The window is a plain widget, not a browse
    // window, so the real functions would have nothing fitting to work on.
    p_.app().parts.close_run = [&](app::AppState &) { ++closed; };
    // The browse window is measured again afterwards (its own tests show how).
    std::vector<int> relaid;
    p_.app().parts.relayout_browse = [&](app::AppState &, int d) { relaid.push_back(d); };
    // Removing every column makes the default columns again, measured.
    db().columns = app::default_columns_of_current_area(p_.app());
    p_.on_dialogs({[&](TemplateDialog &d) {
        // Each pass removes the first line, so the loop ends after the six default columns, with
        // only the empty line left.
        while (list_items(d, app::kColumnList).size() > 1) {
            d.set_selection(app::kColumnList, 0);
            d.press(app::kColumnModify);
            d.press(app::kColumnClear);
        }
        d.press(platform::qt::IDOK);
    }});
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 1);
    ASSERT_EQ(db().columns.size(), 6u);
    // The width of NAME and the compiled code show that the new defaults were measured as part of
    // OK, as the table is browsed.
    EXPECT_EQ(db().columns[0].data_length, 20);
    EXPECT_FALSE(db().columns[0].expression.code.empty());
    EXPECT_EQ(relaid, std::vector<int>{p_.app().current_database});
    EXPECT_EQ(closed, 0);

    // A column that compiles but cannot run closes the run.
    p_.answer({TESS_IDYES});
    // Set accepts the unknown name because it only compiles the column. The failure comes after
    // OK, when the columns are run on the record.
    p_.on_dialogs({[&](TemplateDialog &d) {
        ASSERT_TRUE(choose_item(d, app::kColumnList, QString()));
        d.set_text(app::kColumnExpression, QStringLiteral("Nosuch"));
        d.set_text(app::kColumnHeading, QStringLiteral("\"X\""));
        d.press(app::kColumnSet);
        d.press(platform::qt::IDOK);
    }});
    // The dialog still reports 1, since OK was pressed; the failed measuring shows only in the
    // message and in the closing of the run.
    EXPECT_EQ(app::run_columns_dialog(p_.app()), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

}  // namespace
}  // namespace tess::test
