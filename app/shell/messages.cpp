/*
 * Both functions end in one message box on the frame; show_message first loads its string and
 * fills it in.
 */
#include "app/shell/messages.h"

#include <QWidget>

#include "platform/qt/mdi_frame.h"
#include "platform/qt/message_box.h"
#include "platform/qt/string_table.h"

namespace tess::app {

int show_text(AppState &app, const QString &text, unsigned style) {
    return platform::qt::message_box(app.frame, text, app.app_name, style);
}

int show_message(AppState &app, int n, unsigned style, const QString &arg) {
    QString text = platform::qt::load_string(n);
    // A null arg leaves "%s" standing; an empty one removes it.
    if (!arg.isNull())
        text.replace(QLatin1String("%s"), arg);
    return show_text(app, text, style);
}

}  // namespace tess::app
