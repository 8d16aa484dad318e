// The row model without a window: which record each row shows, the
// scrolling arithmetic, the layout, the column drags, deleting and
// recalling under their permission expressions.
#include <gtest/gtest.h>

#include "browse_fixture.h"

namespace tess::test {
namespace {

using app::BrowseModel;
using app::ColumnEntry;

// The record a row was drawn with, read from its NAME cell; 0 when none.
int drawn_record(const RecordingCanvas &c, int row) {
    for (const std::string &t : c.row_texts(row))
        if (t.rfind("name", 0) == 0)
            return std::stoi(t.substr(4));
    return 0;
}

std::vector<int32_t> records(int from, int to) {
    std::vector<int32_t> out;
    for (int n = from; n <= to; ++n)
        out.push_back(n);
    return out;
}

struct BrowseModelTest : BrowseTables {
    RecordingCanvas canvas;

    BrowseModel open(int count, int rows = 5, std::vector<int> deleted = {}) {
        const int d = add_table("T", count, std::move(deleted));
        canvas.height = height_for_rows(rows);
        BrowseModel m(app(), d, canvas);
        DBSELECTDLL(engine(), db(d).area);
        DBTOPDLL(engine());
        m.resized(kTestFont);
        m.paint();
        return m;
    }
};

TEST(BrowseArithmetic, RowsThatFitAndExtent) {
    struct Case {
        int height, row, fit;
    };
    for (const Case &c : {Case{99, 16, 5}, Case{98, 16, 4}, Case{19, 16, 0}, Case{0, 16, 0}, Case{500, 0, 0}})
        EXPECT_EQ(app::rows_that_fit(c.height, c.row), c.fit) << c.height << " " << c.row;
    std::vector<ColumnEntry> columns(3);
    columns[0].display_width = 5;
    columns[1].display_width = 10;
    columns[1].disabled = 1;
    columns[2].display_width = 2;
    EXPECT_EQ(app::column_extent(columns), 1 + 6 + 3);
    EXPECT_EQ(app::horizontal_step(96, 8), 12);
    EXPECT_EQ(app::horizontal_step(96, 0), 1);
}

TEST(BrowseArithmetic, ResizedWidth) {
    ColumnEntry c;
    c.width = 10;
    c.display_width = 10;
    struct Case {
        int bar, start;
        std::optional<int> width;
    };
    for (const Case &k : {Case{100, 100, std::nullopt}, Case{116, 100, 12}, Case{107, 100, std::nullopt},
                          Case{84, 100, 8}, Case{0, 100, std::nullopt}, Case{20, 100, std::nullopt}})
        EXPECT_EQ(app::resized_width(c, k.bar, k.start, 8), k.width) << k.bar;
    // Equal to the width, not to the display width, is no change.
    c.display_width = 8;
    EXPECT_EQ(app::resized_width(c, 116, 100, 8), std::nullopt);
}

TEST(BrowseArithmetic, MoveColumn) {
    auto named = [](std::initializer_list<const char *> names) {
        std::vector<ColumnEntry> out;
        for (const char *n : names) {
            ColumnEntry c;
            c.expression.text = n;
            c.display_width = 4;  // 5 characters of 8 pixels with the separator
            out.push_back(c);
        }
        return out;
    };
    auto order = [](const std::vector<ColumnEntry> &cs) {
        std::string s;
        for (const ColumnEntry &c : cs)
            s += *c.expression.text;
        return s;
    };
    struct Case {
        int from, bar;
        const char *after;
        bool moved;
    };
    // Columns start at x 8 (after the mark cell), 40 pixels each; the
    // boundaries lie at 4, 44, 84, 124.
    for (const Case &k : {Case{0, 100, "BCAD", true}, Case{0, 20, "ABCD", false}, Case{0, 60, "BACD", true},
                          Case{3, 50, "ADBC", true}, Case{2, 0, "CABD", true}, Case{1, 500, "ACDB", true}}) {
        std::vector<ColumnEntry> cs = named({"A", "B", "C", "D"});
        const int t = app::move_stop_index(cs, 0, 8, 8, 400, k.bar);
        EXPECT_EQ(app::move_column(cs, k.from, t), k.moved) << k.from << " to " << k.bar;
        EXPECT_EQ(order(cs), k.after) << k.from << " to " << k.bar;
    }
    // A disabled column is passed over without taking room.
    std::vector<ColumnEntry> cs = named({"A", "B", "C"});
    cs[1].disabled = 1;
    EXPECT_EQ(app::move_stop_index(cs, 0, 8, 8, 400, 50), 3);
}

TEST(BrowseArithmetic, HitTest) {
    std::vector<ColumnEntry> cs(2);
    cs[0].display_width = 4;
    cs[1].display_width = 6;
    // Column 0 from x 8: its border at 8 + 4 + 32 = 44.
    EXPECT_EQ(app::hit_test(cs, 0, 8, 8, 2, 400, 45).hover, app::Hover::Border);
    EXPECT_EQ(app::hit_test(cs, 0, 8, 8, 2, 400, 45).bar_x, 44);
    EXPECT_EQ(app::hit_test(cs, 0, 8, 8, 2, 400, 20).hover, app::Hover::Heading);
    EXPECT_EQ(app::hit_test(cs, 0, 8, 8, 2, 400, 60).column, 1);
    EXPECT_EQ(app::hit_test(cs, 0, 8, 8, 2, 400, 300).hover, app::Hover::None);
    // Nothing is drawn yet: no hit test.
    EXPECT_EQ(app::hit_test(cs, 0, 0, 8, 2, 400, 20).hover, app::Hover::None);
}

TEST_F(BrowseModelTest, EmptyTableShowsHeadingsAndAnEmptyRow) {
    BrowseModel m = open(0);
    EXPECT_EQ(canvas.headings(), (std::vector<std::string>{"N", "Name"}));
    EXPECT_EQ(db(0).rows_filled, 0);
    EXPECT_TRUE(canvas.inversions.empty());  // the empty row stays white
    m.line_down();
    EXPECT_EQ(canvas.messages, std::vector<int>{app::kMsgEndOfFile});
    // No row was drawn, so the headings do not react to the pointer.
    m.hover(20, 5);
    EXPECT_EQ(m.hover_state(), app::Hover::None);
}

TEST_F(BrowseModelTest, ExactlyAWindowOfRecords) {
    BrowseModel m = open(5);
    EXPECT_EQ(rows(0), records(1, 5));
    EXPECT_EQ(db(0).vscroll_shown, 0);
    EXPECT_EQ(canvas.vmax, 0);
    canvas.clear();
    m.page_down();
    m.page_up();
    EXPECT_EQ(canvas.invalidations, 0);
    EXPECT_EQ(rows(0), records(1, 5));
    // One more record and the bar is there, with its thumb in the middle.
    DBSELECTDLL(engine(), db(0).area);
    DBAPPENDDLL(engine());
    m.layout(kTestFont);
    EXPECT_EQ(db(0).vscroll_shown, 1);
    EXPECT_EQ(canvas.vmax, 100);
    EXPECT_EQ(canvas.vpos, 50);
}

TEST_F(BrowseModelTest, DownOnTheLastRowOfAFullWindowScrollsByOne) {
    BrowseModel m = open(8);
    for (int i = 0; i < 4; ++i)
        m.line_down();
    EXPECT_EQ(db(0).current_row, 4);
    EXPECT_EQ(canvas.title.substr(canvas.title.find(' ')), " 5/8");
    canvas.clear();
    m.line_down();
    EXPECT_EQ(rows(0), records(2, 6));
    EXPECT_EQ(db(0).current_row, 4);
    ASSERT_EQ(canvas.scrolled.size(), 1u);
    EXPECT_EQ(canvas.scrolled[0], (app::BrowseRect{0, kTestHeading + kTestRow, 400, kTestHeading + 5 * kTestRow}));
    EXPECT_EQ(canvas.scroll_dy[0], -kTestRow);
    EXPECT_EQ(drawn_record(canvas, 4), 6);
    EXPECT_EQ(DBRECNODLL(engine()), 6);
    // To the end, and past it.
    m.line_down();
    m.line_down();
    EXPECT_EQ(rows(0), records(4, 8));
    EXPECT_TRUE(canvas.messages.empty());
    m.line_down();
    EXPECT_EQ(canvas.messages, std::vector<int>{app::kMsgEndOfFile});
    EXPECT_EQ(rows(0), records(4, 8));
    EXPECT_EQ(DBRECNODLL(engine()), 8);  // back on the current row's record
}

TEST_F(BrowseModelTest, DownOnTheLastRowOfAWindowThatIsNotFullAppends) {
    BrowseModel m = open(3);
    m.line_down();
    m.line_down();
    // A record added since the window was filled.
    DBSELECTDLL(engine(), db(0).area);
    DBAPPENDDLL(engine());
    DBGOTODLL(engine(), 3);
    canvas.clear();
    m.line_down();
    EXPECT_EQ(rows(0), records(1, 4));
    EXPECT_EQ(db(0).current_row, 3);
    EXPECT_TRUE(canvas.scrolled.empty());
    EXPECT_FALSE(canvas.row_texts(3).empty());
}

TEST_F(BrowseModelTest, BottomThenUpPrependsOneByOne) {
    BrowseModel m = open(8);
    canvas.clear();
    m.thumb(100);
    EXPECT_EQ(canvas.invalidations, 1);
    m.paint();
    EXPECT_EQ(rows(0), std::vector<int32_t>{8});
    for (int n = 7; n >= 4; --n) {
        m.line_up();
        EXPECT_EQ(rows(0), records(n, 8));
        EXPECT_EQ(db(0).current_row, 0);
    }
    // Full now: the last row falls out.
    m.line_up();
    EXPECT_EQ(rows(0), records(3, 7));
    m.thumb(0);
    m.paint();
    EXPECT_EQ(rows(0), records(1, 5));
    canvas.clear();
    m.line_up();
    EXPECT_EQ(canvas.messages, std::vector<int>{app::kMsgTopOfFile});
    // Positions between the ends do nothing.
    canvas.clear();
    m.thumb(30);
    EXPECT_EQ(canvas.invalidations, 0);
}

TEST_F(BrowseModelTest, PagesDownAndUp) {
    BrowseModel m = open(20);
    m.page_down();
    m.paint();
    EXPECT_EQ(rows(0), records(5, 9));  // the old last row becomes the first
    m.page_up();
    m.paint();
    EXPECT_EQ(rows(0), records(1, 5));  // the old first row becomes the last
    m.page_up();
    m.paint();
    EXPECT_EQ(rows(0), records(1, 5));  // stopped at the top
}

TEST_F(BrowseModelTest, DeletedMarkScrollsOutWithTheHorizontalPosition) {
    BrowseModel m = open(4, 5, {2, 3});
    auto marks = [&] {
        std::vector<int> rows_marked;
        for (const RecordingCanvas::Text &t : canvas.texts)
            if (t.text == "*")
                rows_marked.push_back((t.r.top - kTestHeading) / kTestRow);
        return rows_marked;
    };
    EXPECT_EQ(marks(), (std::vector<int>{1, 2}));
    canvas.clear();
    m.horizontal_thumb(3);
    m.paint();
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(drawn_record(canvas, 1), 2);  // the NAME column still shows
}

TEST_F(BrowseModelTest, AtMost128Rows) {
    BrowseModel m = open(300, 200);
    EXPECT_EQ(db(0).rows_filled, app::kMaxBrowseRows);
    EXPECT_EQ(rows(0).back(), 128);
    canvas.clear();
    m.select_row(127);
    m.line_down();
    EXPECT_EQ(rows(0).front(), 2);
    EXPECT_EQ(rows(0).back(), 129);
}

TEST_F(BrowseModelTest, HorizontalLinesAndPages) {
    BrowseModel m = open(3);
    canvas.width = 80;  // 10 characters; the extent is 1 + 6 + 11 = 18
    m.layout(kTestFont);
    EXPECT_EQ(db(0).columns_width, 18);
    EXPECT_EQ(canvas.hmax, 18);
    app().inch_width = 16;  // a step of 2 characters
    m.line_right(true);
    EXPECT_EQ(db(0).hscroll, 2);
    EXPECT_EQ(canvas.hpos, 2);
    m.line_left(true);
    EXPECT_EQ(db(0).hscroll, 0);
    m.page_right();
    EXPECT_EQ(db(0).hscroll, 10);
    m.page_right();  // 20 is past the extent
    EXPECT_EQ(db(0).hscroll, 10);
    m.page_left();
    EXPECT_EQ(db(0).hscroll, 0);
    // Everything fits: the arrow keys do nothing.
    canvas.width = 400;
    m.layout(kTestFont);
    m.line_right(true);
    EXPECT_EQ(db(0).hscroll, 0);
}

TEST_F(BrowseModelTest, ColumnDraggedWiderOrReleasedInPlace) {
    BrowseModel m = open(3);
    const ColumnEntry before = db(0).columns[0];
    // The border of column 0: x of the first column + half a character +
    // its display width.
    const int border = db(0).first_column_x + 4 + before.display_width * 8;
    app().dirty = false;
    m.hover(border, 5);
    ASSERT_EQ(m.hover_state(), app::Hover::Border);
    ASSERT_TRUE(m.start_drag());
    m.drag_by(3);
    m.drag_by(-3);
    EXPECT_FALSE(m.end_drag());
    EXPECT_EQ(db(0).columns[0], before);
    EXPECT_FALSE(app().dirty);
    // Past its left edge the pointer cannot go: no width of 0 or less.
    m.hover(border, 5);
    ASSERT_TRUE(m.start_drag());
    m.drag_by(-1000);
    EXPECT_EQ(m.drag_bar_x(), db(0).first_column_x);
    EXPECT_FALSE(m.end_drag());
    EXPECT_FALSE(app().dirty);
    m.hover(border, 5);
    ASSERT_TRUE(m.start_drag());
    m.drag_by(17);
    EXPECT_TRUE(m.end_drag());
    EXPECT_EQ(db(0).columns[0].width, before.display_width + 2);
    EXPECT_EQ(db(0).columns[0].display_width, before.display_width + 2);
    EXPECT_TRUE(app().dirty);
}

TEST_F(BrowseModelTest, ColumnMovedByItsHeading) {
    BrowseModel m = open(3);
    app().dirty = false;
    m.hover(db(0).first_column_x + 2, 5);
    ASSERT_EQ(m.hover_state(), app::Hover::Heading);
    ASSERT_TRUE(m.start_drag());
    m.drag_by(200);
    EXPECT_TRUE(m.end_drag());
    EXPECT_EQ(*db(0).columns[0].expression.text, "Name");
    EXPECT_EQ(*db(0).columns[1].expression.text, "N");
    EXPECT_TRUE(app().dirty);
}

TEST_F(BrowseModelTest, DeleteAndRecallUnderTheirPermissions) {
    BrowseModel m = open(3);
    m.select_row(1);
    auto deleted = [&] {
        DBSELECTDLL(engine(), db(0).area);
        DBGOTODLL(engine(), 2);
        return DBDELETEDDLL(engine()) != 0;
    };
    struct Case {
        const char *permission;
        std::vector<int> answers;  // to the compiler's error boxes
        bool allowed;
    };
    for (const Case &c : {Case{".F.", {}, false}, Case{"1 = 1", {}, true}, Case{"1 +", {TESS_IDYES}, false},
                          Case{"1 +", {TESS_IDNO}, false}, Case{"1", {}, false}}) {
        db(0).delete_permission = c.permission;
        db(0).recall_permission = c.permission;
        // Once for the deletion and once for the recall.
        for (int i = 0; i < 2; ++i)
            for (int a : c.answers)
                p.answer({a});
        m.change_mark(app::MarkChange::Delete);
        EXPECT_EQ(deleted(), c.allowed) << c.permission;
        // The run goes on, under the main recovery point.
        EXPECT_EQ(closed, 0) << c.permission;
        EXPECT_EQ(DBGETCATCHDLL(engine()), app().recovery) << c.permission;
        EXPECT_EQ(DBSELECTDLL(engine(), db(0).area), db(0).area);
        m.change_mark(app::MarkChange::Recall);
        EXPECT_FALSE(deleted()) << c.permission;
        if (!c.allowed)
            continue;
        // Toggle: deletes what is not deleted and recalls what is.
        m.change_mark(app::MarkChange::Toggle);
        EXPECT_TRUE(deleted());
        m.change_mark(app::MarkChange::Toggle);
        EXPECT_FALSE(deleted());
    }
    EXPECT_EQ(p.unexpected_boxes(), 0);
    // No permission expression allows.
    db(0).delete_permission.reset();
    m.change_mark(app::MarkChange::Delete);
    EXPECT_TRUE(deleted());
    EXPECT_EQ(drawn_record(canvas, 1), 2);
}

TEST_F(BrowseModelTest, SelectingARowRefreshesRelatedWindows) {
    BrowseModel m = open(3);
    app::RelationEntry r;
    r.target_database = 0;  // to itself: no other window to refresh
    db(0).relations.push_back(r);
    const int child = add_table("C", 3);
    db(child).browse_window = 1;
    db(child).rows_filled = 2;
    r.target_database = int16_t(child);
    db(0).relations.push_back(r);
    r.disabled = 1;
    db(0).relations.push_back(r);
    canvas.clear();
    m.select_row(2);
    EXPECT_EQ(canvas.invalidated_databases, std::vector<int>{child});
    EXPECT_EQ(db(child).rows_filled, 0);
    EXPECT_EQ(DBRECNODLL(engine()), 3);
}

TEST_F(BrowseModelTest, ShrinkingKeepsRowsAndGrowingRefills) {
    BrowseModel m = open(20, 8);
    m.line_down();
    canvas.height = height_for_rows(3);
    m.resized(kTestFont);
    EXPECT_EQ(rows(0), records(1, 3));
    canvas.height = height_for_rows(6);
    m.resized(kTestFont);
    EXPECT_EQ(db(0).rows_filled, 0);
    m.paint();
    EXPECT_EQ(rows(0), records(1, 6));  // from the first row's record
}

}  // namespace
}  // namespace tess::test
