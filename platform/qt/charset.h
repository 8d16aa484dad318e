// The one place where the program crosses between the bytes of tables and
// of the library (Windows ANSI, code page 1252) and Qt's Unicode strings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tess::platform::qt {

// Bytes in code page 1252 as Unicode.  The five bytes that the code page
// leaves undefined map to the C1 control with the same number, so that a
// round trip keeps every byte.
QString from_ansi(std::string_view bytes);
QString from_ansi(const char *bytes);

// Unicode as code page 1252 bytes; a character the code page cannot hold
// becomes '?'.
std::string to_ansi(const QString &text);

}  // namespace tess::platform::qt
