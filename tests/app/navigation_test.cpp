// The navigation commands on a running environment with the program's own
// browse window: each moves the table of the current database and lets
// the window fill its rows again from where the table stands.
#include <QLineEdit>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/browse/browse_window.h"
#include "app/navigation/navigation.h"
#include "app/navigation/navigation_rules.h"
#include "app/run/filter_callback.h"
#include "app/run/run.h"
#include "app/shell/commands.h"
#include "app/userdialogs/dialog_runtime.h"
#include "app/userdialogs/record_editing.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/window_styles.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

using platform::qt::TemplateDialog;

// Records 1..8 of CUST.DBF; in name order: 4 Adams, 3 Brown, 8 Clark,
// 2 Jones, 5 Miller, 1 Smith, 7 Taylor, 6 Young.
const std::vector<std::string> kNames = {"Smith", "Jones", "Brown", "Adams", "Miller", "Young", "Taylor", "Clark"};

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code gone;
        saved_ = std::filesystem::current_path(gone);
        if (gone)
            saved_ = std::filesystem::temp_directory_path();
        std::filesystem::current_path(dir.path());
        std::vector<RecordSpec> records;
        for (size_t i = 0; i < kNames.size(); ++i)
            records.push_back({{std::to_string(i + 1), kNames[i]}, i + 1 == 5});
        write_table(dir.file("CUST.DBF"), {{"ID", 'C', 4}, {"NAME", 'C', 10}}, records);
    }
    void TearDown() override {
        p.reset();
        std::filesystem::current_path(saved_);
    }

    // The program with CUST as its one database, indexed by name unless
    // told otherwise, run; the key dialog runner given replaces the
    // program's.
    void start(bool indexed = true, app::KeyDialogRunner key_dialog = {}) {
        app::StartOptions options;
        if (key_dialog)
            options.install_parts = [key_dialog](app::AppState &a) { app::install_navigation_commands(a, key_dialog); };
        p = std::make_unique<ProgramDriver>(std::vector<std::string>{}, options);
        ASSERT_TRUE(p->started());
        app::DatabaseEntry db;
        db.table.set("CUST.DBF");
        db.alias.set("CUST");
        db.main = 1;
        if (indexed) {
            db.indexes.emplace_back();
            db.indexes.back().file_name.set("CUST.NTX");
            db.indexes.back().key.set("NAME");
        }
        app().env.databases.push_back(db);
        p->send(app::kCmdRun);
        ASSERT_EQ(app().running, 1);
        ASSERT_NE(window(), nullptr);
        app().frame->mdi()->setActiveSubWindow(window()->subwindow());
        p->pump();
        ASSERT_TRUE(app().active_browse);
        shown();
    }

    app::AppState &app() { return p->app(); }
    uint16_t engine() { return app().engine; }
    app::DatabaseEntry &db() { return app().env.databases[0]; }
    app::BrowseWindow *window() { return app::browse_window_of(app(), 0); }

    // The records the window shows once it has painted.
    std::vector<int32_t> shown() {
        p->pump();
        if (app::BrowseWindow *w = window())
            w->repaint_now();
        return std::vector<int32_t>(db().rows.begin(), db().rows.begin() + db().rows_filled);
    }

    // The records the window shows after command, its dialog worked by step.
    std::vector<int32_t> after(int command, ProgramDriver::DialogStep step = {}) {
        if (step)
            p->on_dialogs({step});
        p->send(command);
        return shown();
    }

    // A dialog step: the field gets text and OK is pressed.
    static ProgramDriver::DialogStep type(int field, const QString &text, QString *opened_with = nullptr) {
        return [=](TemplateDialog &d) {
            if (opened_with)
                *opened_with = d.text(field);
            d.set_text(field, text);
            d.press(platform::qt::IDOK);
        };
    }

    void expect_no_surprises() {
        EXPECT_EQ(p->unexpected_boxes(), 0);
        EXPECT_EQ(p->unexpected_dialogs(), 0);
    }

    std::vector<std::string> box_texts() {
        std::vector<std::string> out;
        for (const auto &b : p->boxes())
            out.push_back(b.text.toStdString());
        return out;
    }

    TempDir dir;
    std::unique_ptr<ProgramDriver> p;

private:
    std::filesystem::path saved_;
};

TEST_F(Navigation, TopAndBottomRefillFromEitherEnd) {
    start(false);
    // Skip deleted is off: record 5 shows.
    EXPECT_EQ(after(app::kCmdBottom), (std::vector<int32_t>{8}));
    EXPECT_EQ(db().current_row, 0);
    EXPECT_EQ(after(app::kCmdTop), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A filter that hides everything: each end says so.
    p->on_dialogs({type(app::kFilterField, "ID = 'none'")});
    p->send(app::kCmdFilter);
    p->answer({TESS_IDOK, TESS_IDOK});
    after(app::kCmdTop);
    after(app::kCmdBottom);
    EXPECT_EQ(box_texts(), (std::vector<std::string>{"End of File", "Top of File"}));
    EXPECT_TRUE(shown().empty());
    expect_no_surprises();
}

TEST_F(Navigation, GoToTakesOnlyARecordNumberOfTheTable) {
    start(false);
    QString label, opened;
    // Leading digits count; the field opens with the current row's record.
    EXPECT_EQ(after(app::kCmdGoTo,
                    [&](TemplateDialog &d) {
                        label = d.text(app::kGoToLabel);
                        EXPECT_EQ(d.windowTitle(), "CUST.DBF");
                        type(app::kGoToField, "6abc", &opened)(d);
                    })
                  .front(),
              6);
    EXPECT_EQ(label, "Go To Record # (1/8):");
    EXPECT_EQ(opened, "1");
    // Out of range or no number: the message, and the dialog stays open
    // with the focus on its field until a good number or Cancel.
    int refused = 0;
    p->on_dialogs({[&](TemplateDialog &d) {
        for (const char *bad : {"0", "-5", "9", "abc", ""}) {
            d.set_text(app::kGoToField, bad);
            d.press(platform::qt::IDOK);
            refused += !d.ended() && d.focus_id() == app::kGoToField;
        }
        EXPECT_EQ(d.text(app::kGoToField), "");
        d.press(platform::qt::IDCANCEL);
    }});
    p->answer({TESS_IDOK, TESS_IDOK, TESS_IDOK, TESS_IDOK, TESS_IDOK});
    EXPECT_EQ(after(app::kCmdGoTo).front(), 6);
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(box_texts(), std::vector<std::string>(5, "Invalid Record Number"));
    expect_no_surprises();
}

TEST_F(Navigation, GoToOnAnEmptyTableRejectsEveryNumber) {
    write_table(dir.file("CUST.DBF"), {{"ID", 'C', 4}, {"NAME", 'C', 10}}, {});
    start(false);
    QString opened = "?";
    p->on_dialogs({[&](TemplateDialog &d) {
        opened = d.text(app::kGoToField);
        EXPECT_EQ(d.text(app::kGoToLabel), "Go To Record # (1/0):");
        d.set_text(app::kGoToField, "1");
        d.press(platform::qt::IDOK);
        EXPECT_FALSE(d.ended());
        d.press(platform::qt::IDCANCEL);
    }});
    p->answer({TESS_IDOK});
    p->send(app::kCmdGoTo);
    EXPECT_EQ(opened, "");
    EXPECT_EQ(box_texts(), std::vector<std::string>{"Invalid Record Number"});
    expect_no_surprises();
}

TEST_F(Navigation, KeySearchGoesToTheFirstKeyAtOrAfterTheText) {
    start();
    ASSERT_EQ(shown(), (std::vector<int32_t>{4, 3, 8, 2, 5, 1, 7, 6}));
    QString opened;
    // The field opens with the current row's key.
    EXPECT_EQ(after(app::kCmdKey, type(app::kKeyField, "K", &opened)), (std::vector<int32_t>{5, 1, 7, 6}));
    EXPECT_EQ(opened, "Adams     ");
    EXPECT_EQ(after(app::kCmdKey, type(app::kKeyField, "Smith", &opened)), (std::vector<int32_t>{1, 7, 6}));
    EXPECT_EQ(opened, "Miller    ");
    // Not found: the table stands at its end and the window shows nothing.
    EXPECT_TRUE(after(app::kCmdKey, type(app::kKeyField, "Zz")).empty());
    DBSELECTDLL(engine(), db().area);
    EXPECT_TRUE(DBEOFDLL(engine()));
    EXPECT_TRUE(p->boxes().empty());
    expect_no_surprises();
}

TEST_F(Navigation, KeyAndRangeNeedAnIndex) {
    start(false);
    for (int command : {app::kCmdKey, app::kCmdRangeLow, app::kCmdRangeHigh})
        p->send(command);
    EXPECT_TRUE(p->dialogs_seen().empty());
    EXPECT_FALSE(p->item(app::kCmdKey).enabled);
}

TEST_F(Navigation, RangeBoundsTrimTheWindow) {
    start();
    // Low "M" without a range: every key from M upward.
    QString opened;
    EXPECT_EQ(after(app::kCmdRangeLow, type(app::kLowField, "M", &opened)), (std::vector<int32_t>{5, 1, 7, 6}));
    EXPECT_EQ(opened, "Adams     ");
    // High "S" keeps the lower bound; the bounds compare on one byte, so
    // Smith stays.
    EXPECT_EQ(after(app::kCmdRangeHigh, type(app::kHighField, "S", &opened)), (std::vector<int32_t>{5, 1}));
    EXPECT_EQ(opened, "");  // the upper bound was the highest key
    EXPECT_EQ(after(app::kCmdRangeLow, type(app::kLowField, "B", &opened)), (std::vector<int32_t>{3, 8, 2, 5, 1}));
    EXPECT_EQ(opened, "M");
    // An empty upper bound with a lower one is the highest key.
    EXPECT_EQ(after(app::kCmdRangeHigh, type(app::kHighField, "", &opened)),
              (std::vector<int32_t>{3, 8, 2, 5, 1, 7, 6}));
    EXPECT_EQ(opened, "S");
    // Both empty remove the range.
    after(app::kCmdRangeLow, type(app::kLowField, ""));
    EXPECT_EQ(after(app::kCmdRangeHigh, type(app::kHighField, "")), (std::vector<int32_t>{4, 3, 8, 2, 5, 1, 7, 6}));
    DBSELECTDLL(engine(), db().area);
    char low[16], high[16];
    EXPECT_EQ(DBGETRANGEDLL(engine(), low, high), 0);
    expect_no_surprises();
}

TEST_F(Navigation, AFullLengthLowerBoundKeepsTheTypedUpperBoundsKeys) {
    int typed = 0;
    // A key dialog that types "Brown" into the record buffer's name.
    start(true, [&](app::AppState &a, int) {
        ++typed;
        char *name = DBADLL(a.engine, 1);
        std::memcpy(name, "Brown     ", 10);
        return app::KeyDialogEnd::Ok;
    });
    db().key_dialog.set("FINDER");
    EXPECT_EQ(after(app::kCmdRangeLow), (std::vector<int32_t>{3, 8, 2, 5, 1, 7, 6}));
    // Typed "Smith" against the built lower bound of ten bytes: the range
    // compares ten bytes, and "Smith" still means every key from Smith
    // up to the next name.
    db().key_dialog_disabled = 1;
    EXPECT_EQ(after(app::kCmdRangeHigh, type(app::kHighField, "Smith")), (std::vector<int32_t>{3, 8, 2, 5, 1}));
    EXPECT_EQ(typed, 1);
    expect_no_surprises();
}

TEST_F(Navigation, TheKeyDialogSearchesAndBoundsFromTheRecordBuffer) {
    std::string typing;
    app::KeyDialogEnd ending = app::KeyDialogEnd::Ok;
    start(true, [&](app::AppState &a, int database) {
        EXPECT_EQ(database, 0);
        char *name = DBADLL(a.engine, 1);
        std::memset(name, ' ', 10);
        std::memcpy(name, typing.data(), typing.size());
        return ending;
    });
    db().key_dialog.set("FINDER");
    typing = "Jo";
    EXPECT_EQ(after(app::kCmdKey), (std::vector<int32_t>{2, 5, 1, 7, 6}));
    // Cancelled: back on the record it was on, whatever was typed.
    ending = app::KeyDialogEnd::Cancelled;
    typing = "Young";
    DBSELECTDLL(engine(), db().area);
    const int32_t before = DBRECNODLL(engine());
    p->send(app::kCmdKey);
    DBSELECTDLL(engine(), db().area);
    EXPECT_EQ(DBRECNODLL(engine()), before);
    EXPECT_EQ(shown().front(), 2);
    // High with the key fields left blank: the highest key.
    ending = app::KeyDialogEnd::Ok;
    typing = "C";
    after(app::kCmdRangeLow);
    typing = "";
    EXPECT_EQ(after(app::kCmdRangeHigh), (std::vector<int32_t>{8, 2, 5, 1, 7, 6}));
    typing = "N";
    EXPECT_EQ(after(app::kCmdRangeHigh), (std::vector<int32_t>{8, 2, 5}));
    // Blank as the lower bound: empty.
    typing = "";
    EXPECT_EQ(after(app::kCmdRangeLow), (std::vector<int32_t>{4, 3, 8, 2, 5}));
    // A disabled key dialog gives the plain field back.
    db().key_dialog_disabled = 1;
    after(app::kCmdKey, type(app::kKeyField, "Brown"));
    EXPECT_EQ(p->dialogs_seen(), std::vector<QString>{"KEY"});
    expect_no_surprises();
}

// The program's key dialog is the user dialog the file options name: its
// NAME field typed, OK seeks from the record buffer; the table's records
// themselves stay as they were.
TEST_F(Navigation, TheKeyDialogIsTheNamedUserDialog) {
    start();
    db().key_dialog.set("FINDER");
    ASSERT_TRUE(app::add_default_dialog(app(), 0, "FINDER", 1, 1).has_value());
    const app::DialogRecord *finder = nullptr;
    for (const app::DialogRecord &d : app().env.dialogs)
        if (d.name.str() == "FINDER")
            finder = &d;
    ASSERT_NE(finder, nullptr);
    int name_field = 0;
    for (size_t i = 0; i < finder->controls.size(); ++i)
        if (finder->controls[i].field_name.str() == "NAME")
            name_field = app::control_id(*finder, i);
    ASSERT_NE(name_field, 0);
    const std::string table_before = read_file(dir.file("CUST.DBF"));
    p->on_dialogs({[&](platform::qt::TemplateDialog &d) {
        d.set_text(name_field, QStringLiteral("Jo"));
        d.press(platform::qt::IDOK);
    }});
    EXPECT_EQ(after(app::kCmdKey), (std::vector<int32_t>{2, 5, 1, 7, 6}));
    EXPECT_EQ(p->dialogs_seen().size(), 1u);
    app::close_environment(app(), {});
    EXPECT_EQ(read_file(dir.file("CUST.DBF")), table_before);
}

TEST_F(Navigation, AFilterIsInstalledAtOnceAndRefillsFromTheCurrentRow) {
    start(false);
    after(app::kCmdGoTo, type(app::kGoToField, "3"));
    app().dirty = false;
    QString opened = "?";
    EXPECT_EQ(after(app::kCmdFilter, type(app::kFilterField, "NAME > 'K'", &opened)), (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(opened, "");
    EXPECT_EQ(db().filter.text, "NAME > 'K'");
    EXPECT_TRUE(app().dirty);
    // The window's current row is record 5 now; an empty field removes
    // the filter and the window fills from that record.
    EXPECT_EQ(after(app::kCmdFilter, type(app::kFilterField, "", &opened)), (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(opened, "NAME > 'K'");
    EXPECT_FALSE(db().filter.text.has_value());
    DBSELECTDLL(engine(), db().area);
    EXPECT_EQ(DBGETFILTERDLL(engine()), nullptr);
    expect_no_surprises();
}

TEST_F(Navigation, AFilterThatDoesNotCompileIsReportedWhileTheWindowFills) {
    start(false);
    // Yes to each record's report: every record stays visible.
    // The current row's record, then the seven the window skips to.
    p->answer({TESS_IDYES, TESS_IDYES, TESS_IDYES, TESS_IDYES, TESS_IDYES, TESS_IDYES, TESS_IDYES, TESS_IDYES});
    EXPECT_EQ(after(app::kCmdFilter, type(app::kFilterField, "NAME = ")),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(p->boxes().size(), 8u);
    EXPECT_TRUE(db().filter.code.empty());
    EXPECT_EQ(app().running, 1);
    // No: the run ends through the recovery point; the text stays.
    p->answer({TESS_IDNO});
    after(app::kCmdTop);
    EXPECT_EQ(p->boxes().size(), 9u);
    EXPECT_EQ(app().running, 0);
    EXPECT_EQ(db().filter.text, "NAME = ");
    EXPECT_EQ(p->unexpected_boxes(), 0);
}

TEST_F(Navigation, AFilterSetWhileNotRunningIsInstalledByTheNextRun) {
    start(false);
    p->send(app::kCmdClose);
    ASSERT_EQ(app().running, 0);
    p->on_dialogs({type(app::kFilterField, "NAME < 'C'")});
    p->send(app::kCmdFilter);
    EXPECT_EQ(db().filter.text, "NAME < 'C'");
    p->send(app::kCmdRun);
    ASSERT_EQ(app().running, 1);
    DBSELECTDLL(engine(), db().area);
    EXPECT_NE(DBGETFILTERDLL(engine()), nullptr);
    EXPECT_EQ(after(app::kCmdTop), (std::vector<int32_t>{3, 4}));
    expect_no_surprises();
}

TEST_F(Navigation, SkipDeletedPassesOverMarkedRecordsOnceRefilled) {
    start(false);
    ASSERT_EQ(DBGETDLL(engine(), TESS_SET_SKIP_DELETED), 0);
    p->send(app::kCmdSkipDeleted);
    EXPECT_TRUE(p->item(app::kCmdSkipDeleted).checked);
    EXPECT_EQ(DBGETDLL(engine(), TESS_SET_SKIP_DELETED), 1);
    // The rows stay until the window refills.
    EXPECT_EQ(shown().size(), 8u);
    EXPECT_EQ(after(app::kCmdTop), (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 8}));
    p->send(app::kCmdSkipDeleted);
    EXPECT_FALSE(p->item(app::kCmdSkipDeleted).checked);
    EXPECT_EQ(after(app::kCmdTop).size(), 8u);
}

// The rules without a window.
TEST(NavigationRules, RecordNumbers) {
    struct Case {
        const char *text;
        int32_t count;
        std::optional<int32_t> record;
    } cases[] = {
        {"12abc", 20, 12}, {" 7", 20, 7}, {"+3", 20, 3},           {"20", 20, 20},
        {"21", 20, {}},    {"0", 20, {}}, {"-5", 20, {}},          {"abc", 20, {}},
        {"", 20, {}},      {"1", 0, {}},  {"99999999999", 20, {}}, {"-99999999999", 20, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::record_to_go_to(c.text, c.count), c.record) << c.text;
    EXPECT_EQ(app::leading_number("4294967297"), INT32_MAX);
}

TEST(NavigationRules, RangeBounds) {
    using app::RangeBounds;
    const std::string top = app::highest_key(4);
    const std::optional<RangeBounds> none;
    const std::optional<RangeBounds> set = RangeBounds{"B", "K"};
    EXPECT_EQ(app::low_value_typed(none, "M", 4), (RangeBounds{"M", top}));
    EXPECT_EQ(app::low_value_typed(set, "C", 4), (RangeBounds{"C", "K"}));
    EXPECT_EQ(app::high_value_typed(none, "", 4), (RangeBounds{"", ""}));
    EXPECT_EQ(app::high_value_typed(set, "", 4), (RangeBounds{"B", top}));
    EXPECT_EQ(app::high_value_typed(none, "Q", 4), (RangeBounds{"", "Q"}));
    EXPECT_EQ(app::low_value_keyed(none, "    ", 4), (RangeBounds{"", top}));
    EXPECT_EQ(app::low_value_keyed(set, "DD  ", 4), (RangeBounds{"DD  ", "K"}));
    EXPECT_EQ(app::high_value_keyed(none, "    ", 4), (RangeBounds{"", top}));
    EXPECT_EQ(app::high_value_keyed(set, "X   ", 4), (RangeBounds{"B", "X   "}));
    EXPECT_EQ(app::range_length({"", ""}), 0);
    EXPECT_EQ(app::range_length({"AB", top}), 4);
    EXPECT_EQ(app::range_bytes("AB", 4, false), std::string("AB\0\0", 4));
    EXPECT_EQ(app::range_bytes("AB", 4, true), "AB\xFF\xFF");
    EXPECT_EQ(app::range_bytes("ABCDE", 4, true), "ABCD");
}

}  // namespace
}  // namespace tess::test
