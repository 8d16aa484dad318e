// The program's string table: every message, caption and help text the
// program shows, by number, loaded from resources/strings.txt.
#pragma once

#include <QString>

#include <map>

namespace tess::platform::qt {

// Parses a string script: lines of a number and a quoted text.  A number
// given twice is an error, so that a slip in the script cannot silently
// replace a message.
bool parse_string_table(const QString &script, std::map<int, QString> &out, QString *error);

// Loads the program's table from path (":/strings.txt" when empty),
// replacing what was loaded before.
bool load_string_table(const QString &path, QString *error);

// The text of string n, or an empty text when there is none.
QString load_string(int n);
bool has_string(int n);

}  // namespace tess::platform::qt
