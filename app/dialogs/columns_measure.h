// Compiling and measuring a database's columns for its browse window: at
// Run for every main database, and after the Columns dialog changed the
// columns of a database that is being browsed.
#pragma once

#include <QFont>
#include <QFontMetrics>

#include <string>
#include <string_view>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// A value of the language as the browse window shows it: a date as the
// local date text, a logical as "TRUE " or "FALSE" (strings 114, 113), a
// binary number in 10 characters without decimals or in decimals + 11 with
// them, any other value as it is.  value holds the bytes the interpreter
// delivered.
std::string result_text(const AppState &app, char type, int decimals, std::string_view value);

// For every column of db, disabled ones included, with the parser
// environment locked and db's work area selected: compiles the expression
// and the heading into their compiled slots, runs the heading and the
// expression on the current record and keeps the lengths of their texts as
// the heading and data lengths; a width of 0 becomes the greater of the
// two, a display width of 0 the width.  A heading without text (or with an
// empty one) shows nothing and measures 0.  False when a text does not
// compile or run; the compiler or interpreter has reported why, and the
// columns measured so far keep what they got.  The previously selected
// area is selected again afterwards.
bool compile_and_measure_columns(AppState &app, DatabaseEntry &db);

// Whether text compiles, for a dialog that refuses what would stop Run.
// A failure is reported by the compiler; a No to its question comes back
// here as a refusal instead of leaving the dialog.
bool expression_compiles(AppState &app, const std::string &text);

// The font db's browse window draws with: its font object, or the
// program's default font.
QFont browse_font(const DatabaseEntry &db);

// The width of the browse window's character, in which every horizontal
// size of the window is counted: the font's average character width, but
// at least a digit's.  A proportional font's average is often narrower
// than its digits, and a date or a number column as wide as its text
// would show it cut.
int browse_character_width(const QFontMetrics &metrics);

}  // namespace tess::app
