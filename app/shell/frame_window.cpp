#include "app/shell/frame_window.h"

#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>

#include <cstdio>

#include "app/shell/commands.h"
#include "app/shell/desktop_settings.h"
#include "app/shell/event_guard.h"
#include "app/shell/menu_rules.h"
#include "app/shell/recent_files.h"
#include "app/shell/recovery.h"
#include "app/shell/save_question.h"
#include "app/shell/status_line.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/resource_lexer.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

bool load_menu(std::vector<platform::qt::MenuItem> &menu, std::vector<platform::qt::Accelerator> &keys) {
    QString script, error;
    if (!platform::qt::read_resource_text(QStringLiteral(":/menu.txt"), script, &error) ||
        !platform::qt::parse_menu(script, menu, &error) ||
        !platform::qt::read_resource_text(QStringLiteral(":/accelerators.txt"), script, &error) ||
        !platform::qt::parse_accelerators(script, keys, &error)) {
        std::fprintf(stderr, "tessary: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Every message of the frame that the program handles runs through the
// event guard: commands and accelerators reach the engine, and so do the
// close (the save question), the menu's rules and the end of the frame
// through the parts they call.
platform::qt::FrameHandlers frame_handlers(AppState &app) {
    platform::qt::FrameHandlers h;
    // A close whose question failed keeps the frame.
    h.close = [&app] { return guard_event(app, false, [&app] { return frame_close_requested(app); }); };
    h.command = guarded(app, [&app](int cmd) { dispatch_command(app, cmd); });
    h.accelerator = guarded(app, [&app](int cmd) { accelerator_command(app, cmd); });
    h.init_menu = guarded(app, [&app] { apply_enabling_rules(app); });
    h.key = [&app](QKeyEvent *e) {
        // A key whose handler failed counts as taken.
        return guard_event(app, true, [&app, e] {
            // Esc asks the long loops to stop.
            if (e->key() == Qt::Key_Escape) {
                app.abort = true;
                return true;
            }
            return false;
        });
    };
    h.destroyed = guarded(app, [&app] {
        // Its size and place are remembered for the next run.
        if (app.frame)
            save_frame_geometry(app.frame);
        // The status line goes with the frame, and the message loop ends.
        if (app.status_line) {
            app.status_line->deleteLater();
            app.status_line = nullptr;
        }
        if (app.quit)
            app.quit(0);
    });
    return h;
}

QStringList local_files(const QMimeData *data) {
    QStringList files;
    if (data)
        for (const QUrl &url : data->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile());
    return files;
}

// An environment file dropped on the frame opens as by Open, once the
// drop is over: the save question and the run need an event loop of
// their own.
class FrameDrops : public QObject {
public:
    FrameDrops(AppState &app, QWidget *frame) : QObject(frame), app_(app) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *d = static_cast<QDropEvent *>(e);
            if (environment_file_of(local_files(d->mimeData())).isEmpty())
                return false;
            d->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto *d = static_cast<QDropEvent *>(e);
            const QString file = environment_file_of(local_files(d->mimeData()));
            if (file.isEmpty())
                return false;
            d->acceptProposedAction();
            AppState &app = app_;
            QTimer::singleShot(0, app.frame, guarded(app, [&app, file] {
                                   run_recovering(app, [&] { open_environment_file(app, file.toStdString()); });
                               }));
            return true;
        }
        default: return false;
        }
    }

private:
    AppState &app_;
};

}  // namespace

bool create_frame(AppState &app) {
    std::vector<platform::qt::MenuItem> menu;
    std::vector<platform::qt::Accelerator> keys;
    if (!load_menu(menu, keys))
        return false;
    auto *frame = new platform::qt::MdiFrame(frame_handlers(app));
    frame->setObjectName(app.class_base);
    frame->setWindowIcon(QIcon(QStringLiteral(":/icons/tessary.png")));
    app.frame = frame;
    frame->set_menu(menu, kWindowMenuPosition);
    frame->set_accelerators(keys);
    // The active MDI child is the active browse window.
    QObject::connect(frame->mdi(), &QMdiArea::subWindowActivated, frame, guarded(app, [&app](QMdiSubWindow *w) {
                         app.active_browse = w;
                         if (w) {
                             app.last_browse = w;
                             connect_system_menu_help(app, w->systemMenu());
                         }
                     }));
    // The help texts of the menu on the status line, and the recent files.
    connect_menu_help(app);
    refresh_recent_menu(app);
    // F1, as on every desktop, opens the manual's index.
    auto *help_key = new QShortcut(QKeySequence(Qt::Key_F1), frame);
    help_key->setContext(Qt::WindowShortcut);
    QObject::connect(help_key, &QShortcut::activated, frame,
                     guarded(app, [&app] { dispatch_command(app, kCmdHelpIndex); }));
    frame->setAcceptDrops(true);
    frame->installEventFilter(new FrameDrops(app, frame));
    // WM_CREATE: the status line with string 11800 in the profile's font.
    app.status_line = new StatusLine(frame);
    app.status_line->set_status_font(status_font(app));
    frame->set_status_line(app.status_line, frame->menu_bar_height() + 1);
    set_status_text(app, platform::qt::load_string(11800));
    update_frame_title(app);
    apply_enabling_rules(app);
    restore_frame_geometry(frame);
    frame->show();
    return true;
}

bool frame_close_requested(AppState &app) {
    if (app.output_active)
        return false;
    if (app.parts.end_design && app.design_window)
        app.parts.end_design(app);
    if (!ask_save_changes(app))
        return false;
    if (app.parts.close_run)
        app.parts.close_run(app);
    return true;
}

void destroy_frame_window(AppState &app) {
    if (!app.frame)
        return;
    platform::qt::MdiFrame *frame = app.frame;
    if (!frame->destroying() && frame->isVisible())
        frame->destroy_frame();
    app.status_line = nullptr;
    app.frame = nullptr;
    delete frame;
}

}  // namespace tess::app
