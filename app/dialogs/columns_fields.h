// Reading the number fields of the Columns and Fonts dialogs as a dialog
// reads an unsigned number from a field.
#pragma once

#include <QString>

#include <optional>

namespace tess::app {

// The field's text as an unsigned 16-bit number: blanks around it are
// passed over; anything else than digits, or a number above 65535, is no
// number.
std::optional<unsigned> field_number(const QString &text);

}  // namespace tess::app
