// Turns a dialog template into a Qt dialog, and lets dialog code reach its
// controls by id: text, check state, list items, selection, scroll
// position, enabling and focus.  Every dialog of the program, and the
// users' dialogs, are run through this one builder.
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <vector>

#include "platform/qt/dialog_template.h"

namespace tess::platform::qt {

class TemplateDialog;

// The dialog procedure: init runs once the controls exist and before the
// dialog shows (WM_INITDIALOG); command receives every notification of a
// control (WM_COMMAND: id and notification code), Enter as the default
// button's or IDOK's click and Esc or the close box as IDCANCEL's.  When
// command is missing or returns false for IDOK or IDCANCEL, the dialog
// ends with that id.
struct DialogProc {
    std::function<void(TemplateDialog &)> init;
    std::function<bool(TemplateDialog &, int id, int code)> command;
};

// Pixels of dialog units for a font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
struct DialogUnits {
    int char_width = 1;
    int char_height = 1;

    static DialogUnits of(const QFont &font);
    int x(int du) const { return (du * char_width) / 4; }
    int y(int du) const { return (du * char_height) / 8; }
    QRect rect(int x0, int y0, int cx, int cy) const { return QRect(x(x0), y(y0), x(cx), y(cy)); }
};

// The font a template asks for (its FONT, else the program's dialog font).
QFont dialog_font(const DialogTemplate &t);

class TemplateDialog : public QDialog {
public:
    TemplateDialog(const DialogTemplate &t, DialogProc proc, QWidget *parent);
    ~TemplateDialog() override;

    // Runs the dialog modally and returns the value given to end().  An
    // exception thrown by the dialog procedure ends the dialog and is
    // thrown again from here, once Qt's event loop is left behind.
    int run();

    const QString &name() const { return name_; }
    const DialogUnits &units() const { return units_; }

    // Controls by id; null when there is none.
    QWidget *control(int id) const;
    ControlClass control_class(int id) const;
    uint32_t control_style(int id) const;
    std::vector<int> control_ids() const;

    QString text(int id) const;
    void set_text(int id, const QString &text);
    // 0 unchecked, 1 checked, 2 indeterminate.
    int check(int id) const;
    void set_check(int id, int state);

    // List and combo boxes.
    int add_item(int id, const QString &text);                // sorted when the control sorts; returns its index
    int insert_item(int id, int index, const QString &text);  // -1 appends
    bool delete_item(int id, int index);
    void clear_items(int id);
    int item_count(int id) const;
    QString item_text(int id, int index) const;
    int find_item(int id, const QString &prefix) const;
    int selection(int id) const;            // -1 when nothing is selected
    void set_selection(int id, int index);  // -1 clears it

    // Scroll bars.
    void set_scroll_range(int id, int low, int high);
    void set_scroll_pos(int id, int pos);
    int scroll_pos(int id) const;

    void enable(int id, bool on);
    bool is_enabled(int id) const;
    void set_focus(int id);
    int focus_id() const;  // id of the control with the focus, or 0

    // Ends a modal run with result (EndDialog).
    void end(int result);
    bool ended() const { return ended_; }
    int result_code() const { return result_; }

    // Acts as a click of the button id: what a user's click does.
    void press(int id);
    // Sends a notification to the dialog procedure.
    void notify(int id, int code);
    // Runs work under the dialog's guard, as notifications run: what it
    // throws ends the dialog and is thrown again by run(), never into Qt's
    // event loop.  Timers and other handlers of the dialog's own use it.
    void guard(const std::function<void()> &work);

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    struct Control {
        ControlTemplate t;
        QWidget *widget = nullptr;
    };
    const Control *find(int id) const;
    void create_controls(const DialogTemplate &t);
    QWidget *make_control(const ControlTemplate &c, size_t index, const DialogTemplate &t);
    void auto_radio(size_t index);

    QString name_;
    DialogProc proc_;
    DialogUnits units_;
    std::vector<Control> controls_;
    std::exception_ptr pending_;
    bool ended_ = false;
    int result_ = 0;
};

// Tests see every template dialog once its modal run has started (the
// dialog is shown and its event loop runs), to fill and press controls.
using DialogObserver = std::function<void(TemplateDialog &)>;
void set_dialog_observer(DialogObserver observer);

}  // namespace tess::platform::qt
