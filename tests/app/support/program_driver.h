// A headless driver for the program: starts the frame (offscreen), sends
// command numbers and accelerator keys, reads menu items and the status
// line, answers message boxes from a script, and works the controls of
// the dialogs the program opens by id.
#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/app_state.h"
#include "app/shell/startup.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/message_box.h"

namespace tess::test {

struct MenuItemState {
    bool exists = false;
    bool enabled = false;
    bool checked = false;
    QString text;
};

class ProgramDriver {
public:
    // Starts the program as the entry point does, up to the message loop, with
    // the answers for the boxes that start-up itself may show.
    explicit ProgramDriver(std::vector<std::string> args = {}, app::StartOptions options = {},
                           std::vector<int> answers = {});
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver &) = delete;
    ProgramDriver &operator=(const ProgramDriver &) = delete;

    bool started() const { return started_; }
    app::AppState &app() { return app_; }

    // A WM_COMMAND from the menu, and an accelerator key.
    void send(int command);
    void press(const QKeySequence &key);
    // Lets queued events (posted commands, timers due now) run.
    void pump();

    // The menu as the user finds it on opening the bar (the rules applied).
    MenuItemState item(int command);
    bool popup_enabled(const QString &text);
    QString status_text() const;
    QString title() const;

    // Message boxes: answers are used oldest first; a box that finds the
    // script empty is recorded as unexpected and gets its default button.
    void answer(std::initializer_list<int> answers);
    const std::vector<platform::qt::MessageBoxRecord> &boxes() const { return boxes_; }
    int unexpected_boxes() const { return unexpected_; }

    // Dialogs: each step works one dialog the program runs, in order.
    using DialogStep = std::function<void(platform::qt::TemplateDialog &)>;
    void on_dialogs(std::initializer_list<DialogStep> steps);
    int unexpected_dialogs() const { return unexpected_dialogs_; }
    std::vector<QString> dialogs_seen() const { return dialogs_seen_; }

    // Whether the program posted the end of its message loop.
    bool quit_posted() const { return quit_posted_; }

private:
    app::AppState app_;
    bool started_ = false;
    bool quit_posted_ = false;
    std::deque<int> answers_;
    std::vector<platform::qt::MessageBoxRecord> boxes_;
    int unexpected_ = 0;
    std::deque<DialogStep> steps_;
    std::vector<QString> dialogs_seen_;
    int unexpected_dialogs_ = 0;
};

// List boxes worked as the user works them, by the line's text: the line
// is selected and the dialog told so (LBN_SELCHANGE); a double click then
// tells LBN_DBLCLK too.  False when no line has that text.
bool choose_item(platform::qt::TemplateDialog &d, int id, const QString &text);
bool double_click_item(platform::qt::TemplateDialog &d, int id, const QString &text);
// The lines of a list box, in order.
QStringList list_items(const platform::qt::TemplateDialog &d, int id);

}  // namespace tess::test
