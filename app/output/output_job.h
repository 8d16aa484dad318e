// The output job: the one channel through which totals, reports, the
// source listing and scripts print.  One set of operations over three
// destinations: the printer (a QPrinter: a printer of the system, or a PDF
// file), the preview window (one recorded page at a time, with Next,
// Zoom, Cancel and Print), and the clipboard (the output's text, every
// cell preceded by a tab, lines ended by CR LF).
//
// Positions and sizes are device units of the printer, relative to the
// printable area's top left corner (after the margins).  At most one job
// is current: opening one remembers the current job and makes the new one
// current, closing it restores the remembered one.
//
// The printer: the profile's entry "device" of section "windows" (device,
// driver, port).  An entry whose driver is "PDF" or whose port ends in
// ".pdf" (either ignoring case) prints to a PDF file at the port's path
// (the default PDF path below when the port names no ".pdf" file).  An
// entry naming an installed printer prints there; otherwise the system's
// default printer; with no printer at all, a PDF file at the default PDF
// path: "tessary-output.pdf" in the user's documents folder (the home
// folder when there is none).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs/printer_context.h"
#include "app/environment/environment_model.h"

class QWidget;

namespace tess::app {

struct AppState;
struct OutputJob;  // owned by the output module between open and close

// Called at the top of every page that is drawn, with the job, so that the
// owner (a total, a report, a script's heading function) prints its
// headlines and column headings there.
using PageHeading = std::function<void(OutputJob &job)>;

struct OutputOptions {
    QWidget *owner = nullptr;            // the window the preview and dialogs belong to
    const void *owner_record = nullptr;  // the total or report printed; null for scripts
    PageHeading heading;                 // may be empty
    char page_range = 'A';               // 'A' all pages, 'F' from .. to
    int from_page = 1;
    int to_page = 1;
    int copies = 1;
    bool clipboard = false;
    bool preview = false;
    bool draft = false;
    std::string title;  // code page 1252; at most 32 characters are kept
};

// A line's pen: the style of Qt::PenStyle's first values (0 solid, 1 dash,
// 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none) and a width in device units.
struct OutputPen {
    int style = 0;
    int width = 1;
};

// Opens a job, or gives null when no printer context can be made or the
// clipboard's text file cannot be created (the user has been told).
OutputJob *open_output(AppState &app, const OutputOptions &options);
// Ends the last page and finishes the destination; true when the preview
// was left with its "Print" button (the owner then prints again to the
// printer).  The job is gone afterwards.
bool close_output(OutputJob *job);
// Registers release_output as the recovery's hook (app.parts).
void install_output(AppState &app);
// The current job, or null.
OutputJob *current_output();
// Closes the current job and the script's job without waiting for a
// preview button: what a recovery from an engine error does.
void release_output(AppState &app);

// Fonts on a job: fills the FontSpec's run fields (font object, average
// character width, line height) for the job's device from face, point
// size and style.  Without a face it takes parent's face, size and style,
// or without parent the printer's text face at 12 points.  In draft mode
// every font is the printer's own.
void realize_font(OutputJob &job, FontSpec &font, const FontSpec *parent);
// Deletes the font object a FontSpec holds; true when it had one.
bool release_font(FontSpec &font);

// Prints text (code page 1252) in a cell that starts at font.left:
// width 0 = font.column_width, -1 = the text's own extent plus one
// character; row height 0 = font.line_height; align 'L', 'C' or 'R'.
// Starts a new page first when one is pending or the row would not end
// above the printable bottom.  Returns the row height used.
int text_cell(OutputJob &job, const FontSpec &font, char align, std::string_view text, int width, int row_height);
// current y += height; with end_of_line the clipboard text gets CR LF.
void advance(OutputJob &job, int height, bool end_of_line);
// The next output starts a new page.
void eject(OutputJob &job);
// A line where it falls (no page check; not part of clipboard output).
void rule(OutputJob &job, int x1, int y1, int x2, int y2, OutputPen pen);
// Shrinks the printable area by margins in device units.
void set_margins(OutputJob &job, int left, int top, int right, int bottom);
// printable right = printable left + width.
void set_right_edge(OutputJob &job, int width);
// Aborted by the user or a write error, past the page range, or a printer error.
bool output_aborted(const OutputJob &job);

int current_x(const OutputJob &job);
int current_y(const OutputJob &job);
void set_x(OutputJob &job, int x);
void set_y(OutputJob &job, int y);
int printable_width(const OutputJob &job);
int printable_height(const OutputJob &job);
int page_number(const OutputJob &job);

// The font the printer script functions print with by default while a
// total or report lays out its job (its own default font); null restores
// the script default.
void set_default_font(OutputJob &job, const FontSpec *font);

// The job the printer script functions opened (POPEN), or null; a job
// remembers it at open and puts it back at close.
OutputJob *script_output();
void set_script_output(OutputJob *job);

// The PDF file the printer destination writes, or none when it prints to
// a printer of the system: entry is the profile's device entry, printer
// installed whether the printer it names (or, without entry or when that
// one is missing, the system's default printer) exists.
std::optional<std::string> pdf_target(const std::optional<DeviceEntry> &entry, bool printer_installed,
                                      const std::string &default_path);
// "tessary-output.pdf" in the user's documents folder, or the home folder.
std::string default_pdf_path();

}  // namespace tess::app
