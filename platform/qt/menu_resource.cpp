/*
 * Turns menu and accelerator scripts into plain structs, and menu structs into Qt menus. Each
 * parser first has tokenize split the whole script, then walks the tokens line by line through a
 * TokenCursor and stops at the first error, reported with a line number. parse_menu builds a tree
 * by recursing into every popup, and build_menu_bar later walks that tree the same way. The two
 * steps share no state: parsing needs no widget, and building expects a tree whose top level holds
 * popups.
 */
#include "platform/qt/menu_resource.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/qt/resource_lexer.h"

namespace tess::platform::qt {
namespace {

// Returns false in every case, so a parser can report and stop in one return statement. With a
// null error only the message is lost.
bool fail(QString *error, int line, const QString &why) {
    if (error)
        *error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return false;
}

// Reads the items of one popup up to its END.
bool parse_items(TokenCursor &cur, std::vector<MenuItem> &items, QString *error, bool top) {
    // Recursion shares cur by reference, so after an inner call has consumed its END the outer
    // loop carries on behind it. On failure items keeps the entries completed before the error,
    // but not the one being read.
    for (cur.skip_blank_lines(); !cur.done(); cur.skip_blank_lines()) {
        const Token word = cur.next();
        if (word.kind != Token::Word)
            return fail(error, word.line, QStringLiteral("expected POPUP, ITEM, SEPARATOR or END"));
        if (word.text == QLatin1String("END")) {
            if (top)
                return fail(error, word.line, QStringLiteral("END without POPUP"));
            // fail yields false, so the popup is accepted only when END stands alone on its line.
            return cur.at_end_of_line() || fail(error, word.line, QStringLiteral("text after END"));
        }
        MenuItem item;
        if (word.text == QLatin1String("SEPARATOR")) {
            item.kind = MenuItem::Separator;
        } else if (word.text == QLatin1String("POPUP")) {
            const Token text = cur.next();
            if (text.kind != Token::Text || !cur.at_end_of_line())
                return fail(error, word.line, QStringLiteral("POPUP needs one text"));
            item.kind = MenuItem::Popup;
            item.text = text.text;
            // The inner call has already filled in the error, so it is passed up unchanged and the
            // half-read popup is dropped with item.
            if (!parse_items(cur, item.items, error, false))
                return false;
        } else if (word.text == QLatin1String("ITEM")) {
            if (top)
                return fail(error, word.line, QStringLiteral("ITEM outside a POPUP"));
            const Token number = cur.next();
            const Token text = cur.next();
            if (number.kind != Token::Number || text.kind != Token::Text)
                return fail(error, word.line, QStringLiteral("ITEM needs a number and a text"));
            item.command = int(number.number);
            item.text = text.text;
            // Options may come in either order or be absent: ITEM 12 "Grid" GRAYED CHECKED sets
            // both flags.
            while (!cur.at_end_of_line()) {
                const Token flag = cur.next();
                if (flag.kind == Token::Word && flag.text == QLatin1String("CHECKED"))
                    item.checked = true;
                else if (flag.kind == Token::Word && flag.text == QLatin1String("GRAYED"))
                    item.grayed = true;
                else
                    return fail(error, flag.line, QStringLiteral("unknown item option %1").arg(flag.text));
            }
        } else {
            return fail(error, word.line, QStringLiteral("unknown word %1").arg(word.text));
        }
        // An ITEM at the top was refused earlier, so what this stops is a SEPARATOR directly on
        // the menu bar.
        if (top && item.kind != MenuItem::Popup)
            return fail(error, word.line, QStringLiteral("the menu bar holds popups only"));
        if (item.kind == MenuItem::Separator && !cur.at_end_of_line())
            return fail(error, word.line, QStringLiteral("text after SEPARATOR"));
        items.push_back(std::move(item));
    }
    // Running out of input is the normal end of the bar but an error inside a popup. The line
    // reported is that of the token at the cursor, not of the POPUP left open.
    if (!top)
        return fail(error, cur.peek().line, QStringLiteral("POPUP without END"));
    return true;
}

struct VirtualKey {
    const char *name;
    Qt::Key key;
};

// The names follow the Windows VK_ constants without their prefix, hence PRIOR for Page Up and
// NEXT for Page Down. They are matched with case.
constexpr VirtualKey kVirtualKeys[] = {
    {"INSERT", Qt::Key_Insert}, {"DELETE", Qt::Key_Delete},  {"HOME", Qt::Key_Home},     {"END", Qt::Key_End},
    {"PRIOR", Qt::Key_PageUp},  {"NEXT", Qt::Key_PageDown},  {"LEFT", Qt::Key_Left},     {"RIGHT", Qt::Key_Right},
    {"UP", Qt::Key_Up},         {"DOWN", Qt::Key_Down},      {"RETURN", Qt::Key_Return}, {"ESCAPE", Qt::Key_Escape},
    {"TAB", Qt::Key_Tab},       {"BACK", Qt::Key_Backspace}, {"F1", Qt::Key_F1},         {"F2", Qt::Key_F2},
    {"F3", Qt::Key_F3},         {"F4", Qt::Key_F4},          {"F5", Qt::Key_F5},         {"F6", Qt::Key_F6},
    {"F7", Qt::Key_F7},         {"F8", Qt::Key_F8},          {"F9", Qt::Key_F9},         {"F10", Qt::Key_F10},
    {"F11", Qt::Key_F11},       {"F12", Qt::Key_F12},
};

// When a popup text or command number occurs twice, emplace keeps the first entry. The later menu
// or action is still shown and still works, but a lookup in built does not find it.
void add_items(QMenu *menu, const std::vector<MenuItem> &items, BuiltMenu &built,
               const std::function<void(int)> &on_command) {
    for (const MenuItem &item : items) {
        switch (item.kind) {
        case MenuItem::Separator: menu->addSeparator(); break;
        case MenuItem::Popup: {
            QMenu *sub = menu->addMenu(item.text);
            built.popups.emplace(item.text, sub);
            add_items(sub, item.items, built, on_command);
            break;
        }
        case MenuItem::Command: {
            QAction *a = menu->addAction(item.text);
            a->setData(item.command);
            // Only an item that starts checked is made checkable here. Qt flips the mark of such
            // an action itself on a click, before triggered is emitted.
            if (item.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            a->setEnabled(!item.grayed);
            const int cmd = item.command;
            // The lambda keeps its own copies of the handler and the number, because the
            // references used here are gone by the time the user clicks.
            QObject::connect(a, &QAction::triggered, a, [on_command, cmd] { on_command(cmd); });
            built.commands.emplace(item.command, a);
            break;
        }
        }
    }
}

}  // namespace

bool parse_menu(const QString &script, std::vector<MenuItem> &out, QString *error) {
    std::vector<Token> tokens;
    if (!tokenize(script, tokens, error))
        return false;
    TokenCursor cur{tokens};
    // Cleared only after tokenizing worked: a lexical error leaves the caller's old contents, a
    // later error leaves the popups completed so far.
    out.clear();
    return parse_items(cur, out, error, true);
}

bool parse_accelerators(const QString &script, std::vector<Accelerator> &out, QString *error) {
    std::vector<Token> tokens;
    if (!tokenize(script, tokens, error))
        return false;
    TokenCursor cur{tokens};
    out.clear();
    for (cur.skip_blank_lines(); !cur.done(); cur.skip_blank_lines()) {
        const Token kind = cur.next();
        Accelerator acc;
        if (kind.kind == Token::Word && kind.text == QLatin1String("CHAR")) {
            const Token ch = cur.next();
            const Token number = cur.next();
            // A control character: "^S" is character code 19, Ctrl+S.
            if (ch.kind != Token::Text || ch.text.size() != 2 || ch.text[0] != u'^' || ch.text[1] < u'A' ||
                ch.text[1] > u'Z' || number.kind != Token::Number || !cur.at_end_of_line())
                return fail(error, kind.line, QStringLiteral("CHAR needs \"^A\" to \"^Z\" and a number"));
            acc.command = int(number.number);
            // Qt's letter keys are consecutive, so "^S" gives 'S' - 'A' = 18, and Key_A + 18 is
            // Key_S.
            acc.key =
                QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_A + (ch.text[1].unicode() - 'A'))));
            acc.written = ch.text;
        } else if (kind.kind == Token::Word && kind.text == QLatin1String("VIRTKEY")) {
            const Token name = cur.next();
            const Token number = cur.next();
            if (name.kind != Token::Word || number.kind != Token::Number)
                return fail(error, kind.line, QStringLiteral("VIRTKEY needs a key name and a number"));
            // Key_unknown marks "not found"; no entry of the table may use it as its key.
            Qt::Key key = Qt::Key_unknown;
            for (const VirtualKey &vk : kVirtualKeys)
                if (name.text == QLatin1String(vk.name))
                    key = vk.key;
            if (key == Qt::Key_unknown)
                return fail(error, kind.line, QStringLiteral("unknown key %1").arg(name.text));
            Qt::KeyboardModifiers mods;
            acc.written = name.text;
            while (!cur.at_end_of_line()) {
                const Token m = cur.next();
                if (m.kind == Token::Word && m.text == QLatin1String("CONTROL"))
                    mods |= Qt::ControlModifier;
                else if (m.kind == Token::Word && m.text == QLatin1String("SHIFT"))
                    mods |= Qt::ShiftModifier;
                else if (m.kind == Token::Word && m.text == QLatin1String("ALT"))
                    mods |= Qt::AltModifier;
                else
                    return fail(error, m.line, QStringLiteral("unknown modifier %1").arg(m.text));
                // Modifiers are kept in script order and the number is left out: VIRTKEY INSERT 7
                // CONTROL is written as "INSERT CONTROL".
                acc.written += u' ' + m.text;
            }
            acc.command = int(number.number);
            acc.key = QKeySequence(QKeyCombination(mods, key));
        } else {
            return fail(error, kind.line, QStringLiteral("expected CHAR or VIRTKEY"));
        }
        // Compares the resulting key, not its spelling, so INSERT with CONTROL SHIFT clashes with
        // INSERT with SHIFT CONTROL. One command may still have several keys.
        for (const Accelerator &other : out)
            if (other.key == acc.key)
                return fail(error, kind.line, QStringLiteral("key %1 bound twice").arg(acc.written));
        out.push_back(acc);
    }
    return true;
}

// The kind of the outermost entries is not looked at, since parse_menu lets only popups through
// there. The menus and actions belong to bar and its menus; BuiltMenu holds plain pointers that
// must not be used after those are deleted.
BuiltMenu build_menu_bar(QMenuBar *bar, const std::vector<MenuItem> &menu, const std::function<void(int)> &on_command) {
    BuiltMenu built;
    for (const MenuItem &popup : menu) {
        QMenu *m = bar->addMenu(popup.text);
        built.top.push_back(m);
        built.popups.emplace(popup.text, m);
        add_items(m, popup.items, built, on_command);
    }
    return built;
}

}  // namespace tess::platform::qt
