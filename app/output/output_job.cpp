/*
 * Lays out text cells and ruled lines page by page and sends them to a temporary text file bound
 * for the clipboard, a preview window that paints recorded items, or a QPrinter, which may write a
 * PDF. open_output hands the caller a job, text_cell places text and starts pages, advance moves
 * down the page, and close_output ends the last page and frees the job. Jobs nest: each remembers
 * the one current before it and the program state it changed, so they are closed newest first.
 * Pages outside a chosen range are still laid out, only not drawn, which keeps the numbering
 * right.
 */
#include "app/output/output_job.h"

#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/dialogs/fonts_create.h"
#include "app/output/output_job_state.h"
#include "app/output/output_windows.h"
#include "app/shell/app_state.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "app/shell/status_line.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kStrLowMemory = 102;     // "Low Memory, process cannot be executed"
constexpr int kStrCreateError = 121;   // "Error on creating file %s"
constexpr int kStrWriteError = 122;    // "Error on writing file %s"
constexpr int kStrPageVariable = 153;  // "CURPAGE"
constexpr int kStrPrintingPage = 163;  // "Printing page %d."
constexpr int kStrPrintedTo = 176;     // "Printed to %s"
constexpr int kTextPointSize = 12;     // the printer's text face is used at this size
constexpr size_t kTitleMax = 32;
constexpr const char *kPdfDriver = "PDF";
constexpr const char *kPdfSuffix = ".pdf";
constexpr const char *kDefaultPdfName = "tessary-output.pdf";
constexpr const char *kTextFileTemplate = "$TXXXXXX";

// Neither pointer owns its job. g_current is the job opened last, linked to older ones through
// previous; g_script is set by set_script_output. close_output puts back the values both had when
// the job was opened.
OutputJob *g_current = nullptr;
OutputJob *g_script = nullptr;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: std::tolower is undefined for a negative char, which bytes
               // above 0x7F can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool ends_with_pdf(std::string_view port) {
    const std::string_view suffix = kPdfSuffix;
    // Strictly longer than the suffix, so a port that is just ".pdf" does not count as a file
    // name, while "out.PDF" does.
    return port.size() > suffix.size() && equal_ignoring_case(port.substr(port.size() - suffix.size()), suffix);
}

std::string page_variable_name() { return platform::qt::to_ansi(platform::qt::load_string(kStrPageVariable)); }

// The printer the profile chooses (see the header), or null when Qt
// cannot make one.
std::unique_ptr<QPrinter> make_printer() {
    const std::optional<DeviceEntry> entry = parse_device_entry(platform::profile_string("windows", "device", ""));
    QPrinterInfo info;
    if (entry)
        info = QPrinterInfo::printerInfo(platform::qt::from_ansi(entry->device));
    // A profile entry that names no installed printer falls back to the default one. pdf_target
    // therefore learns whether there is a printer at all, not whether the named one was found.
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    const std::optional<std::string> pdf = pdf_target(entry, !info.isNull(), default_pdf_path());
    std::unique_ptr<QPrinter> printer;
    if (pdf) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromLocal8Bit(pdf->c_str()));
    } else {
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    return printer->isValid() ? std::move(printer) : nullptr;
}

// Sets CURPAGE to the page number, replacing any variable of that name,
// or (page 0) deletes it.
void set_page_variable(OutputJob &job, int page) {
    if (!job.app || !job.app->parser_env)
        return;
    LockedEnvironment env(job.app->parser_env);
    if (!env.get())
        return;
    const std::string name = page_variable_name();
    // Any old variable is deleted first, so a new page number replaces it instead of adding a
    // second one. Page 0 stops after the deletion.
    const int16_t found = DBPARSERSEEKVAR(env.get(), name.c_str());
    if (found >= 0)
        DBPARSERDELETEVAR(env.get(), found);
    if (page > 0) {
        // The value is passed as the raw bytes of a double together with their size, so the int
        // has to be converted first.
        const double number = page;
        DBPARSERADDVAR(env.get(), name.c_str(), 'R', reinterpret_cast<const char *>(&number), int16_t(sizeof number),
                       0);
    }
}

void show_status(OutputJob &job, const QString &text) {
    if (job.app)
        set_status_text(*job.app, text);
}

void set_frame_enabled(AppState &app, bool enabled) {
    if (app.frame && app.frame->menuBar())
        app.frame->menuBar()->setEnabled(enabled);
}

// Ends the page that is laid out: the preview waits for its button, the
// printer goes on to a new sheet when the next page is drawn.
void end_page(OutputJob &job) {
    // Page number 0 means that no page has been started yet. Aborted jobs and pages outside the
    // range have nothing to wait for.
    if (job.page_number == 0 || job.aborted || !page_in_range(job))
        return;
    if (job.options.preview && !job.options.clipboard) {
        switch (wait_for_preview_button(job)) {
        case PreviewButton::Print:
            // Print also ends the preview job: the abort stops further drawing, and close_output
            // returns this flag, which tells its caller to print.
            job.printed_from_preview = true;
            job.aborted = true;
            break;
        case PreviewButton::Next: break;
        default: job.aborted = true; break;
        }
        // The recorded items belong to one page only, so they are dropped before the next page
        // records its own.
        job.page.items.clear();
    }
}

// Starts the next page; with heading, as a page that is printed on (not
// the forced page of close).
void new_page(OutputJob &job, bool heading) {
    // Must run before the number goes up, because it tests the range with the number of the page
    // being ended.
    end_page(job);
    job.x = 0;
    job.y = 0;
    ++job.page_number;
    job.new_page_pending = false;
    if (job.options.page_range == 'F' && job.page_number > job.options.to_page)
        job.past_range = true;
    // From close_output the work stops here: the last page has been ended, and no sheet, page
    // variable or heading is made for a page nobody prints on.
    if (!heading || job.aborted || job.past_range)
        return;
    // The painter already stands on a first sheet, so newPage is called only once a page in range
    // has used it. With a range of 2 to 3, page 1 takes no sheet, page 2 goes on the first one and
    // page 3 asks for another.
    if (page_in_range(job) && job.painter.isActive() && job.device_page_used) {
        if (!job.printer->newPage())
            job.printer_error = true;
    }
    if (page_in_range(job))
        job.device_page_used = true;
    // Set before the heading runs, so that an expression in the heading can already read the new
    // page number.
    set_page_variable(job, job.page_number);
    show_status(job, platform::qt::load_string(kStrPrintingPage).replace("%d", QString::number(job.page_number)));
    if (job.options.heading) {
        // While this is set, text_cell starts no new page, so a heading taller than the page
        // cannot call itself again. The Reset object clears it even when the heading throws.
        job.in_heading = true;
        struct Reset {
            OutputJob &job;
            ~Reset() { job.in_heading = false; }
        } reset{job};
        job.options.heading(job);
    }
}

// A pen's style number: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 (or any other) none.
Qt::PenStyle pen_style(int style) {
    switch (style) {
    case 0: return Qt::SolidLine;
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::NoPen;
    }
}

// Governs marks only, not positions: text_cell and advance move x and y on a page that is not
// drawn, so that page breaks fall in the same places.
bool drawing(const OutputJob &job) { return !output_aborted(job) && page_in_range(job); }

void write_text_file(OutputJob &job, const QByteArray &bytes) {
    if (!job.text_file || job.aborted)
        return;
    // A short write aborts the job. The test above then skips later writes, so the message appears
    // only once.
    if (job.text_file->write(bytes) != bytes.size()) {
        job.aborted = true;
        show_message(*job.app, kStrWriteError, TESS_MB_OK | TESS_MB_ICONHAND, job.text_file_name);
    }
}

// Puts the text file's whole text on the clipboard and deletes the file.
void finish_clipboard(OutputJob &job) {
    if (!job.text_file)
        return;
    // After writing, the file stands at its end; without the flush and the seek to 0, the read
    // would not give the whole text.
    job.text_file->flush();
    job.text_file->seek(0);
    QByteArray text;
    try {
        text = job.text_file->readAll();
    } catch (const std::bad_alloc &) {
        show_message(*job.app, kStrLowMemory, TESS_MB_OK | TESS_MB_ICONHAND);
        // With too little memory for the text, the file is dropped and the clipboard keeps what it
        // had.
        job.text_file.reset();
        return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(platform::qt::from_ansi(std::string_view(text.constData(), size_t(text.size()))));
    }
    job.text_file.reset();  // closes and removes the file
}

// Undoes what open did to the program's state.
void restore_state(OutputJob &job) {
    g_current = job.previous;
    g_script = job.previous_script;
    if (job.app) {
        job.app->output_active = job.previous_output_active;
        // The menu comes back only if no output was active when this job was opened; closing an
        // inner job leaves it disabled for the outer one.
        set_frame_enabled(*job.app, !job.previous_output_active);
        set_status_text(*job.app, job.previous_status);
        if (job.previous_active_window && job.app->frame && job.app->frame->mdi())
            job.app->frame->mdi()->setActiveSubWindow(job.previous_active_window);
    }
}

void measure_page(OutputJob &job) {
    // Only the sizes are taken from the printable rectangle. Its origin is left out because a
    // QPrinter's painter, unless set to full page, already starts at the printable corner.
    const QRect page = job.printer->pageLayout().paintRectPixels(job.printer->resolution());
    const QRect paper = job.printer->pageLayout().fullRectPixels(job.printer->resolution());
    job.physical_width = paper.width();
    job.physical_height = paper.height();
    job.left = 0;
    job.top = 0;
    job.right = page.width();
    job.bottom = page.height();
}

}  // namespace

bool page_in_range(const OutputJob &job) {
    // Both ends count, and a range type other than 'F' lets every page through.
    return job.options.page_range != 'F' ||
           (job.page_number >= job.options.from_page && job.page_number <= job.options.to_page);
}

std::optional<std::string> pdf_target(const std::optional<DeviceEntry> &entry, bool printer_installed,
                                      const std::string &default_path) {
    // The order decides: a port ending in ".pdf" is the target itself, then a driver named PDF
    // gives the default path, even when a printer is installed. Otherwise an installed printer
    // gives none, meaning real printing, and the default path is the last resort.
    if (entry && ends_with_pdf(entry->port))
        return entry->port;
    if (entry && equal_ignoring_case(entry->driver, kPdfDriver))
        return default_path;
    if (printer_installed)
        return std::nullopt;
    return default_path;
}

std::string default_pdf_path() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::homePath();
    // Encoded in the local 8-bit form, which make_printer decodes again with fromLocal8Bit.
    return QDir(dir).filePath(kDefaultPdfName).toLocal8Bit().toStdString();
}

OutputJob *open_output(AppState &app, const OutputOptions &options) {
    auto job = std::make_unique<OutputJob>();
    job->app = &app;
    job->options = options;
    // Taken before a preview window can open and become the active one, so that closing the job
    // returns to the window the user was in.
    if (app.frame && app.frame->mdi())
        job->previous_active_window = app.frame->mdi()->activeSubWindow();
    if (job->options.title.size() > kTitleMax)
        job->options.title.resize(kTitleMax);
    // Clipboard and preview jobs need a printer too: the page size and the font measurements come
    // from it.
    job->printer = make_printer();
    if (!job->printer)
        return nullptr;
    measure_page(*job);
    job->text_face = platform::qt::to_ansi(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    job->text_font = make_font(job->text_face, kTextPointSize, 0, job->printer.get());

    // Saved before the steps that can fail, but the matching globals are changed only at the end,
    // so the failure returns below need not put them back.
    job->previous = g_current;
    job->previous_script = g_script;
    job->previous_output_active = app.output_active;
    job->previous_status = app.status_text;

    // Clipboard wins when preview is also set; end_page keeps to the same order and waits for no
    // button then.
    if (options.clipboard) {
        job->text_file = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(kTextFileTemplate));
        if (!job->text_file->open()) {
            show_message(app, kStrCreateError, TESS_MB_OK | TESS_MB_ICONHAND, job->text_file->fileTemplate());
            return nullptr;
        }
        job->text_file_name = job->text_file->fileName();
    } else if (options.preview) {
        if (!open_preview_window(*job))
            return nullptr;
    } else {
        job->printer->setDocName(app.app_name + " - " + platform::qt::from_ansi(job->options.title));
        if (options.copies >= 2)
            job->printer->setCopyCount(options.copies);
        if (!job->painter.begin(job->printer.get())) {
            show_message(app, kStrCreateError, TESS_MB_OK | TESS_MB_ICONHAND,
                         job->printer->outputFileName().isEmpty() ? job->printer->printerName()
                                                                  : job->printer->outputFileName());
            return nullptr;
        }
        open_printing_dialog(*job);
    }

    g_current = job.get();
    app.output_active = true;
    set_frame_enabled(app, false);
    // Ownership passes to the caller here, and close_output takes it back.
    return job.release();
}

bool close_output(OutputJob *job) {
    if (!job)
        return false;
    // Frees the job on return, after the status text and the result have still been read from it.
    // The caller must not use the pointer afterwards.
    std::unique_ptr<OutputJob> owned(job);
    job->closing = true;
    // Called while the painter and the preview window still exist, because ending the last page
    // may have to wait for a preview button.
    new_page(*job, false);
    bool made_file = false;
    if (job->painter.isActive()) {
        // An aborted or failed printout is cancelled on the printer and is not reported as a made
        // file.
        if (job->printer_error || job->aborted)
            job->printer->abort();
        else
            made_file = !job->printer->outputFileName().isEmpty();
        job->painter.end();
    }
    close_printing_dialog(*job);
    close_preview_window(*job);
    finish_clipboard(*job);
    release_font(job->own_font);
    set_page_variable(*job, 0);
    // Puts back the old status text, so the message saying where the PDF went has to be set after
    // it.
    restore_state(*job);
    // Without a printer the output is a PDF file: say where it went, or
    // the command would seem to have done nothing.
    if (made_file && job->app)
        set_status_text(*job->app,
                        platform::qt::load_string(kStrPrintedTo).replace("%s", job->printer->outputFileName()));
    return job->printed_from_preview;
}

void install_output(AppState &app) { app.parts.release_output = release_output; }

OutputJob *current_output() { return g_current; }
OutputJob *script_output() { return g_script; }
void set_script_output(OutputJob *job) { g_script = job; }

void release_output(AppState &app) {
    // A job whose preview is waiting is still in use by the frames below
    // the wait: it is aborted and its wait ended, and its owner closes it.
    for (OutputJob *job : {g_script, g_current}) {
        if (job && job->waiting) {
            // Marked before the wait ends: even if the wait returns Next, end_page leaves the mark
            // set and the job draws nothing more.
            job->aborted = true;
            end_preview_wait(*job);
        }
    }
    // Each close_output makes the job's previous one current, so the loop works outwards through
    // the nested jobs until none is left or one is waiting.
    while (g_current && !g_current->waiting) {
        OutputJob *job = g_current;
        job->aborted = true;
        if (g_script == job)
            g_script = nullptr;
        close_output(job);
    }
    if (g_script && !g_script->waiting) {
        OutputJob *job = g_script;
        g_script = nullptr;
        job->aborted = true;
        close_output(job);
    }
    // If a waiting job remains, the flag stays up until its owner closes it.
    if (!g_current)
        app.output_active = false;
}

void realize_font(OutputJob &job, FontSpec &font, const FontSpec *parent) {
    std::string face = font.face.str();
    int size = font.point_size;
    unsigned style = font.style;
    // Face, size and style are inherited together. A font with no face but size 8, under a parent
    // of size 10, is measured at 10; its own size and style count only with a face of its own.
    if (face.empty()) {
        if (parent && !parent->face.empty()) {
            face = parent->face.str();
            size = parent->point_size;
            style = parent->style;
        } else {
            face = job.text_face;
            size = kTextPointSize;
            style = 0;
        }
    }
    if (size <= 0)
        size = kTextPointSize;
    // The old object is released before its handle is overwritten below, or it could no longer be
    // deleted.
    release_font(font);
    QFont qfont = job.text_font;
    if (!job.options.draft) {
        font.font_object = create_font(face, size, style, job.printer.get());
        if (const QFont *made = font_object(font.font_object))
            qfont = *made;
    }
    // Measured against the printer, so widths and heights are in the same device pixels as the
    // page size. In draft mode, or when no font object could be made, the text font is measured
    // instead.
    const QFontMetrics metrics(qfont, job.printer.get());
    font.char_width = int16_t(metrics.averageCharWidth());
    font.line_height = int16_t(metrics.height() + metrics.leading());
    font.printer_char_width = font.char_width;
    font.printer_line_height = font.line_height;
}

bool release_font(FontSpec &font) {
    // Looked up before the deletion, since afterwards there would be nothing left to find.
    const bool had = font_object(font.font_object) != nullptr;
    delete_font_object(font.font_object);
    return had;
}

// Draws one cell at the font's left edge and the job's current y, and returns the row height. It
// does not move y itself; that is left to advance, so several cells can share a row. A width of 0
// means the font's column width and a negative one the text's own width. With a page height of
// 1000, a row of 50 at y 950 already goes to a new page, while at 949 it stays.
int text_cell(OutputJob &job, const FontSpec &font, char align, std::string_view text, int width, int row_height) {
    const QFont *object = job.options.draft ? nullptr : font_object(font.font_object);
    const QFont &qfont = object ? *object : job.text_font;
    const QFontMetrics metrics(qfont, job.printer.get());
    const QString shown = platform::qt::from_ansi(text);
    if (row_height == 0)
        row_height = font.line_height ? font.line_height : metrics.height() + metrics.leading();
    // Remembered because width is overwritten next. For a text 120 wide at left 300 with a
    // character width of 10, the cell is 130 wide, but x ends at 420, directly behind the text.
    const bool width_was_own = width < 0;
    if (width == 0)
        width = font.column_width;
    else if (width < 0)
        width = metrics.horizontalAdvance(shown) + (font.char_width ? font.char_width : metrics.averageCharWidth());

    // A row that does not fit starts a new page; one taller than a whole
    // page is printed on the new page all the same.
    if (!job.in_heading && !output_aborted(job) && (job.new_page_pending || job.y + row_height >= job.bottom - job.top))
        new_page(job, true);

    const int x = font.left;
    const int advance_to = width_was_own ? x + metrics.horizontalAdvance(shown) : x + width;
    if (drawing(job)) {
        const QRect cell(x, job.y, width, row_height);
        int flags = Qt::AlignBottom | Qt::TextSingleLine | Qt::TextExpandTabs;
        flags |= align == 'C' ? Qt::AlignHCenter : align == 'R' ? Qt::AlignRight : Qt::AlignLeft;
        if (job.text_file) {
            // Each cell is written with a tab before it, the first included, and advance adds the
            // line end, so the clipboard gets tab-separated rows in the original bytes.
            QByteArray bytes(1, '\t');
            bytes.append(text.data(), qsizetype(text.size()));
            write_text_file(job, bytes);
        } else if (job.options.preview) {
            // Recorded without the margins, while the printer branch shifts its painter by left
            // and top; whoever paints the recorded page has to place it.
            job.page.items.push_back({PageItem::Text, cell, flags, shown, qfont, {}, {}});
            update_preview_window(job);
        } else if (job.painter.isActive()) {
            job.painter.save();
            job.painter.translate(job.left, job.top);
            job.painter.setFont(QFont(qfont, job.printer.get()));
            job.painter.setPen(Qt::black);
            job.painter.drawText(cell, flags, shown);
            job.painter.restore();
            let_printing_dialog_through(job);
        }
    }
    job.x = advance_to;
    return row_height;
}

void advance(OutputJob &job, int height, bool end_of_line) {
    job.y += height;
    if (end_of_line && drawing(job))
        write_text_file(job, QByteArray("\r\n"));
}

void eject(OutputJob &job) {
    // Only marks the page as full. The new page starts with the next text_cell outside a heading,
    // so two ejects in a row give one break and an eject at the very end gives no empty page.
    job.y = job.bottom - job.top;
    job.new_page_pending = true;
}

void rule(OutputJob &job, int x1, int y1, int x2, int y2, OutputPen pen) {
    if (!drawing(job) || job.text_file)
        return;
    QPen qpen(Qt::black);
    qpen.setStyle(pen_style(pen.style));
    // Width 0 is Qt's cosmetic pen, one pixel whatever the scale. The preview uses at least 1, so
    // that the line scales with the page.
    qpen.setWidth(std::max(pen.width, job.options.preview ? 1 : 0));
    const QLine line(x1, y1, x2, y2);
    if (job.options.preview) {
        job.page.items.push_back({PageItem::Line, {}, 0, {}, {}, line, qpen});
        update_preview_window(job);
    } else if (job.painter.isActive()) {
        job.painter.save();
        job.painter.translate(job.left, job.top);
        job.painter.setPen(qpen);
        job.painter.drawLine(line);
        job.painter.restore();
    }
}

// Margins are distances added to those already set, so a second call narrows the page further. On
// a page 2000 wide, 100 left and 100 right give edges at 100 and 1900. Negative values count as 0,
// and the right and bottom edges stop at the left and top ones.
void set_margins(OutputJob &job, int left, int top, int right, int bottom) {
    job.left += std::max(0, left);
    job.top += std::max(0, top);
    job.right = std::max(job.left, job.right - std::max(0, right));
    job.bottom = std::max(job.top, job.bottom - std::max(0, bottom));
}

// Measured from the current left edge, so it belongs after set_margins when both are used.
void set_right_edge(OutputJob &job, int width) { job.right = job.left + std::max(0, width); }

// True for a user's abort, for the end of the page range and for a printer error alike; callers
// that need to know which must look at the job's own flags.
bool output_aborted(const OutputJob &job) { return job.aborted || job.past_range || job.printer_error; }

int current_x(const OutputJob &job) { return job.x; }
int current_y(const OutputJob &job) { return job.y; }
void set_x(OutputJob &job, int x) { job.x = x; }
void set_y(OutputJob &job, int y) { job.y = y; }
int printable_width(const OutputJob &job) { return job.right - job.left; }
int printable_height(const OutputJob &job) { return job.bottom - job.top; }
int page_number(const OutputJob &job) { return job.page_number; }

// Only the pointer is kept, so the font must live as long as the job may use it.
void set_default_font(OutputJob &job, const FontSpec *font) { job.default_font = font; }

void paint_page(QPainter &painter, const RecordedPage &page) {
    // Items are painted in the order they were recorded, so later ones lie over earlier ones, and
    // each carries its own font or pen.
    for (const PageItem &item : page.items) {
        if (item.kind == PageItem::Text) {
            painter.setFont(item.font);
            painter.setPen(Qt::black);
            painter.drawText(item.cell, item.flags, item.text);
        } else {
            painter.setPen(item.pen);
            painter.drawLine(item.line);
        }
    }
}

}  // namespace tess::app
