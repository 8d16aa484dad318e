// The inside of an output job, shared by the job's operations, its
// preview window and its "Printing" dialog; owners use output_job.h only.
#pragma once

#include <QFont>
#include <QLine>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPrinter>
#include <QRect>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <string>
#include <vector>

#include "app/output/output_job.h"

namespace tess::app {

class PreviewWindow;

// One drawing of a page, kept for the preview: a text in its cell or a
// line, in device units of the printer relative to the printable area.
struct PageItem {
    enum Kind { Text, Line } kind = Text;
    QRect cell;
    int flags = 0;  // Qt::AlignmentFlag | Qt::TextFlag of the text
    QString text;
    QFont font;
    QLine line;
    QPen pen;
};

// A page as the preview draws it.
struct RecordedPage {
    std::vector<PageItem> items;
};

// Draws a recorded page with painter, whose transformation maps device
// units of the printer to the target.
void paint_page(QPainter &painter, const RecordedPage &page);

enum class PreviewButton { None, Next, Zoom, Cancel, Print };

struct OutputJob {
    AppState *app = nullptr;
    OutputOptions options;

    bool new_page_pending = true;
    std::unique_ptr<QPrinter> printer;  // the device every font is measured for
    QPainter painter;                   // printer destination: drawing on the printer
    bool device_page_used = false;      // something went onto the printer's current sheet

    // Clipboard.
    std::unique_ptr<QTemporaryFile> text_file;
    QString text_file_name;

    // Preview.
    RecordedPage page;  // the page being laid out
    PreviewWindow *preview_window = nullptr;
    PreviewButton last_button = PreviewButton::None;
    bool waiting = false;  // the preview's nested loop waits for a button
    bool printed_from_preview = false;

    // Printer.
    QPointer<QWidget> printing_dialog;  // the modeless "PRINTING" dialog
    bool printer_error = false;         // the last escape failed

    // Printable area in device units, relative to the printer's origin.
    int physical_width = 0, physical_height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

    bool aborted = false;
    bool past_range = false;
    bool in_heading = false;
    bool closing = false;
    int x = 0, y = 0;
    int page_number = 0;

    QFont text_font;  // the printer's text face at 12 points (draft: every font)
    std::string text_face;
    const FontSpec *default_font = nullptr;  // a total's or report's, while it lays out
    FontSpec own_font;                       // the printer functions' default otherwise
    bool own_font_ready = false;
    CompiledText heading_call;  // a script job's heading: a call of the user function POPEN named

    OutputJob *previous = nullptr;
    OutputJob *previous_script = nullptr;
    bool previous_output_active = false;
    // The browse window active when the job opened: the preview and the
    // "Printing" dialog take the focus, and the window under them would
    // otherwise come back in creation order, not the one the user had.
    QPointer<QMdiSubWindow> previous_active_window;
    QString previous_status;
};

// Whether the job's current page is one that is drawn.
bool page_in_range(const OutputJob &job);

}  // namespace tess::app
