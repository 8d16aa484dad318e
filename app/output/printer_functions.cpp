// A font as a character value of the language (56 bytes, little-endian):
//
//   offset  size  field
//        0     2  left edge of the column
//        2     2  average character width
//        4     2  column width
//        6     2  line height
//        8     2  (reserved for the output)
//       10    32  face name, NUL-filled
//       42     2  font object
//       44     2  point size
//       46     2  style bits (1 bold, 2 italic, 4 underline)
//       48     2  font in use
//       50     2  printer line height
//       52     2  printer character width
//       54     2  (reserved)
#include "app/output/printer_functions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "app/dialogs/fonts_create.h"
#include "app/output/output_job.h"
#include "app/output/output_job_state.h"
#include "app/run/run_expression.h"
#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/byte_order.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/window_styles.h"

namespace tess::app {
namespace {

// kFaceOffset plus kFaceSize gives 42, the offset of the font object, so these sizes and the
// literal offsets in encode_font and decode_font have to change together.
constexpr size_t kFontValueSize = 56;
constexpr size_t kFaceOffset = 10, kFaceSize = 32;
// One less than kFaceSize, so the longest name still leaves a NUL in the field.
constexpr size_t kFaceMax = 31;   // PCREATEFONT keeps this much of the name
constexpr size_t kTitleMax = 63;  // and POPEN of the title
constexpr int16_t kTypeMismatch = 507;
constexpr int kStrInvalid = 103;  // "Invalid Information"

// POPEN's controls.
enum PopenControl {
    kCopies = 1701,
    kAllPages = 1702,
    kFromTo = 1703,
    kFromPage = 1704,
    kToPage = 1705,
    kDraft = 1706,
    kPreview = 1707,
    kClipboard = 1708,
    kMarginLeft = 1709,
    kMarginTop = 1710,
    kMarginRight = 1711,
    kMarginBottom = 1712,
};

// --- Arguments ------------------------------------------------------------

int16_t pop_number(TessParserEnv *env, double &out) {
    // out is 0 after a mismatch and the item is freed on both paths, so a caller only has to pass
    // the error code on.
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    const bool numeric = item.type == 'N' || item.type == 'R';
    out = 0;
    if (numeric)
        DBPARSERGETNUMBER(env, &item, &out);
    DBPARSERFREETEMP(env, &item);
    return numeric ? 0 : kTypeMismatch;
}

// The fraction is dropped toward zero: 12.9 gives 12 and -0.5 gives 0.
int16_t pop_int(TessParserEnv *env, int &out) {
    double d = 0;
    const int16_t e = pop_number(env, d);
    out = int(d);
    return e;
}

// A character or memo argument; with item, where it came from (to write
// a variable back).
int16_t pop_text(TessParserEnv *env, std::string &out, TessValueItem *origin = nullptr) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    // The memo's text is fetched first because the copy below reads item.data and item.length.
    if (item.type == 'M')
        DBPARSERGETMEMO(env, &item);
    if (item.type != 'C' && item.type != 'M') {
        DBPARSERFREETEMP(env, &item);
        return kTypeMismatch;
    }
    // Copies by length, not up to the first NUL, because a font value holds zero bytes among its
    // 56. Null data or a length of 0 or less gives an empty string.
    out.assign(item.data ? item.data : "", item.data && item.length > 0 ? size_t(item.length) : 0);
    // Copied before the item is freed, so a caller must not read the data pointer of origin
    // afterwards. fn_setpfontheight_font uses just its origin, array and index.
    if (origin)
        *origin = item;
    DBPARSERFREETEMP(env, &item);
    return 0;
}

// Has no error path, unlike the number and text pops: whatever DBPARSERGETLOGICAL makes of the
// item is the answer.
bool pop_logical(TessParserEnv *env) {
    TessValueItem item{};
    DBPARSERPOP(env, &item);
    const bool on = DBPARSERGETLOGICAL(env, &item) != 0;
    DBPARSERFREETEMP(env, &item);
    return on;
}

void push_number(TessParserEnv *env, double value) { DBPARSERPUSHNUMBER(env, value, 0); }

// --- The job the functions act on ----------------------------------------

// The script's job, else the job of a running total or report.
OutputJob *target_job() { return script_output() ? script_output() : current_output(); }

// The default font of the functions on job: the total's or report's
// while it lays out, else the job's own (the printer's face, 12 points).
const FontSpec &default_font(OutputJob &job) {
    if (job.default_font)
        return *job.default_font;
    // The own font is realized on first use and the flag prevents a second time, so a height that
    // SETPFONTHEIGHT writes into it later is kept.
    if (!job.own_font_ready) {
        realize_font(job, job.own_font, nullptr);
        job.own_font_ready = true;
    }
    return job.own_font;
}

// The font a cfont argument holds, or the default font when it is no font.
FontSpec font_argument(OutputJob &job, const std::string &cfont) {
    // A cfont under 56 bytes does not decode, so the empty string left by the variants without a
    // font argument leads to the default font.
    FontSpec font;
    if (!decode_font(cfont, font))
        font = default_font(job);
    return font;
}

// Looks at the first letter alone, in either case: "center" gives C, "r" gives R, an empty or
// other text gives L. The cast is needed because toupper is undefined for negative char values.
char align_of(const std::string &align) {
    const char a = align.empty() ? 'L' : char(std::toupper(static_cast<unsigned char>(align[0])));
    return a == 'C' || a == 'R' ? a : 'L';
}

// Shared by the four PTEXT and PDRAWTEXT forms. Arguments come off the stack last one first, so a
// script writes col, text, align, width, cfont, less those its form does not take. Reordering the
// pops would change the language.
int16_t print_text(HostCall &c, bool drawn, bool with_font) {
    std::string cfont, align, text;
    int width = -1, col = 0;
    if (with_font)
        if (int16_t e = pop_text(c.env, cfont))
            return e;
    if (drawn) {
        if (int16_t e = pop_int(c.env, width))
            return e;
        if (int16_t e = pop_text(c.env, align))
            return e;
    }
    if (int16_t e = pop_text(c.env, text))
        return e;
    if (int16_t e = pop_int(c.env, col))
        return e;
    if (OutputJob *job = target_job()) {
        // font is a copy, so col replaces the left edge for this call alone; the left edge stored
        // in the cfont or the default font has no effect here.
        FontSpec font = font_argument(*job, cfont);
        font.left = int16_t(col);
        // width is still -1 here for the forms that take no width.
        text_cell(*job, font, drawn ? align_of(align) : 'L', text, width, 0);
    }
    push_empty(c.env);
    return 0;
}

// Pushes what a function of the job gives, or 0 without a job.
template <typename Get>
int16_t push_of_job(HostCall &c, Get get) {
    OutputJob *job = target_job();
    push_number(c.env, job ? double(get(*job)) : 0.0);
    return 0;
}

int16_t font_measure(HostCall &c, bool with_font, bool height) {
    std::string cfont;
    // Popped before the job is looked up, so the argument leaves the stack even when the answer is
    // 0.
    if (with_font)
        if (int16_t e = pop_text(c.env, cfont))
            return e;
    OutputJob *job = target_job();
    if (!job) {
        push_number(c.env, 0);
        return 0;
    }
    const FontSpec font = font_argument(*job, cfont);
    push_number(c.env, height ? font.line_height : font.char_width);
    return 0;
}

// TESSARYPRINTHEADING: runs the user function POPEN named, compiled once,
// under a recovery point of its own; a failure ends the heading quietly.
void print_heading(AppState &app, OutputJob &job) {
    NestedRecoveryPoint point(app.engine);
    if (!point.block())
        return;
    TessCatch(point.block(), [&] {
        LockedEnvironment env(app.parser_env);
        if (!env.get())
            return;
        // The text is unset until fn_popen stores it after open_output, and again after a failed
        // compile; in both cases nothing runs.
        if (!job.heading_call.text)
            return;
        // Empty code means not compiled yet. The first heading compiles and keeps the code in the
        // job, and the second goes straight to the execution. After a failed compile the text is
        // gone too, so later headings stop at the test above instead of compiling again.
        if (job.heading_call.code.empty() && !compile_slot(env.get(), job.heading_call)) {
            job.heading_call.code.clear();
            job.heading_call.text.reset();  // reported once; the heading stays empty
            return;
        }
        // The function's return value lands in this buffer and is dropped.
        char value[8];
        DBPARSEREXECUTE(env.get(), reinterpret_cast<const char *>(job.heading_call.code.data()), nullptr, 0, value,
                        sizeof value);
    });
}

// toInt gives 0 for blank or non-numeric text, so read_settings refuses a blank number of copies
// but takes a blank margin as 0.
int field_number(platform::qt::TemplateDialog &d, int id) { return d.text(id).trimmed().toInt(); }

void show_settings(platform::qt::TemplateDialog &d, const PrintSettings &s) {
    d.set_text(kCopies, QString::number(s.copies));
    // Both buttons follow the one character, so anything other than F shows as all pages.
    d.set_check(kAllPages, s.page_range != 'F');
    d.set_check(kFromTo, s.page_range == 'F');
    d.set_text(kFromPage, QString::number(s.from_page));
    d.set_text(kToPage, QString::number(s.to_page));
    d.set_check(kDraft, s.draft);
    d.set_check(kPreview, s.preview);
    d.set_check(kClipboard, s.clipboard);
    d.set_text(kMarginLeft, QString::number(s.margin_left));
    d.set_text(kMarginTop, QString::number(s.margin_top));
    d.set_text(kMarginRight, QString::number(s.margin_right));
    d.set_text(kMarginBottom, QString::number(s.margin_bottom));
}

// Reads the dialog into s; false (after "Invalid Information") when a
// number is out of place.
bool read_settings(AppState &app, platform::qt::TemplateDialog &d, PrintSettings &s) {
    // Filled apart from s and copied over after the checks, so a refused entry leaves the kept
    // settings as they were.
    PrintSettings r;
    r.copies = field_number(d, kCopies);
    r.page_range = d.check(kFromTo) ? 'F' : 'A';
    r.from_page = field_number(d, kFromPage);
    r.to_page = field_number(d, kToPage);
    r.draft = d.check(kDraft);
    r.preview = d.check(kPreview);
    r.clipboard = d.check(kClipboard);
    r.margin_left = field_number(d, kMarginLeft);
    r.margin_top = field_number(d, kMarginTop);
    r.margin_right = field_number(d, kMarginRight);
    r.margin_bottom = field_number(d, kMarginBottom);
    // The page numbers are checked for a range only: 3 to 5 and 4 to 4 pass, 5 to 3 and 0 to 2
    // fail. With all pages chosen they are stored as typed.
    const bool range_ok = r.page_range == 'A' || (r.from_page >= 1 && r.to_page >= r.from_page);
    if (r.copies < 1 || !range_ok || r.margin_left < 0 || r.margin_top < 0 || r.margin_right < 0 ||
        r.margin_bottom < 0) {
        show_message(app, kStrInvalid, TESS_MB_OK | TESS_MB_ICONEXCLAMATION);
        return false;
    }
    s = r;
    return true;
}

// The POPEN dialog; true on OK.
bool ask_print_settings(AppState &app) {
    platform::qt::DialogProc proc;
    proc.init = [](platform::qt::TemplateDialog &d) { show_settings(d, print_settings()); };
    proc.command = [&app](platform::qt::TemplateDialog &d, int id, int code) {
        if (code == platform::qt::BN_CLICKED && id == kPreview && d.check(kPreview))
            d.set_check(kClipboard, 0);  // preview and clipboard exclude each other
        // Just the box being switched on clears the other, so both can be off at once.
        if (code == platform::qt::BN_CLICKED && id == kClipboard && d.check(kClipboard))
            d.set_check(kPreview, 0);
        // When read_settings refuses, d.end is skipped and the dialog stays open with what was
        // typed; the command counts as handled either way.
        if (id == TESS_IDOK) {
            if (read_settings(app, d, print_settings()))
                d.end(TESS_IDOK);
            return true;
        }
        return false;
    };
    // The callbacks hold app by reference, which works because the dialog runs to its end inside
    // this call. Any result but OK leaves print_settings() unchanged.
    return run_modal_dialog(app, nullptr, "POPEN", proc) == TESS_IDOK;
}

}  // namespace

// One object made on the first call: the dialog writes into it through this reference and fn_popen
// reads the choices back from it.
PrintSettings &print_settings() {
    static PrintSettings settings;
    return settings;
}

std::string encode_font(const FontSpec &f) {
    // Starts zeroed, so the reserved bytes 54 and 55, which nothing below writes, come out as 0.
    std::array<unsigned char, kFontValueSize> b{};
    // The place in this list fixes the offset, i * 2, giving 0, 2, 4, 6 and 8; the order must
    // match the reads in decode_font.
    const int16_t words[] = {f.left, f.char_width, f.column_width, f.line_height, f.output_reserved};
    for (size_t i = 0; i < std::size(words); ++i)
        platform::put16(&b[i * 2], uint16_t(words[i]));
    std::memcpy(&b[kFaceOffset], f.face.bytes.data(), kFaceSize);
    platform::put16(&b[42], f.font_object);
    platform::put16(&b[44], uint16_t(f.point_size));
    platform::put16(&b[46], f.style);
    platform::put16(&b[48], f.font_in_use);
    platform::put16(&b[50], uint16_t(f.printer_line_height));
    platform::put16(&b[52], uint16_t(f.printer_char_width));
    return std::string(reinterpret_cast<const char *>(b.data()), b.size());
}

bool decode_font(std::string_view bytes, FontSpec &f) {
    // Too short a value is refused before f is touched. Of a longer one the first 56 bytes are
    // read and the rest ignored.
    if (bytes.size() < kFontValueSize)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    f = FontSpec{};
    f.left = int16_t(platform::get16(b));
    f.char_width = int16_t(platform::get16(b + 2));
    f.column_width = int16_t(platform::get16(b + 4));
    f.line_height = int16_t(platform::get16(b + 6));
    f.output_reserved = int16_t(platform::get16(b + 8));
    std::memcpy(f.face.bytes.data(), b + kFaceOffset, kFaceSize);
    // The bytes come from a script and may fill all 32 places, so the last is forced to NUL to end
    // the name inside the field.
    f.face.bytes[kFaceSize - 1] = '\0';
    f.font_object = platform::get16(b + 42);
    f.point_size = int16_t(platform::get16(b + 44));
    f.style = platform::get16(b + 46);
    f.font_in_use = platform::get16(b + 48);
    f.printer_line_height = int16_t(platform::get16(b + 50));
    f.printer_char_width = int16_t(platform::get16(b + 52));
    return true;
}

// A script writes title, heading, width; they are popped from the right. The answer is true only
// when a job was opened, while an argument of the wrong type returns an error code instead.
int16_t fn_popen(HostCall &c) {
    std::string title, heading;
    int width = 0;
    if (int16_t e = pop_int(c.env, width))
        return e;
    if (int16_t e = pop_text(c.env, heading))
        return e;
    if (int16_t e = pop_text(c.env, title))
        return e;
    // Tested from left to right, so the dialog does not appear while a script's job or that of a
    // total or report is open.
    if (script_output() || current_output() || !ask_print_settings(c.app)) {
        DBPARSERPUSHLOGICAL(c.env, 0);
        return 0;
    }
    const PrintSettings &s = print_settings();
    OutputOptions o;
    o.copies = s.copies;
    o.page_range = s.page_range;
    o.from_page = s.from_page;
    o.to_page = s.to_page;
    o.draft = s.draft;
    o.preview = s.preview;
    o.clipboard = s.clipboard;
    o.title = title.substr(0, kTitleMax);
    AppState &app = c.app;
    // A heading that names no user function is not an error: the job simply opens without one.
    const bool has_heading = find_user_function(app.env.functions, heading, 0) >= 0;
    if (has_heading)
        o.heading = [&app](OutputJob &job) { print_heading(app, job); };
    OutputJob *job = open_output(app, o);
    if (!job) {
        DBPARSERPUSHLOGICAL(c.env, 0);
        return 0;
    }
    // Set once the job exists, since the text lives in it; the name TOP becomes the call "TOP()".
    if (has_heading)
        job->heading_call.text = heading + "()";
    const FontSpec &font = default_font(*job);
    set_margins(*job, s.margin_left * font.char_width, s.margin_top * font.line_height,
                s.margin_right * font.char_width, s.margin_bottom * font.line_height);
    // A width of 0 or less leaves the right edge to the margins; 80 characters of 60 units put it
    // at 4800.
    if (width > 0)
        set_right_edge(*job, width * font.char_width);
    // Done last, so target_job finds the job only once its margins are in place.
    set_script_output(job);
    DBPARSERPUSHLOGICAL(c.env, 1);
    return 0;
}

int16_t fn_pclose(HostCall &c) {
    // Only a job opened by the script is closed. The job of a total or report, which PTEXT can
    // also print into, is left alone.
    if (OutputJob *job = script_output())
        close_output(job);
    push_empty(c.env);
    return 0;
}

int16_t fn_ptext(HostCall &c) { return print_text(c, false, false); }
int16_t fn_ptext_font(HostCall &c) { return print_text(c, false, true); }
int16_t fn_pdrawtext(HostCall &c) { return print_text(c, true, false); }
int16_t fn_pdrawtext_font(HostCall &c) { return print_text(c, true, true); }

int16_t fn_pskip(HostCall &c) {
    int height = 0;
    if (int16_t e = pop_int(c.env, height))
        return e;
    if (OutputJob *job = target_job())
        advance(*job, height, true);
    push_empty(c.env);
    return 0;
}

int16_t fn_peject(HostCall &c) {
    if (OutputJob *job = target_job())
        eject(*job);
    push_empty(c.env);
    return 0;
}

int16_t fn_pcol(HostCall &c) { return push_of_job(c, current_x); }
int16_t fn_plin(HostCall &c) { return push_of_job(c, current_y); }
int16_t fn_pheight(HostCall &c) { return push_of_job(c, printable_height); }
int16_t fn_pwidth(HostCall &c) { return push_of_job(c, printable_width); }

int16_t fn_paborted(HostCall &c) {
    OutputJob *job = target_job();
    // No job counts as aborted, so a script loop that prints until PABORTED() is true also ends
    // when there is nothing to print into.
    DBPARSERPUSHLOGICAL(c.env, !job || output_aborted(*job));
    return 0;
}

int16_t fn_pcreatefont(HostCall &c) {
    std::string name;
    double size = 0;
    // Popped from the right: a script writes name, size, bold, italic, underline.
    const bool underline = pop_logical(c.env);
    const bool italic = pop_logical(c.env);
    const bool bold = pop_logical(c.env);
    if (int16_t e = pop_number(c.env, size))
        return e;
    if (int16_t e = pop_text(c.env, name))
        return e;
    OutputJob *job = target_job();
    if (!job || name.empty()) {
        push_empty(c.env);
        return 0;
    }
    FontSpec font;
    font.face.set(name.substr(0, kFaceMax));
    // The cast drops the fraction, so 10.5 points become 10.
    font.point_size = int16_t(size);
    // Each flag adds its bit: by the layout at the top, bold and underline together give 1 + 4 =
    // 5.
    font.style = uint16_t((bold ? unsigned(kFontBold) : 0u) | (italic ? unsigned(kFontItalic) : 0u) |
                          (underline ? unsigned(kFontUnderline) : 0u));
    realize_font(*job, font, nullptr);
    // Encoded after realize_font, so the value carries what that call left in the spec.
    const std::string value = encode_font(font);
    DBPARSERPUSHTEMP(c.env, 'C', value.data(), int16_t(value.size()), 0);
    return 0;
}

int16_t fn_pdeletefont(HostCall &c) {
    std::string cfont;
    if (int16_t e = pop_text(c.env, cfont))
        return e;
    FontSpec font;
    // release_font is reached only with a decoded font; a value too short to be one answers false.
    DBPARSERPUSHLOGICAL(c.env, decode_font(cfont, font) && release_font(font));
    return 0;
}

// In these four the first flag asks for a cfont argument and the second picks the height over the
// width.
int16_t fn_pfontheight(HostCall &c) { return font_measure(c, false, true); }
int16_t fn_pfontwidth(HostCall &c) { return font_measure(c, false, false); }
int16_t fn_pfontheight_font(HostCall &c) { return font_measure(c, true, true); }
int16_t fn_pfontwidth_font(HostCall &c) { return font_measure(c, true, false); }

// SETPFONTHEIGHT(cfont, newHeight): the font is a value; when it came from
// a variable (or an array element), the variable gets the new height.
int16_t fn_setpfontheight_font(HostCall &c) {
    int height = 0;
    if (int16_t e = pop_int(c.env, height))
        return e;
    std::string cfont;
    TessValueItem origin{};
    if (int16_t e = pop_text(c.env, cfont, &origin))
        return e;
    FontSpec font;
    // An origin of -1 marks an argument that came from a variable. A font made by an expression
    // has no place to be written back to, so the call then changes nothing.
    if (decode_font(cfont, font) && origin.origin == -1) {
        font.line_height = int16_t(height);
        const std::string value = encode_font(font);
        // An array element is addressed by the array in the high 16 bits and the index in the low
        // 16: array 3, index 2 gives 0x00030002. The uint16_t cast keeps the index out of the high
        // half. A plain variable uses its index as it is.
        const int32_t index =
            origin.array ? int32_t((uint32_t(origin.array) << 16) | uint16_t(origin.index)) : int32_t(origin.index);
        DBPARSERUPDATEVAR(c.env, index, 'C', value.data(), int16_t(value.size()), 0, nullptr);
    }
    push_empty(c.env);
    return 0;
}

int16_t fn_setpfontheight(HostCall &c) {
    int height = 0;
    if (int16_t e = pop_int(c.env, height))
        return e;
    if (OutputJob *job = target_job()) {
        if (job->default_font) {
            // A total's or report's font is its own; the job's copy takes the height.
            job->own_font = *job->default_font;
            // Cleared so that the copy does not go on naming the font object of the total or
            // report when it is realized below.
            job->own_font.font_object = 0;
            // From here default_font answers with own_font, so later calls on this job see the new
            // height. The copy above has to come first, as it reads through this pointer.
            job->default_font = nullptr;
            realize_font(*job, job->own_font, nullptr);
            job->own_font_ready = true;
        }
        // Called for its effect, not its result: a job whose font was never used gets it realized
        // now. Were the height written first, that step would still be pending and could replace
        // it.
        default_font(*job);
        job->own_font.line_height = int16_t(height);
    }
    push_empty(c.env);
    return 0;
}

int16_t fn_pdrawline(HostCall &c) {
    // Filled from the last argument back, so v ends up in the order the script wrote. The first
    // four go to rule as they are and the last two make the pen.
    int v[6] = {};
    for (int i = 5; i >= 0; --i)
        if (int16_t e = pop_int(c.env, v[i]))
            return e;
    if (OutputJob *job = target_job())
        rule(*job, v[0], v[1], v[2], v[3], OutputPen{v[4], v[5]});
    push_empty(c.env);
    return 0;
}

int16_t fn_setpx(HostCall &c) {
    int x = 0;
    if (int16_t e = pop_int(c.env, x))
        return e;
    // Without a job the position is dropped, but the argument has been popped and a result is
    // still pushed, so the script carries on.
    if (OutputJob *job = target_job())
        set_x(*job, x);
    push_empty(c.env);
    return 0;
}

int16_t fn_setpy(HostCall &c) {
    int y = 0;
    if (int16_t e = pop_int(c.env, y))
        return e;
    if (OutputJob *job = target_job())
        set_y(*job, y);
    push_empty(c.env);
    return 0;
}

}  // namespace tess::app
