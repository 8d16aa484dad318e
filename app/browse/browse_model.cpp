/*
 * Shows a window of table records as rows and turns keys, scroll bars and heading drags into
 * changes of the row table, the horizontal offset, the column list or a deletion mark. The state
 * lies in the DatabaseEntry and in the engine's work area; layout must have set the sizes before
 * anything is painted. A movement selects a shown row, shifts the row table by one record and
 * draws that row alone, or sets rows_filled to 0 and invalidates, so that paint fills again from
 * the record where the work area stands. update_title brings the work area back to the current
 * row's record, and the next line movement skips from there. Column expressions can change the
 * selected area and key handling can close the window, hence the repeated select_area and alive
 * calls.
 */
#include "app/browse/browse_model.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/dialogs/columns_measure.h"
#include "app/shell/engine_scopes.h"
#include "tessdb.h"

namespace tess::app {
namespace {

// The vertical thumb has three meaningful places. It rests in the middle and does not follow the
// record; thumb acts on the two ends and ignores other positions.
constexpr int kThumbTop = 0;
constexpr int kThumbBottom = 100;
constexpr int kThumbMiddle = 50;
constexpr int16_t kNaturalOrder = -1;
constexpr uint16_t kCodeBuffer = 10240;  // the program's compile buffer
constexpr int16_t kValueBuffer = 32767;  // the longest value of the language
constexpr int kNameBuffer = 65;

// The busy count raised and the hourglass shown for the length of a long
// step; an unwind lowers the count on its way out.
class BusySpell {
public:
    BusySpell(AppState &app, BrowseCanvas &canvas) : app_(app), canvas_(canvas) {
        ++app_.busy;
        canvas_.set_busy(true);
    }
    ~BusySpell() {
        // The test keeps the count from going below 0 if it was reset while the step ran.
        if (app_.busy > 0)
            --app_.busy;
        canvas_.set_busy(false);
    }
    // A copy would lower the count a second time when it is destroyed.
    BusySpell(const BusySpell &) = delete;
    BusySpell &operator=(const BusySpell &) = delete;

private:
    AppState &app_;
    BrowseCanvas &canvas_;
};

// A flag set for the length of a scope.
class FlagSpell {
public:
    explicit FlagSpell(bool &flag) : flag_(flag) { flag_ = true; }
    // The flag is cleared, not put back to its earlier value, so two nested spells on one flag
    // would end with the inner one.
    ~FlagSpell() { flag_ = false; }
    FlagSpell(const FlagSpell &) = delete;
    FlagSpell &operator=(const FlagSpell &) = delete;

private:
    bool &flag_;
};

// The extra character is the gap that holds the separator line: a display width of 10 at 8 pixels
// a character steps 88 pixels.
int column_step(const ColumnEntry &c, int char_width) { return (c.display_width + 1) * char_width; }

}  // namespace

// ---------------------------------------------------------------------
// The arithmetic
// ---------------------------------------------------------------------

int rows_that_fit(int client_height, int row_height) {
    if (row_height <= 0)
        return 0;
    // A client height of 200 with rows of 16 gives (200 - 16 - 3) / 16 = 11 whole rows. A client
    // lower than the heading gives a negative quotient, which becomes 0.
    return std::max(0, (client_height - row_height - kHeadingExtra) / row_height);
}

int column_extent(const std::vector<ColumnEntry> &columns) {
    // The leading 1 is the narrow cell of the deletion mark. Enabled columns of 10 and 5
    // characters give 1 + 11 + 6 = 18.
    int extent = 1;
    for (const ColumnEntry &c : columns)
        if (!c.disabled)
            extent += c.display_width + 1;
    return extent;
}

// With 96 pixels to the inch and characters of 8 pixels the step is 12 characters.
int horizontal_step(int inch_width, int char_width) { return char_width ? inch_width / char_width : 1; }

HitResult hit_test(const std::vector<ColumnEntry> &columns, int first, int first_x, int char_width, int mm_width,
                   int client_width, int x) {
    HitResult hit;
    // An index below 0 comes from a first_column of 0, the value for "not known yet", after the
    // caller has subtracted 1.
    if (first_x == 0 || first < 0)
        return hit;
    int left = first_x;
    for (int i = first; i < int(columns.size()) && left <= client_width; ++i) {
        const ColumnEntry &c = columns[size_t(i)];
        if (c.disabled)
            continue;
        // The border lies half a character past the cell's right edge, on the separator that
        // draw_cell draws. With left 8, width 10 and characters of 8 pixels it is at 8 + 4 + 80 =
        // 92.
        const int border = char_width / 2 + c.display_width * char_width;
        // The border is tested before the heading because the two overlap: with a tolerance of 4
        // around 92, x = 90 would also count as heading and the column could not be caught from
        // its inner side.
        if (x >= left + border - mm_width && x <= left + border + mm_width)
            return {Hover::Border, i, left + border, left};
        if (x >= left && x <= left + border)
            return {Hover::Heading, i, left - char_width / 2, left};
        left += column_step(c, char_width);
    }
    return hit;
}

std::optional<int> resized_width(const ColumnEntry &column, int bar_x, int start_x, int char_width) {
    if (char_width <= 0)
        return std::nullopt;
    // The division drops part characters towards 0, so with 8-pixel characters a drag of 20 pixels
    // adds 2 and one of 7 pixels in either direction adds nothing.
    const int width = (bar_x - start_x) / char_width + column.display_width;
    if (width <= 0 || width == column.width)
        return std::nullopt;
    return width;
}

int move_stop_index(const std::vector<ColumnEntry> &columns, int first, int first_x, int char_width, int client_width,
                    int bar_x) {
    // The boundary left of each column lies half a character before it.
    int boundary = first_x + char_width / 2 - char_width;
    // first is -1 when no first painted column is known; the walk then begins at column 0.
    int i = std::max(first, 0);
    while (i < int(columns.size()) && boundary <= client_width) {
        const ColumnEntry &c = columns[size_t(i)];
        // A disabled column takes no room on the screen, so the walk passes its index without
        // moving the boundary.
        if (!c.disabled) {
            if (bar_x < boundary)
                break;
            boundary += column_step(c, char_width);
        }
        // With first_x 8, 8-pixel characters and a first column of width 10, the boundaries are 4
        // and 92. A bar at 50 passes the first and stops at the second, giving index 1; a bar
        // right of them all gives the index after the last column looked at.
        ++i;
    }
    return i;
}

// The stop index names the column right of the bar, so the column under the bar is t - 1, and the
// moved column takes that place. In A B C D, moving 0 with t = 3 gives B C A D, and moving 3 with
// t = 2 gives A D B C. rotate keeps the order of the others.
bool move_column(std::vector<ColumnEntry> &columns, int from, int t) {
    if (from < 0 || from >= int(columns.size()))
        return false;
    const auto at = [&](int i) { return columns.begin() + i; };
    // Stop index 0 means the bar is left of the first boundary, so there is no column t - 1 and
    // the column goes to the front.
    if (t == 0) {
        if (from == 0)
            return false;
        std::rotate(at(0), at(from), at(from + 1));
        return true;
    }
    const int target = std::min(t - 1, int(columns.size()) - 1);
    if (target > from)
        std::rotate(at(from), at(from + 1), at(target + 1));  // lands after the target
    else if (target < from)
        std::rotate(at(target), at(from), at(from + 1));  // lands before the target
    return target != from;
}

// ---------------------------------------------------------------------
// The model
// ---------------------------------------------------------------------

BrowseModel::BrowseModel(AppState &app, int database, BrowseCanvas &canvas)
    : app_(app), database_(database), canvas_(canvas) {}

// The index is checked on each call because the list can shrink while a window is open. Code that
// lets messages through must call alive before it uses an entry pointer or reference obtained
// earlier.
DatabaseEntry *BrowseModel::entry() {
    if (database_ < 0 || size_t(database_) >= app_.env.databases.size())
        return nullptr;
    return &app_.env.databases[size_t(database_)];
}

bool BrowseModel::alive() {
    const DatabaseEntry *db = entry();
    return db && (window_ == 0 || db->browse_window == window_);
}

// The entry must exist here; callers check entry or alive first.
void BrowseModel::select_area() { DBSELECTDLL(engine(), entry()->area); }

// Reads the entry directly, so the index must be valid. The stored field is one higher than the
// number of rows that may be filled.
int BrowseModel::rows_fit() const {
    const DatabaseEntry &db = app_.env.databases[size_t(database_)];
    return std::max(0, db.rows_fit - 1);
}

int BrowseModel::row_top(int row) const {
    const DatabaseEntry &db = app_.env.databases[size_t(database_)];
    // Row 0 starts right below the heading band: with rows of 16 and a heading of 19 pixels, row 2
    // starts at 51.
    return row * db.row_height + db.heading_height;
}

BrowseRect BrowseModel::row_rect(int row) const {
    const DatabaseEntry &db = app_.env.databases[size_t(database_)];
    const int top = row_top(row);
    return {0, top, canvas_.client_width(), top + db.row_height};
}

int BrowseModel::row_at(int y) const {
    const DatabaseEntry &db = app_.env.databases[size_t(database_)];
    if (db.row_height <= 0)
        return -1;
    return (y - db.heading_height) / db.row_height;
}

// The steps build on one another: the heading height needs the row height, the clamp of
// rows_filled reads the rows_fit just stored, and scroll_bars compares the widths and counts set
// before it.
void BrowseModel::layout(const FontMeasures &font) {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    db->row_height = int16_t(font.height + font.external_leading);
    db->char_width = int16_t(font.average_width);
    db->heading_height = int16_t(db->row_height + kHeadingExtra);
    db->window_width = int16_t(db->char_width ? canvas_.client_width() / db->char_width : 0);
    db->rows_fit = int16_t(rows_that_fit(canvas_.client_height(), db->row_height) + 1);
    db->rows_filled = int16_t(std::clamp<int>(db->rows_filled, 0, rows_fit()));
    // The extent is held in 16 bits; without the cap a very wide set of columns would turn
    // negative and the horizontal bar would vanish.
    db->columns_width = int16_t(std::min(column_extent(db->columns), 0x7FFF));
    select_area();
    db->record_count = DBRECCOUNTDLL(engine()) + 1;
    scroll_bars();
}

void BrowseModel::scroll_bars() {
    DatabaseEntry &db = *entry();
    // Both sides carry an extra 1, so this asks whether there are more records than rows. With
    // room for 11, 11 records compare 12 < 12 and hide the bar, while 12 records compare 12 < 13
    // and show it.
    db.vscroll_shown = int16_t(db.rows_fit < db.record_count);
    if (db.vscroll_shown)
        canvas_.set_vertical_bar(kThumbBottom, kThumbMiddle);
    else
        canvas_.set_vertical_bar(0, 0);
    // All three horizontal values are counted in characters, not pixels.
    if (db.window_width < db.columns_width)
        canvas_.set_horizontal_bar(db.columns_width, db.hscroll, db.window_width);
    else
        canvas_.set_horizontal_bar(0, 0, 0);
}

void BrowseModel::resized(const FontMeasures &font) {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    layout(font);
    const int height = canvas_.client_height();
    // Going to the top row's record first makes a refill start with the same record at the top.
    // Entry 0 is 0 after refill, and then the work area stays where it is. layout has already
    // selected the area.
    if (db->rows[0] > 0)
        DBGOTODLL(engine(), db->rows[0]);
    // A taller window has room for more records, so the table is emptied and the next paint fills
    // it. Otherwise the rows kept are cut to those that still fit.
    if (height > db->last_client_height)
        db->rows_filled = 0;
    else if (db->row_height > 0)
        db->rows_filled = int16_t(std::clamp<int>(db->rows_filled, 0, (height - db->heading_height) / db->row_height));
    canvas_.invalidate();
    db->last_client_height = int16_t(height);
}

void BrowseModel::refill() {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    db->rows_filled = 0;
    // The zero also keeps resized from going back to the old top record before the next paint.
    db->rows[0] = 0;
    canvas_.discard_snapshot();
    canvas_.invalidate();
}

// ---------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------

std::optional<std::string> BrowseModel::run_text(const CompiledSlot &code) {
    // A column without code gives an empty text, which counts as success; nullopt is kept for
    // failure and makes the callers stop drawing.
    if (code.empty())
        return std::string();
    LockedEnvironment env(app_.parser_env);
    if (!env.get())
        return std::nullopt;
    // The buffer is allocated at the first run and then reused for later cells; each run
    // overwrites the value of the one before.
    if (value_.empty())
        value_.resize(size_t(kValueBuffer));
    if (DBPARSEREXECUTE(env.get(), reinterpret_cast<const char *>(code.data()), nullptr, 0, value_.data(),
                        kValueBuffer)) {
        // A failed run leaves its stack in the environment.
        DBPARSERRESET(app_.parser_env);
        return std::nullopt;
    }
    // The clamp keeps a negative length from becoming a huge size_t in the view.
    const int16_t length = std::clamp<int16_t>(DBPARSERRESULTLENGTH(env.get()), 0, kValueBuffer);
    return result_text(app_, DBPARSERRESULTTYPE(env.get()), DBPARSERRESULTDECIMALS(env.get()),
                       std::string_view(value_.data(), size_t(length)));
}

// Evaluates the code against the engine's present record, so the caller must have placed it.
// Nothing is drawn when the run fails.
bool BrowseModel::draw_cell(const CompiledSlot &code, const BrowseRect &r, char alignment, bool heading) {
    const std::optional<std::string> text = run_text(code);
    if (!text)
        return false;
    const DatabaseEntry &db = *entry();
    canvas_.draw_text(r, *text, alignment, heading);
    const int separator = r.right + db.char_width / 2;
    canvas_.line(separator, r.top, separator, r.bottom - 1);
    return true;
}

void BrowseModel::paint_headings() {
    DatabaseEntry &db = *entry();
    const int width = canvas_.client_width();
    canvas_.fill({0, 0, width, db.heading_height - 2}, BrowseBrush::ButtonFace);
    // Column text starts one character in, after the mark cell, and moves left with the scroll
    // offset: at 8 pixels a character, hscroll 0 gives 8 and hscroll 3 gives -16.
    int x = db.char_width * (1 - db.hscroll);
    for (const ColumnEntry &c : db.columns) {
        if (x >= width)
            break;
        if (c.disabled)
            continue;
        const int w = c.display_width * db.char_width;
        // A column wholly off the left side is not evaluated, but x still advances past it so that
        // the later ones keep their places.
        if (x + db.char_width + w >= 0 &&
            !draw_cell(c.heading.code, {x, 0, x + w, db.heading_height}, c.alignment, true))
            break;
        x += column_step(c, db.char_width);
    }
    canvas_.line(0, db.heading_height - 2, width, db.heading_height - 2);
}

// Draws whatever record the work area stands on; row gives the place alone. Callers must therefore
// go or skip to the record first. When an expression fails, the rest of the row stays blank.
void BrowseModel::draw_row(int row) {
    DatabaseEntry &db = *entry();
    const int width = canvas_.client_width();
    const BrowseRect band = row_rect(row);
    canvas_.fill(band, BrowseBrush::Window);
    // The narrow first cell holds the deletion mark; it scrolls out of view
    // with the first character column.
    const int mark_x = -db.char_width * db.hscroll;
    if (mark_x + db.char_width >= 0 && DBDELETEDDLL(engine()))
        canvas_.draw_text({mark_x, band.top, mark_x + db.char_width, band.bottom}, "*", 'L', false);
    // The columns start at the first one painted before, when it is known.
    size_t first = 0;
    int x = mark_x + db.char_width;
    // first_column counts from 1 so that 0 can mean unknown. Starting there saves the walk over
    // columns scrolled off the left side.
    if (db.first_column > 0) {
        first = size_t(db.first_column - 1);
        x = db.first_column_x;
    }
    for (size_t i = first; i < db.columns.size() && x < width; ++i) {
        const ColumnEntry &c = db.columns[i];
        if (c.disabled)
            continue;
        const int w = c.display_width * db.char_width;
        if (x + w + db.char_width >= 0) {
            if (!draw_cell(c.expression.code, {x, band.top, x + w, band.bottom}, c.alignment, false))
                return;
            // The first cell drawn successfully sets the start for later rows, and for hit_test
            // and move_stop_index too. It holds for one scroll offset, which is why paint and
            // fill_rows reset it.
            if (db.first_column == 0) {
                db.first_column = int16_t(i + 1);
                db.first_column_x = int16_t(x);
            }
        }
        x += column_step(c, db.char_width);
    }
}

// Fills downwards from the work area's current record until the table ends, the window or the row
// table is full, or the abort flag is set. Afterwards the work area stands past the last filled
// row, and update_title has to bring it back.
void BrowseModel::fill_rows() {
    DatabaseEntry &db = *entry();
    db.first_column = 0;
    db.first_column_x = 0;
    app_.abort = false;
    {
        BusySpell busy(app_, canvas_);
        select_area();
        while (!app_.abort && !DBEOFDLL(engine()) && db.rows_filled < rows_fit() && db.rows_filled < kMaxBrowseRows) {
            db.rows[size_t(db.rows_filled)] = DBRECNODLL(engine());
            draw_row(db.rows_filled);
            ++db.rows_filled;
            canvas_.let_keys_through();
            // Handling the keys may have closed the window, and db could then refer to an entry
            // that is gone. The busy count is still lowered on this return.
            if (!alive())
                return;
            // An expression of a column may have selected another area.
            select_area();
            DBSKIPDLL(engine(), 1);
        }
    }
    app_.abort = false;
}

void BrowseModel::paint() {
    if (!entry())
        return;
    FlagSpell painting(painting_);
    DatabaseEntry &db = *entry();
    select_area();
    paint_headings();
    // The repaint wipes the old inversion. A row number left here would make move_highlight invert
    // a row that is no longer inverted, or skip the highlight altogether.
    db.highlighted_row = -1;
    if (db.rows_filled > 0) {
        // The rows are known by record number, so they are visited in natural order and the
        // table's own order is put back afterwards.
        const int16_t previous = DBSETORDERDLL(engine(), kNaturalOrder);
        db.current_row = int16_t(std::clamp<int>(db.current_row, 0, db.rows_filled - 1));
        db.first_column = 0;
        db.first_column_x = 0;
        for (int r = 0; r < db.rows_filled; ++r) {
            DBGOTODLL(engine(), db.rows[size_t(r)]);
            draw_row(r);
        }
        // A column expression may have selected another area, and the order must be restored in
        // this one.
        select_area();
        DBSETORDERDLL(engine(), previous);
    } else {
        fill_rows();
        // fill_rows also returns early when the window was closed; db must not be touched then.
        if (!alive())
            return;
        db.current_row = int16_t(std::clamp<int>(db.current_row, 0, std::max(0, db.rows_filled - 1)));
        update_title();
    }
    // An empty table shows one empty row.
    if (db.rows_filled == 0)
        canvas_.fill(row_rect(0), BrowseBrush::Window);
    highlight();
    if (db.vscroll_shown)
        canvas_.set_vertical_bar(kThumbBottom, kThumbMiddle);
    app_.abort = false;
}

// Inverting the same rectangle twice restores it, so the old row is inverted back before the new
// one is inverted. Both use the row less its last pixel line, and remove_highlight must use the
// same rectangle or a stripe would remain.
void BrowseModel::move_highlight() {
    DatabaseEntry &db = *entry();
    if (db.highlighted_row == db.current_row)
        return;
    if (db.highlighted_row >= 0 && db.highlighted_row < db.rows_filled) {
        BrowseRect old = row_rect(db.highlighted_row);
        --old.bottom;
        canvas_.invert(old);
    }
    db.highlighted_row = -1;
    // A window without rows shows its empty row white.
    if (db.rows_filled == 0)
        return;
    BrowseRect now = row_rect(db.current_row);
    --now.bottom;
    canvas_.invert(now);
    db.highlighted_row = db.current_row;
}

// Does nothing when the row is already highlighted. Callers that have redrawn or scrolled the row
// call remove_highlight first, which sets the row to -1 and lets this go on.
void BrowseModel::highlight() {
    app_.abort = false;
    DatabaseEntry &db = *entry();
    if (db.highlighted_row == db.current_row)
        return;
    move_highlight();
    // The title comes before the related windows because it moves the work area to the current
    // record, which the relations follow.
    update_title();
    refresh_related();
}

void BrowseModel::remove_highlight() {
    DatabaseEntry &db = *entry();
    if (db.highlighted_row >= 0 && db.highlighted_row < db.rows_filled) {
        BrowseRect old = row_rect(db.highlighted_row);
        --old.bottom;
        canvas_.invert(old);
    }
    db.highlighted_row = -1;
}

// Unlike highlight, this updates the title and the related windows even when n is already the
// current row. An index outside the filled rows is ignored.
void BrowseModel::select_row(int n) {
    DatabaseEntry *db = entry();
    if (!db || n < 0 || n >= db->rows_filled)
        return;
    db->current_row = int16_t(n);
    move_highlight();
    update_title();
    refresh_related();
    canvas_.discard_snapshot();
}

void BrowseModel::redraw_current_row() {
    DatabaseEntry *db = entry();
    if (!db || db->rows_filled == 0)
        return;
    // The inversion is taken off before drawing, since draw_row fills the row afresh and a later
    // removal would invert the new picture.
    remove_highlight();
    select_area();
    DBGOTODLL(engine(), db->rows[size_t(db->current_row)]);
    draw_row(db->current_row);
    move_highlight();
    update_title();
}

void BrowseModel::edited(char mode, bool accepted) {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    select_area();
    if (mode == 'U') {
        // Cancelling needs no drawing, but the work area may have been moved and is set back to
        // the current row.
        if (accepted)
            redraw_current_row();
        else if (db->rows_filled > 0)
            DBGOTODLL(engine(), db->rows[size_t(db->current_row)]);
        return;
    }
    // Without rows, the next paint starts at the record where the work area now stands.
    if (db->rows_filled == 0) {
        refill();
        return;
    }
    redraw_current_row();
    db->record_count = DBRECCOUNTDLL(engine()) + 1;
    scroll_bars();
}

// Besides setting the title, this is the step that leaves the work area on the current row's
// record. With record 5 of 120 the title ends in " 5/120"; without rows it is the name alone and
// the work area does not move.
void BrowseModel::update_title() {
    DatabaseEntry &db = *entry();
    select_area();
    std::string title = db.caption.str();
    if (title.empty()) {
        char name[kNameBuffer] = {};
        DBNAMEDLL(engine(), name);
        title = name;
    }
    if (db.rows_filled > 0 && db.rows[size_t(db.current_row)] != 0) {
        DBGOTODLL(engine(), db.rows[size_t(db.current_row)]);
        char numbers[32];
        std::snprintf(numbers, sizeof numbers, " %ld/%ld", long(DBRECNODLL(engine())), long(DBRECCOUNTDLL(engine())));
        title += numbers;
    }
    canvas_.set_title(title);
}

void BrowseModel::refresh_related() {
    DatabaseEntry &db = *entry();
    for (const RelationEntry &r : db.relations) {
        const int target = r.target_database;
        // A relation of a table to itself moves nothing another window shows.
        if (r.disabled || target < 0 || size_t(target) >= app_.env.databases.size() || target == database_)
            continue;
        DatabaseEntry &child = app_.env.databases[size_t(target)];
        if (!child.browse_window)
            continue;
        // Emptying the row table makes the other window fill from its own area's current record.
        // Entry 0 is cleared so that a resize does not go back to its former top row.
        child.rows_filled = 0;
        child.rows[0] = 0;
        canvas_.invalidate_database(target);
    }
}

// ---------------------------------------------------------------------
// Vertical movement
// ---------------------------------------------------------------------

void BrowseModel::line_down() {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    if (db->rows_filled == 0) {
        // A window without rows stands at the end of its table (an empty
        // table, or every record hidden): ↓ says so.
        select_area();
        if (DBEOFDLL(engine()))
            canvas_.message(kMsgEndOfFile);
        return;
    }
    if (db->current_row < db->rows_filled - 1) {
        select_row(db->current_row + 1);
        return;
    }
    int32_t record = 0;
    {
        BusySpell busy(app_, canvas_);
        select_area();
        DBSKIPDLL(engine(), 1);
        if (DBEOFDLL(engine())) {
            // The skip has left the last record; the title update goes back to it before the
            // message is shown.
            update_title();
            canvas_.message(kMsgEndOfFile);
            app_.abort = false;
            return;
        }
        record = DBRECNODLL(engine());
    }
    const int n = db->rows_filled;
    // There can be free room below the last row, for example after an aborted fill; the record is
    // then added without scrolling.
    if (n < rows_fit() && n < kMaxBrowseRows) {
        db->rows[size_t(n)] = record;
        db->rows_filled = int16_t(n + 1);
        db->current_row = int16_t(n);
        draw_row(n);
        highlight();
        return;
    }
    // The top record drops out and the rest move up: records 4 5 6 become 5 6 7.
    std::move(db->rows.begin() + 1, db->rows.begin() + n, db->rows.begin());
    db->rows[size_t(n - 1)] = record;
    db->current_row = int16_t(n - 1);
    // The highlight goes before the scroll, or its inverted pixels would move up with the row.
    // current_row is the last row before and after, so highlight would otherwise return at once.
    remove_highlight();
    canvas_.scroll({0, row_top(1), canvas_.client_width(), row_top(n - 1) + db->row_height}, 0, -db->row_height);
    // The new row is drawn here directly, so the repaint requested by the scroll is withdrawn. The
    // work area still stands on the new record, as draw_row needs.
    canvas_.validate();
    draw_row(n - 1);
    highlight();
}

void BrowseModel::line_up() {
    DatabaseEntry *db = entry();
    if (!db || db->rows_filled == 0)
        return;
    if (db->current_row > 0) {
        select_row(db->current_row - 1);
        return;
    }
    int32_t record = 0;
    {
        BusySpell busy(app_, canvas_);
        select_area();
        DBSKIPDLL(engine(), -1);
        if (DBBOFDLL(engine())) {
            update_title();
            canvas_.message(kMsgTopOfFile);
            app_.abort = false;
            return;
        }
        record = DBRECNODLL(engine());
    }
    // After a jump to the last record the window holds that one row, and each step up adds a row
    // until it is full. Once full, the bottom record drops out instead.
    if (db->rows_filled < rows_fit() && db->rows_filled < kMaxBrowseRows)
        ++db->rows_filled;
    const int n = db->rows_filled;
    // The ranges overlap towards higher entries, so the copy runs from the end; a forward copy
    // would spread entry 0 over the table.
    std::move_backward(db->rows.begin(), db->rows.begin() + n - 1, db->rows.begin() + n);
    db->rows[0] = record;
    db->current_row = 0;
    remove_highlight();
    // A single row has nothing below it to shift.
    if (n >= 2)
        canvas_.scroll({0, row_top(0), canvas_.client_width(), row_top(n - 2) + db->row_height}, 0, db->row_height);
    canvas_.validate();
    draw_row(0);
    highlight();
}

void BrowseModel::page_down() {
    DatabaseEntry *db = entry();
    if (!db || !db->vscroll_shown)
        return;
    if (db->rows_filled > 0) {
        select_area();
        // The last row becomes the first of the next page, so one record stays in sight: rows 1 to
        // 11 are followed by 11 to 21.
        DBGOTODLL(engine(), db->rows[size_t(db->rows_filled - 1)]);
    }
    db->rows_filled = 0;
    canvas_.invalidate();
}

void BrowseModel::page_up() {
    DatabaseEntry *db = entry();
    if (!db || !db->vscroll_shown)
        return;
    select_area();
    if (db->rows_filled > 0)
        DBGOTODLL(engine(), db->rows[0]);
    {
        BusySpell busy(app_, canvas_);
        app_.abort = false;
        // One step fewer than the rows that fit puts the old top record at the bottom: with 11
        // rows and record 21 on top, 10 steps back in natural order give 11 to 21.
        const int steps = std::min(rows_fit() - 1, kMaxBrowseRows - 1);
        // An abort ends the walk early, and the page then starts at the record reached so far.
        for (int i = 0; i < steps && !app_.abort; ++i) {
            DBSKIPDLL(engine(), -1);
            if (DBBOFDLL(engine())) {
                // Skipping back from the first record sets the beginning-of-file state; going to
                // the top places the area on the first record.
                DBTOPDLL(engine());
                break;
            }
            canvas_.let_keys_through();
            if (!alive())
                return;
            select_area();
        }
    }
    db->rows_filled = 0;
    canvas_.invalidate();
}

void BrowseModel::thumb(int position) {
    DatabaseEntry *db = entry();
    if (!db || (position != kThumbTop && position != kThumbBottom))
        return;
    select_area();
    if (position == kThumbTop)
        DBTOPDLL(engine());
    else
        DBBOTTOMDLL(engine());
    db->rows_filled = 0;
    canvas_.invalidate();
}

// ---------------------------------------------------------------------
// Horizontal movement
// ---------------------------------------------------------------------

void BrowseModel::line_left(bool key) {
    DatabaseEntry *db = entry();
    if (!db || db->char_width == 0 || db->hscroll <= 0 || (key && db->columns_width == 0))
        return;
    const int step = horizontal_step(app_.inch_width, db->char_width);
    // Near the left edge a full step would go too far, so the offset becomes 0 and all is painted
    // again. With step 12, an offset of 10 goes to 0 while 13 scrolls to 1.
    if (db->hscroll - step < 1) {
        db->hscroll = 0;
        canvas_.invalidate();
    } else {
        canvas_.scroll({0, 0, canvas_.client_width(), canvas_.client_height()}, db->char_width * step, 0);
        db->hscroll = int16_t(db->hscroll - step);
    }
    scroll_bars();
}

void BrowseModel::line_right(bool key) {
    DatabaseEntry *db = entry();
    if (!db || db->char_width == 0)
        return;
    const int step = horizontal_step(app_.inch_width, db->char_width);
    // The offset may not pass the columns' extent: with extent 40 and step 12 it goes 12, 24, 36
    // and stops.
    if (db->columns_width < db->hscroll + step)
        return;
    // The arrow key does nothing when all columns already fit in the window.
    if (key && (db->columns_width == 0 || db->window_width >= db->columns_width))
        return;
    canvas_.scroll({0, 0, canvas_.client_width(), canvas_.client_height()}, -db->char_width * step, 0);
    db->hscroll = int16_t(db->hscroll + step);
    scroll_bars();
}

void BrowseModel::page_left() {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    db->hscroll = int16_t(std::max(0, db->hscroll - db->window_width));
    canvas_.invalidate();
    scroll_bars();
}

void BrowseModel::page_right() {
    DatabaseEntry *db = entry();
    // With an extent of 200 and a window of 80 characters the offset goes 0, 80, 160 and stops,
    // since 240 lies past the extent.
    if (!db || db->hscroll + db->window_width > db->columns_width)
        return;
    db->hscroll = int16_t(db->hscroll + db->window_width);
    canvas_.invalidate();
    scroll_bars();
}

void BrowseModel::horizontal_thumb(int position) {
    DatabaseEntry *db = entry();
    if (!db)
        return;
    db->hscroll = int16_t(std::max(0, position));
    canvas_.invalidate();
    scroll_bars();
}

// ---------------------------------------------------------------------
// Deleting and recalling
// ---------------------------------------------------------------------

bool BrowseModel::permitted(const TextWord &expression) {
    if (!expression || expression->empty())
        return true;
    if (!app_.engine || !app_.parser_env)
        return false;
    NestedRecoveryPoint point(app_.engine);
    if (!point.block())
        return false;
    const int16_t previous = DBSELECTDLL(engine(), entry()->area);
    bool allowed = false;
    bool failed_run = false;
    // An engine error inside the block comes back as a nonzero code, so the clean-up below still
    // runs. The early returns leave allowed false and thus refuse.
    const int16_t code = TessCatch(point.block(), [&] {
        LockedEnvironment env(app_.parser_env);
        if (!env.get())
            return;
        std::vector<char> buffer(kCodeBuffer);
        const char *source = expression->c_str();
        if (DBPARSERCOMPILE(env.get(), &source, buffer.data(), kCodeBuffer) != 0)
            return;
        char value[8] = {};
        if (DBPARSEREXECUTE(env.get(), buffer.data(), nullptr, 0, value, int16_t(sizeof value)) != 0) {
            failed_run = true;
            return;
        }
        // The type is tested first because a text value could also begin with T.
        allowed = DBPARSERRESULTTYPE(env.get()) == 'L' && value[0] == 'T';
    });
    if (code != 0 || failed_run)
        DBPARSERRESET(app_.parser_env);
    DBSELECTDLL(engine(), previous);
    return code == 0 && allowed;
}

void BrowseModel::change_mark(MarkChange change) {
    DatabaseEntry *db = entry();
    if (!db || db->rows_filled == 0 || db->rows[size_t(db->current_row)] == 0)
        return;
    select_area();
    DBGOTODLL(engine(), db->rows[size_t(db->current_row)]);
    // Toggle reads the mark of the record just gone to, so this must follow DBGOTODLL: an unmarked
    // record is deleted, a marked one recalled.
    const bool remove = change == MarkChange::Delete || (change == MarkChange::Toggle && !DBDELETEDDLL(engine()));
    if (permitted(remove ? db->delete_permission : db->recall_permission)) {
        select_area();
        if (remove)
            DBDELETEDLL(engine(), 1);
        else
            DBRECALLDLL(engine(), 1);
    }
    redraw_current_row();
}

// ---------------------------------------------------------------------
// The mouse in the heading band
// ---------------------------------------------------------------------

void BrowseModel::hover(int x, int y) {
    // The old hit is cleared first so that a pointer below the heading band leaves nothing to
    // drag.
    hit_ = {};
    DatabaseEntry *db = entry();
    if (!db || y > db->heading_height - 1)
        return;
    hit_ = hit_test(db->columns, db->first_column - 1, db->first_column_x, db->char_width, app_.mm_width,
                    canvas_.client_width(), x);
}

// The hit found by hover must stay unchanged until the drag ends, because drag_heading takes its
// left edge from it and the closing inversion has to cover the same pixels.
bool BrowseModel::start_drag() {
    if (hit_.hover == Hover::None || !entry())
        return false;
    drag_ = hit_.hover;
    drag_column_ = hit_.column;
    bar_x_ = start_x_ = hit_.bar_x;
    // A border may not go left of its own column, while a moved heading may go to the client's
    // left edge.
    limit_x_ = drag_ == Hover::Border ? hit_.left_x : 0;
    canvas_.invert(drag_heading());
    canvas_.invert(drag_bar());
    return true;
}

void BrowseModel::drag_by(int dx) {
    if (drag_ == Hover::None)
        return;
    canvas_.invert(drag_bar());
    // The inner max keeps the upper bound from falling below the lower one in a narrow client,
    // which clamp does not allow. With a limit of 8, a bar at 92 moved by -100 stops at 8.
    bar_x_ = std::clamp(bar_x_ + dx, limit_x_, std::max(limit_x_, canvas_.client_width() - 1));
    canvas_.invert(drag_bar());
}

BrowseRect BrowseModel::drag_bar() const {
    return {bar_x_ - app_.mm_width, 0, bar_x_ + app_.mm_width, canvas_.client_height()};
}

BrowseRect BrowseModel::drag_heading() const {
    const DatabaseEntry &db = app_.env.databases[size_t(database_)];
    const int left = hit_.left_x;
    const int width = drag_column_ >= 0 && size_t(drag_column_) < db.columns.size()
                          ? db.columns[size_t(drag_column_)].display_width * db.char_width
                          : 0;
    return {left, 0, left + width, db.heading_height - 2};
}

bool BrowseModel::end_drag() {
    if (drag_ == Hover::None)
        return false;
    const Hover kind = std::exchange(drag_, Hover::None);
    // Both rectangles are inverted back before the columns change, since drag_heading reads the
    // dragged column's present width.
    canvas_.invert(drag_heading());
    canvas_.invert(drag_bar());
    DatabaseEntry *db = entry();
    if (!db || drag_column_ < 0 || size_t(drag_column_) >= db->columns.size())
        return false;
    bool changed = false;
    if (kind == Hover::Border) {
        ColumnEntry &c = db->columns[size_t(drag_column_)];
        if (const std::optional<int> width = resized_width(c, bar_x_, start_x_, db->char_width)) {
            // Both widths are set, so the new width is shown at once and the next resize starts
            // from it.
            c.width = c.display_width = uint16_t(*width);
            changed = true;
        }
    } else {
        const int t = move_stop_index(db->columns, db->first_column - 1, db->first_column_x, db->char_width,
                                      canvas_.client_width(), bar_x_);
        changed = move_column(db->columns, drag_column_, t);
    }
    // After a move the stored column index may name another column, so the pointer has to be
    // tested anew.
    hit_ = {};
    if (changed) {
        app_.dirty = true;
        canvas_.invalidate();
    }
    return changed;
}

}  // namespace tess::app
