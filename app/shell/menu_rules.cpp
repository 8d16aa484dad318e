/*
 * Works out which menu items can be chosen and puts the answer on the frame's menu.
 * apply_enabling_rules first has gather_menu_facts read the program's state, the clipboard and the
 * callbacks in app.parts into a MenuFacts. enabling_rules then turns these facts into maps of
 * commands and popups without touching a widget, so its result depends on the facts alone.
 */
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
namespace {

// The two texts of the Edit menu's delete item.
constexpr int kStrDeleteRecord = 181;  // "&Delete Record"
constexpr int kStrRecallRecord = 182;  // "&Recall Record"

}  // namespace

MenuRules enabling_rules(const MenuFacts &f) {
    MenuRules r;
    auto set = [&r](std::initializer_list<int> items, bool on) {
        for (int i : items)
            r.items[i] = on;
    };
    set({kCmdSave, kCmdSaveAs, kCmdFilter, kCmdFonts, kCmdColumns, kCmdPreface}, f.has_databases);
    r.popups[kDialogsPopup] = f.has_databases || f.has_dialog_list;
    set({kCmdDialogView}, f.has_dialog_list);
    set({kCmdDialogDelete, kCmdDialogRename, kCmdEndEditing}, f.designing);
    r.popups[kControlsPopup] = f.designing;
    set({kCmdDialogGroups}, f.designing && f.design_has_controls);
    set({kCmdTotal, kCmdReport, kCmdFunction}, f.has_databases);
    set({kCmdAttachDialog}, f.has_databases && f.has_dialog_list);
    // Key and the Range popup share this condition, as both need an index on the database whose
    // browse window is in use.
    const bool indexed = f.running && f.browse_active && f.current_has_browse && f.current_has_index;
    set({kCmdKey}, indexed);
    r.popups[kRangePopup] = indexed;
    set({kCmdTop, kCmdBottom, kCmdGoTo, kCmdLocate, kCmdScanRecords, kCmdCountRecords, kCmdSumExpressions, kCmdCopyTo,
         kCmdAppendFrom},
        f.running);
    set({kCmdClose, kCmdPack, kCmdPackMemos, kCmdRunTotal, kCmdRunReport}, f.running);
    set({kCmdRunFunction}, f.running && f.has_functions);
    set({kCmdRun}, !f.running && f.has_databases);
    // During a run, plain text can be pasted only while no dialog is being designed, whereas the
    // dialog format always can. With running, designing and only text on the clipboard, the result
    // is false; outside a run, text never counts.
    bool paste = false;
    if (f.running)
        paste = f.clipboard_open && (f.clipboard_dialog || (!f.designing && f.clipboard_text));
    else
        paste = f.clipboard_dialog;
    set({kCmdPaste}, paste);
    set({kCmdCut}, f.designing && f.design_control_selected);
    set({kCmdNewRecord}, f.browse_active);
    const bool record = f.running && f.browse_active && f.current_has_browse && f.current_record_shown;
    set({kCmdCopy}, record || f.designing);
    set({kCmdDeleteRecord}, record);
    // The deleted flag counts only together with a shown record, so the item reads as Delete
    // whenever it is grayed.
    r.delete_is_recall = record && f.current_record_deleted;
    return r;
}

MenuFacts gather_menu_facts(AppState &app) {
    MenuFacts f;
    f.has_databases = !app.env.databases.empty();
    f.has_dialog_list = !app.env.dialogs.empty();
    f.has_functions = !app.env.functions.empty();
    f.running = app.running > 0;
    f.designing = !app.design_window.isNull();
    f.browse_active = !app.active_browse.isNull();
    const int db = current_database(app);
    // The cast turns a negative index into a huge value, so the one comparison rejects both ends
    // before the element is read.
    f.current_has_browse =
        f.running && size_t(db) < app.env.databases.size() && app.env.databases[size_t(db)].browse_window != 0;
    // Calling an empty std::function would throw, so a fact whose callback is not set reads as
    // false.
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

void apply_enabling_rules(AppState &app) {
    if (!app.frame)
        return;
    const MenuFacts facts = gather_menu_facts(app);
    const MenuRules rules = enabling_rules(facts);
    for (const auto &[cmd, action] : app.frame->menu().commands) {
        if (cmd == kCmdSkipDeleted)
            continue;
        auto rule = rules.items.find(cmd);
        // A lookup with operator[] would insert false for a command without a rule and gray it;
        // find keeps it enabled.
        const bool allowed = rule == rules.items.end() || rule->second;
        action->setEnabled(allowed);
    }
    for (const auto &[text, on] : rules.popups)
        if (QMenu *m = app.frame->popup(text))
            m->menuAction()->setEnabled(on);
    if (QAction *del = app.frame->action(kCmdDeleteRecord))
        del->setText(platform::qt::load_string(rules.delete_is_recall ? kStrRecallRecord : kStrDeleteRecord));
    if (QAction *skip = app.frame->action(kCmdSkipDeleted)) {
        skip->setCheckable(true);
        // The engine pointer is tested before the call; without an engine the item is simply
        // unchecked.
        skip->setChecked(app.engine && DBGETDLL(app.engine, TESS_SET_SKIP_DELETED) != 0);
    }
}

}  // namespace tess::app
