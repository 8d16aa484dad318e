#include "platform/qt/progress_window.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/window_handles.h"

namespace tess::platform::qt {
namespace {

constexpr int kIdBar = 101;
constexpr int kIdTotal = 102;
constexpr int kIdMessage = 103;
constexpr int kIdTarget = 104;
constexpr int kIdSource = 105;

// The bar: a black frame whose filled part grows from the left.  It is
// painted at once on every change, since the engine's loop does not let
// events through while it works.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget *parent) : QWidget(parent) {}
    int filled = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (filled > 0)
            p.fillRect(QRect(1, 1, std::min(filled, width() - 2), height() - 2), Qt::black);
    }
};

// The library's own name for its template, qualified by the library's
// name so that it never meets a dialog of the program.
const QString kTemplateName = QStringLiteral("TESSDB.INDEX");

// The template of the window when the program's resources lack it.
DialogTemplate fallback_template() {
    DialogTemplate t;
    t.name = kTemplateName;
    t.style = WS_POPUP | WS_CAPTION;
    t.x = 9, t.y = 19, t.cx = 193, t.cy = 67;
    t.title = QStringLiteral("VELTHORNE Data Base");
    auto add = [&](int id, uint32_t style, const char *text, int x, int y, int cx, int cy) {
        ControlTemplate c;
        c.cls = ControlClass::Static;
        c.id = id;
        c.style = WS_CHILD | WS_VISIBLE | style;
        c.text = QString::fromLatin1(text);
        c.x = x, c.y = y, c.cx = cx, c.cy = cy;
        t.controls.push_back(c);
    };
    add(-1, SS_RIGHT, "From:", 4, 4, 39, 8);
    add(kIdSource, SS_RIGHT, "Test", 51, 4, 137, 8);
    add(-1, SS_RIGHT, "Creating:", 5, 15, 38, 8);
    add(kIdTarget, SS_RIGHT, "Test", 51, 16, 137, 8);
    add(kIdMessage, SS_CENTER, "Message", 15, 26, 166, 8);
    add(kIdTotal, SS_RIGHT, "1000000000", 71, 40, 81, 8);
    add(-1, SS_LEFT, "Records", 158, 40, 30, 8);
    add(kIdBar, SS_BLACKFRAME, "Text", 7, 49, 179, 12);
    return t;
}

void paint_now(QWidget *w) {
    // Drawn directly: the operation that owns the window keeps the thread.
    w->repaint();
}

}  // namespace

struct ProgressWindow {
    std::unique_ptr<TemplateDialog> dialog;
    ProgressBar *bar = nullptr;
};

ProgressWindow *progress_open(uint16_t owner, const char *caption, const char *source, const char *target,
                              const char *message, const char *total) {
    const DialogTemplate *found = find_dialog_template(kTemplateName);
    const DialogTemplate t = found ? *found : fallback_template();
    auto w = std::make_unique<ProgressWindow>();
    w->dialog = std::make_unique<TemplateDialog>(t, DialogProc{}, window_from_handle(owner));
    TemplateDialog &d = *w->dialog;
    if (caption && *caption)
        d.setWindowTitle(from_ansi(caption));
    d.set_text(kIdSource, from_ansi(source));
    d.set_text(kIdTarget, from_ansi(target));
    d.set_text(kIdMessage, from_ansi(message));
    d.set_text(kIdTotal, from_ansi(total));
    // The bar takes the place of the frame control of the template.
    if (QWidget *frame = d.control(kIdBar)) {
        w->bar = new ProgressBar(&d);
        w->bar->setGeometry(frame->geometry());
        frame->hide();
    }
    d.setWindowModality(Qt::NonModal);
    d.show();
    paint_now(&d);
    return w.release();
}

int progress_bar_width(ProgressWindow *w) { return w && w->bar ? std::max(0, w->bar->width() - 2) : 0; }

void progress_fill(ProgressWindow *w, int, int to) {
    if (!w || !w->bar)
        return;
    w->bar->filled = to;
    paint_now(w->bar);
}

void progress_clear(ProgressWindow *w) {
    if (!w || !w->bar)
        return;
    w->bar->filled = 0;
    paint_now(w->bar);
}

void progress_texts(ProgressWindow *w, const char *message, const char *total) {
    if (!w)
        return;
    w->dialog->set_text(kIdMessage, from_ansi(message));
    w->dialog->set_text(kIdTotal, from_ansi(total));
    paint_now(w->dialog.get());
}

void progress_close(ProgressWindow *w) { delete w; }

int progress_filled(const ProgressWindow *w) { return w && w->bar ? w->bar->filled : 0; }

}  // namespace tess::platform::qt
