// Reading the fields of the Columns and Fonts dialogs: numbers as a dialog
// reads an unsigned number from a field, and texts in the code page that
// tables and the environment file keep (1252).
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tess::app {

// The field's text as an unsigned 16-bit number: blanks around it are
// passed over; anything else than digits, or a number above 65535, is no
// number.
std::optional<unsigned> field_number(const QString &text);

// The text in code page 1252; none when a character of it has no place in
// the code page (it would be stored as some other character).
std::optional<std::string> ansi_text(const QString &text);

// Message shown when a typed text cannot be stored.
constexpr int kMsgNotStorable = 199;

}  // namespace tess::app
