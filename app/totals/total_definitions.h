// The rules of the total definition dialogs, as pure functions over what
// the fields show (code page 1252 bytes, as typed): which numbers and
// labels a field accepts, how a record is found, updated in place or
// inserted, the levels of groups, the lines of the lists, and the default
// total made from a table's fields.  The dialogs (totals_dialog.cpp and
// the files beside it) only move texts between controls and these rules.
//
// A keyed list ("Totals...", "Total Group Levels...", "Total
// Expressions..."):
//
//   Set    key empty after trimming: nothing is stored, and that is no
//          failure; otherwise the fields are checked in dialog order, and
//          the first refused one is named; a record whose key is the same
//          (after the key's normalization) is updated in place and keeps
//          what the dialog does not show; else a new zero-filled record
//          goes before the selected line (at the end when the empty line
//          after the records, or nothing, is selected).
//   Clear  removes the selected record with all it owns.
//
// Headlines have no key: Set always inserts one.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/environment/environment_model.h"

namespace tess::app {

// The program's strings these dialogs show besides 102 and 103 (named in
// app/dialogs/database_dialogs.h).
enum TotalDefinitionMessage : int {
    kMsgLabelInvalid = 159,    // "Field '%s' is invalid"
    kMsgNoTotalDefined = 160,  // "There is no TOTAL defined.\nCreate a default"
    kMsgTotalOfFile = 161,     // "'Total of File'": the key of the default group without a character field
};

// What a Set of the fields came to.
enum class SetOutcome {
    Stored,
    NothingToStore,  // the key is empty
    Invalid,         // string 103 on the field named
    BadLabel,        // string 159 with the lower-cased label
    NoMemory,        // string 102; the list is as it was
};

// Field is the dialog's enum of its fields, in dialog order.
template <typename Field>
struct SetResult {
    SetOutcome outcome = SetOutcome::NothingToStore;
    Field field{};          // the refused field
    int stored = -1;        // position of the record stored
    bool inserted = false;  // a new record, not an updated one
    std::string label;      // the label as checked (for string 159)
};

// Sizes of the fixed text fields, without their NUL.
constexpr size_t kTotalNameLength = 63;
constexpr size_t kOutputNameLength = 63;
constexpr size_t kAliasNameLength = 32;
constexpr size_t kLabelLength = 9;      // labels become field names of the total table
constexpr size_t kRawGroupLength = 10;  // "Raw Value at Group:" combo
constexpr size_t kExpressionLength = 10240;
constexpr uint16_t kGroupColumnWidthMax = 32767;

// Texts that stand for the ends of a headline's span.
constexpr char kFirstColumn[] = "First Col";
constexpr char kLastColumn[] = "Last Col";

// An unsigned integer as typed: digits only, blanks around them allowed,
// at most 65535.  None for anything else, an empty field included.
std::optional<uint16_t> parse_unsigned(std::string_view text);

// Lower case by code page 1252 (the letters A-Z and the accented capitals
// of the code page).
std::string ansi_lower(std::string_view bytes);

// A group or expression label: trimmed and lower-cased; valid when every
// character is an ASCII letter, digit or "_" (it becomes a field name of
// the total table).
struct LabelCheck {
    std::string label;
    bool valid = false;
};
LabelCheck check_label(std::string_view typed);

// The key of a total: trimmed and upper case.
std::string total_name_key(std::string_view typed);

// The level a group is stored with: the first group 1, any other at most
// one deeper than the group before it.
uint16_t stored_group_level(uint16_t requested, const TotalGroup *before);

// The line of the list of groups: (level - 1) tabs and the label.
std::string group_line(const TotalGroup &g);

// "No. of lines" and "No. of Head Lines" as the fields show them.
inline uint16_t shown_line_count(uint16_t stored) { return stored < 1 ? 1 : stored; }

// Where a new record goes: before the selected line, or at the end.
inline size_t insert_position(size_t size, int selected) {
    return selected >= 0 && size_t(selected) < size ? size_t(selected) : size;
}

// The common part of a keyed Set, once the fields have been checked: the
// record with key (key_of) gets fill, in place or as a new zero-filled
// record.  Field is the result's field type.
template <typename Field, typename Record, typename KeyOf, typename Fill>
SetResult<Field> keyed_store(std::vector<Record> &list, int selected, const std::string &key, KeyOf &&key_of,
                             Fill &&fill) {
    SetResult<Field> r;
    for (size_t i = 0; i < list.size(); ++i)
        if (key_of(list[i]) == key) {
            fill(list[i], i);
            r.outcome = SetOutcome::Stored;
            r.stored = int(i);
            return r;
        }
    const size_t at = insert_position(list.size(), selected);
    try {
        list.insert(list.begin() + std::ptrdiff_t(at), Record{});
    } catch (const std::bad_alloc &) {
        r.outcome = SetOutcome::NoMemory;
        return r;
    }
    fill(list[at], at);
    r.outcome = SetOutcome::Stored;
    r.stored = int(at);
    r.inserted = true;
    return r;
}

// Clear: false when the selected line holds no record.
template <typename Record>
bool remove_selected(std::vector<Record> &list, int selected) {
    if (selected < 0 || size_t(selected) >= list.size())
        return false;
    list.erase(list.begin() + selected);
    return true;
}

// ---------------------------------------------------------------------
// "Totals..."
// ---------------------------------------------------------------------

enum class TotalField { Name, GroupColumnWidth, Description, Output };

struct TotalForm {
    std::string name;
    std::string group_column_width;
    TextWord description;
    std::string output;
    bool print_total = false;
};

TotalForm total_form(const TotalDefinition &t);
SetResult<TotalField> set_total(TotalList &list, int selected, const TotalForm &form);

// ---------------------------------------------------------------------
// An alias to run (the total's main alias, a group's, an expression's)
// ---------------------------------------------------------------------

struct AliasForm {
    std::string alias;
    TextWord top, skip, end;
};

// OK of "Total Alias to Run...": the alias trimmed, the three texts with
// their compiled slots emptied.
void store_alias(const AliasForm &form, FixedText<33> &alias, CompiledText &top, CompiledText &skip, CompiledText &end);

// ---------------------------------------------------------------------
// "Total Group Levels..." and "Total Group Options..."
// ---------------------------------------------------------------------

enum class GroupField {
    Label,
    Level,
    Indent,
    Width,
    BlankAbove,
    BlankBelow,
    Expression,
    Heading,
    ToPrint,
    Relation,
    RelationAlias
};

struct GroupForm {
    std::string label;
    std::string level;
    std::string indent = "0";
    std::string width = "0";
    std::string blank_above = "0";
    std::string blank_below = "0";
    TextWord expression;
    TextWord heading;
    bool print_result = true;  // "&Result"; else "Ex&pression:"
    TextWord to_print;
    TextWord relation;
    std::string relation_alias;
};

GroupForm group_form(const TotalGroup &g);
SetResult<GroupField> set_group(std::vector<TotalGroup> &groups, int selected, const GroupForm &form);

enum class SortField { TopCount };

struct SortForm {
    char sort = ' ';  // 'A', 'D', ' '
    TextWord sort_by;
    std::string top_count = "0";
    TextWord filter;
    bool aggregate = false;
    TextWord aggregate_label;
    bool border = false;
    bool only_if_more = false;
    bool eject = false;
};

SortForm sort_form(const TotalGroup &g);
// False with the refused field when a number is not accepted; g is then
// unchanged.
bool store_sort(TotalGroup &g, const SortForm &form, SortField &refused);

// The "by label/expr." list: the group's own label, then the labels of
// the total's expressions.
std::vector<std::string> sort_by_choices(const TotalGroup &g, const std::vector<TotalExpression> &expressions);

// ---------------------------------------------------------------------
// "Total Expressions..."
// ---------------------------------------------------------------------

enum class ExpressionField { Lines, Label, AtLine, Offset, Sub1, Sub2, Result, Heading, RawGroup, Width, Decimals };

struct ExpressionForm {
    std::string lines = "1";  // "&No. of lines"
    std::string label;
    std::string at_line = "1";
    std::string offset = "2";
    TextWord sub1, sub2, result, heading;
    char print_mode = 'R';  // 'R', 'D', 'L', 'V', ' '
    std::string raw_group;
    char align = 'R';
    std::string width = "10";
    std::string decimals = "0";
};

// The fields of an expression (none: the defaults of a new one) under the
// total's "No. of lines".
ExpressionForm expression_form(const TotalExpression *e, uint16_t lines_per_row);
// Set: a valid "No. of lines" is stored in lines_per_row whatever becomes
// of the rest.
SetResult<ExpressionField> set_expression(std::vector<TotalExpression> &expressions, uint16_t &lines_per_row,
                                          int selected, const ExpressionForm &form);

// The raw-value group combo: the total's group labels.
std::vector<std::string> group_labels(const std::vector<TotalGroup> &groups);

// ---------------------------------------------------------------------
// Headlines (shared with reports)
// ---------------------------------------------------------------------

enum class HeadlineField { Lines, Text, From, To, AtLine };

struct HeadlineForm {
    std::string lines = "1";  // "&No. of Head Lines"
    TextWord text;
    int from = 0;  // position in the span list; -1 = none chosen
    int to = 0;
    std::string at_line = "1";
    char align = 'C';
};

// The span list: "First Col", the labels given (empty ones left out),
// "Last Col".
std::vector<std::string> headline_spans(const std::vector<std::string> &labels);
// The fields of a headline (none: the defaults) on span list spans; a
// stored label that is not in the list selects "First Col" for From and
// the last entry for To.
HeadlineForm headline_form(const Headline *h, uint16_t headline_lines, const std::vector<std::string> &spans);
// "No. of Head Lines", checked on its own (by OK).
std::optional<uint16_t> headline_line_count(const HeadlineForm &form);
// Set: always a new headline, before the selected line or at the end.
SetResult<HeadlineField> set_headline(std::vector<Headline> &headlines, uint16_t &headline_lines, int selected,
                                      const HeadlineForm &form, const std::vector<std::string> &spans);

// ---------------------------------------------------------------------
// The default total
// ---------------------------------------------------------------------

struct TableField {
    std::string name;  // as the table holds it (upper case)
    char type = 'C';
    uint16_t length = 0;
    uint16_t decimals = 0;
};

// The total offered when the environment has none, for the table behind
// alias; total_of_file is the key of the group of a table without a
// character field (string 161).
TotalDefinition default_total(const std::string &alias, const std::vector<TableField> &fields,
                              const std::string &total_of_file);

}  // namespace tess::app
