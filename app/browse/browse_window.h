// The browse window: an MDI child that lists a main database's records as
// rows, one column per ColumnEntry.  The row model (browse_model.h) decides
// what is drawn where; this widget gives it a surface to draw on (an image
// the size of the client, shown by paintEvent), turns keys, the mouse and
// the scroll bars into the model's movements, and carries the window's
// part of the run: stored in its DatabaseEntry while it exists, and the run
// closed when the last one goes.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>

#include "app/browse/browse_model.h"
#include "app/shell/app_state.h"
#include "app/shell/event_guard.h"

class QMdiSubWindow;

namespace tess::app {

class BrowseWindow : public QAbstractScrollArea, public BrowseCanvas {
public:
    BrowseWindow(AppState &app, int database, uint16_t handle);
    ~BrowseWindow() override;

    BrowseModel &model() { return model_; }
    uint16_t handle() const { return handle_; }
    QMdiSubWindow *subwindow() const;
    // What the client shows now.
    const QImage &surface() const { return surface_; }
    // Runs the pending repaint at once (when the window was invalidated).
    void repaint_now();
    bool repaint_pending() const { return stale_; }
    // Extent, metrics and scroll bars again, after a font or column change.
    void relayout();
    // Runs work that reaches the model from outside the window's own
    // handlers through the event guard, then shows what it drew.
    template <typename Work>
    void perform(Work &&work);
    // The MDI client activated w (this window's or another's).
    void activated(QMdiSubWindow *w);
    // Opens the current record ('U') or a new one ('N') in the database's
    // dialog chain, and shows the outcome.
    void edit(char mode, bool blank_first);

    // BrowseCanvas
    int client_width() const override;
    int client_height() const override;
    void fill(const BrowseRect &r, BrowseBrush brush) override;
    void draw_text(const BrowseRect &r, const std::string &text, char alignment, bool heading) override;
    void line(int x0, int y0, int x1, int y1) override;
    void invert(const BrowseRect &r) override;
    void scroll(const BrowseRect &band, int dx, int dy) override;
    void invalidate() override;
    void validate() override;
    void discard_snapshot() override;
    void set_title(const std::string &title) override;
    void set_vertical_bar(int max, int position) override;
    void set_horizontal_bar(int max, int position, int page) override;
    void message(int n) override;
    void let_keys_through() override;
    void set_busy(bool busy) override;
    void invalidate_database(int database) override;

    // A copy of the client that paints stand for repaints meanwhile.
    void take_snapshot();
    bool has_snapshot() const { return snapshot_.has_value(); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void scrollContentsBy(int, int) override {}

private:
    void flush();
    QPainter &painter();
    void end_painting();
    void schedule_repaint();
    void apply_bars();
    FontMeasures measures() const;
    bool keys_blocked() const;
    // Opening the current record for editing, from Enter, space or a double
    // click, unless the table stands at its end or beginning or is empty.
    void open_record();
    void vertical_action(int action);
    void horizontal_action(int action);

    AppState &app_;
    uint16_t handle_;
    BrowseModel model_;
    QImage surface_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    std::optional<QImage> snapshot_;
    bool stale_ = true;
    bool scheduled_ = false;
    bool in_repaint_ = false;
    bool resize_pending_ = false;
    int last_mouse_x_ = 0;
    struct Bar {
        int max = 0, position = 0, page = 0;
    };
    Bar vbar_, hbar_;
    int acting_ = 0;
};

template <typename Work>
void BrowseWindow::perform(Work &&work) {
    ++acting_;
    auto body = [&] { work(); };
    guard_event(app_, std::ref(body));
    --acting_;
    if (acting_ == 0)
        flush();
}

// Creates the browse window of main database `database` in the frame's MDI
// client, titled by its caption, and stores it in the DatabaseEntry.  Run
// has opened the database's area, made its columns and compiled them, and
// counted the window in app.running (one for each main database it opened).
// When the window is destroyed it leaves the entry, counts itself out of
// app.running, and when that reaches 0 outside Run and Close (app.opening
// clear), ends dialog design and closes the run.
QMdiSubWindow *create_browse_window(AppState &app, int database);
// Destroys the database's browse window (later, from the message loop: it
// may be the window whose handler is running) and clears the entry's
// window; the running count is the caller's.
void destroy_browse_window(AppState &app, int database);
// The next repaint of the database's window fills its rows again from the
// work area's current record.
void refill(AppState &app, int database);
// Extent, metrics and scroll bars again after its font or columns changed.
void relayout_browse_window(AppState &app, int database);
// The database's browse window, or null.
BrowseWindow *browse_window_of(AppState &app, int database);
// Snapshots of every main database's browse window, taken when a dialog
// design starts and discarded when it ends or the frame is restored.
void take_browse_snapshots(AppState &app);
void discard_browse_snapshots(AppState &app);

// The browse window's frame commands (Pack, Pack Memos, Delete/Recall
// Record, Copy) and the facts of the menu rules.
void install_browse_parts(AppState &app);

}  // namespace tess::app
