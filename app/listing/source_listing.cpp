// The source listing: every section of the environment, item by item.
// An item is a label (a string of the table) in the keyword font at its
// indent level, and its value in the source font one keyword character
// after the label's end, each line of the value under the first.  A gap
// ends a line that holds something with one empty line.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/listing/print_source.h"
#include "app/listing/source_labels.h"
#include "app/output/output_job.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

using platform::qt::to_ansi;

constexpr int kMsgSourceTitle = 190;  // "Source Code of %s"
// Control classes count up from this value, so the class less this value is the index into
// kSourceClassLabels: 0x81 gives 1, kSrcEdit.
constexpr uint8_t kFirstControlClass = 0x80;
// The order is the lookup itself; a label moved or inserted here changes the class name listed for
// the controls after it.
constexpr int kSourceClassLabels[] = {kSrcButton, kSrcEdit, kSrcStatic, kSrcListBox, kSrcScrollBar, kSrcComboBox};
// Bits of a font's style, tested one by one in Listing::font; a style of 0 is listed as
// kSrcNormal.
constexpr uint16_t kBold = 1, kItalic = 2, kUnderline = 4;

std::string label_text(int label) { return to_ansi(platform::qt::load_string(label)); }

// A string of the table with its "%s" or "%d" filled in.
std::string formatted(int label, const std::string &arg) {
    // Only one mark is filled: "%s" is looked for first and "%d" only when there is none. The
    // argument goes in as plain text, so a percent sign in a file name is not read as a format. A
    // string without a mark comes back unchanged and the argument is dropped.
    std::string text = label_text(label);
    for (const char *mark : {"%s", "%d"})
        if (size_t at = text.find(mark); at != std::string::npos)
            return text.replace(at, 2, arg);
    return text;
}

// The lines of a value, split at CR, LF or CR LF.
std::vector<std::string_view> value_lines(std::string_view text) {
    // The pieces are views into the caller's text, which has to outlive the returned vector.
    std::vector<std::string_view> lines;
    size_t start = 0;
    // The loop runs one step past the last character so that the end of the text closes the last
    // line. "a\r\nb" gives "a" and "b"; a text ending in a break gives an empty line at the end.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair; otherwise the pair would count as two breaks and put
        // an empty line between them.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// A word that holds nothing reads as an empty string, which text() then leaves out together with
// its label.
std::string text_of(const TextWord &word) { return word ? *word : std::string(); }
std::string text_of(const CompiledText &slot) { return text_of(slot.text); }

// Walks an environment and writes it to one output job. The section methods choose what to list,
// and text(), number(), flag() and title() all come down to item(), which does the drawing. The
// horizontal position of the job is the shared state: item() moves it to the right and gap() uses
// it to tell whether there is anything to end.
struct Listing {
    // The job and the state are borrowed, so both have to outlive the listing.
    OutputJob &job;
    const PrintSourceState &state;
    // Working copies for this run: item() overwrites their left position with each label and value
    // line.
    FontSpec keyword;
    FontSpec source;
    // The common step from line to line; it stays 0 until print_once has realized both fonts, so
    // nothing may be written before that.
    int line_height = 0;

    bool on(unsigned section) const { return (state.sections & section) != 0; }
    // Asked before each drawing step, so after an abort the section methods still run through
    // their records but put out nothing more.
    bool stopped() const { return output_aborted(job); }

    // A label, and a value (possibly of several lines) beside it.
    void item(int label, std::string_view value, int level) {
        if (stopped())
            return;
        // A level is a number of keyword characters, not a nesting depth: level 4 with a character
        // width of 10 starts the label at 40.
        keyword.left = int16_t(level * keyword.char_width);
        text_cell(job, keyword, 'L', label_text(label), -1, line_height);
        // An empty value must end the line here, since value_lines would return one empty line and
        // draw an empty cell for it.
        if (value.empty()) {
            advance(job, line_height, true);
            return;
        }
        // The label's cell ends one keyword character after its text.
        const int16_t value_x = int16_t(current_x(job));
        // The position was read before this loop because drawing a line moves it; each further
        // line starts at the same place as the first.
        for (std::string_view line : value_lines(value)) {
            if (stopped())
                return;
            source.left = value_x;
            text_cell(job, source, 'L', line, -1, line_height);
            advance(job, line_height, true);
        }
    }
    // A label with a value only when the value is there.
    void text(int label, const std::string &value, int level) {
        if (!value.empty())
            item(label, value, level);
    }
    // Zero counts as "not set" and is left out, unless the caller passes always because a zero
    // tells the reader something there.
    void number(int label, long value, int level, bool always = false) {
        if (value != 0 || always)
            item(label, std::to_string(value), level);
    }
    // A flag has no value: the label alone says that it is set, and a cleared flag leaves no trace
    // in the listing.
    void flag(int label, bool set, int level) {
        if (set)
            item(label, {}, level);
    }
    void title(int label, int level) { item(label, {}, level); }
    void gap() {
        // At position 0 there is nothing to end, which is why callers may ask for gaps freely:
        // setting the position back to 0 below makes a second gap in a row do nothing, until an
        // item is written.
        if (stopped() || current_x(job) <= 0)
            return;
        advance(job, line_height, true);
        set_x(job, 0);
    }

    // The alignment is listed even when its letter is not L, C or R, then as kSrcUnknown. Width
    // and decimals drop out at 0, so callers without them pass 0.
    void alignment(char align, long width, long decimals, int level) {
        const int shown = align == 'L' ? kSrcLeft : align == 'C' ? kSrcCenter : align == 'R' ? kSrcRight : kSrcUnknown;
        item(kSrcAlign, label_text(shown), level);
        number(kSrcWidth, width, level);
        number(kSrcDecimals, decimals, level);
    }
    // Does nothing when the fonts section is off or no face is set, so callers need no test of
    // their own. When it does write, it ends with a gap, and a caller's gap straight after it adds
    // no second empty line.
    void font(const std::string &face, int size, unsigned style, int level) {
        if (!on(kSectionFonts) || face.empty())
            return;
        title(kSrcFontSelection, level);
        item(kSrcFontName, face, level + 2);
        // Once a face is listed its size is too, even when it is 0.
        number(kSrcFontSize, size, level + 2, true);
        std::string styles;
        // Joins the labels of the set bits in this fixed order: style 5 gives the bold and the
        // underline label with ", " between them.
        for (auto [bit, label] : {std::pair{kBold, kSrcBold}, {kItalic, kSrcItalic}, {kUnderline, kSrcUnderline}})
            if (style & bit)
                styles += (styles.empty() ? "" : ", ") + label_text(label);
        item(kSrcFontStyle, styles.empty() ? label_text(kSrcNormal) : styles, level + 2);
        gap();
    }
    // For records that hold a whole FontSpec; database entries keep face, size and style apart and
    // call the other overload.
    void font(const FontSpec &f, int level) { font(f.face.str(), f.point_size, f.style, level); }

    // Takes a corner and a size but lists two corners: x 10, y 20, width 100, height 50 becomes
    // "(10,20) - (110,70)".
    void rectangle(int x, int y, int width, int height, int level) {
        char text[64];
        // Filled first so that the corners are still listed when the table's string has no "%d" to
        // put them in.
        std::snprintf(text, sizeof text, "(%d,%d) - (%d,%d)", x, y, x + width, y + height);
        // The format is the table's own.
        std::string format = label_text(kSrcDefinedAtRect);
        if (format.find("%d") != std::string::npos)
            std::snprintf(text, sizeof text, format.c_str(), x, y, x + width, y + height);
        item(kSrcDefinedAt, text, level);
    }

    // Shared by totals and reports. An empty list returns before the first gap, so it leaves
    // neither a title nor an empty line.
    void headlines(const std::vector<Headline> &list) {
        if (list.empty())
            return;
        gap();
        title(kSrcHeadlineDefinition, 4);
        gap();
        for (const Headline &h : list) {
            text(kSrcExpr, text_of(h.text), 6);
            number(kSrcAtLine, h.at_line, 8);
            alignment(h.align, 0, 0, 8);
            text(kSrcFromLabel, h.from_label.str(), 8);
            text(kSrcToLabel, h.to_label.str(), 8);
            font(h.font, 8);
            gap();
        }
    }

    // The home directory depends on no section bit; it is listed whenever it is set.
    void home(const Environment &env) {
        text(kSrcHomeDirectory, env.home.str(), 0);
        gap();
    }

    // Lists each database with its parts below it. Two section bits act inside the loop as well:
    // the filter bit hides just the filter line, and the columns bit the whole column list.
    void databases(const Environment &env) {
        if (!on(kSectionDatabases) || env.databases.empty())
            return;
        title(kSrcDatabaseSelection, 0);
        gap();
        for (const DatabaseEntry &db : env.databases) {
            gap();
            item(kSrcAliasName, db.alias.str(), 2);
            gap();
            text(kSrcDatabaseName, db.table.str(), 4);
            // Said of the databases that are not the main one; the main one gets no mark.
            flag(kSrcAuxiliaryFile, !db.main, 4);
            text(kSrcWindowCaption, db.caption.str(), 4);
            if (on(kSectionFilter))
                text(kSrcFilterExpr, text_of(db.filter), 4);
            font(db.font_face.str(), db.font_size, db.font_style, 4);
            text(kSrcAfterOpening, text_of(db.after_open), 4);
            text(kSrcDeletePermission, text_of(db.delete_permission), 4);
            text(kSrcRecallPermission, text_of(db.recall_permission), 4);
            // The disabled flag is only meaningful beside a dialog name, so both are left out when
            // there is none.
            if (!db.key_dialog.empty()) {
                item(kSrcKeyDialogName, db.key_dialog.str(), 4);
                flag(kSrcKeyDialogDisabled, db.key_dialog_disabled != 0, 4);
            }
            if (!db.indexes.empty()) {
                gap();
                title(kSrcIndexSelection, 4);
                gap();
                for (const IndexEntry &ix : db.indexes) {
                    text(kSrcFileName, ix.file_name.str(), 6);
                    text(kSrcKeyExpr, ix.key.str(), 8);
                }
                gap();
            }
            if (!db.relations.empty()) {
                title(kSrcRelationDefinition, 4);
                for (const RelationEntry &r : db.relations) {
                    text(kSrcRelationExpr, r.expression.str(), 6);
                    text(kSrcIntoAlias, r.target_alias.str(), 8);
                    flag(kSrcRelationDisabled, r.disabled != 0, 8);
                }
                gap();
            }
            if (on(kSectionColumns) && !db.columns.empty()) {
                title(kSrcColumnDefinition, 4);
                for (const ColumnEntry &c : db.columns) {
                    text(kSrcColumnExpr, text_of(c.expression), 6);
                    text(kSrcHeading, text_of(c.heading), 8);
                    alignment(c.alignment, c.width, 0, 8);
                    flag(kSrcColumnDisabled, c.disabled != 0, 8);
                }
                gap();
            }
            // The chain is the last part and has no gap of its own; the gap that opens the next
            // database, or the one after the loop, ends it.
            if (!db.chain.empty()) {
                title(kSrcChainDefinition, 4);
                for (const DialogChainEntry &e : db.chain) {
                    text(kSrcDialogName, e.dialog.str(), 6);
                    text(kSrcPermissionExpr, text_of(e.permission), 8);
                    flag(kSrcDialogDisabled, e.disabled != 0, 8);
                }
            }
        }
        gap();
    }

    // Needs no test for emptiness, since text() leaves out an expression that is not there.
    void preface_wrapup(const Environment &env) {
        if (!on(kSectionPrefaceWrapup))
            return;
        text(kSrcPrefaceExpr, text_of(env.preface), 0);
        text(kSrcWrapupExpr, text_of(env.wrapup), 0);
    }

    // Lists each dialog with its rectangle and expressions, then its controls two levels deeper.
    // The gaps at the start and end of a record may meet without doubling the empty line.
    void dialogs(const Environment &env) {
        if (!on(kSectionDialogs) || env.dialogs.empty())
            return;
        gap();
        title(kSrcDialogSelection, 0);
        gap();
        for (const DialogRecord &d : env.dialogs) {
            gap();
            item(kSrcDialogName, d.name.str(), 2);
            gap();
            rectangle(d.x, d.y, d.width, d.height, 4);
            text(kSrcCaption, d.title.str(), 4);
            text(kSrcOnEntry, text_of(d.on_entry), 4);
            text(kSrcOnOk, text_of(d.on_ok), 4);
            text(kSrcOnCancel, text_of(d.on_cancel), 4);
            text(kSrcPostScriptum, text_of(d.post_scriptum), 4);
            gap();
            // A dialog without controls gets no kSrcDialogItems title; its own gap has already
            // closed it.
            if (d.controls.empty())
                continue;
            gap();
            title(kSrcDialogItems, 4);
            gap();
            for (const ControlRecord &c : d.controls) {
                gap();
                rectangle(c.x, c.y, c.width, c.height, 6);
                number(kSrcIdNumber, c.id, 6);
                // The subtraction is unsigned, so a class below the first one wraps to a large
                // number instead of a negative index. Class 0x82 gives 2 and kSrcStatic, while
                // 0x86 gives 6, past the six labels, and is listed as kSrcUnknown.
                const unsigned k = unsigned(c.control_class) - kFirstControlClass;
                const int shown = c.control_class >= kFirstControlClass && k < std::size(kSourceClassLabels)
                                      ? kSourceClassLabels[k]
                                      : kSrcUnknown;
                item(kSrcClass, label_text(shown), 6);
                text(kSrcExprFrom, text_of(c.value_from), 6);
                text(kSrcValidationExpr, text_of(c.validation), 6);
                text(kSrcContent, text_of(c.content), 6);
                gap();
            }
        }
    }

    // Lists each total in the order general settings, groups, expressions, headlines. Numbers
    // passed with true are listed even at 0; the others appear only when they are set.
    void totals(const Environment &env) {
        if (!on(kSectionTotal) || env.totals.empty())
            return;
        gap();
        title(kSrcTotalSelection, 0);
        gap();
        for (const TotalDefinition &t : env.totals) {
            gap();
            item(kSrcTotalName, t.name.str(), 2);
            gap();
            text(kSrcDescription, text_of(t.description), 4);
            text(kSrcMainAlias, t.alias.str(), 4);
            text(kSrcTopExpr, text_of(t.top), 4);
            text(kSrcSkipExpr, text_of(t.skip), 4);
            text(kSrcEofExpr, text_of(t.end), 4);
            text(kSrcOutputDatabase, t.output.str(), 4);
            number(kSrcGroupWidth, t.group_column_width, 4, true);
            number(kSrcPrintableLines, t.lines_per_row, 4, true);
            flag(kSrcPrintTotal, t.print_total != 0, 4);
            text(kSrcPrefaceExpr, text_of(t.preface), 4);
            text(kSrcWrapupExpr, text_of(t.wrapup), 4);
            if (!t.groups.empty()) {
                gap();
                title(kSrcGroupDefinition, 4);
                gap();
                for (const TotalGroup &g : t.groups) {
                    text(kSrcLabel, g.label.str(), 6);
                    number(kSrcLevel, g.level, 8);
                    number(kSrcIndent, g.indent, 8, true);
                    text(kSrcAliasToRun, g.alias.str(), 8);
                    text(kSrcTopExpr, text_of(g.top), 8);
                    text(kSrcSkipExpr, text_of(g.skip), 8);
                    text(kSrcEofExpr, text_of(g.end), 8);
                    text(kSrcGroupExpr, text_of(g.group), 8);
                    text(kSrcHeadingExpr, text_of(g.heading), 8);
                    number(kSrcFieldWidth, g.width, 8, true);
                    // The expression to print is listed only while print_result is 0; otherwise a
                    // text left in the field stays out of the listing.
                    if (g.print_result == 0)
                        text(kSrcExprToPrint, text_of(g.to_print), 8);
                    flag(kSrcOnlyIfMore, g.only_if_more != 0, 8);
                    flag(kSrcEject, g.eject != 0, 8);
                    number(kSrcLinesBelow, g.blank_below, 8);
                    number(kSrcLinesAbove, g.blank_above, 8, true);
                    text(kSrcRelationExpression, text_of(g.relation), 8);
                    text(kSrcIntoAliasLower, g.relation_alias.str(), 8);
                    // Any letter but A and D is listed as kSrcNone, so the sorting line is there
                    // for each group, sorted or not.
                    const int sort = g.sort == 'A' ? kSrcAscending : g.sort == 'D' ? kSrcDescending : kSrcNone;
                    item(kSrcSorting, label_text(sort), 8);
                    text(kSrcByExpr, text_of(g.sort_by), 8);
                    number(kSrcConsiderTop, g.top_count, 8);
                    // The label is kept out unless the group is an aggregate, even if it holds
                    // text.
                    if (g.aggregate)
                        text(kSrcAggregateExpr, text_of(g.aggregate_label), 8);
                    text(kSrcFilterExpr, text_of(g.filter), 8);
                    font(g.font, 8);
                    gap();
                }
            }
            if (!t.expressions.empty()) {
                // After a group list this gap and the next do nothing, because the last group has
                // already ended with one; without groups the first of them closes the total's own
                // settings.
                gap();
                gap();
                title(kSrcExpressionDefinition, 4);
                for (const TotalExpression &e : t.expressions) {
                    text(kSrcLabel, e.label.str(), 6);
                    number(kSrcAtLine, e.at_line, 8);
                    number(kSrcOffset, e.offset, 8, true);
                    text(kSrcSubExpr1, text_of(e.sub1), 8);
                    text(kSrcSubExpr2, text_of(e.sub2), 8);
                    text(kSrcResultExpr, text_of(e.result), 8);
                    text(kSrcHeadingExpr, text_of(e.heading), 8);
                    text(kSrcAliasToRun, e.alias.str(), 8);
                    text(kSrcTopExpr, text_of(e.top), 8);
                    text(kSrcSkipExpr, text_of(e.skip), 8);
                    text(kSrcEofExpr, text_of(e.end), 8);
                    // An unknown letter falls to kSrcNone, and the line is written in any case, so
                    // the reader sees the print mode of each expression.
                    const int mode = e.print_mode == 'R'   ? kSrcResult
                                     : e.print_mode == 'L' ? kSrcShareOfLevel
                                     : e.print_mode == 'D' ? kSrcShareOfData
                                     : e.print_mode == 'V' ? kSrcRawValue
                                                           : kSrcNone;
                    item(kSrcPrint, label_text(mode), 8);
                    text(kSrcAtRawGroup, e.raw_group.str(), 8);
                    alignment(e.align, e.width, e.decimals, 8);
                    text(kSrcPermissionExpr, text_of(e.permission), 8);
                    font(e.font, 8);
                    gap();
                }
            }
            headlines(t.headlines);
        }
    }

    // Follows the plan of totals(), with fewer fields. Group indent and expression offset are left
    // out at 0 here, while totals() lists them even then.
    void reports(const Environment &env) {
        if (!on(kSectionReport) || env.reports.empty())
            return;
        gap();
        title(kSrcReportSelection, 0);
        gap();
        for (const ReportDefinition &r : env.reports) {
            gap();
            item(kSrcReportName, r.name.str(), 2);
            gap();
            text(kSrcDescription, text_of(r.description), 4);
            text(kSrcAliasToRun, r.alias.str(), 4);
            text(kSrcTopExpr, text_of(r.top), 4);
            text(kSrcSkipExpr, text_of(r.skip), 4);
            text(kSrcEofExpr, text_of(r.end), 4);
            text(kSrcPrefaceExpr, text_of(r.preface), 4);
            text(kSrcWrapupExpr, text_of(r.wrapup), 4);
            text(kSrcTotalExpression, text_of(r.total_label), 4);
            number(kSrcPrintableLines, r.lines_per_record, 4, true);
            if (!r.groups.empty()) {
                gap();
                title(kSrcGroupDefinition, 4);
                gap();
                for (const ReportGroup &g : r.groups) {
                    text(kSrcLabel, g.label.str(), 6);
                    number(kSrcIndent, g.indent, 8);
                    text(kSrcGroupExpr, text_of(g.break_expr), 8);
                    text(kSrcExpressionToPrint, text_of(g.to_print), 8);
                    text(kSrcSubTotalExpr, text_of(g.subtotal), 8);
                    flag(kSrcEject, g.eject != 0, 8);
                    number(kSrcLinesBelow, g.blank_below, 8);
                    number(kSrcLinesAbove, g.blank_above, 8, true);
                    font(g.font, 8);
                    gap();
                }
            }
            if (!r.expressions.empty()) {
                gap();
                title(kSrcExpressionDefinition, 4);
                gap();
                for (const ReportExpression &e : r.expressions) {
                    text(kSrcLabel, e.label.str(), 6);
                    number(kSrcAtLine, e.at_line, 8);
                    number(kSrcOffset, e.offset, 8);
                    text(kSrcExpression, text_of(e.expression), 8);
                    text(kSrcHeadingExpr, text_of(e.heading), 8);
                    // Report expressions have no decimals to list here, so 0 is passed and that
                    // line drops out.
                    alignment(e.align, e.width, 0, 8);
                    text(kSrcPermissionExpr, text_of(e.permission), 8);
                    font(e.font, 8);
                    flag(kSrcPrintSum, e.print_total != 0, 8);
                    gap();
                }
            }
            headlines(r.headlines);
        }
    }

    // Lists each function's name, argument count and text. The count is written even at 0, so that
    // a function without arguments says so.
    void functions(const Environment &env) {
        if (!on(kSectionFunction) || env.functions.empty())
            return;
        gap();
        title(kSrcFunctionDefinition, 0);
        gap();
        for (const FunctionRecord &f : env.functions) {
            gap();
            item(kSrcFunctionName, f.name.str(), 2);
            gap();
            number(kSrcArgumentCount, f.argument_count, 4, true);
            flag(kSrcUserFunction, f.runnable != 0, 4);
            text(kSrcExpression, text_of(f.text), 4);
            gap();
        }
    }

    // The order of these calls is the order on paper. preface_wrapup() ends without a gap and
    // relies on the opening gap of the next section that has something to list.
    void all(const Environment &env) {
        home(env);
        databases(env);
        preface_wrapup(env);
        dialogs(env);
        totals(env);
        reports(env);
        functions(env);
    }
};

// The environment file's name, as the title and the heading show it.
std::string environment_name(const AppState &app) {
    // An environment without a file name goes by the application's untitled name.
    return to_ansi(app.file_name.isEmpty() ? app.untitled : app.file_name);
}

// One pass of the listing through a job with these options; true when the
// preview was left with "Print".
bool print_once(AppState &app, const PrintSourceState &state, const PrintOptions &o, bool &opened) {
    const std::string name = environment_name(app);
    // The heading callback captures this pointer by reference. It stays null until the fonts are
    // measured, so a heading asked for while the job is being opened writes nothing.
    Listing *listing = nullptr;
    OutputOptions options;
    options.title = formatted(kMsgSourceTitle, name);
    options.page_range = o.page_range;
    options.from_page = o.from_page;
    options.to_page = o.to_page;
    // A stored count of 0 or less still asks for one copy.
    options.copies = std::max<int>(1, o.copies);
    options.clipboard = o.clipboard;
    // The clipboard wins: with both options set, the job is opened without a preview.
    options.preview = o.preview && !o.clipboard;
    options.draft = o.draft;
    options.heading = [&listing, name](OutputJob &job) {
        if (!listing)
            return;
        // A copy, because the heading can come up between two items and must not change the indent
        // that the listing's own keyword font holds.
        FontSpec font = listing->keyword;
        font.left = 0;
        text_cell(job, font, 'L', formatted(kSrcPageHeading, name), -1, listing->line_height);
        char page[16];
        std::snprintf(page, sizeof page, "%d", page_number(job));
        text_cell(job, font, 'R', formatted(kSrcPage, page), printable_width(job), listing->line_height);
        // Leaves one empty line between the heading and the text below it.
        advance(job, 2 * listing->keyword.line_height, true);
        // Without this the heading's cells would count as a line in use, and a gap right after it
        // would add another empty line.
        set_x(job, 0);
    };
    // Without a job there is nothing to close or release. The false returned then also ends the
    // loop in print_source, and opened tells the caller why.
    OutputJob *job = open_output(app, options);
    opened = job != nullptr;
    if (!job)
        return false;
    Listing l{*job, state, state.keyword, state.source, 0};
    // The run's fonts are the listing's own copies; the stored ones keep
    // only their face, size and style.
    l.keyword.font_object = l.source.font_object = 0;
    // The fonts have to be realized on this job before the lines below, which work with their
    // character widths and line heights.
    realize_font(*job, l.keyword, nullptr);
    realize_font(*job, l.source, nullptr);
    // Both fonts share the larger height so that a label and its value stay on one line: heights
    // of 16 and 13 make every step 16.
    l.line_height = std::max(l.keyword.line_height, l.source.line_height);
    l.keyword.line_height = l.source.line_height = int16_t(l.line_height);
    // Margins are stored in characters and lines, not device units: a left margin of 5 with a
    // character width of 10 becomes 50.
    set_margins(*job, o.left * l.keyword.char_width, o.top * l.line_height, o.right * l.keyword.char_width,
                o.bottom * l.line_height);
    // From here on headings are written; the pointer is set last because they need the fonts and
    // the line height to be final.
    listing = &l;
    l.all(app.env);
    // Closed before the fonts are released, so that they last as long as the job. The listing is
    // still in scope too, should closing call for a heading.
    const bool again = close_output(job);
    release_font(l.keyword);
    release_font(l.source);
    return again;
}

}  // namespace

// Runs the listing once, and again after a preview that was left with "Print". The result is that
// of the last pass: false when its job could not be opened.
bool print_source(AppState &app, PrintSourceState &state) {
    bool opened = false;
    // A copy, so that switching the preview off for the second pass leaves the stored options as
    // the user set them.
    PrintOptions o = state.options;
    while (print_once(app, state, o, opened)) {
        // Left with "Print": everything again, to the printer.
        o.preview = false;
        o.clipboard = false;
    }
    return opened;
}

}  // namespace tess::app
