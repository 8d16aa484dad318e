#include "app/shell/frame_window.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdio>

#include "app/shell/commands.h"
#include "app/shell/event_guard.h"
#include "app/shell/menu_rules.h"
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
                         if (w)
                             app.last_browse = w;
                     }));
    // WM_CREATE: the status line with string 11800 in the profile's font.
    app.status_line = new StatusLine(frame);
    app.status_line->set_status_font(status_font(app));
    frame->set_status_line(app.status_line, frame->menu_bar_height() + 1);
    set_status_text(app, platform::qt::load_string(11800));
    update_frame_title(app);
    apply_enabling_rules(app);
    frame->resize(800, 600);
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
