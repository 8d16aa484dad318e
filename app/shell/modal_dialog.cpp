/*
 * Runs a dialog template modally between a snapshot and a restore of the program state that a
 * dialog may change. The lookup by name leads into the run by template, where the scope object is
 * made before the dialog and so outlives it: the state goes back once the dialog is destroyed.
 */
#include "app/shell/modal_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/shell/status_line.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

// Puts back what the dialog changed, however the dialog ends (an engine
// error answered No inside it unwinds through here).
struct DialogScope {
    AppState &app;
    // Turns null if the widget is deleted while the dialog runs, and the destructor then leaves
    // focus alone.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Copied before the constructor's body sets the flag, so a nested dialog puts back true.
    bool in_dialog = app.in_dialog;
    std::function<void(QWidget *)> subclass = app.edit_subclass;
    std::function<void(QWidget *)> previous = app.previous_edit_subclass;
    QString status = app.status_text;

    explicit DialogScope(AppState &a) : app(a) {
        set_status_text(app, platform::qt::load_string(11901));
        app.in_dialog = true;
    }
    ~DialogScope() {
        if (focus)
            focus->setFocus();
        app.in_dialog = in_dialog;
        app.edit_subclass = subclass;
        app.previous_edit_subclass = previous;
        set_status_text(app, status);
    }
};

}  // namespace

int run_modal_template(AppState &app, QWidget *owner, const platform::qt::DialogTemplate &t,
                       platform::qt::DialogProc proc) {
    DialogScope scope(app);
    platform::qt::TemplateDialog dialog(t, std::move(proc), owner ? owner : app.frame);
    return dialog.run();
}

int run_modal_dialog(AppState &app, QWidget *owner, const QString &name, platform::qt::DialogProc proc) {
    const platform::qt::DialogTemplate *t = platform::qt::find_dialog_template(name);
    if (!t)
        return -1;
    return run_modal_template(app, owner, *t, std::move(proc));
}

}  // namespace tess::app
