/*
 * Puts the pages of an output job on the screen and gives the user a way to steer or abort it. The
 * preview holds two views of the job's live page record, one fitted and one scrollable at zoom
 * scale, and lays both out whenever the frame changes size. Once a page is finished, the waiting
 * call runs a nested event loop until a button or key stores its choice in the job and quits the
 * loop. The override cursor follows this cycle: on while pages are laid out, off during a wait.
 * For printing, a modeless dialog sets the job's abort flag, which takes effect only if events are
 * pumped now and then.
 */
#include "app/output/output_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "app/dialogs/fonts_create.h"
#include "app/shell/app_state.h"
#include "app/shell/status_line.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/dialog_template.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {

namespace {

constexpr int kStrNext = 172;     // "Next", "Zoom", "Cancel", "Print" follow
constexpr double kFitted = 0.95;  // the page fills this much of the room below the buttons
constexpr int kShadow = 4;        // pixels of the page's shadow strips
constexpr int kButtonGap = 2;
constexpr int kButtonWidthHalves = 19;    // a button is 19/2 dialog-base widths wide
constexpr int kButtonHeightQuarters = 7;  // and 7/4 dialog-base heights high
constexpr int kPrintingTitle = 100;       // the "PRINTING" dialog's title line
// Least time in milliseconds between two event pumps for the "PRINTING" dialog.
constexpr int kPumpMillis = 50;
// Used only to measure the zoom scale; the page's texts are drawn in their own fonts.
constexpr const char *kZoomFace = "Courier";
constexpr int kZoomPoints = 12;

// Same order as the strings from kStrNext on, since the constructor pairs both by index.
const PreviewButton kButtons[] = {PreviewButton::Next, PreviewButton::Zoom, PreviewButton::Cancel,
                                  PreviewButton::Print};

}  // namespace

// The page of the preview, fitted into its window or at the zoom scale.
class PageView : public QWidget {
public:
    // Keeps a reference to the job and reads its page at each paint, so the job must outlive the
    // view.
    explicit PageView(OutputJob &job, QWidget *parent) : QWidget(parent), job_(job) {}
    void set_page_rect(const QRect &r) { page_rect_ = r; }
    void set_scale(double sx, double sy) {
        sx_ = sx;
        sy_ = sy;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const QRect page = page_rect_;
        p.fillRect(page.translated(kShadow, kShadow), Qt::black);
        p.fillRect(page, Qt::white);
        // The clip is set while the painter still works in widget pixels; after the scaling below,
        // the same rectangle would be taken as device units.
        p.setClipRect(page);
        // Order matters: the page's corner is a shift in pixels, the printable offset one in
        // device units. With a scale of 0.1, an offset of 100 plus a left margin of 50 moves the
        // items 15 pixels.
        p.translate(page.topLeft());
        p.scale(sx_, sy_);
        // Items are placed in the printable area, which starts at the
        // printer's offset plus the margins.
        p.translate(offset_x() + job_.left, offset_y() + job_.top);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint_page(p, job_.page);
    }

private:
    int offset_x() const { return job_.printer->pageLayout().paintRectPixels(job_.printer->resolution()).left(); }
    int offset_y() const { return job_.printer->pageLayout().paintRectPixels(job_.printer->resolution()).top(); }

    OutputJob &job_;
    QRect page_rect_;
    double sx_ = 1, sy_ = 1;
};

// A child covering the frame's client area, or a window of its own when there is no frame. It
// takes the keyboard itself and drives both views; job.waiting decides whether a choice counts.
class PreviewWindow : public QWidget {
public:
    PreviewWindow(OutputJob &job, QWidget *parent) : QWidget(parent), job_(job) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
        for (int i = 0; i < 4; ++i) {
            buttons_[i] = new QPushButton(platform::qt::load_string(kStrNext + i), this);
            // Buttons and scroll area refuse the focus so that keys keep arriving in keyPressEvent
            // below.
            buttons_[i]->setFocusPolicy(Qt::NoFocus);
            const PreviewButton which = kButtons[i];
            connect(buttons_[i], &QPushButton::clicked, this, [this, which] { pressed(which); });
        }
        fitted_ = new PageView(job, this);
        scroll_ = new QScrollArea(this);
        scroll_->setFocusPolicy(Qt::NoFocus);
        zoomed_view_ = new PageView(job, nullptr);
        // The scroll area takes ownership of the view, which is why it was made without a parent.
        scroll_->setWidget(zoomed_view_);
        scroll_->hide();
        compute_zoom_scale();
        // A child is not told when its parent is resized, so the frame's resize events are
        // watched.
        if (parent)
            parent->installEventFilter(this);
        set_buttons_enabled(false);
    }

    // Zoom works at any time, even through F5 while the buttons are disabled. The other choices
    // count only during a wait; a key pressed while a page is still being laid out is dropped.
    void pressed(PreviewButton which) {
        if (which == PreviewButton::Zoom) {
            zoomed_ = !zoomed_;
            layout_children();
            return;
        }
        if (!job_.waiting)
            return;
        job_.last_button = which;
        loop_.quit();
    }

    PreviewButton wait() {
        job_.waiting = true;
        // Cleared first so that an answer to the previous page cannot be returned for this one.
        job_.last_button = PreviewButton::None;
        set_buttons_enabled(true);
        // Takes off the wait cursor set when the window opened or after the last "Next".
        QApplication::restoreOverrideCursor();
        setFocus();
        repaint_page();
        loop_.exec();
        job_.waiting = false;
        set_buttons_enabled(false);
        return job_.last_button;
    }

    void end_wait() {
        job_.last_button = PreviewButton::Cancel;
        loop_.quit();
    }

    void repaint_page() {
        // update() only queues a paint, so new items appear when events are next processed.
        fitted_->update();
        zoomed_view_->update();
    }

    bool zoomed() const { return zoomed_; }

    // Places the buttons in rows, the separator below them and the page.
    void layout_children() {
        if (parentWidget())
            setGeometry(client_rect());
        const QFontMetrics fm(font());
        const platform::qt::DialogUnits du = platform::qt::DialogUnits::of(font());
        // All four buttons share one size, at least that of the first one's text. With a base
        // width of 8 the minimum is 8 * 19 / 2 = 76 pixels.
        const int bw = std::max(fm.horizontalAdvance(buttons_[0]->text()) + 8, du.char_width * kButtonWidthHalves / 2);
        const int bh = std::max(fm.height() + 6, du.char_height * kButtonHeightQuarters / 4);
        int x = kButtonGap, y = kButtonGap;
        for (QPushButton *b : buttons_) {
            // The first test keeps at least one button in each row, however narrow the window.
            // With 76-pixel buttons in a width of 200, two fit (x = 2 and 80); the third would end
            // at 234 and wraps.
            if (x > kButtonGap && x + bw > width()) {
                x = kButtonGap;
                y += bh + kButtonGap;
            }
            b->setGeometry(x, y, bw, bh);
            x += bw + kButtonGap;
        }
        area_top_ = y + bh + kButtonGap + 1;  // below the one-pixel separator
        const QRect room(0, area_top_, width(), std::max(1, height() - area_top_));
        const double pw = job_.physical_width, ph = job_.physical_height;
        // Fits by width first, then by height if that is too tall. A 5000 x 7000 page in a 1000 x
        // 800 room gives 950 x 1330, more than 760 high, so it becomes about 543 x 760, and both
        // scales are about 0.109.
        double w = room.width() * kFitted, h = w * ph / pw;
        if (h > room.height() * kFitted) {
            h = room.height() * kFitted;
            w = h * pw / ph;
        }
        fitted_->setGeometry(room);
        fitted_->set_page_rect(QRect(int((room.width() - w) / 2), int((room.height() - h) / 2), int(w), int(h)));
        fitted_->set_scale(w / pw, h / ph);
        // The extra room keeps the shadow strips to the right of and below the page inside the
        // view.
        zoomed_view_->resize(int(pw * zoom_x_) + kShadow * 2, int(ph * zoom_y_) + kShadow * 2);
        zoomed_view_->set_page_rect(QRect(0, 0, int(pw * zoom_x_), int(ph * zoom_y_)));
        zoomed_view_->set_scale(zoom_x_, zoom_y_);
        scroll_->setGeometry(room);
        fitted_->setVisible(!zoomed_);
        scroll_->setVisible(zoomed_);
        update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (watched == parentWidget() && e->type() == QEvent::Resize)
            layout_children();
        return QWidget::eventFilter(watched, e);
    }
    void resizeEvent(QResizeEvent *) override {
        // With a parent, layout_children sets this window's geometry itself, and laying out again
        // from here would repeat the work; the event filter covers that case.
        if (!parentWidget())
            layout_children();
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawLine(0, area_top_ - 1, width(), area_top_ - 1);
    }
    // Enter, Esc and F5 act in both views, the scrolling keys only when zoomed. Ctrl turns Page Up
    // and Page Down into horizontal paging.
    void keyPressEvent(QKeyEvent *e) override {
        QScrollBar *v = scroll_->verticalScrollBar();
        QScrollBar *h = scroll_->horizontalScrollBar();
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: pressed(PreviewButton::Next); return;
        case Qt::Key_Escape: pressed(PreviewButton::Cancel); return;
        case Qt::Key_F5: pressed(PreviewButton::Zoom); return;
        default: break;
        }
        if (!zoomed_)
            return QWidget::keyPressEvent(e);
        // Left and Right move by one logical inch; the scroll bar clamps the value to its range.
        const int line_x = logicalDpiX();
        switch (e->key()) {
        case Qt::Key_PageUp: (ctrl ? h : v)->triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case Qt::Key_PageDown: (ctrl ? h : v)->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case Qt::Key_Left: h->setValue(h->value() - line_x); break;
        case Qt::Key_Right: h->setValue(h->value() + line_x); break;
        default: QWidget::keyPressEvent(e);
        }
    }

private:
    QRect client_rect() const {
        QWidget *frame = parentWidget();
        int top = 0;
        // The menu bar lies inside the frame widget's own area, so the preview starts below it.
        if (auto *mdi = dynamic_cast<platform::qt::MdiFrame *>(frame))
            top = mdi->menu_bar_height();
        return QRect(0, top, frame->width(), std::max(1, frame->height() - top));
    }

    // Screen-to-printer scale: the 12-point "Courier" on the screen against
    // the same font on the printer; the resolutions when it has no width.
    void compute_zoom_scale() {
        const QFontMetrics screen(make_font(kZoomFace, kZoomPoints, 0, nullptr));
        const QFontMetrics printer(make_font(kZoomFace, kZoomPoints, 0, job_.printer.get()), job_.printer.get());
        if (screen.averageCharWidth() > 0 && printer.averageCharWidth() > 0 && printer.height() > 0) {
            // A mean character 10 pixels wide on the screen and 60 units on the printer gives 1/6.
            // Width and height are scaled separately, so the zoomed page may differ slightly in
            // proportion from the fitted one.
            zoom_x_ = double(screen.averageCharWidth()) / printer.averageCharWidth();
            zoom_y_ = double(screen.height()) / printer.height();
        } else {
            zoom_x_ = double(logicalDpiX()) / job_.printer->logicalDpiX();
            zoom_y_ = double(logicalDpiY()) / job_.printer->logicalDpiY();
        }
    }

    void set_buttons_enabled(bool on) {
        for (QPushButton *b : buttons_)
            b->setEnabled(on);
    }

    OutputJob &job_;
    QPushButton *buttons_[4] = {};
    PageView *fitted_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    PageView *zoomed_view_ = nullptr;
    QEventLoop loop_;
    bool zoomed_ = false;
    int area_top_ = 0;
    double zoom_x_ = 1, zoom_y_ = 1;
};

bool open_preview_window(OutputJob &job) {
    QWidget *parent = job.app && job.app->frame ? static_cast<QWidget *>(job.app->frame) : nullptr;
    auto *window = new PreviewWindow(job, parent);
    // Without a frame to fill, the window needs a size before the first layout.
    if (!parent)
        window->resize(800, 600);
    window->layout_children();
    if (job.app && job.app->status_line)
        job.app->status_line->hide();
    window->show();
    window->raise();
    window->setFocus();
    job.preview_window = window;
    // Stays on while the first page is laid out; wait() removes it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return true;
}

void close_preview_window(OutputJob &job) {
    if (!job.preview_window)
        return;
    if (!job.waiting)
        QApplication::restoreOverrideCursor();
    delete job.preview_window;
    job.preview_window = nullptr;
    if (job.app && job.app->status_line)
        job.app->status_line->show();
    if (job.app && job.app->frame)
        job.app->frame->update();
}

void update_preview_window(OutputJob &job) {
    if (job.preview_window)
        job.preview_window->repaint_page();
}

PreviewButton wait_for_preview_button(OutputJob &job) {
    if (!job.preview_window)
        return PreviewButton::Cancel;
    const PreviewButton b = job.preview_window->wait();
    // Only "Next" leads to another page being laid out, so only then does the wait cursor return.
    if (b == PreviewButton::Next)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return b;
}

// Does nothing outside a wait. The loop is only told to quit: wait() returns "Cancel" after
// control has come back to it, not before this call ends.
void end_preview_wait(OutputJob &job) {
    if (job.preview_window && job.waiting)
        job.preview_window->end_wait();
}

QWidget *preview_window(const OutputJob &job) { return job.preview_window; }
bool preview_zoomed(const OutputJob &job) { return job.preview_window && job.preview_window->zoomed(); }

void open_printing_dialog(OutputJob &job) {
    const platform::qt::DialogTemplate *t = platform::qt::find_dialog_template("PRINTING");
    // Without the template the job prints with no dialog, and let_printing_dialog_through then
    // pumps no events.
    if (!t)
        return;
    platform::qt::DialogProc proc;
    // Holds the job by reference, so the dialog must be closed before the job is destroyed. Cancel
    // only sets the flag; the dialog stays until close_printing_dialog.
    proc.command = [&job](platform::qt::TemplateDialog &, int id, int) {
        if (id == TESS_IDCANCEL)  // its Cancel, Esc or the close box
            job.aborted = true;
        return true;
    };
    QWidget *owner = job.options.owner ? job.options.owner : job.app ? job.app->frame : nullptr;
    auto *dialog = new platform::qt::TemplateDialog(*t, proc, owner);
    dialog->set_text(kPrintingTitle, platform::qt::from_ansi(job.options.title));
    dialog->setModal(false);
    dialog->show();
    job.printing_dialog = dialog;
}

void close_printing_dialog(OutputJob &job) {
    // The guarded pointer is null if the owner has already destroyed the dialog, and deleting null
    // does nothing.
    delete job.printing_dialog.data();
    job.printing_dialog = nullptr;
}

void let_printing_dialog_through(OutputJob &job) {
    // Shared by all jobs and invalid at first, so the very first call with a dialog pumps at once.
    // Calls at 0, 20 and 60 ms pump at 0 and 60.
    static QElapsedTimer since;
    if (!job.printing_dialog || (since.isValid() && since.elapsed() < kPumpMillis))
        return;
    // Restarted before the events run, so a nested call from one of them returns early unless 50
    // ms have passed.
    since.restart();
    // Any waiting event may run here, not just the dialog's, so job.aborted can have changed when
    // this returns.
    QApplication::processEvents();
}

}  // namespace tess::app
