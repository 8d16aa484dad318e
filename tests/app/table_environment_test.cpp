// A table named on the command line or dropped on the frame: a new
// untitled environment with the table as its one main database, run at
// once in the program's own browse window.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/browse/browse_window.h"
#include "app/navigation/table_environment.h"
#include "app/shell/commands.h"
#include "platform/qt/mdi_frame.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

class TableEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code gone;
        // The error_code overload does not throw when the working directory no longer exists; the
        // temporary directory is then what TearDown returns to.
        saved_ = std::filesystem::current_path(gone);
        if (gone)
            saved_ = std::filesystem::temp_directory_path();
        // The program starts elsewhere: the table's directory becomes home.
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::create_directory(dir.file("data"));
        // Two records in three columns of different types: character, numeric and date. The file
        // name is in mixed case, so the checks can tell the kept table name from the upper-case
        // alias made of it.
        write_rows(dir.file("data/Parts.dbf"), {{"CODE", 'C', 4}, {"QTY", 'N', 5}, {"DUE", 'D', 8}},
                   {{"A1", "3", "20240105"}, {"B2", "12", "20240210"}});
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { std::filesystem::current_path(saved_); }

    // What the run shows: the one main database, its default columns, its
    // records in its browse window; no box but the first `asked`.
    void expect_table_shown(ProgramDriver &p, size_t asked = 0) {
        app::AppState &a = p.app();
        ASSERT_EQ(a.env.databases.size(), 1u);
        const app::DatabaseEntry &db = a.env.databases[0];
        EXPECT_EQ(db.table.str(), "Parts.dbf");
        EXPECT_EQ(db.alias.str(), "PARTS");
        EXPECT_EQ(db.main, 1);
        EXPECT_EQ(a.env.home.str(), std::filesystem::absolute(dir.file("data")).string());
        ASSERT_EQ(db.columns.size(), 3u);
        // The default column's expression is the field name CODE written with only its first
        // letter in upper case.
        EXPECT_EQ(db.columns[0].expression.text, "Code");
        EXPECT_EQ(db.columns[2].alignment, 'R');
        EXPECT_EQ(a.running, 1);
        EXPECT_EQ(a.file_name, a.untitled);
        EXPECT_FALSE(a.dirty);
        app::BrowseWindow *w = app::browse_window_of(a, 0);
        ASSERT_NE(w, nullptr);
        p.pump();
        // The rows are counted after a forced repaint, so the check does not depend on when the
        // window system would paint.
        w->repaint_now();
        EXPECT_EQ(db.rows_filled, 2);
        // The rows hold record numbers, so two records in file order give 1 and 2.
        EXPECT_EQ(db.rows[0], 1);
        EXPECT_EQ(db.rows[1], 2);
        EXPECT_EQ(p.unexpected_boxes(), 0);
        EXPECT_EQ(p.boxes().size(), asked);
    }

    TempDir dir;

private:
    std::filesystem::path saved_;
};

TEST_F(TableEnvironment, ATableOnTheCommandLineRunsInABrowseWindow) {
    ProgramDriver p({dir.file("data/Parts.dbf")});
    ASSERT_TRUE(p.started());
    expect_table_shown(p);
    EXPECT_EQ(p.title(), "Tessary - (Untitled)");
}

TEST_F(TableEnvironment, ATableDroppedOnTheFrameReplacesTheEnvironment) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // A changed environment is asked about first: No drops its changes.
    app::DatabaseEntry old;
    old.table.set("OLD.DBF");
    old.alias.set("OLD");
    p.app().env.databases.push_back(old);
    p.app().dirty = true;
    // The answer is queued before the drop, because the question comes up while the drop is being
    // handled.
    p.answer({TESS_IDNO});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("data/Parts.dbf")))});
    // The drop comes after an accepted drag enter, as in a real drag. Both events only point to
    // data, which therefore has to outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p.app().frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(p.app().frame, &dropped);
    p.pump();
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_TRUE(p.boxes()[0].text.contains(QStringLiteral("has been changed")));
    expect_table_shown(p, 1);
}

TEST_F(TableEnvironment, ATableThatIsNotThereIsReportedByTheRun) {
    // The box appears inside the constructor, too early for answer(), so its answer is passed as
    // the third argument.
    ProgramDriver p({dir.file("data/MISSING.DBF")}, {}, {TESS_IDOK});
    ASSERT_TRUE(p.started());
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_TRUE(p.boxes()[0].text.contains(QStringLiteral("MISSING.DBF")));
    EXPECT_EQ(p.app().running, 0);
}

// Letter case does not matter, but the dot does: plain "dbf" is refused. Only the last part of the
// path counts, so a directory named data.dbf does not make CUSTOMER a table.
TEST(TableFiles, AreKnownByTheirExtension) {
    EXPECT_TRUE(app::is_table_file("/data/CUSTOMER.DBF"));
    EXPECT_TRUE(app::is_table_file("orders.dbf"));
    EXPECT_TRUE(app::is_table_file("Mixed.Dbf"));
    EXPECT_FALSE(app::is_table_file("SAMPLE.TPR"));
    EXPECT_FALSE(app::is_table_file("CUSTOMER.DBT"));
    EXPECT_FALSE(app::is_table_file("dbf"));
    EXPECT_FALSE(app::is_table_file("/data.dbf/CUSTOMER"));
}

}  // namespace
}  // namespace tess::test
