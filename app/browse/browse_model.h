// The row model of a browse window: which record is shown in which row,
// the scrolling arithmetic, the layout from the font and the columns, the
// hit test and the column drags, deleting and recalling.  It works on the
// engine and on the browse fields of the DatabaseEntry and draws through
// a BrowseCanvas, so that it runs without a window (the tests record what
// it draws) as well as inside one (BrowseWindow paints on its surface).
//
// The row table holds consecutive records of the table in its current
// order, from entry 0 downwards; once the window has been painted and after
// every row selection the work area stands on the record of the current
// row (when there is one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// The most rows a browse window shows, however tall it is.
constexpr int kMaxBrowseRows = 128;
// The heading band is one row and this many pixels tall.
constexpr int kHeadingExtra = 3;
// Strings of the end and beginning of the table.
constexpr int kMsgEndOfFile = 115;
constexpr int kMsgTopOfFile = 116;

// A rectangle in client pixels, right and bottom exclusive.
struct BrowseRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const BrowseRect &) const = default;
};

enum class BrowseBrush { Window, ButtonFace };

// What the row model draws on and asks of its window.
class BrowseCanvas {
public:
    virtual ~BrowseCanvas() = default;
    virtual int client_width() const = 0;
    virtual int client_height() const = 0;
    virtual void fill(const BrowseRect &r, BrowseBrush brush) = 0;
    // Text (code page 1252) on one line in r, aligned 'L', 'C' or 'R'; a
    // heading is drawn in the button colours, a cell in the window's.
    virtual void draw_text(const BrowseRect &r, const std::string &text, char alignment, bool heading) = 0;
    // A 1-pixel line in the window-text colour.
    virtual void line(int x0, int y0, int x1, int y1) = 0;
    virtual void invert(const BrowseRect &r) = 0;
    // Moves what band shows by dx, dy; what it uncovers is painted again.
    virtual void scroll(const BrowseRect &band, int dx, int dy) = 0;
    // The whole window is to be painted again (paint); validate takes back
    // what was pending, because the caller has drawn what changed itself.
    virtual void invalidate() = 0;
    virtual void validate() = 0;
    virtual void discard_snapshot() = 0;
    virtual void set_title(const std::string &title) = 0;
    // Range 0..max with the thumb at position; max 0 hides the bar.
    virtual void set_vertical_bar(int max, int position) = 0;
    virtual void set_horizontal_bar(int max, int position, int page) = 0;
    // String n in an OK box under the application name.
    virtual void message(int n) = 0;
    // Lets pending keyboard messages through, so that Esc can set the abort
    // flag during a long fill.
    virtual void let_keys_through() = 0;
    virtual void set_busy(bool busy) = 0;
    // Another database's browse window is to be painted again.
    virtual void invalidate_database(int database) = 0;
};

// The text measures of the database's font.
struct FontMeasures {
    int height = 0;            // character cell height
    int external_leading = 0;  // space between lines
    int average_width = 0;
};

// ---------------------------------------------------------------------
// The arithmetic as pure functions
// ---------------------------------------------------------------------

// Whole rows below the heading band: (client height - row height - 3) /
// row height, never below 0.
int rows_that_fit(int client_height, int row_height);
// 1 + the display width and one separator character of every enabled column.
int column_extent(const std::vector<ColumnEntry> &columns);
// The horizontal arrow-key step in characters: an inch of them, 1 when the
// character width is 0.
int horizontal_step(int inch_width, int char_width);

// What the pointer is over in the heading band.
enum class Hover { None, Border, Heading };
struct HitResult {
    Hover hover = Hover::None;
    int column = -1;
    int bar_x = 0;   // where the drag bar starts
    int left_x = 0;  // the column's left edge (the limit of a resize)
};
// Hit test of pointer x from the first painted column (index first, drawn
// at first_x); nothing when first_x is 0 (no row was drawn).
HitResult hit_test(const std::vector<ColumnEntry> &columns, int first, int first_x, int char_width, int mm_width,
                   int client_width, int x);

// A resized column's width: (bar x - start x) / character width + display
// width; nullopt when that is 0 or less or equals the width (no change).
std::optional<int> resized_width(const ColumnEntry &column, int bar_x, int start_x, int char_width);

// Where a column dragged to bar_x lands: the walk over the columns from the
// first painted one stops at index t, the first enabled column whose left
// boundary lies right of the bar.
int move_stop_index(const std::vector<ColumnEntry> &columns, int first, int first_x, int char_width, int client_width,
                    int bar_x);
// Moves column from to its place for stop index t; false when nothing moved.
bool move_column(std::vector<ColumnEntry> &columns, int from, int t);

// ---------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------

// How a record's deletion mark is to change.
enum class MarkChange { Toggle, Delete, Recall };

class BrowseModel {
public:
    BrowseModel(AppState &app, int database, BrowseCanvas &canvas);

    int database() const { return database_; }
    // The window the model draws for: once bound, the model stops whenever
    // the entry no longer names that window (the run was closed meanwhile).
    void bind_window(uint16_t window) { window_ = window; }
    // The entry, while the database list still holds it.
    DatabaseEntry *entry();
    bool painting() const { return painting_; }

    // Metrics, extent, page width, rows that fit, record count and the
    // scroll bars, from the font's measures and the client size.
    void layout(const FontMeasures &font);
    // WM_SIZE: layout, then keep or refill the rows for the new height.
    void resized(const FontMeasures &font);

    // Paints the whole client: headings, then the rows (filling them from
    // the current record when none are filled), then the highlight.
    void paint();
    // Rows filled 0 and entry 0 emptied: the next paint fills from the
    // work area's current record.
    void refill();
    void select_row(int n);
    void redraw_current_row();
    void update_title();
    // After the record editing of the database's dialog chain: 'U'
    // accepted draws the current row again, cancelled goes back to its
    // record; 'N' draws the current row again with the count and the scroll
    // bars recomputed, or, without rows, makes the new record row 0.
    void edited(char mode, bool accepted);

    // Vertical movement.
    void line_down();
    void line_up();
    void page_down();
    void page_up();
    void thumb(int position);  // 0 first record, 100 last

    // Horizontal movement; key is true for the arrow keys.
    void line_left(bool key);
    void line_right(bool key);
    void page_left();
    void page_right();
    void horizontal_thumb(int position);

    // Deletes or recalls the current row's record when its permission
    // expression allows; the row is drawn again either way.
    void change_mark(MarkChange change);
    // The database's permission expression: empty or logical true allows;
    // anything else, an engine error or a compile error does not.
    bool permitted(const TextWord &expression);

    // The mouse in the heading band.
    void hover(int x, int y);
    Hover hover_state() const { return hit_.hover; }
    void clear_hover() { hit_ = {}; }
    // Starts a resize or move when the pointer is over a border or a
    // heading; true when a drag started.
    bool start_drag();
    bool dragging() const { return drag_ != Hover::None; }
    Hover drag_kind() const { return drag_; }
    int drag_bar_x() const { return bar_x_; }
    // Moves the drag bar by dx pixels, kept within the client (and right of
    // the column's left edge while resizing).
    void drag_by(int dx);
    // Ends the drag; true when the columns changed.
    bool end_drag();
    // The rectangle of the drag bar and of the dragged column's heading.
    BrowseRect drag_bar() const;
    BrowseRect drag_heading() const;

    // The row under client y, or -1.
    int row_at(int y) const;

private:
    uint16_t engine() const { return app_.engine; }
    void select_area();
    int rows_fit() const;  // rows that fit, from the entry's "+ 1" field
    int row_top(int row) const;
    BrowseRect row_rect(int row) const;
    void paint_headings();
    void fill_rows();
    void draw_row(int row);
    // Draws one cell's text or heading; false when its expression failed.
    bool draw_cell(const CompiledSlot &code, const BrowseRect &r, char alignment, bool heading);
    std::optional<std::string> run_text(const CompiledSlot &code);
    void highlight();
    void remove_highlight();
    void move_highlight();
    void refresh_related();
    void scroll_bars();
    bool alive();

    AppState &app_;
    int database_;
    uint16_t window_ = 0;  // the entry's browse window when the model was made
    BrowseCanvas &canvas_;
    bool painting_ = false;
    HitResult hit_;
    Hover drag_ = Hover::None;
    int drag_column_ = -1;
    int bar_x_ = 0, start_x_ = 0, limit_x_ = 0;
    std::vector<char> value_;  // the value of the expression run last
};

}  // namespace tess::app
