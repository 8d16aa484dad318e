// The rules that enable and gray the frame's menu items, recomputed each
// time the menu bar opens and before an accelerator is translated.
#pragma once

#include <QString>

#include <map>

namespace tess::app {

struct AppState;

// The facts the rules look at, gathered from the program's state.
struct MenuFacts {
    bool has_databases = false;    // the database list is non-empty
    bool has_dialog_list = false;  // a dialog list exists
    bool has_functions = false;    // at least one function is defined
    bool running = false;
    bool designing = false;  // a design window exists
    bool design_has_controls = false;
    bool design_control_selected = false;  // a control other than the dialog itself
    bool browse_active = false;            // a browse window is active
    bool current_has_browse = false;       // the current database has a browse window
    bool current_has_index = false;        // an index is open in its work area
    bool current_record_shown = false;     // its window shows a row whose record number is not 0
    bool current_record_deleted = false;
    bool clipboard_open = true;     // the clipboard can be opened
    bool clipboard_dialog = false;  // it holds the program's dialog format
    bool clipboard_text = false;    // it holds text
};

// Names of the popups that the rules enable as a whole.
inline const QString kDialogsPopup = QStringLiteral("&Dialogs");
inline const QString kControlsPopup = QStringLiteral("&Controls\t^C");
inline const QString kRangePopup = QStringLiteral("&Range");

struct MenuRules {
    std::map<int, bool> items;       // the commands the rules decide
    std::map<QString, bool> popups;  // the popups they decide, by text
    bool delete_is_recall = false;   // Delete Record reads "&Recall Record" (string 182)
};

// The rules themselves: only the items they name are in the result.
MenuRules enabling_rules(const MenuFacts &facts);

MenuFacts gather_menu_facts(AppState &app);

// WM_INITMENU: applies the rules to the frame's menu.  An item is enabled
// when its rule holds, and an item the rules do not name always, except
// "&Skip Deleted", which Run and Close switch; a command whose part is not
// built yet stays offered and says so when chosen.  The "&Skip Deleted"
// check mark follows engine setting 4.
void apply_enabling_rules(AppState &app);

}  // namespace tess::app
