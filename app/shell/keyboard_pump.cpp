#include "app/shell/keyboard_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tess::app {
namespace {

// Long enough that the queue is not looked at for every record, short
// enough that Esc takes effect at once as far as the user can tell.
constexpr qint64 kPollMilliseconds = 20;

class KeysToAbortFlag : public QObject {
public:
    explicit KeysToAbortFlag(AppState &app) : app_(app) { QCoreApplication::instance()->installEventFilter(this); }
    // The repaints held back are asked for again, in the event they came
    // as: the window system's repaint manager waits for its own request
    // before it asks again.
    ~KeysToAbortFlag() override {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const Held &h : held_) {
            if (!h.target)
                continue;
            if (h.type == QEvent::UpdateRequest)
                QCoreApplication::postEvent(h.target, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            else if (auto *w = qobject_cast<QWidget *>(h.target.data()))
                w->update();  // an update that was to come later: the whole widget
        }
    }
    KeysToAbortFlag(const KeysToAbortFlag &) = delete;
    KeysToAbortFlag &operator=(const KeysToAbortFlag &) = delete;

    bool eventFilter(QObject *target, QEvent *e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                app_.abort = true;
            return true;
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater: hold(target, e->type()); return true;
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Close: return true;
        default: return e->isInputEvent();
        }
    }

private:
    struct Held {
        QPointer<QObject> target;
        QEvent::Type type;
    };
    void hold(QObject *target, QEvent::Type type) {
        for (const Held &h : held_)
            if (h.target == target && h.type == type)
                return;
        held_.push_back({target, type});
    }

    AppState &app_;
    std::vector<Held> held_;
};

bool pumping = false;

}  // namespace

bool keyboard_pump_active() { return pumping; }

void let_keyboard_through(AppState &app) {
    static QElapsedTimer since;
    if (pumping || !QCoreApplication::instance() || (since.isValid() && since.elapsed() < kPollMilliseconds))
        return;
    since.start();
    pumping = true;
    {
        KeysToAbortFlag filter(app);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    }
    pumping = false;
}

}  // namespace tess::app
