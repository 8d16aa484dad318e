#include "app/shell/commands.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include "app/shell/about_box.h"
#include "app/shell/menu_rules.h"
#include "app/shell/messages.h"
#include "app/shell/recovery.h"
#include "app/shell/save_question.h"
#include "platform/qt/charset.h"
#include "platform/qt/clipboard_format.h"
#include "platform/qt/mdi_frame.h"
#include "tessdb.h"

namespace tess::app {
namespace {

void end_design(AppState &app) {
    if (app.parts.end_design && app.design_window)
        app.parts.end_design(app);
}

void close_run(AppState &app) {
    if (app.parts.close_run)
        app.parts.close_run(app);
}

// 102: Save.  An untitled environment goes through Save As; a named one
// is written over its file without asking.
void cmd_save(AppState &app, int) {
    if (app.env.databases.empty())
        return;
    const bool was_designing = !app.design_window.isNull();
    end_design(app);
    if (app.frame) {
        app.frame->setEnabled(true);
        app.frame->setFocus();
    }
    if (app.file_name == app.untitled)
        app.parts.save_as_dialog(app);
    else
        app.parts.save_to_file(app, app.file_path);
    if (was_designing && app.parts.resume_design)
        app.parts.resume_design(app);
}

// 103: Save As.
void cmd_save_as(AppState &app, int) {
    if (!app.env.databases.empty())
        app.parts.save_as_dialog(app);
}

void cmd_about(AppState &app, int) { run_about_box(app); }

// 105: New.
void cmd_new(AppState &app, int) {
    end_design(app);
    if (!ask_save_changes(app))
        return;
    close_run(app);
    discard_environment(app.env);
    app.dirty = false;
    app.current_database = 0;
    app.file_name = app.untitled;
    app.file_path.clear();
    update_frame_title(app);
}

// 106: Exit.  The question is asked here, so the frame then goes without
// asking again.
void cmd_exit(AppState &app, int) {
    end_design(app);
    if (!ask_save_changes(app))
        return;
    close_run(app);
    if (app.frame)
        app.frame->destroy_frame();
}

// 123: Skip Deleted.
void cmd_skip_deleted(AppState &app, int) {
    if (!app.engine)
        return;
    const int16_t now = DBGETDLL(app.engine, TESS_SET_SKIP_DELETED) ? 0 : 1;
    DBSETDLL(app.engine, TESS_SET_SKIP_DELETED, now);
    if (QAction *a = app.frame ? app.frame->action(kCmdSkipDeleted) : nullptr) {
        a->setCheckable(true);
        a->setChecked(now != 0);
    }
}

void cmd_close(AppState &app, int) { close_run(app); }

void cmd_run(AppState &app, int) { app.parts.run(app); }

void cmd_not_implemented(AppState &app, int) { show_not_implemented(app); }

// 236 (Ctrl+C): only while a dialog is being designed, the "&Controls"
// popup opens at the design window's top-left corner.
void cmd_controls_popup(AppState &app, int) {
    if (!app.design_window || !app.frame)
        return;
    if (QMenu *m = app.frame->popup(kControlsPopup))
        m->exec(app.design_window->mapToGlobal(QPoint(0, 0)));
}

// 416: Paste.
void cmd_paste(AppState &app, int) {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;  // the clipboard cannot be opened
    if (data->hasFormat(platform::qt::kDialogClipboardFormat)) {
        const bool was_designing = !app.design_window.isNull();
        end_design(app);
        if (app.parts.paste_dialog)
            app.parts.paste_dialog(app, was_designing);
        return;
    }
    if (app.running > 0 && app.active_browse && app.parts.paste_text)
        app.parts.paste_text(app);
}

void cmd_window(AppState &app, int command) {
    if (!app.frame)
        return;
    switch (command) {
    case kCmdTile: app.frame->tile(); break;
    case kCmdCascade: app.frame->cascade(); break;
    case kCmdArrangeIcons: app.frame->arrange_icons(); break;
    case kCmdCloseAll:
        end_design(app);
        close_run(app);
        break;
    default: break;
    }
}

// The commands of the program's own table: the menu's items, the keys of
// the accelerator table, and the commands reached only by a WM_COMMAND
// sent to the frame.  Any other number is the frame's (the window list).
bool program_command(AppState &app, int command) {
    switch (command) {
    case kCmdNotImplemented:
    case kCmdHelpIndex:
    case kCmdHelpKeys:
    case kCmdHelpOnHelp: return true;
    default: break;
    }
    if (!app.frame)
        return false;
    if (app.frame->action(command))
        return true;
    for (const auto &a : app.frame->accelerators())
        if (a.command == command)
            return true;
    return false;
}

// An item can be chosen when it and every popup around it are enabled.
bool reachable(QAction *a) {
    if (!a->isEnabled())
        return false;
    for (QObject *o : a->associatedObjects())
        if (auto *m = qobject_cast<QMenu *>(o))
            return reachable(m->menuAction());
    return true;
}

}  // namespace

void show_not_implemented(AppState &app) {
    show_text(app, QStringLiteral("Sorry! This option is not implemented yet"), TESS_MB_OK | TESS_MB_ICONASTERISK);
}

void set_command_handler(AppState &app, int command, CommandHandler handler) {
    if (handler)
        app.commands[command] = std::move(handler);
    else
        app.commands.erase(command);
}

void install_frame_commands(AppState &app) {
    set_command_handler(app, kCmdSave, cmd_save);
    set_command_handler(app, kCmdSaveAs, cmd_save_as);
    set_command_handler(app, kCmdAbout, cmd_about);
    set_command_handler(app, kCmdNew, cmd_new);
    set_command_handler(app, kCmdExit, cmd_exit);
    set_command_handler(app, kCmdSkipDeleted, cmd_skip_deleted);
    set_command_handler(app, kCmdClose, cmd_close);
    set_command_handler(app, kCmdRun, cmd_run);
    set_command_handler(app, kCmdNotImplemented, cmd_not_implemented);
    set_command_handler(app, kCmdControlsPopup, cmd_controls_popup);
    set_command_handler(app, kCmdPaste, cmd_paste);
    for (int c : {kCmdTile, kCmdCascade, kCmdCloseAll, kCmdArrangeIcons})
        set_command_handler(app, c, cmd_window);
}

bool command_available(AppState &app, int command) {
    if (!app.commands.count(command))
        return false;
    const PartHooks &p = app.parts;
    // Commands whose handler is the frame's but whose work is another
    // part's are built only once that part is there.
    switch (command) {
    case kCmdSave: return p.save_as_dialog && p.save_to_file;
    case kCmdSaveAs: return bool(p.save_as_dialog);
    case kCmdClose: return bool(p.close_run);
    case kCmdRun: return bool(p.run);
    case kCmdPaste: {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasFormat(platform::qt::kDialogClipboardFormat))
            return bool(p.paste_dialog);
        return bool(p.paste_text);
    }
    default: return true;
    }
}

void dispatch_command(AppState &app, int command) {
    auto it = app.commands.find(command);
    if (it == app.commands.end() && !program_command(app, command)) {
        if (app.frame)
            app.frame->default_command(command);
        return;
    }
    // A command of the program whose part is not there yet says so.
    // The handler is a copy: it may replace its own entry.
    const CommandHandler handler = command_available(app, command) ? it->second : cmd_not_implemented;
    run_recovering(app, [&] { handler(app, command); });
}

void accelerator_command(AppState &app, int command) {
    app.ctrl_down = false;
    app.shift_down = false;
    apply_enabling_rules(app);
    // A grayed item's key does nothing, nor does the key of an item in a
    // grayed popup.
    if (QAction *a = app.frame ? app.frame->action(command) : nullptr; a && !reachable(a))
        return;
    dispatch_command(app, command);
}

void update_frame_title(AppState &app) {
    if (app.frame)
        app.frame->setWindowTitle(QStringLiteral("%1 - %2").arg(app.app_name, app.file_name));
}

int current_database(AppState &app) {
    if (app.current_database < 0 || size_t(app.current_database) >= app.env.databases.size())
        app.current_database = 0;
    return app.current_database;
}

}  // namespace tess::app
