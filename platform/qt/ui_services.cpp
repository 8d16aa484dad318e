// Library text arrives in code page 1252 and owners as 16-bit window
// handles; both are turned into Qt's terms here.
#include "platform/qt/ui_services.h"

#include <QApplication>

#include "platform/qt/charset.h"
#include "platform/qt/message_box.h"
#include "platform/qt/progress_window.h"
#include "platform/qt/window_handles.h"

namespace tess::platform::qt {
namespace {

// The handle becomes a widget, null for 0 or a window that is gone, and both texts are converted
// before Qt sees them.
int ui_message_box(uint16_t owner, const char *text, const char *caption, unsigned style) {
    return message_box(window_from_handle(owner), from_ansi(text), from_ansi(caption), style);
}

// Passes the handle and the texts on unconverted. The functions below cast the window back to
// ProgressWindow, so they accept only what this one returned.
void *ui_progress_open(uint16_t owner, const char *caption, const char *source, const char *target, const char *message,
                       const char *total) {
    return progress_open(owner, caption, source, target, message, total);
}

int ui_bar_width(void *w) { return progress_bar_width(static_cast<ProgressWindow *>(w)); }
void ui_fill(void *w, int from, int to) { progress_fill(static_cast<ProgressWindow *>(w), from, to); }
void ui_clear(void *w) { progress_clear(static_cast<ProgressWindow *>(w)); }
void ui_texts(void *w, const char *m, const char *t) { progress_texts(static_cast<ProgressWindow *>(w), m, t); }
void ui_close(void *w) { progress_close(static_cast<ProgressWindow *>(w)); }
// Qt stacks override cursors, so each call with a nonzero value needs one later call with 0.
void ui_wait_cursor(int on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace

// The entries are positional: their order must follow the members of TessUiServices. Being static,
// the table stays valid for whoever keeps the reference.
const TessUiServices &qt_ui_services() {
    static const TessUiServices table = {
        ui_message_box, ui_progress_open, ui_bar_width, ui_fill, ui_clear, ui_texts, ui_close, ui_wait_cursor,
    };
    return table;
}

}  // namespace tess::platform::qt
