/*
 * Turns F5 or a right click in an edit field into a session of the Expression Constructor. The
 * hook stores the installer in app, and the installer puts an event filter on the field and marks
 * the field with a property, so that a second call does nothing. The filter copies the field's
 * text, lets the constructor edit the copy, and writes it back when the result is not zero. It
 * keeps a reference to app, which must outlive the fields.
 */
#include "app/dialogs/zoom_editor.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "app/dialogs/expression_constructor.h"
#include "app/shell/event_guard.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

const char *const kZoomProperty = "tessary_zoom";

QString field_text(const QWidget *field) {
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->text();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(field))
        return e->toPlainText();
    return QString();
}

void set_field_text(QWidget *field, const QString &text) {
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->setText(text);
    else if (auto *e = qobject_cast<QPlainTextEdit *>(field))
        e->setPlainText(text);
}

// Watches the field, and for a multi-line field its viewport too, which
// receives the mouse.
class ZoomEditor : public QObject {
public:
    // The field is the filter's parent and deletes it, so field_ stays valid as long as the filter
    // lives.
    ZoomEditor(AppState &app, QWidget *field) : QObject(field), app_(app), field_(field) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            // Returning false passes the event on, so other keys still type into the field.
            if (static_cast<QKeyEvent *>(e)->key() != Qt::Key_F5)
                return false;
            zoom();
            return true;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(e)->button() != Qt::RightButton)
                return false;
            zoom();
            return true;
        // A menu asked for from the keyboard has another reason and still opens.
        case QEvent::ContextMenu:
            // The right button zooms instead of opening the field's menu.
            return static_cast<QContextMenuEvent *>(e)->reason() == QContextMenuEvent::Mouse;
        default: return false;
        }
    }

private:
    void zoom() {
        QString text = field_text(field_);
        // Stays 0 unless the constructor returns a result, so a failure inside work leaves the
        // field's text alone.
        int result = 0;
        auto work = [&] { result = run_expression_constructor(app_, field_->window(), text); };
        // Inside a dialog of the program its own guard carries a failure
        // out of its event loop to the command that opened it.
        if (auto *d = dynamic_cast<platform::qt::TemplateDialog *>(field_->window()))
            d->guard(work);
        else
            guard_event(app_, work);
        if (result) {
            set_field_text(field_, text);
            field_->setFocus();
        }
    }

    AppState &app_;
    QWidget *field_;
};

}  // namespace

void install_zoom_editor(AppState &app, QWidget *field) {
    if (!field || field->property(kZoomProperty).toBool())
        return;
    // Tested before the mark is set, so a widget of another type is left unmarked.
    if (!qobject_cast<QLineEdit *>(field) && !qobject_cast<QPlainTextEdit *>(field))
        return;
    field->setProperty(kZoomProperty, true);
    auto *zoom = new ZoomEditor(app, field);
    field->installEventFilter(zoom);
    if (auto *e = qobject_cast<QPlainTextEdit *>(field))
        e->viewport()->installEventFilter(zoom);
}

void install_zoom_editor_hook(AppState &app) {
    // The lambda refers to the AppState that holds it, so a copy of that state would still act on
    // the original.
    app.edit_subclass = [&app](QWidget *field) { install_zoom_editor(app, field); };
}

}  // namespace tess::app
