/*
 * Turns the raw Qt events of a combo box into the two calls of ComboEvents. watch_combo sets one
 * ComboWatcher on the box and on its line edit, if any; eventFilter picks the matching handler and
 * run calls it through the dialog's guard.
 */
#include "app/dialogs/combo_events.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

using platform::qt::TemplateDialog;

class ComboWatcher : public QObject {
public:
    ComboWatcher(TemplateDialog &d, QComboBox *box, ComboEvents events)
        : QObject(box), dialog_(&d), box_(box), events_(std::move(events)) {}

    bool eventFilter(QObject *watched, QEvent *e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            // A press on the box itself opens the list; one in its field
            // only places the cursor.
            if (watched == box_)
                run(events_.dropping_down);
            break;
        case QEvent::KeyPress: {
            const auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_F4 ||
                ((k->modifiers() & Qt::AltModifier) && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)))
                run(events_.dropping_down);
            break;
        }
        case QEvent::FocusOut: {
            // The list of the box taking the focus, or the dialog window
            // going, is no move to another control.
            const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
            if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason)
                run(events_.focus_lost);
            break;
        }
        default: break;
        }
        // The base class returns false, so the box still gets the event, but after the handler:
        // items added in dropping_down are there when the list opens.
        return QObject::eventFilter(watched, e);
    }

private:
    void run(const std::function<void()> &handler) {
        // An empty handler is skipped, so a caller may set just one of the two.
        if (!handler || !dialog_ || dialog_->ended() || !dialog_->isVisible())
            return;
        dialog_->guard(handler);
    }

    // Becomes null if the dialog is destroyed first, which run checks; box_ can be a plain pointer
    // because the box owns this watcher and deletes it.
    QPointer<TemplateDialog> dialog_;
    QComboBox *box_;
    ComboEvents events_;
};

}  // namespace

void watch_combo(TemplateDialog &d, int id, ComboEvents events) {
    auto *box = qobject_cast<QComboBox *>(d.control(id));
    if (!box)
        return;
    auto *watcher = new ComboWatcher(d, box, std::move(events));
    box->installEventFilter(watcher);
    if (QLineEdit *field = box->lineEdit())
        field->installEventFilter(watcher);
}

}  // namespace tess::app
