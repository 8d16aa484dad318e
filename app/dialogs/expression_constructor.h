// "CONSTRUCTOR" (Expression Constructor): a dialog that helps to write an
// expression: the aliases of the environment's databases with their
// structure, the functions and the language's syntax with a help text for
// each, and the expression itself.  The zoom editor opens it on the text
// of an expression field.
#pragma once

#include <QString>
#include <QStringList>

#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the template.
enum ConstructorControl : int {
    kConstructorAliases = 2700,        // the environment's aliases
    kConstructorViewStructure = 2701,  // "&View Structure..."
    kConstructorEntries = 2702,        // "Functions/Language Syntax"
    kConstructorHelp = 2703,           // the selected entry's help text, read only
    kConstructorExpression = 2704,     // the expression being edited
};

// The list's entries: strings 9000, 9001, ... up to the first missing
// number; entry i's help text is string 10000 + i.
constexpr int kFirstConstructorEntry = 9000;
constexpr int kFirstConstructorHelp = 10000;
QStringList constructor_entries();

// What a double click on an entry puts into the expression: a function's
// or keyword's name with its "(", an operator word such as ".AND.", or
// nothing for the entries that show a form of the syntax.
QString constructor_insertion(const QString &entry);

// TESSARYEXPRESSIONCONSTRUCTOR: edits text.  1 on OK, text then holding
// the edited expression; 0 on Cancel, text left as it was.
int run_expression_constructor(AppState &app, QWidget *owner, QString &text);

}  // namespace tess::app
