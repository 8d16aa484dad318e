// Menus and accelerator tables as the program's resource scripts give
// them (resources/menu.txt, resources/accelerators.txt), keyed by command
// number, and the Qt objects built from them.
#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace tess::platform::qt {

struct MenuItem {
    enum Kind { Command, Separator, Popup } kind = Command;
    int command = 0;              // Command only
    QString text;                 // Command and Popup: the text as shown, "&" and "\t" included
    bool checked = false;         // the item starts with a check mark
    bool grayed = false;          // the item starts grayed
    std::vector<MenuItem> items;  // Popup only
};

// Script: POPUP "text" ... END, ITEM number "text" [CHECKED] [GRAYED],
// SEPARATOR.  Returns the top-level popups.
bool parse_menu(const QString &script, std::vector<MenuItem> &out, QString *error);

struct Accelerator {
    int command = 0;
    QKeySequence key;
    QString written;  // the key as written in the script ("^S", "INSERT CONTROL")
};

// Script: CHAR "^X" number (a control character, Ctrl+letter), or
// VIRTKEY name number [CONTROL] [SHIFT] [ALT].
bool parse_accelerators(const QString &script, std::vector<Accelerator> &out, QString *error);

// What building a menu bar leaves behind: the action of every command
// and every popup, so that enabling rules can reach them by number or by
// the popup's own text.
struct BuiltMenu {
    std::map<int, QAction *> commands;
    std::vector<QMenu *> top;           // top-level popups in order
    std::map<QString, QMenu *> popups;  // every popup by its text
};

// Fills bar with the popups; each command's action carries its number in
// data() and calls on_command when triggered.
BuiltMenu build_menu_bar(QMenuBar *bar, const std::vector<MenuItem> &menu, const std::function<void(int)> &on_command);

}  // namespace tess::platform::qt
