/*
 * Draws a database's record rows through a model into an off-screen image and turns user input
 * into the model's movements. Handlers and commands wrap model work in perform, which goes through
 * the event guard; when the outermost perform ends, flush closes the painter, applies the stored
 * scroll bar values and updates the viewport. Paint events only copy the image; the model redraws
 * it in repaint_now, queued whenever invalidate sets stale_. A table of 16-bit handles links each
 * window to its DatabaseEntry, so other code finds windows by database index. The free functions
 * create, place, look up and destroy windows and install the menu commands.
 */
#include "app/browse/browse_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <map>

#include "app/dialogs/columns_measure.h"
#include "app/shell/commands.h"
#include "app/shell/event_guard.h"
#include "app/shell/keyboard_pump.h"
#include "app/shell/messages.h"
#include "app/userdialogs/record_editing.h"
#include "platform/qt/charset.h"
#include "platform/qt/mdi_frame.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kVerticalPageStep = 10;
constexpr unsigned kMessageStyle = TESS_MB_OK;

// The browse windows by the handle their DatabaseEntry keeps.
std::map<uint16_t, BrowseWindow *> &windows() {
    static std::map<uint16_t, BrowseWindow *> table;
    return table;
}

// Returns an unused handle, or 0 when none is left. The search goes on from the last handle given,
// so a freed one is not reused at once. 0 is never given out, because a DatabaseEntry stores 0 for
// "no window".
uint16_t free_handle() {
    static uint16_t next = 0;
    for (int tries = 0; tries < 0x10000; ++tries) {
        // The 16-bit counter wraps from 65535 to 0. The loop's 65536 tries therefore visit each
        // value once, with 0 skipped below.
        ++next;
        if (next != 0 && !windows().count(next))
            return next;
    }
    return 0;
}

// How long a repaint that a long loop held back waits before it tries again.
constexpr int kDeferredRepaintMilliseconds = 10;

Qt::Alignment text_alignment(char alignment) {
    switch (alignment) {
    case 'C': return Qt::AlignHCenter;
    case 'R': return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

// BrowseRect excludes its right and bottom edges, while QRect's two-point constructor includes
// them, hence the -1. Left 10 and right 30 give pixels 10 to 29, a width of 20.
QRect to_rect(const BrowseRect &r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

}  // namespace

// ---------------------------------------------------------------------
// The window
// ---------------------------------------------------------------------

BrowseWindow::BrowseWindow(AppState &app, int database, uint16_t handle)
    : app_(app), handle_(handle), model_(app, database, *this) {
    // Registered before the model learns the handle. The entry's browse_window field is set by
    // create_browse_window after construction.
    windows()[handle_] = this;
    model_.bind_window(handle_);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is down, and the split cursor over a
    // column border would not appear.
    viewport()->setMouseTracking(true);
    // paintEvent covers its whole rectangle itself, so Qt need not erase the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (const DatabaseEntry *db = model_.entry())
        font_ = browse_font(*db);
    // The vertical bar only sends commands; the horizontal one sets the
    // position from its thumb.
    QScrollBar *v = verticalScrollBar();
    v->setPageStep(kVerticalPageStep);
    connect(v, &QAbstractSlider::actionTriggered, this, [this](int action) { vertical_action(action); });
    // Qt clears the slider's down state before it emits sliderReleased, so the flush after this
    // perform may already move the thumb to the model's position.
    connect(v, &QAbstractSlider::sliderReleased, this,
            [this] { perform([&] { model_.thumb(verticalScrollBar()->sliderPosition()); }); });
    QScrollBar *h = horizontalScrollBar();
    connect(h, &QAbstractSlider::actionTriggered, this, [this](int action) { horizontal_action(action); });
    connect(h, &QAbstractSlider::sliderReleased, this,
            [this] { perform([&] { model_.horizontal_thumb(horizontalScrollBar()->sliderPosition()); }); });
}

BrowseWindow::~BrowseWindow() {
    end_painting();
    // The handle stays in the table until this point, so free_handle cannot give it to a new
    // window while this one waits for its deferred deletion.
    windows().erase(handle_);
    DatabaseEntry *db = model_.entry();
    // A window that Close took out of its entry is no longer counted.
    if (!db || db->browse_window != handle_)
        return;
    db->browse_window = 0;
    if (app_.running > 0)
        --app_.running;
    // The last window to go ends the run. While app_.opening is set the count may touch 0 without
    // that meaning the end.
    if (app_.running == 0 && !app_.opening) {
        guard_event(app_, [this] {
            if (app_.parts.end_design && app_.design_window)
                app_.parts.end_design(app_);
            if (app_.parts.close_run)
                app_.parts.close_run(app_);
        });
    }
}

// Walks up the parents, because the MDI area puts the widget inside a subwindow. The result is
// null until addSubWindow has been called.
QMdiSubWindow *BrowseWindow::subwindow() const {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *s = qobject_cast<QMdiSubWindow *>(w))
            return s;
    return nullptr;
}

// The order matters: applying the bars can resize the viewport at once, and resizeEvent merely
// notes the new size while a painter is open on the image.
void BrowseWindow::flush() {
    end_painting();
    apply_bars();
    viewport()->update();
}

// Opens the painter on first use and keeps it for the drawing calls that follow, until
// end_painting. Code that replaces surface_ must not run while it is open.
QPainter &BrowseWindow::painter() {
    if (!painter_) {
        if (surface_.isNull()) {
            // At least 1 by 1 pixel, since an empty QImage is null and cannot be painted on.
            surface_ = QImage(viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            surface_.fill(palette().color(QPalette::Base));
        }
        painter_ = std::make_unique<QPainter>(&surface_);
        painter_->setFont(font_);
    }
    return *painter_;
}

void BrowseWindow::end_painting() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

int BrowseWindow::client_width() const { return viewport()->width(); }
int BrowseWindow::client_height() const { return viewport()->height(); }

void BrowseWindow::fill(const BrowseRect &r, BrowseBrush brush) {
    painter().fillRect(to_rect(r),
                       palette().color(brush == BrowseBrush::ButtonFace ? QPalette::Button : QPalette::Base));
}

void BrowseWindow::draw_text(const BrowseRect &r, const std::string &text, char alignment, bool heading) {
    QPainter &p = painter();
    const QRect box = to_rect(r);
    p.fillRect(box, palette().color(heading ? QPalette::Button : QPalette::Base));
    p.setPen(palette().color(heading ? QPalette::ButtonText : QPalette::Text));
    // The external leading lies above the characters.  The text is cut at
    // the column's sides; accents of capitals may rise a little above the
    // cell, into the blank bottom of the row above.
    const QFontMetrics metrics(font_);
    // A negative leading would lift the text out of its cell, so it counts as 0.
    const int leading = std::max(0, metrics.leading());
    const int rise = metrics.height() / 4;
    // With height 16, leading 1 and a cell top at 40, rise is 4: clipping starts at 36 and the
    // text at 41. TextDontClip stops drawText from cutting at its own box, so this clip alone sets
    // the limits.
    p.setClipRect(box.adjusted(0, -rise, 0, 0));
    p.drawText(box.adjusted(0, leading, 0, 0),
               int(text_alignment(alignment) | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip),
               platform::qt::from_ansi(text));
    p.setClipping(false);
}

void BrowseWindow::line(int x0, int y0, int x1, int y1) {
    QPainter &p = painter();
    p.setPen(palette().color(QPalette::Text));
    p.drawLine(x0, y0, x1, y1);
}

// XOR with white flips every colour bit, so inverting the same rectangle twice restores it. The
// normal mode must come back afterwards, because the painter is shared with later drawing calls.
void BrowseWindow::invert(const BrowseRect &r) {
    QPainter &p = painter();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(to_rect(r), Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void BrowseWindow::scroll(const BrowseRect &band, int dx, int dy) {
    if (dx != 0) {
        // A sideways scroll uncovers a strip of every row: paint it all.
        invalidate();
        return;
    }
    const QRect from = to_rect(band);
    // A separate copy, because source and target overlap. A band with top 20 and dy -16 is drawn
    // again at top 4; the strip it leaves keeps its old pixels until something draws there.
    const QImage moved = surface_.copy(from);
    painter().drawImage(from.topLeft() + QPoint(dx, dy), moved);
}

// The snapshot goes too, or the next paint event would show it in place of the current image.
void BrowseWindow::invalidate() {
    discard_snapshot();
    stale_ = true;
    schedule_repaint();
}

// A repaint_now already in the queue then finds nothing stale and returns.
void BrowseWindow::validate() { stale_ = false; }

// Any number of calls before the event loop runs again lead to one queued repaint_now. Queuing
// also keeps the model's painting out of the handler that asked for it.
void BrowseWindow::schedule_repaint() {
    viewport()->update();
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            repaint_now();
        },
        Qt::QueuedConnection);
}

// Leaving early because the window is hidden keeps stale_ set, so the first paint event after it
// is shown schedules the repaint again.
void BrowseWindow::repaint_now() {
    if (!stale_ || in_repaint_ || !isVisible())
        return;
    // Painting moves the table, and through its relations other tables: not
    // while a long loop of the engine lets events through (another window
    // filling its rows, the filter callback inside navigation).  The window
    // stays stale and tries again shortly.
    if (keyboard_pump_active()) {
        QTimer::singleShot(kDeferredRepaintMilliseconds, this, [this] { schedule_repaint(); });
        return;
    }
    in_repaint_ = true;
    // Cleared before the model paints, not after, so an invalidate during the painting is kept and
    // leads to another repaint.
    stale_ = false;
    perform([&] {
        // The background is erased first, as the window's class brush does.
        painter().fillRect(surface_.rect(), palette().color(QPalette::Base));
        model_.paint();
    });
    in_repaint_ = false;
    // The flush at the end of the painting may have shown or hidden a bar and so changed the
    // client size. resizeEvent only noted that, and the model is told here, once in_repaint_ is
    // clear.
    if (resize_pending_) {
        resize_pending_ = false;
        perform([&] { model_.resized(measures()); });
    }
}

void BrowseWindow::discard_snapshot() { snapshot_.reset(); }

// An old snapshot is dropped even when no new one may be taken, as during output or inside a
// dialog.
void BrowseWindow::take_snapshot() {
    snapshot_.reset();
    if (app_.output_active || app_.in_dialog)
        return;
    snapshot_ = surface_.copy();
}

void BrowseWindow::set_title(const std::string &title) {
    if (QMdiSubWindow *s = subwindow())
        s->setWindowTitle(platform::qt::from_ansi(title));
    setWindowTitle(platform::qt::from_ansi(title));
}

// Only stores the values. apply_bars hands them to Qt in flush, so the bars cannot resize the
// client in the middle of drawing.
void BrowseWindow::set_vertical_bar(int max, int position) { vbar_ = {max, position, kVerticalPageStep}; }

void BrowseWindow::set_horizontal_bar(int max, int position, int page) { hbar_ = {max, position, page}; }

void BrowseWindow::apply_bars() {
    // Showing or hiding a bar resizes the client, which lays it out again.
    QScrollBar *v = verticalScrollBar();
    // The range comes before the position, because Qt limits the position to the range. With an
    // old maximum of 10 and a new one of 100, position 50 set first would end as 10.
    v->setRange(0, vbar_.max);
    // A thumb being dragged stays where the pointer has it.
    if (!v->isSliderDown())
        v->setSliderPosition(vbar_.position);
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, hbar_.max);
    h->setPageStep(std::max(1, hbar_.page));
    if (!h->isSliderDown())
        h->setSliderPosition(hbar_.position);
    setVerticalScrollBarPolicy(vbar_.max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(hbar_.max > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void BrowseWindow::message(int n) {
    // The painter is closed before the box appears, so that paint and resize events arriving
    // meanwhile find the image free. The next drawing call opens a new one.
    end_painting();
    show_message(app_, n, kMessageStyle);
    setFocus();
}

void BrowseWindow::let_keys_through() {
    end_painting();
    let_keyboard_through(app_);
}

// Qt keeps override cursors on a stack, so each call with true needs one with false.
void BrowseWindow::set_busy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void BrowseWindow::invalidate_database(int database) {
    if (BrowseWindow *w = browse_window_of(app_, database))
        w->invalidate();
}

// Measures font_ as it is now, so a new font must be stored before the model is laid out with
// these values.
FontMeasures BrowseWindow::measures() const {
    const QFontMetrics m(font_);
    return {m.height(), m.leading(), browse_character_width(m)};
}

void BrowseWindow::relayout() {
    if (const DatabaseEntry *db = model_.entry())
        font_ = browse_font(*db);
    perform([&] {
        model_.layout(measures());
        invalidate();
    });
}

// ---------------------------------------------------------------------
// Qt's events
// ---------------------------------------------------------------------

void BrowseWindow::paintEvent(QPaintEvent *e) {
    QPainter p(viewport());
    // A snapshot stands in for one paint event and is then dropped, except while a design window
    // is open, when it serves every paint until discarded.
    if (snapshot_) {
        p.drawImage(e->rect(), *snapshot_, e->rect());
        if (!app_.design_window)
            snapshot_.reset();
        return;
    }
    // What the image does not cover yet (the window grew while a repaint
    // was under way, a scroll bar went away) shows the window's colour.
    const QRegion uncovered = QRegion(e->rect()) - QRegion(surface_.rect());
    for (const QRect &r : uncovered)
        p.fillRect(r, palette().color(QPalette::Base));
    if (!surface_.isNull())
        p.drawImage(e->rect(), surface_, e->rect());
    // The outdated image is shown first; the model redraws it later from the queue, never inside
    // the paint event.
    if (stale_)
        schedule_repaint();
}

// A minimized window keeps its image and layout, so the tiny client size does not reach the model.
void BrowseWindow::resizeEvent(QResizeEvent *) {
    if (const QMdiSubWindow *s = subwindow(); s && s->isMinimized())
        return;
    if (in_repaint_ || painter_) {
        resize_pending_ = true;
        return;
    }
    QImage grown(viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    grown.fill(palette().color(QPalette::Base));
    // The old picture is carried over at the top left, so the window does not flash empty before
    // the model has drawn for the new size.
    if (!surface_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, surface_);
    }
    surface_ = grown;
    perform([&] { model_.resized(measures()); });
}

bool BrowseWindow::keys_blocked() const { return model_.painting() || app_.busy > 0 || app_.output_active; }

void BrowseWindow::keyPressEvent(QKeyEvent *e) {
    const int key = e->key();
    // Tested before keys_blocked, so Escape can set the abort flag while a long operation blocks
    // the other keys.
    if (key == Qt::Key_Escape) {
        app_.abort = true;
        return;
    }
    if (keys_blocked())
        return;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Shift)
        app_.shift_down = true;
    if (key == Qt::Key_Control)
        app_.ctrl_down = true;
    perform([&] {
        switch (key) {
        case Qt::Key_Down: model_.line_down(); break;
        case Qt::Key_Up: model_.line_up(); break;
        case Qt::Key_PageDown: ctrl ? model_.page_right() : model_.page_down(); break;
        case Qt::Key_PageUp: ctrl ? model_.page_left() : model_.page_up(); break;
        case Qt::Key_Left: model_.line_left(true); break;
        case Qt::Key_Right: model_.line_right(true); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: open_record(); break;
        default: break;
        }
    });
    // After a row down the window shows its new row at once.
    if (key == Qt::Key_Down)
        viewport()->repaint();
}

void BrowseWindow::keyReleaseEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control) {
        app_.shift_down = false;
        app_.ctrl_down = false;
    }
}

void BrowseWindow::open_record() {
    DatabaseEntry *db = model_.entry();
    if (!db)
        return;
    // The end, beginning and count tests below ask about the selected area, so this database's
    // area must be selected first.
    DBSELECTDLL(app_.engine, db->area);
    if (DBEOFDLL(app_.engine) || DBBOFDLL(app_.engine) || DBRECCOUNTDLL(app_.engine) == 0)
        return;
    edit('U', false);
}

// The model is told the outcome even when the dialog was not accepted. From open_record this
// perform is nested in the handler's, and the flush waits for the outer one.
void BrowseWindow::edit(char mode, bool blank_first) {
    const bool accepted = edit_record(app_, this, model_.database(), mode, blank_first);
    perform([&] { model_.edited(mode, accepted); });
}

void BrowseWindow::mousePressEvent(QMouseEvent *e) {
    if (!app_.output_active)
        setFocus();
    if (e->button() != Qt::LeftButton || keys_blocked())
        return;
    const QPoint at = e->position().toPoint();
    // The starting point for the first dx of a drag: a press at x 100 and moves to 104 and 110
    // give drag_by(4) and drag_by(6).
    last_mouse_x_ = at.x();
    perform([&] {
        model_.hover(at.x(), at.y());
        if (model_.start_drag()) {
            viewport()->setCursor(model_.drag_kind() == Hover::Border ? Qt::SplitHCursor : Qt::ClosedHandCursor);
            return;
        }
        model_.select_row(model_.row_at(at.y()));
    });
}

void BrowseWindow::mouseMoveEvent(QMouseEvent *e) {
    const QPoint at = e->position().toPoint();
    const int dx = at.x() - last_mouse_x_;
    // Updated before the busy test, so distance covered while busy is not added to a later drag
    // step.
    last_mouse_x_ = at.x();
    if (app_.busy > 0) {
        viewport()->setCursor(Qt::WaitCursor);
        return;
    }
    if (model_.dragging()) {
        perform([&] { model_.drag_by(dx); });
        return;
    }
    model_.hover(at.x(), at.y());
    viewport()->setCursor(model_.hover_state() == Hover::Border ? Qt::SplitHCursor : Qt::ArrowCursor);
}

// keys_blocked is not asked here, so a drag that has begun can still be ended.
void BrowseWindow::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !model_.dragging())
        return;
    perform([&] {
        if (model_.end_drag()) {
            model_.layout(measures());
            invalidate();
        }
    });
    viewport()->setCursor(Qt::ArrowCursor);
}

void BrowseWindow::mouseDoubleClickEvent(QMouseEvent *e) {
    if (keys_blocked())
        return;
    const QPoint at = e->position().toPoint();
    model_.hover(at.x(), at.y());
    const Hover hover = model_.hover_state();
    if (hover == Hover::Border)
        return;
    if (e->button() == Qt::RightButton) {
        const int command = hover == Hover::Heading ? kCmdColumns : kCmdDialogView;
        // The command is queued on the application with a pointer to the AppState, not to this
        // window. It runs after this handler and does not need the window to exist still.
        AppState *app = &app_;
        QMetaObject::invokeMethod(
            qApp, [app, command] { dispatch_command(*app, command); }, Qt::QueuedConnection);
        return;
    }
    if (e->button() != Qt::LeftButton || hover == Hover::Heading)
        return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    perform([&] {
        DatabaseEntry *db = model_.entry();
        if (!db)
            return;
        DBSELECTDLL(app_.engine, db->area);
        if (DBEOFDLL(app_.engine) || DBBOFDLL(app_.engine) || DBRECCOUNTDLL(app_.engine) == 0)
            return;
        // Shift wins when both keys are held.
        if (mods & Qt::ShiftModifier)
            model_.change_mark(MarkChange::Delete);
        else if (mods & Qt::ControlModifier)
            model_.change_mark(MarkChange::Recall);
        else
            open_record();
    });
}

void BrowseWindow::wheelEvent(QWheelEvent *e) {
    if (keys_blocked())
        return;
    // Only the sign counts: a turn of 120 or 240 moves one line either way. Sideways movement is
    // used only when there is no vertical part.
    const QPoint turn = e->angleDelta();
    perform([&] {
        if (turn.y() > 0)
            model_.line_up();
        else if (turn.y() < 0)
            model_.line_down();
        else if (turn.x() > 0)
            model_.line_left(false);
        else if (turn.x() < 0)
            model_.line_right(false);
    });
}

void BrowseWindow::leaveEvent(QEvent *) {
    if (!model_.dragging())
        model_.clear_hover();
}

// Qt emits actionTriggered after moving the slider position but before taking it over as the
// value, so setting the position at the end overrides Qt's own step. This happens for blocked
// actions too.
void BrowseWindow::vertical_action(int action) {
    if (!keys_blocked()) {
        perform([&] {
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: model_.line_down(); break;
            case QAbstractSlider::SliderSingleStepSub: model_.line_up(); break;
            case QAbstractSlider::SliderPageStepAdd: model_.page_down(); break;
            case QAbstractSlider::SliderPageStepSub: model_.page_up(); break;
            case QAbstractSlider::SliderToMinimum: model_.thumb(0); break;
            case QAbstractSlider::SliderToMaximum: model_.thumb(vbar_.max); break;
            default: break;  // thumb tracking does nothing
            }
        });
    }
    // The thumb stays in the middle, except while it is being dragged.
    if (action != QAbstractSlider::SliderMove)
        verticalScrollBar()->setSliderPosition(vbar_.position);
}

void BrowseWindow::horizontal_action(int action) {
    if (!keys_blocked()) {
        perform([&] {
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: model_.line_right(false); break;
            case QAbstractSlider::SliderSingleStepSub: model_.line_left(false); break;
            case QAbstractSlider::SliderPageStepAdd: model_.page_right(); break;
            case QAbstractSlider::SliderPageStepSub: model_.page_left(); break;
            default: break;
            }
        });
    }
    if (action != QAbstractSlider::SliderMove)
        horizontalScrollBar()->setSliderPosition(hbar_.position);
}

// Every browse window gets every activation, and w may be null. A window clears active_browse only
// if it is still its own, so the order in which the windows are called does not matter.
// last_browse survives deactivation.
void BrowseWindow::activated(QMdiSubWindow *w) {
    QMdiSubWindow *mine = subwindow();
    if (!mine)
        return;
    if (w == mine) {
        app_.active_browse = mine;
        app_.last_browse = mine;
        app_.current_database = model_.database();
        setFocus();
    } else if (app_.active_browse == mine) {
        app_.active_browse = nullptr;
    }
}

// ---------------------------------------------------------------------
// Creation, destruction and the frame's commands
// ---------------------------------------------------------------------

BrowseWindow *browse_window_of(AppState &app, int database) {
    if (database < 0 || size_t(database) >= app.env.databases.size())
        return nullptr;
    const uint16_t handle = app.env.databases[size_t(database)].browse_window;
    const auto it = windows().find(handle);
    return handle && it != windows().end() ? it->second : nullptr;
}

namespace {

// The default place and size of a new MDI child: three quarters of the
// client area, each further window one title bar lower and to the right,
// starting at the corner again where the next would leave the area.
void place_new_child(QMdiArea &mdi, QMdiSubWindow &sub) {
    const QSize area = mdi.viewport()->size();
    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
    const int step = std::max(1, sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub));
    // The new subwindow is already in the list, so it is not counted.
    const int others = std::max(0, int(mdi.subWindowList().size()) - 1);
    // In an 800 by 600 area the window is 600 by 450. With a 24 pixel title bar, 150 / 24 + 1
    // gives 7 places, the last at offset 144; the eighth window starts at the corner again. The
    // lower limits of 1 prevent a division by zero.
    const int room = std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) / step + 1);
    const int n = others % room;
    sub.resize(size);
    sub.move(n * step, n * step);
}

}  // namespace

QMdiSubWindow *create_browse_window(AppState &app, int database) {
    if (!app.frame || database < 0 || size_t(database) >= app.env.databases.size())
        return nullptr;
    const uint16_t handle = free_handle();
    if (!handle)
        return nullptr;
    DatabaseEntry &db = app.env.databases[size_t(database)];
    // addSubWindow below puts the widget in a subwindow owned by the MDI area. With
    // WA_DeleteOnClose, closing the subwindow deletes both and so runs the destructor.
    auto *window = new BrowseWindow(app, database, handle);
    db.browse_window = handle;
    QMdiSubWindow *sub = app.frame->mdi()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // With the window as context object, Qt drops the connection when the window is destroyed.
    QObject::connect(app.frame->mdi(), &QMdiArea::subWindowActivated, window,
                     [window](QMdiSubWindow *w) { window->activated(w); });
    place_new_child(*app.frame->mdi(), *sub);
    window->relayout();
    // After addSubWindow, because set_title reaches the MDI title bar through subwindow().
    window->perform([&] { window->model().update_title(); });
    sub->show();
    return sub;
}

// The lookup comes first, since it goes by the field cleared next. With the field at 0 the
// destructor later leaves app.running alone. database must be a valid index.
void destroy_browse_window(AppState &app, int database) {
    BrowseWindow *w = browse_window_of(app, database);
    app.env.databases[size_t(database)].browse_window = 0;
    if (!w)
        return;
    if (QMdiSubWindow *s = w->subwindow()) {
        s->hide();
        s->deleteLater();
    } else {
        w->hide();
        w->deleteLater();
    }
}

void refill(AppState &app, int database) {
    if (BrowseWindow *w = browse_window_of(app, database))
        w->perform([&] { w->model().refill(); });
}

void take_browse_snapshots(AppState &app) {
    for (size_t i = 0; i < app.env.databases.size(); ++i)
        if (BrowseWindow *w = browse_window_of(app, int(i)))
            w->take_snapshot();
}

void discard_browse_snapshots(AppState &app) {
    for (size_t i = 0; i < app.env.databases.size(); ++i)
        if (BrowseWindow *w = browse_window_of(app, int(i)))
            w->discard_snapshot();
}

void relayout_browse_window(AppState &app, int database) {
    if (BrowseWindow *w = browse_window_of(app, database))
        w->relayout();
}

namespace {

BrowseWindow *current_window(AppState &app) {
    return app.running > 0 ? browse_window_of(app, current_database(app)) : nullptr;
}

// Runs a fact of the menu rules in the database's area, selecting the
// previous area again afterwards.
template <typename Fact>
bool in_area(AppState &app, const DatabaseEntry &db, Fact fact) {
    // DBSELECTDLL returns the area selected before, which is put back once the fact has been read.
    const int16_t previous = DBSELECTDLL(app.engine, db.area);
    const bool answer = fact();
    DBSELECTDLL(app.engine, previous);
    return answer;
}

// rows holds record numbers, with 0 for no record. Testing rows_filled first keeps current_row
// from indexing an unfilled list.
bool record_shown(const DatabaseEntry &db) { return db.rows_filled > 0 && db.rows[size_t(db.current_row)] != 0; }

// 111: Pack.
void cmd_pack(AppState &app, int) {
    BrowseWindow *w = current_window(app);
    if (!w)
        return;
    DatabaseEntry &db = *w->model().entry();
    DBSELECTDLL(app.engine, db.area);
    DBPACKDLL(app.engine);
    // Packing can change record numbers, so those kept in db.rows no longer count and record_shown
    // answers false until the rows are filled again.
    db.rows_filled = 0;
    w->perform([&] { w->invalidate(); });
}

// 117: Pack Memos.
void cmd_pack_memos(AppState &app, int) {
    BrowseWindow *w = current_window(app);
    if (!w)
        return;
    DBSELECTDLL(app.engine, w->model().entry()->area);
    DBPACKMEMODLL(app.engine);
    w->perform([&] { w->invalidate(); });
}

// 240: Delete Record, or Recall Record for a record marked deleted.
void cmd_delete_record(AppState &app, int) {
    if (BrowseWindow *w = current_window(app)) {
        w->perform([&] { w->model().change_mark(MarkChange::Toggle); });
    }
}

// 415: Copy.  The record as text on the clipboard is not built yet.
void cmd_copy(AppState &app, int) {
    BrowseWindow *w = current_window(app);
    if (app.design_window || (w && record_shown(*w->model().entry())))
        dispatch_command(app, kCmdNotImplemented);
}

// 414: a new record in the current database's dialog chain, from a blank
// record buffer.
void cmd_new_record(AppState &app, int) {
    if (BrowseWindow *w = current_window(app))
        w->edit('N', true);
}

}  // namespace

// The command handlers and facts look up the current window when called, so they can be installed
// before any window exists. Without one, the facts answer false.
void install_browse_parts(AppState &app) {
    set_command_handler(app, kCmdPack, cmd_pack);
    set_command_handler(app, kCmdPackMemos, cmd_pack_memos);
    set_command_handler(app, kCmdDeleteRecord, cmd_delete_record);
    set_command_handler(app, kCmdCopy, cmd_copy);
    set_command_handler(app, kCmdNewRecord, cmd_new_record);
    app.parts.relayout_browse = relayout_browse_window;
    app.parts.current_has_index = [](AppState &a) {
        BrowseWindow *w = current_window(a);
        return w && in_area(a, *w->model().entry(), [&] { return DBINDEXCOUNTDLL(a.engine) > 0; });
    };
    app.parts.current_record_shown = [](AppState &a) {
        BrowseWindow *w = current_window(a);
        return w && record_shown(*w->model().entry());
    };
    app.parts.current_record_deleted = [](AppState &a) {
        BrowseWindow *w = current_window(a);
        if (!w || !record_shown(*w->model().entry()))
            return false;
        const DatabaseEntry &db = *w->model().entry();
        return in_area(a, db, [&] {
            // DBDELETEDDLL answers for the area's current record, so the area goes to the shown
            // row's record first. in_area puts back the selected area, not the position within it.
            DBGOTODLL(a.engine, db.rows[size_t(db.current_row)]);
            return DBDELETEDDLL(a.engine) != 0;
        });
    };
}

}  // namespace tess::app
