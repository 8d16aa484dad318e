/*
 * Runs the dialog that composes an expression by double clicks on aliases and on function or
 * syntax entries. The init callback fills both lists; the command callback turns a double-clicked
 * line into the text to insert and puts it into the expression field. The work is done on a copy,
 * which replaces the caller's text only when the dialog ends with 1.
 */
#include "app/dialogs/expression_constructor.h"

#include <QPlainTextEdit>

#include "app/shell/commands.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

using platform::qt::TemplateDialog;

void show_help(TemplateDialog &d) {
    const int i = d.selection(kConstructorEntries);
    d.set_text(kConstructorHelp, i < 0 ? QString() : platform::qt::load_string(kFirstConstructorHelp + i));
}

void insert_text(TemplateDialog &d, const QString &text) {
    if (text.isEmpty())
        return;
    if (auto *e = qobject_cast<QPlainTextEdit *>(d.control(kConstructorExpression))) {
        // Goes in at the text cursor and replaces selected text; the focus then returns to the
        // field so that typing can go on.
        e->insertPlainText(text);
        e->setFocus();
    }
}

// The structure view comes with the data utilities; until then the
// program's own "not implemented" command answers.
void view_structure(AppState &app, TemplateDialog &d) {
    if (d.selection(kConstructorAliases) < 0)
        return;
    // When no command is registered under this id, the click does nothing.
    auto it = app.commands.find(kCmdNotImplemented);
    if (it != app.commands.end())
        it->second(app, kCmdNotImplemented);
}

}  // namespace

QStringList constructor_entries() {
    QStringList entries;
    // A gap ends the list: with 9000 to 9004 present and 9005 missing, string 9006 is not reached.
    for (int n = kFirstConstructorEntry; platform::qt::has_string(n); ++n)
        entries.push_back(platform::qt::load_string(n));
    return entries;
}

QString constructor_insertion(const QString &entry) {
    if (entry.isEmpty())
        return QString();
    const qsizetype paren = entry.indexOf(u'(');
    // "SUBSTR(text, start)" gives "SUBSTR(", which leaves the cursor where the first argument
    // goes.
    if (entry[0].isLetter() && paren > 0)
        return entry.left(paren + 1);
    // ".AND.", ".T." and the other dotted words.
    if (entry.size() > 2 && entry.front() == u'.' && entry.back() == u'.' && !entry.contains(u' '))
        return u' ' + entry + u' ';
    // A word without "(" ends here, as does a dotted text with a blank in it.
    return QString();
}

int run_expression_constructor(AppState &app, QWidget *owner, QString &text) {
    // The callbacks hold this copy by reference, which works because the modal run returns before
    // the copy goes out of scope.
    QString edited = text;
    platform::qt::DialogProc proc;
    proc.init = [&app, &edited](TemplateDialog &d) {
        for (const DatabaseEntry &db : app.env.databases)
            d.add_item(kConstructorAliases, platform::qt::from_ansi(db.alias.str()));
        for (const QString &entry : constructor_entries())
            d.add_item(kConstructorEntries, entry);
        // Stays disabled until a line of the alias list is selected.
        d.enable(kConstructorViewStructure, false);
        d.set_text(kConstructorExpression, edited);
        d.set_focus(kConstructorExpression);
    };
    proc.command = [&app, &edited](TemplateDialog &d, int id, int code) {
        switch (id) {
        // A double click on the alias CUST inserts "CUST->", ready for a field name.
        case kConstructorAliases:
            if (code == platform::qt::LBN_SELCHANGE)
                d.enable(kConstructorViewStructure, d.selection(kConstructorAliases) >= 0);
            else if (code == platform::qt::LBN_DBLCLK && d.selection(kConstructorAliases) >= 0)
                insert_text(d,
                            d.item_text(kConstructorAliases, d.selection(kConstructorAliases)) + QStringLiteral("->"));
            return true;
        case kConstructorEntries:
            if (code == platform::qt::LBN_SELCHANGE)
                show_help(d);
            else if (code == platform::qt::LBN_DBLCLK && d.selection(kConstructorEntries) >= 0)
                insert_text(d,
                            constructor_insertion(d.item_text(kConstructorEntries, d.selection(kConstructorEntries))));
            return true;
        case kConstructorViewStructure:
            if (code == platform::qt::BN_CLICKED)
                view_structure(app, d);
            return true;
        case platform::qt::IDOK:
            if (code != platform::qt::BN_CLICKED)
                return false;
            // Taken before the dialog ends, since the code after the modal run reads only this
            // copy and not the control.
            edited = d.text(kConstructorExpression);
            d.end(1);
            return true;
        case platform::qt::IDCANCEL:
            if (code != platform::qt::BN_CLICKED)
                return false;
            d.end(0);
            return true;
        default: return false;
        }
    };
    const int result = run_modal_dialog(app, owner, QStringLiteral("CONSTRUCTOR"), std::move(proc)) == 1 ? 1 : 0;
    if (result)
        text = edited;
    return result;
}

}  // namespace tess::app
