// The program's private clipboard format for dialog definitions: a MIME
// type of its own, the same name in every copy of the program.
#pragma once

#include <QString>

namespace tess::platform::qt {

inline const QString kDialogClipboardFormat = QStringLiteral("application/x-tessary-cf-tessary-dlgbox");

}  // namespace tess::platform::qt
