/*
 * Turns what is typed into the report definition dialogs into checked values, and builds a
 * ready-made report from a database's columns. The check functions take the raw texts, test them
 * in a fixed order and stop at the first bad one, naming it in invalid; labels go through
 * report_label and numbers through unsigned_field. For the ready-made report, offer_default_report
 * asks the user, make_default_report picks the database and its columns, and default_report fills
 * the definition. Only make_default_report changes the application's state, replacing the whole
 * report list and marking the environment dirty.
 */
#include "app/reports/report_definitions.h"

#include <QString>

#include "app/dialogs/default_columns.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/app_state.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr uint16_t kLinesPerRecord = 1;
constexpr uint16_t kCopies = 1;
constexpr char kAllPages = 'A';

// Capitals are missing because report_label lowers the text first; accented letters are refused.
bool label_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Lower case by code page 1252, as ansi_upper goes the other way.
std::string ansi_lower(std::string_view bytes) {
    QString text = platform::qt::from_ansi(bytes);
    for (QChar &c : text) {
        // A letter is lowered only if the result can be stored in the code page; otherwise it
        // stays as it is.
        const QChar lower = c.toLower();
        if (lower != c && storable_in_ansi(QString(lower)))
            c = lower;
    }
    return platform::qt::to_ansi(text);
}

// A missing number and one below low give the same empty result, so callers need a single failure
// test.
std::optional<uint16_t> at_least(std::optional<uint16_t> n, uint16_t low) { return n && *n >= low ? n : std::nullopt; }

}  // namespace

// Accepts digits with blanks around them: " 12 " gives 12, while an empty text, "-1", "1 2" and
// "65536" give nothing.
std::optional<uint16_t> unsigned_field(std::string_view text) {
    const std::string digits = trim_blanks(text);
    if (digits.empty())
        return std::nullopt;
    uint32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + uint32_t(c - '0');
        // Tested after each digit, so n is at most 65535 before the next multiplication and the
        // 32-bit sum cannot overflow, however long the text.
        if (n > UINT16_MAX)
            return std::nullopt;
    }
    return uint16_t(n);
}

std::string report_key(std::string_view typed) { return ansi_upper(trim_blanks(typed)).substr(0, kReportNameLength); }

// " Net_1 " becomes "net_1"; "net total" keeps its text but is marked invalid for the inner blank.
// An empty label is not invalid, so callers test for it separately.
Label report_label(std::string_view typed) {
    Label l{ansi_lower(trim_blanks(typed)), false};
    for (char c : l.text)
        if (!label_character(c))
            l.invalid = true;
    return l;
}

std::string group_line(const ReportGroup &group, size_t position) {
    // The indent shows the nesting: the group at position 2 gets two tabs before its label.
    return std::string(position, '\t') + group.label.str();
}

GroupValues check_group(const GroupInput &in) {
    GroupValues v;
    v.label = report_label(in.label);
    // An empty label ends the check without setting invalid and without reading the numbers, so a
    // caller must look at the label before using the rest.
    if (v.label.text.empty())
        return v;
    if (v.label.invalid) {
        v.invalid = GroupField::Label;
        return v;
    }
    // Each row ties a typed text to the field of v it fills, so the loop writes straight into the
    // result. The order of the rows decides which bad number is named first.
    const struct {
        const std::string &text;
        uint16_t &value;
        GroupField field;
    } numbers[] = {
        {in.indent, v.indent, GroupField::Indent},
        {in.above, v.above, GroupField::Above},
        {in.below, v.below, GroupField::Below},
    };
    for (const auto &n : numbers) {
        const std::optional<uint16_t> value = unsigned_field(n.text);
        if (!value) {
            v.invalid = n.field;
            return v;
        }
        n.value = *value;
    }
    return v;
}

ExpressionValues check_expression(const ExpressionInput &in) {
    ExpressionValues v;
    // Checked ahead of the label, so the line count is returned even when the label is empty.
    const std::optional<uint16_t> lines = at_least(unsigned_field(in.lines), 1);
    if (!lines) {
        v.invalid = ExpressionField::Lines;
        return v;
    }
    v.lines = *lines;
    v.label = report_label(in.label);
    if (v.label.text.empty())
        return v;
    if (v.label.invalid) {
        v.invalid = ExpressionField::Label;
        return v;
    }
    const std::optional<uint16_t> at_line = unsigned_field(in.at_line);
    // With 3 lines, 0 to 3 pass and 4 is refused, which is why lines must be known first.
    if (!at_line || *at_line > v.lines) {
        v.invalid = ExpressionField::AtLine;
        return v;
    }
    v.at_line = *at_line;
    const std::optional<uint16_t> offset = unsigned_field(in.offset);
    if (!offset) {
        v.invalid = ExpressionField::Offset;
        return v;
    }
    v.offset = *offset;
    const std::optional<uint16_t> width = at_least(unsigned_field(in.width), 1);
    if (!width) {
        v.invalid = ExpressionField::Width;
        return v;
    }
    v.width = *width;
    return v;
}

std::optional<uint16_t> check_headline_lines(std::string_view text) { return unsigned_field(text); }

HeadlineValues check_headline(const HeadlineInput &in) {
    HeadlineValues v;
    // Unlike an expression's, a headline's line count may be 0; at_line can then only be 0.
    const std::optional<uint16_t> lines = check_headline_lines(in.lines);
    if (!lines) {
        v.invalid = HeadlineField::Lines;
        return v;
    }
    v.lines = *lines;
    if (!in.has_text) {
        v.invalid = HeadlineField::Text;
        return v;
    }
    if (!in.has_from) {
        v.invalid = HeadlineField::From;
        return v;
    }
    if (!in.has_to) {
        v.invalid = HeadlineField::To;
        return v;
    }
    const std::optional<uint16_t> at_line = unsigned_field(in.at_line);
    if (!at_line || *at_line > v.lines) {
        v.invalid = HeadlineField::AtLine;
        return v;
    }
    v.at_line = *at_line;
    return v;
}

std::vector<std::string> span_labels(const std::vector<ReportGroup> &groups,
                                     const std::vector<ReportExpression> &expressions) {
    std::vector<std::string> labels{kFirstColumn};
    // Groups come before expressions and unlabelled entries are skipped, so a position in this
    // list is not an index into either vector.
    for (const ReportGroup &g : groups)
        if (!g.label.empty())
            labels.push_back(g.label.str());
    for (const ReportExpression &e : expressions)
        if (!e.label.empty())
            labels.push_back(e.label.str());
    labels.push_back(kLastColumn);
    return labels;
}

size_t span_choice(const std::vector<std::string> &labels, std::string_view stored, bool is_end) {
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == stored)
            return i;
    // A stored label that no longer exists falls back to the widest span: the first entry for a
    // start, the last for an end, which is 4 in a list of five. An empty list also gives 0, so
    // that result must not be used as an index unchecked.
    return is_end && !labels.empty() ? labels.size() - 1 : 0;
}

int report_database(const Environment &env, std::string_view alias) {
    // The comparison ignores case and the first match wins; -1 means that no database has the
    // alias.
    const std::string wanted(alias);
    for (size_t i = 0; i < env.databases.size(); ++i)
        if (_LSTRICMP(env.databases[i].alias.str().c_str(), wanted.c_str()) == 0)
            return int(i);
    return -1;
}

std::vector<ReportExpression> expressions_from_columns(const std::vector<ColumnEntry> &columns) {
    std::vector<ReportExpression> out;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnEntry &c = columns[i];
        if (c.disabled)
            continue;
        ReportExpression e{};
        // Numbered by what has been kept, not by column: with the second of three columns
        // disabled, the labels are "1" and "2".
        e.label.set(std::to_string(out.size() + 1));
        e.at_line = 1;
        e.offset = i == 0 ? 0 : 1;
        e.expression.text = c.expression.text;
        e.heading.text = c.heading.text;
        e.align = c.alignment;
        e.width = c.width > 0 ? c.width : kDefaultWidth;
        out.push_back(std::move(e));
    }
    return out;
}

ReportDefinition default_report(const DatabaseEntry &db, const std::vector<ColumnEntry> &columns) {
    ReportDefinition r{};
    r.name.set(db.alias.str());
    r.alias.set(db.alias.str());
    r.lines_per_record = kLinesPerRecord;
    r.page_range = kAllPages;
    r.preview = 1;
    r.copies = kCopies;
    r.expressions = expressions_from_columns(columns);
    return r;
}

bool make_default_report(AppState &app) {
    if (app.env.databases.empty())
        return false;
    // Takes the database of the active browse, or the first one when no browse is active.
    const int at = app.active_browse ? current_database(app) : 0;
    const DatabaseEntry &db = app.env.databases[size_t(at)];
    try {
        // The columns of a database that defines none are its table's
        // fields, looked at in a work area of their own.
        const std::vector<ColumnEntry> columns = db.columns.empty() ? default_columns_of_table(app, db) : db.columns;
        // The new list is complete before the old one is freed, so running out of memory while
        // building it leaves the existing reports in place.
        ReportDefinition report = default_report(db, columns);
        ReportList reports;
        reports.push_back(std::move(report));
        free_report_list(app.env.reports);
        app.env.reports = std::move(reports);
    } catch (const std::bad_alloc &) {
        show_message(app, kMsgReportNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return false;
    }
    // Reached only after the list was replaced; a failure returns earlier and leaves the flag
    // alone.
    app.dirty = true;
    return true;
}

bool offer_default_report(AppState &app) {
    // False covers both a refusal and a report that could not be made, so the caller cannot tell
    // them apart.
    if (show_message(app, kMsgNoReportDefined, TESS_MB_YESNO | TESS_MB_ICONQUESTION) != TESS_IDYES)
        return false;
    return make_default_report(app);
}

}  // namespace tess::app
