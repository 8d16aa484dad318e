#include "app/run/keyboard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>

namespace tess::app {
namespace {

// Long enough that the queue is not looked at for every record, short
// enough that Esc takes effect at once as far as the user can tell.
constexpr qint64 kPollMilliseconds = 20;

class KeysToAbortFlag : public QObject {
public:
    explicit KeysToAbortFlag(AppState &app) : app_(app) {}

    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                app_.abort = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Close: return true;
        default: return false;
        }
    }

private:
    AppState &app_;
};

}  // namespace

void let_keyboard_through(AppState &app) {
    static QElapsedTimer since;
    if (!QCoreApplication::instance() || (since.isValid() && since.elapsed() < kPollMilliseconds))
        return;
    since.start();
    KeysToAbortFlag filter(app);
    QCoreApplication::instance()->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

}  // namespace tess::app
