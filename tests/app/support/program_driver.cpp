/*
 * Runs the real program inside the test process and stands in for its user. The constructor
 * installs one hook for message boxes and one for dialogs, then starts the program; each later
 * call applies a command or key and pumps the event queue, so its effects can be read at once. The
 * hooks take answers and dialog steps from two queues, oldest first, so a test must queue them
 * before it sends the command that opens the box or dialog. The destructor shuts the program down
 * before it takes the hooks away.
 */
#include "support/program_driver.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/commands.h"
#include "app/shell/menu_rules.h"
#include "app/shell/status_line.h"
#include "platform/qt/mdi_frame.h"
#include "tessdb.h"

namespace tess::test {

ProgramDriver::ProgramDriver(std::vector<std::string> args, app::StartOptions options, std::vector<int> answers)
    : answers_(answers.begin(), answers.end()) {
    // The hooks are set before start_program, since start-up itself may show boxes; the answers
    // passed in serve those.
    platform::qt::set_message_box_responder([this](const platform::qt::MessageBoxRecord &r) {
        boxes_.push_back(r);
        if (answers_.empty()) {
            ++unexpected_;
            return 0;
        }
        const int a = answers_.front();
        answers_.pop_front();
        return a;
    });
    platform::qt::set_dialog_observer([this](platform::qt::TemplateDialog &d) {
        dialogs_seen_.push_back(d.name());
        if (steps_.empty()) {
            ++unexpected_dialogs_;
            // An unscripted dialog is cancelled, otherwise the test would wait for a user who is
            // not there.
            d.end(platform::qt::IDCANCEL);
            return;
        }
        // The step leaves the queue before it runs: it may open a further dialog, which comes back
        // into this hook and must find the next step.
        DialogStep step = steps_.front();
        steps_.pop_front();
        step(d);
    });
    app_.quit = [this](int) { quit_posted_ = true; };
    started_ = app::start_program(app_, args, options);
    pump();
}

ProgramDriver::~ProgramDriver() {
    app::shutdown_program(app_);
    pump();
    platform::qt::set_message_box_responder(nullptr);
    platform::qt::set_dialog_observer(nullptr);
}

void ProgramDriver::send(int command) {
    // A WM_COMMAND reaches the dispatcher whatever the menu shows.
    app::dispatch_command(app_, command);
    pump();
}

void ProgramDriver::press(const QKeySequence &key) {
    if (app_.frame)
        app_.frame->press_key(key);
    pump();
}

void ProgramDriver::pump() {
    QApplication::processEvents();
    // processEvents alone may leave deleteLater objects alive when no event loop is running, so
    // their deletion is sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

MenuItemState ProgramDriver::item(int command) {
    MenuItemState s;
    if (!app_.frame)
        return s;
    // The rules run first because the actions otherwise show the state of the last time they were
    // applied.
    app::apply_enabling_rules(app_);
    QAction *a = app_.frame->action(command);
    if (!a)
        return s;
    s.exists = true;
    s.enabled = a->isEnabled();
    s.checked = a->isCheckable() && a->isChecked();
    s.text = a->text();
    return s;
}

bool ProgramDriver::popup_enabled(const QString &text) {
    if (!app_.frame)
        return false;
    app::apply_enabling_rules(app_);
    QMenu *m = app_.frame->popup(text);
    return m && m->menuAction()->isEnabled();
}

QString ProgramDriver::status_text() const { return app_.status_line ? app_.status_line->text() : QString(); }

QString ProgramDriver::title() const { return app_.frame ? app_.frame->windowTitle() : QString(); }

void ProgramDriver::answer(std::initializer_list<int> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void ProgramDriver::on_dialogs(std::initializer_list<DialogStep> steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
}

namespace {

int line_of(const platform::qt::TemplateDialog &d, int id, const QString &text) {
    for (int i = 0, n = d.item_count(id); i < n; ++i)
        if (d.item_text(id, i) == text)
            return i;
    return -1;
}

}  // namespace

bool choose_item(platform::qt::TemplateDialog &d, int id, const QString &text) {
    const int at = line_of(d, id, text);
    if (at < 0)
        return false;
    // Setting the selection from code is followed by an explicit notification, so that the dialog
    // reacts as it does to a click.
    d.set_selection(id, at);
    d.notify(id, platform::qt::LBN_SELCHANGE);
    return true;
}

bool double_click_item(platform::qt::TemplateDialog &d, int id, const QString &text) {
    if (!choose_item(d, id, text))
        return false;
    d.notify(id, platform::qt::LBN_DBLCLK);
    return true;
}

QStringList list_items(const platform::qt::TemplateDialog &d, int id) {
    QStringList out;
    for (int i = 0, n = d.item_count(id); i < n; ++i)
        out << d.item_text(id, i);
    return out;
}

}  // namespace tess::test
