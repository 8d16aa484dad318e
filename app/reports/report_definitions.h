// The rules of the report definitions, apart from their dialogs: what each
// field accepts, the keys of reports, groups and expressions, the keyed
// Set of the lists, the lines the lists show, the labels a headline may
// span, the expressions made from a database's browse columns, and the
// default report offered when the environment has none.
//
//   list            key            normalized as             list line
//   reports         name           trimmed, upper case, 63   the name
//   groups          label          trimmed, lower case, 9    one tab per position, then the label
//   expressions     label          trimmed, lower case, 9    the label
//   headlines       (none)         Set always inserts        the headline's text
//
// A label holds letters a-z, digits and "_" only.  An empty key stores
// nothing, and that is no failure.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/environment/environment_model.h"

namespace tess::app {

struct AppState;

constexpr size_t kReportNameLength = 63;
constexpr size_t kReportLabelLength = 9;
constexpr size_t kReportAliasLength = 32;

// The program's strings of the report definitions.
enum ReportMessage : int {
    kMsgReportNoMemory = 102,      // "Low Memory, process cannot be executed"
    kMsgReportInvalidInfo = 103,   // "Invalid Information"
    kMsgReportFieldInvalid = 159,  // "Field '%s' is invalid"
    kMsgNoReportDefined = 171,     // "There is no REPORT defined.\nCreate from current browse window"
};

// What a new expression shows before anything is typed.
constexpr uint16_t kDefaultAtLine = 1;
constexpr uint16_t kDefaultOffset = 2;
constexpr uint16_t kDefaultWidth = 10;
constexpr char kDefaultExpressionAlign = 'L';
constexpr char kDefaultHeadlineAlign = 'C';

// An unsigned integer as typed into a number field: blanks around it,
// decimal digits only, at most 65535.  None for anything else.
std::optional<uint16_t> unsigned_field(std::string_view text);

// A report name as the key of the list: trimmed, upper case by code page
// 1252, at most 63 characters.
std::string report_key(std::string_view typed);

// A group or expression label: trimmed and lower-cased.  invalid when it
// holds anything but letters, digits and "_"; text is then what the
// message shows.
struct Label {
    std::string text;
    bool invalid = false;
};
Label report_label(std::string_view typed);

// The "No. of lines" and "No. of Head Lines" fields show a stored value
// below 1 as 1; copies show 0 as 1.
inline uint16_t shown_at_least_one(uint16_t stored) { return stored < 1 ? 1 : stored; }

// The list line of group number position (0 for the first).
std::string group_line(const ReportGroup &group, size_t position);

// ---------------------------------------------------------------------
// Checks of the fields, in the order the dialogs show them.  The first
// field that fails is named; nothing is stored then.
// ---------------------------------------------------------------------

enum class GroupField { None, Label, Indent, Above, Below };
struct GroupInput {
    std::string label, indent, above, below;
};
struct GroupValues {
    GroupField invalid = GroupField::None;
    Label label;
    uint16_t indent = 0, above = 0, below = 0;
};
GroupValues check_group(const GroupInput &in);

// "No. of lines" is checked, and taken, even when the label is empty.
enum class ExpressionField { None, Lines, Label, AtLine, Offset, Width };
struct ExpressionInput {
    std::string lines, label, at_line, offset, width;
};
struct ExpressionValues {
    ExpressionField invalid = ExpressionField::None;
    Label label;
    uint16_t lines = 1, at_line = 0, offset = 0, width = 0;
};
ExpressionValues check_expression(const ExpressionInput &in);

// A headline needs its text, a label at each end and a line within the
// headline lines.
enum class HeadlineField { None, Lines, Text, From, To, AtLine };
struct HeadlineInput {
    std::string lines, at_line;
    bool has_text = false;
    bool has_from = false, has_to = false;
};
struct HeadlineValues {
    HeadlineField invalid = HeadlineField::None;
    uint16_t lines = 0, at_line = 0;
};
HeadlineValues check_headline(const HeadlineInput &in);
// OK of the headlines dialog checks "No. of Head Lines" alone.
std::optional<uint16_t> check_headline_lines(std::string_view text);

// The labels a headline may start or end at: "First Col", the report's
// group labels, its expression labels, "Last Col"; empty labels left out.
std::vector<std::string> span_labels(const std::vector<ReportGroup> &groups,
                                     const std::vector<ReportExpression> &expressions);
// The entry of labels a stored label selects: its own, else "First Col"
// (the first entry) for a start and the last entry for an end.
size_t span_choice(const std::vector<std::string> &labels, std::string_view stored, bool is_end);

// ---------------------------------------------------------------------
// Keyed Set
// ---------------------------------------------------------------------

enum class SetOutcome { Stored, NothingToStore, NoMemory };
struct SetResult {
    SetOutcome outcome = SetOutcome::NothingToStore;
    int stored = -1;        // position of the record stored
    bool inserted = false;  // a new record, not an updated one
};

inline std::string record_key(const ReportDefinition &r) { return r.name.str(); }
inline std::string record_key(const ReportGroup &r) { return r.label.str(); }
inline std::string record_key(const ReportExpression &r) { return r.label.str(); }

// key is already normalized; fill(record) writes what the dialog shows.
// A record with the same key is updated in place and keeps all else;
// otherwise a zero-filled record goes before the selected line, or at
// the end when the line after the records, or none, is selected.
template <typename Record, typename Fill>
SetResult keyed_set(std::vector<Record> &list, int selected, const std::string &key, Fill &&fill) {
    if (key.empty())
        return {SetOutcome::NothingToStore};
    for (size_t i = 0; i < list.size(); ++i)
        if (record_key(list[i]) == key) {
            fill(list[i]);
            return {SetOutcome::Stored, int(i), false};
        }
    const size_t at = selected >= 0 && size_t(selected) < list.size() ? size_t(selected) : list.size();
    try {
        Record record{};
        fill(record);
        list.insert(list.begin() + std::ptrdiff_t(at), std::move(record));
    } catch (const std::bad_alloc &) {
        return {SetOutcome::NoMemory};
    }
    return {SetOutcome::Stored, int(at), true};
}

// ---------------------------------------------------------------------
// Expressions from columns, and the default report
// ---------------------------------------------------------------------

// Position of the first database whose alias is alias, ignoring case; -1
// when there is none.
int report_database(const Environment &env, std::string_view alias);

// One expression per column that is not disabled, in column order:
// labelled "1", "2", ... among those made, at line 1, offset 0 for the
// first column of the window and 1 for every other, expression, heading,
// alignment and width from the column (a column whose width is left to
// the run gets the width of a new expression).
std::vector<ReportExpression> expressions_from_columns(const std::vector<ColumnEntry> &columns);

// The report made from a database: name and alias its alias, one line per
// record, all pages, preview on, one copy, its expressions from columns.
ReportDefinition default_report(const DatabaseEntry &db, const std::vector<ColumnEntry> &columns);

// Creates the default report of the current browse window's database
// (the first database when no browse window is current) as the
// environment's only report.  A database without columns of its own gets
// the default columns of its table; the current work area stays as it
// was.  False, with string 102, when the expressions cannot be made, and
// false without a database.
bool make_default_report(AppState &app);

// What the run asks when the environment has no report: string 171, and
// on Yes make_default_report.  True when a report was made.
bool offer_default_report(AppState &app);

}  // namespace tess::app
