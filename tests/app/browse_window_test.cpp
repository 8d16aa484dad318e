// The browse window on the headless program: keys, the mouse and the scroll
// bars as the user works them, the title, the boxes at the ends of the
// table, the frame's commands on the current record, related windows, and
// the run closed with the last window.
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/browse/browse_window.h"
#include "app/shell/commands.h"
#include "browse_fixture.h"

namespace tess::test {
namespace {

using app::BrowseWindow;

struct BrowseWindowTest : BrowseTables {
    BrowseWindow *open_window(int d) {
        ++app().running;
        QMdiSubWindow *sub = app::create_browse_window(app(), d);
        EXPECT_NE(sub, nullptr);
        if (!sub)
            return nullptr;
        sub->resize(420, 260);
        settle();
        return app::browse_window_of(app(), d);
    }
    void settle() {
        for (int i = 0; i < 5; ++i)
            p.pump();
    }
    void key(BrowseWindow *w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w, k, mods);
        settle();
    }
    void mouse(BrowseWindow *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(at), w->viewport()->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        QApplication::sendEvent(w->viewport(), &e);
        settle();
    }
    int row_y(int d, int row) { return db(d).heading_height + row * db(d).row_height + db(d).row_height / 2; }
    QString title(BrowseWindow *w) { return w->subwindow()->windowTitle(); }
    std::vector<QString> box_texts() {
        std::vector<QString> out;
        for (const auto &b : p.boxes())
            out.push_back(b.text);
        return out;
    }
};

TEST_F(BrowseWindowTest, OpensOnTheCurrentRecordWithItsTitleAndBars) {
    const int d = add_table("T", 40);
    db(d).caption.set("Numbers");
    BrowseWindow *w = open_window(d);
    ASSERT_NE(w, nullptr);
    EXPECT_GT(db(d).rows_filled, 3);
    EXPECT_EQ(db(d).rows[0], 1);
    EXPECT_EQ(title(w), QStringLiteral("Numbers 1/40"));
    EXPECT_EQ(db(d).browse_window, w->handle());
    // The vertical bar only sends commands: its thumb sits in the middle.
    EXPECT_TRUE(w->verticalScrollBar()->isVisible());
    EXPECT_EQ(w->verticalScrollBar()->value(), 50);
    // The current row is shown inverted, the next one is not.
    const QImage &s = w->surface();
    const int x = s.width() - 3;
    EXPECT_NE(s.pixelColor(x, row_y(d, 0)), w->palette().color(QPalette::Base));
    EXPECT_EQ(s.pixelColor(x, row_y(d, 1)), w->palette().color(QPalette::Base));
    // The row model's first-column cache says where the first column was drawn.
    EXPECT_EQ(db(d).first_column, 1);
    EXPECT_EQ(db(d).first_column_x, db(d).char_width);
}

// New Record (414) opens a blank record in the dialog chain; OK appends it
// and the title counts it, the window staying on its current row.
TEST_F(BrowseWindowTest, NewRecordThroughTheDialogChainIsCounted) {
    const int d = add_table("T", 40);
    BrowseWindow *w = open_window(d);
    ASSERT_NE(w, nullptr);
    app().current_database = d;
    p.on_dialogs({[](platform::qt::TemplateDialog &dialog) { dialog.press(platform::qt::IDOK); }});
    p.send(app::kCmdNewRecord);
    settle();
    EXPECT_EQ(p.unexpected_dialogs(), 0);
    DBSELECTDLL(app().engine, db(d).area);
    EXPECT_EQ(DBRECCOUNTDLL(app().engine), 41);
    EXPECT_TRUE(title(w).endsWith(QStringLiteral(" 1/41")));
}

TEST_F(BrowseWindowTest, KeysMoveThroughTheTable) {
    const int d = add_table("T", 40);
    BrowseWindow *w = open_window(d);
    ASSERT_NE(w, nullptr);
    const int fit = db(d).rows_filled;
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    EXPECT_EQ(db(d).current_row, 2);
    EXPECT_TRUE(title(w).endsWith(QStringLiteral(" 3/40")));
    key(w, Qt::Key_PageDown);
    EXPECT_EQ(db(d).rows[0], fit);
    key(w, Qt::Key_PageUp);
    EXPECT_EQ(db(d).rows[0], 1);
    // The thumb dragged to the bottom shows the last record alone.
    QScrollBar *v = w->verticalScrollBar();
    v->setSliderDown(true);
    v->setSliderPosition(100);
    v->setSliderDown(false);
    settle();
    EXPECT_EQ(db(d).rows_filled, 1);
    EXPECT_EQ(db(d).rows[0], 40);
    EXPECT_EQ(v->value(), 50);
    key(w, Qt::Key_Up);
    EXPECT_EQ(db(d).rows[0], 39);
    EXPECT_EQ(db(d).rows_filled, 2);
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    EXPECT_EQ(box_texts(), std::vector<QString>{QStringLiteral("End of File")});
    EXPECT_TRUE(title(w).endsWith(QStringLiteral(" 40/40")));
    // Enter opens the record in the database's dialog chain (its default
    // dialog); Cancel leaves the window on the same record.
    const size_t seen = p.dialogs_seen().size();
    p.on_dialogs({[](platform::qt::TemplateDialog &dialog) { dialog.press(platform::qt::IDCANCEL); }});
    key(w, Qt::Key_Return);
    EXPECT_EQ(p.dialogs_seen().size(), seen + 1);
    EXPECT_EQ(p.boxes().size(), 1u);
    EXPECT_TRUE(title(w).endsWith(QStringLiteral(" 40/40")));
    // Keys are ignored while a long operation is running.
    app().busy = 1;
    key(w, Qt::Key_Up);
    EXPECT_EQ(db(d).current_row, 1);
    app().busy = 0;
    key(w, Qt::Key_Escape);
    EXPECT_TRUE(app().abort);
}

TEST_F(BrowseWindowTest, EmptyTableShowsAnEmptyRowAndEndOfFile) {
    const int d = add_table("T", 0);
    BrowseWindow *w = open_window(d);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(db(d).rows_filled, 0);
    EXPECT_FALSE(w->verticalScrollBar()->isVisible());
    EXPECT_EQ(w->surface().pixelColor(5, row_y(d, 0)), w->palette().color(QPalette::Base));
    key(w, Qt::Key_Down);
    EXPECT_EQ(box_texts(), std::vector<QString>{QStringLiteral("End of File")});
    // The heading does not react to the pointer: no row was drawn.
    mouse(w, QEvent::MouseButtonDblClick, QPoint(db(d).char_width + 2, 5), Qt::RightButton);
    EXPECT_EQ(db(d).columns.size(), 2u);
}

TEST_F(BrowseWindowTest, MouseSelectsRowsAndDragsColumns) {
    const int d = add_table("T", 40);
    BrowseWindow *w = open_window(d);
    ASSERT_NE(w, nullptr);
    mouse(w, QEvent::MouseButtonPress, QPoint(30, row_y(d, 3)));
    mouse(w, QEvent::MouseButtonRelease, QPoint(30, row_y(d, 3)));
    EXPECT_EQ(db(d).current_row, 3);
    EXPECT_EQ(DBRECNODLL(engine()), 4);
    // The first column's border dragged three characters to the right.
    const app::ColumnEntry before = db(d).columns[0];
    const int ch = db(d).char_width;
    const int border = db(d).first_column_x + ch / 2 + before.display_width * ch;
    app().dirty = false;
    mouse(w, QEvent::MouseMove, QPoint(border, 5));
    mouse(w, QEvent::MouseButtonPress, QPoint(border, 5));
    mouse(w, QEvent::MouseMove, QPoint(border + 3 * ch, 5));
    mouse(w, QEvent::MouseButtonRelease, QPoint(border + 3 * ch, 5));
    EXPECT_EQ(db(d).columns[0].display_width, before.display_width + 3);
    EXPECT_TRUE(app().dirty);
    EXPECT_EQ(db(d).columns_width, app::column_extent(db(d).columns));
    EXPECT_EQ(db(d).current_row, 3);  // a drag selects no row
    // The wheel moves by rows.
    QWheelEvent wheel(QPointF(30, 60), w->viewport()->mapToGlobal(QPointF(30, 60)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->viewport(), &wheel);
    settle();
    EXPECT_EQ(db(d).current_row, 4);
}

TEST_F(BrowseWindowTest, DoubleClicksDeleteRecallAndPostCommands) {
    const int d = add_table("T", 10);
    BrowseWindow *w = open_window(d);
    ASSERT_NE(w, nullptr);
    std::vector<int> posted;
    for (int c : {app::kCmdColumns, app::kCmdDialogView})
        app::set_command_handler(app(), c, [&posted](app::AppState &, int n) { posted.push_back(n); });
    const QPoint row1(30, row_y(d, 1));
    mouse(w, QEvent::MouseButtonPress, row1);
    mouse(w, QEvent::MouseButtonDblClick, row1, Qt::LeftButton, Qt::ShiftModifier);
    DBGOTODLL(engine(), 2);
    EXPECT_TRUE(DBDELETEDDLL(engine()));
    EXPECT_TRUE(p.item(app::kCmdDeleteRecord).enabled);
    EXPECT_EQ(p.item(app::kCmdDeleteRecord).text, QStringLiteral("&Recall Record"));
    mouse(w, QEvent::MouseButtonDblClick, row1, Qt::LeftButton, Qt::ControlModifier);
    DBGOTODLL(engine(), 2);
    EXPECT_FALSE(DBDELETEDDLL(engine()));
    // Command 240 toggles the mark of the current record.
    p.send(app::kCmdDeleteRecord);
    DBGOTODLL(engine(), 2);
    EXPECT_TRUE(DBDELETEDDLL(engine()));
    // Right double clicks: the heading posts Columns, a row View Dialogs.
    mouse(w, QEvent::MouseButtonDblClick, QPoint(db(d).first_column_x + 2, 5), Qt::RightButton);
    mouse(w, QEvent::MouseButtonDblClick, row1, Qt::RightButton);
    EXPECT_EQ(posted, (std::vector<int>{app::kCmdColumns, app::kCmdDialogView}));
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

TEST_F(BrowseWindowTest, PackRemovesTheDeletedRecordsAndRefills) {
    const int d = add_table("T", 6, {2, 5});
    open_window(d);
    app().current_database = d;
    p.send(app::kCmdPack);
    settle();
    DBSELECTDLL(engine(), db(d).area);
    EXPECT_EQ(DBRECCOUNTDLL(engine()), 4);
    EXPECT_EQ(rows(d), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

TEST_F(BrowseWindowTest, ARelationRefillsTheChildsWindow) {
    const int parent = add_table("P", 10);
    const int child = add_table("C", 10);
    DBSELECTDLL(engine(), db(parent).area);
    ASSERT_EQ(DBRELATIONDLL(engine(), "N", db(child).area), 0);
    app::RelationEntry r;
    r.target_alias.set("C");
    r.target_database = int16_t(child);
    db(parent).relations.push_back(r);
    BrowseWindow *c = open_window(child);
    BrowseWindow *w = open_window(parent);
    ASSERT_TRUE(c && w);
    w->setFocus();
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    EXPECT_EQ(db(child).rows[0], 3);
    key(w, Qt::Key_Down);
    EXPECT_EQ(db(child).rows[0], 4);
    EXPECT_TRUE(title(c).endsWith(QStringLiteral(" 4/10")));
}

TEST_F(BrowseWindowTest, ClosingTheLastWindowClosesTheRun) {
    const int a = add_table("A", 3);
    const int b = add_table("B", 3);
    BrowseWindow *wa = open_window(a);
    BrowseWindow *wb = open_window(b);
    ASSERT_TRUE(wa && wb);
    EXPECT_EQ(app().running, 2);
    wa->subwindow()->close();
    settle();
    EXPECT_EQ(app().running, 1);
    EXPECT_EQ(db(a).browse_window, 0);
    EXPECT_EQ(closed, 0);
    wb->subwindow()->close();
    settle();
    EXPECT_EQ(app().running, 0);
    EXPECT_EQ(closed, 1);
}

TEST_F(BrowseWindowTest, CloseTakesTheWindowsWithoutClosingTwice) {
    const int a = add_table("A", 3);
    open_window(a);
    app().opening = true;
    app::destroy_browse_window(app(), a);
    app().running = 0;
    app().opening = false;
    settle();
    EXPECT_EQ(app::browse_window_of(app(), a), nullptr);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(app().running, 0);
}

}  // namespace
}  // namespace tess::test
