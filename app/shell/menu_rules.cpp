#include "app/shell/menu_rules.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>

#include "app/shell/app_state.h"
#include "app/shell/commands.h"
#include "platform/qt/clipboard_format.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {

MenuRules enabling_rules(const MenuFacts &f)
{
    MenuRules r;
    auto set = [&r](std::initializer_list<int> items, bool on) {
        for (int i : items)
            r.items[i] = on;
    };
    set({102, 103, 129, 202, 304, 218}, f.has_databases);
    r.popups[kDialogsPopup] = f.has_databases || f.has_dialog_list;
    set({503}, f.has_dialog_list);
    set({504, 243, 505}, f.designing);
    r.popups[kControlsPopup] = f.designing;
    set({506}, f.designing && f.design_has_controls);
    set({220, 222, 224}, f.has_databases);
    set({306}, f.has_databases && f.has_dialog_list);
    const bool indexed = f.running && f.browse_active && f.current_has_browse && f.current_has_index;
    set({206}, indexed);
    r.popups[kRangePopup] = indexed;
    set({113, 116, 204, 215, 209, 210, 211, 212, 213}, f.running);
    set({128, 111, 117, 219, 221}, f.running);
    set({223}, f.running && f.has_functions);
    set({207}, !f.running && f.has_databases);
    bool paste = false;
    if (f.running)
        paste = f.clipboard_open && (f.clipboard_dialog || (!f.designing && f.clipboard_text));
    else
        paste = f.clipboard_dialog;
    set({416}, paste);
    set({502}, f.designing && f.design_control_selected);
    set({414}, f.browse_active);
    const bool record = f.running && f.browse_active && f.current_has_browse && f.current_record_shown;
    set({415}, record || f.designing);
    set({240}, record);
    r.delete_is_recall = record && f.current_record_deleted;
    return r;
}

MenuFacts gather_menu_facts(AppState &app)
{
    MenuFacts f;
    f.has_databases = !app.env.databases.empty();
    f.has_dialog_list = !app.env.dialogs.empty();
    f.has_functions = !app.env.functions.empty();
    f.running = app.running > 0;
    f.designing = !app.design_window.isNull();
    f.browse_active = !app.active_browse.isNull();
    const int db = current_database(app);
    f.current_has_browse = f.running && size_t(db) < app.env.databases.size() &&
                           app.env.databases[size_t(db)].browse_window != 0;
    auto ask = [&app](const std::function<bool(AppState &)> &fact) { return fact && fact(app); };
    f.current_has_index = ask(app.parts.current_has_index);
    f.current_record_shown = ask(app.parts.current_record_shown);
    f.current_record_deleted = ask(app.parts.current_record_deleted);
    f.design_has_controls = ask(app.parts.design_has_controls);
    f.design_control_selected = ask(app.parts.design_control_selected);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    f.clipboard_open = data != nullptr;
    f.clipboard_dialog = data && data->hasFormat(platform::qt::kDialogClipboardFormat);
    f.clipboard_text = data && data->hasText();
    return f;
}

void apply_enabling_rules(AppState &app)
{
    if (!app.frame)
        return;
    const MenuFacts facts = gather_menu_facts(app);
    const MenuRules rules = enabling_rules(facts);
    for (const auto &[cmd, action] : app.frame->menu().commands) {
        if (cmd == kCmdSkipDeleted)
            continue;
        auto rule = rules.items.find(cmd);
        const bool allowed = rule == rules.items.end() || rule->second;
        action->setEnabled(allowed && command_available(app, cmd));
    }
    for (const auto &[text, on] : rules.popups)
        if (QMenu *m = app.frame->popup(text))
            m->menuAction()->setEnabled(on);
    if (QAction *del = app.frame->action(kCmdDeleteRecord))
        del->setText(platform::qt::load_string(rules.delete_is_recall ? 182 : 181));
    if (QAction *skip = app.frame->action(kCmdSkipDeleted)) {
        skip->setCheckable(true);
        skip->setChecked(app.engine && DBGETDLL(app.engine, 4) != 0);
    }
}

void set_run_menu_state(AppState &app, bool running)
{
    if (!app.frame)
        return;
    for (int cmd : {207, 219, 221, 223})
        if (QAction *a = app.frame->action(cmd))
            a->setEnabled(!running && command_available(app, cmd));
    for (int cmd : {128, 111, 117, 206, 113, 116, 123, 204, 215, 415, 416, 414, 218})
        if (QAction *a = app.frame->action(cmd))
            a->setEnabled(running && command_available(app, cmd));
    if (QMenu *range = app.frame->popup(kRangePopup))
        range->menuAction()->setEnabled(running);
}

}  // namespace tess::app
