// The environment in memory: everything a user defines for a piece of
// work - the databases with their indexes, relations, browse columns and
// dialog chains, the user dialogs with their controls, the totals, the
// reports, the user functions, the home directory and the preface and
// wrap-up expressions.
//
// Every record keeps all the fields of its stored form, run fields and
// reserved bytes included, so that a record read from an environment file
// is written back byte for byte (the layouts are drawn in
// environment_records.cpp).  What the stored form keeps as 16-bit words
// is ordinary owned data here:
//
//   text word       TextWord      a text, or none (the word is 0)
//   compiled slot   CompiledSlot  the byte code of the text beside it;
//                                 empty until the text is first compiled
//   owned block     std::vector   its count is the vector's size
//
// A compiled slot is a cache only: it is emptied whenever its text
// changes (set_text), in every edit copy, and in everything loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::app {

// A fixed text field of n bytes, NUL-terminated when shorter.  All n bytes
// are kept: what lies behind the NUL in a stored record is written back as
// it was read.
template <size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    // The text up to the first NUL (all n bytes when there is none).
    std::string str() const {
        size_t n = 0;
        while (n < N && bytes[n] != '\0')
            ++n;
        return std::string(bytes.data(), n);
    }
    // Stores at most n - 1 bytes of s and zeroes the rest of the field.
    void set(std::string_view s) {
        bytes.fill('\0');
        const size_t n = s.size() < N - 1 ? s.size() : N - 1;
        for (size_t i = 0; i < n; ++i)
            bytes[i] = s[i];
    }
    bool empty() const { return bytes[0] == '\0'; }
    bool operator==(const FixedText &) const = default;
};

// A text word: the text it refers to, or none.  A present empty text is
// not the same as none: it is written to the file with a length of 0.
using TextWord = std::optional<std::string>;

// A compiled slot: the code the compiler emitted for the text beside it.
using CompiledSlot = std::vector<uint8_t>;

// A text word with the compiled slot that caches its code.
struct CompiledText {
    TextWord text;
    CompiledSlot code;
    bool operator==(const CompiledText &) const = default;
};

// Changing a text makes its code stale; this is the one way to change it.
void set_text(CompiledText &slot, TextWord text);

// ---------------------------------------------------------------------
// Database records
// ---------------------------------------------------------------------

struct IndexEntry {           // 320 bytes
    FixedText<64> file_name;  // upper case; the key of the list
    FixedText<256> key;       // key expression
    bool operator==(const IndexEntry &) const = default;
};

struct RelationEntry {  // 293 bytes
    FixedText<256> expression;
    FixedText<33> target_alias;   // upper case; the key of the list
    int16_t target_database = 0;  // run: position of the target's entry, -1 when none
    uint16_t disabled = 0;
    bool operator==(const RelationEntry &) const = default;
};

struct ColumnEntry {              // 19 bytes
    CompiledText expression;      // column expression (word 0, slot 4)
    CompiledText heading;         // heading expression (word 2, slot 6)
    uint16_t width = 0;           // characters; 0 = computed at Run
    uint16_t display_width = 0;   // characters; 0 = the width
    uint16_t data_length = 0;     // run: length of the expression's text
    uint16_t heading_length = 0;  // run
    char alignment = 0;           // 'L', 'C' or 'R'
    uint16_t disabled = 0;
    bool operator==(const ColumnEntry &) const = default;
};

struct DialogChainEntry {     // 38 bytes
    FixedText<32> dialog;     // dialog name, upper case
    CompiledText permission;  // word 32, slot 34
    uint8_t shown = 0;        // run: position in the dialog list + 1 once shown
    uint8_t disabled = 0;
    bool operator==(const DialogChainEntry &) const = default;
};

struct DatabaseEntry {      // 847 bytes (777 in the older layout)
    int16_t area = 0;       // run: work area, assigned by Run
    FixedText<64> table;    // table file name, upper case
    FixedText<33> alias;    // upper case
    uint16_t main = 0;      // 1 = gets a browse window
    FixedText<64> caption;  // window caption; empty = the table name
    std::vector<IndexEntry> indexes;
    std::vector<RelationEntry> relations;
    std::vector<ColumnEntry> columns;
    CompiledText filter;              // filter expression (word 177, slot 179)
    uint16_t font_object = 0;         // run: cleared on load and in copies
    FixedText<32> font_face;          // empty = the system font
    uint16_t font_size = 0;           // points
    uint16_t font_style = 0;          // 1 bold, 2 italic, 4 underline
    uint16_t browse_window = 0;       // run: cleared on load
    int32_t record_count = 0;         // run: number of records + 1
    int16_t row_height = 0;           // run, pixels
    int16_t char_width = 0;           // run, pixels
    int16_t heading_height = 0;       // run, pixels
    int16_t vscroll_shown = 0;        // run
    int16_t columns_width = 0;        // run: total width of the columns, characters
    int16_t window_width = 0;         // run, characters
    int16_t rows_fit = 0;             // run: rows that fit, plus one
    int16_t hscroll = 0;              // horizontal scroll position, characters
    std::array<int32_t, 128> rows{};  // record shown in each row; entry 0 is kept for Run
    int16_t current_row = 0;
    int16_t highlighted_row = 0;  // run: -1 = none
    int16_t rows_filled = 0;      // run
    std::vector<DialogChainEntry> chain;
    int16_t last_client_height = 0;  // run
    int16_t first_column = 0;        // run: first column painted
    int16_t first_column_x = 0;      // run: x position of that column
    std::array<uint8_t, 4> reserved_769{};
    uint16_t snapshot_context = 0;  // run: cleared on load and in copies
    uint16_t snapshot_bitmap = 0;   // run: cleared on load and in copies
    TextWord after_open;            // after-opening expression
    TextWord delete_permission;
    TextWord recall_permission;
    FixedText<32> key_dialog;  // empty = none
    uint16_t key_dialog_disabled = 0;
    std::array<uint8_t, 30> reserved_817{};
    bool operator==(const DatabaseEntry &) const = default;
};

// ---------------------------------------------------------------------
// User dialogs
// ---------------------------------------------------------------------

struct ControlRecord {                            // 92 bytes
    int16_t x = 0, y = 0, width = 0, height = 0;  // dialog units
    int16_t id = 0;                               // -1 for labels that are never addressed
    uint32_t style = 0;                           // class bits low, window bits high
    uint8_t control_class = 0;                    // 0x80 button ... 0x85 combo box
    uint8_t value_is_expression = 0;              // value-from is an expression (1) or literal (0)
    CompiledText value_from;                      // word 16, slot 18
    CompiledText validation;                      // word 20, slot 22 (buttons: the click expression)
    uint8_t required = 0;
    uint8_t is_protected = 0;   // shown disabled
    FixedText<32> field_alias;  // 0x80 first = memory variable; empty = the dialog's table
    FixedText<32> field_name;   // empty = writes nothing
    TextWord content;           // caption, item list or scroll range
    bool operator==(const ControlRecord &) const = default;
};

struct DialogRecord {    // 127 bytes
    FixedText<32> name;  // upper case, unique ignoring case
    uint32_t style = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    FixedText<64> title;
    std::vector<ControlRecord> controls;  // in tab order, at most 255
    CompiledText on_entry;                // word 111, slot 113
    CompiledText on_ok;                   // word 115, slot 117
    CompiledText on_cancel;               // word 119, slot 121
    CompiledText post_scriptum;           // word 123, slot 125
    bool operator==(const DialogRecord &) const = default;
};

// ---------------------------------------------------------------------
// User functions
// ---------------------------------------------------------------------

struct FunctionRecord {  // 56 bytes
    FixedText<32> name;  // blanks trimmed, case as typed
    uint16_t argument_count = 0;
    CompiledText text;  // word 34, slot 36
    uint16_t runnable = 0;
    std::array<uint8_t, 16> zero{};
    bool operator==(const FunctionRecord &) const = default;
};

// ---------------------------------------------------------------------
// Totals and reports
// ---------------------------------------------------------------------

// Font of a column or of a whole output.  Only face, size and style are
// definition data; the rest is filled when an output starts.
struct FontSpec {                 // 56 bytes
    int16_t left = 0;             // run: left edge of the column, device units
    int16_t char_width = 0;       // run: average character width
    int16_t column_width = 0;     // run
    int16_t line_height = 0;      // run
    int16_t output_reserved = 0;  // run
    FixedText<32> face;           // empty = inherit
    uint16_t font_object = 0;     // run: cleared on load and in copies
    int16_t point_size = 0;
    uint16_t style = 0;               // bit 0 bold, 1 italic, 2 underline
    uint16_t font_in_use = 0;         // run: cleared on load and in copies
    int16_t printer_line_height = 0;  // run
    int16_t printer_char_width = 0;   // run
    std::array<uint8_t, 2> reserved{};
    bool operator==(const FontSpec &) const = default;
};

// The labels that stand for the two ends of every headline's span, beside
// the labels of groups and expressions.  Defined once: totals, reports and
// their runs all compare stored labels with them.
inline constexpr char kFirstColumn[] = "First Col";
inline constexpr char kLastColumn[] = "Last Col";

struct Headline {       // 101 bytes, shared by totals and reports
    CompiledText text;  // word 0, slot 2
    uint16_t at_line = 0;
    char align = 0;            // 'L', 'C', 'R'
    FixedText<11> from_label;  // "First Col" or a label
    FixedText<11> to_label;    // "Last Col" or a label
    FontSpec font;
    std::array<uint8_t, 16> reserved{};
    bool operator==(const Headline &) const = default;
};

struct TotalGroup {           // 232 bytes
    uint16_t level = 0;       // 1 = outermost
    FixedText<11> label;      // lower case; a field of the total table
    FixedText<33> alias;      // alias to run for each record of the enclosing level
    int16_t area = 0;         // run: work area of that alias, or -1
    CompiledText top;         // word 48, slot 50
    CompiledText skip;        // word 52, slot 54
    CompiledText end;         // word 56, slot 58
    CompiledText group;       // word 60, slot 62: its text value is the key
    int16_t label_field = 0;  // run: field number of the label in the total table
    CompiledText heading;     // word 66, slot 68
    uint16_t width = 0;
    uint16_t indent = 0;
    uint16_t only_if_more = 0;  // print only if more than one
    uint16_t eject = 0;         // new page after each member
    uint16_t print_result = 0;  // 1 = the key itself, 0 = the expression to print
    CompiledText to_print;      // word 80, slot 82
    uint16_t blank_below = 0;
    uint16_t blank_above = 0;
    TextWord relation;             // relation expression, word 88
    FixedText<33> relation_alias;  // "Into area"
    char sort = 0;                 // 'A', 'D', ' '
    TextWord sort_by;              // word 124: a label or any expression
    uint16_t top_count = 0;        // consider just the first n; 0 = all
    std::array<uint8_t, 18> reserved_128{};
    CompiledText filter;       // word 146, slot 148
    uint16_t aggregate = 0;    // sum the others into one row
    TextWord aggregate_label;  // word 152
    uint16_t leaf = 0;         // run
    int32_t run_start = 0;     // run: record where the current run of the group began
    FontSpec font;
    uint16_t border = 0;
    uint16_t members_counted = 0;  // run
    uint8_t aggregated = 0;        // run
    std::array<uint8_t, 11> reserved_221{};
    bool operator==(const TotalGroup &) const = default;
};

struct TotalExpression {       // 177 bytes
    FixedText<11> label;       // lower case; names fields of the total table
    uint16_t at_line = 0;      // 0 = never printed
    uint16_t offset = 0;       // gap before the column
    CompiledText sub1;         // word 15, slot 19: summed per group
    CompiledText sub2;         // word 17, slot 21
    CompiledText result;       // word 23, slot 25
    int16_t result_field = 0;  // run
    int16_t sub1_field = 0;    // run
    int16_t sub2_field = 0;    // run
    CompiledText heading;      // word 33, slot 35
    FixedText<33> alias;       // alias walked for each leaf record
    int16_t area = 0;          // run
    CompiledText top;          // word 72, slot 74
    CompiledText skip;         // word 76, slot 78
    CompiledText end;          // word 80, slot 82
    char print_mode = 0;       // 'R', 'L', 'D', 'V', ' '
    FixedText<11> raw_group;   // group of a raw value; empty = every group
    char align = 0;
    uint16_t width = 0;
    uint16_t decimals = 0;
    TextWord permission;     // word 101
    uint16_t permitted = 0;  // run
    FontSpec font;
    std::array<uint8_t, 16> reserved{};
    bool operator==(const TotalExpression &) const = default;
};

struct TotalDefinition {   // 322 bytes
    FixedText<64> name;    // upper case; the key of the list
    TextWord description;  // free text
    FixedText<33> alias;   // main alias
    int16_t area = 0;      // run
    CompiledText top;      // word 101, slot 103
    CompiledText skip;     // word 105, slot 107
    CompiledText end;      // word 109, slot 111
    std::array<uint8_t, 2> reserved_113{};
    FixedText<64> output;  // total table; empty = temporary
    uint16_t group_column_width = 0;
    std::vector<TotalGroup> groups;
    uint16_t lines_per_row = 0;
    std::vector<TotalExpression> expressions;
    uint16_t headline_lines = 0;
    std::vector<Headline> headlines;
    TextWord preface;  // word 197
    TextWord wrapup;   // word 199
    FontSpec font;     // default font
    uint16_t preview = 0;
    uint16_t draft = 0;
    char page_range = 0;  // 'A' all, 'F' from/to
    uint16_t from_page = 0;
    uint16_t to_page = 0;
    uint16_t copies = 0;
    int16_t label_column_device = 0;  // run
    uint16_t print_total = 0;
    uint32_t run_groups = 0;  // run: locked arrays and environment
    uint32_t run_expressions = 0;
    uint32_t run_headlines = 0;
    int16_t total_area = 0;  // run
    uint32_t run_environment = 0;
    int16_t left_margin = 0;
    int16_t top_margin = 0;
    int16_t right_margin = 0;
    int16_t bottom_margin = 0;
    uint16_t print = 0;
    uint16_t build_file = 0;
    uint16_t key_length = 0;  // run
    uint16_t clipboard = 0;
    std::array<uint8_t, 16> reserved_306{};
    bool operator==(const TotalDefinition &) const = default;
};

struct ReportGroup {  // 166 bytes
    FixedText<11> label;
    uint16_t break_value = 0;  // run
    uint16_t broke = 0;        // run
    std::array<uint8_t, 43> reserved_15{};
    CompiledText break_expr;  // word 58, slot 60
    CompiledText to_print;    // word 62, slot 64: the group header
    CompiledText subtotal;    // word 66, slot 68: labels the sub-total line
    uint16_t indent = 0;
    uint16_t eject = 0;
    uint16_t blank_below = 0;
    uint16_t blank_above = 0;
    FontSpec font;
    std::array<uint8_t, 32> reserved_134{};
    bool operator==(const ReportGroup &) const = default;
};

struct ReportExpression {  // 120 bytes
    FixedText<11> label;
    uint16_t at_line = 0;
    uint16_t offset = 0;
    CompiledText expression;  // word 15, slot 17
    CompiledText heading;     // word 19, slot 21
    char align = 0;
    uint16_t width = 0;
    uint16_t print_total = 0;  // sum the column
    TextWord permission;       // word 28
    uint16_t permitted = 0;    // run
    FontSpec font;
    uint16_t accumulators = 0;   // run
    uint16_t last_decimals = 0;  // run
    std::array<uint8_t, 28> reserved_92{};
    bool operator==(const ReportExpression &) const = default;
};

struct ReportDefinition {  // 260 bytes
    FixedText<64> name;    // upper case; the key of the list
    TextWord description;
    FixedText<33> alias;
    int16_t area = 0;   // run
    CompiledText top;   // word 101, slot 103
    CompiledText skip;  // word 105, slot 107
    CompiledText end;   // word 109, slot 111
    std::vector<ReportGroup> groups;
    uint16_t lines_per_record = 0;
    std::vector<ReportExpression> expressions;
    uint16_t headline_lines = 0;
    std::vector<Headline> headlines;
    TextWord preface;  // word 129
    TextWord wrapup;   // word 131
    FontSpec font;
    uint16_t preview = 0;
    uint16_t draft = 0;
    char page_range = 0;
    uint16_t from_page = 0;
    uint16_t to_page = 0;
    uint16_t copies = 0;
    uint16_t print_total = 0;
    uint32_t run_groups = 0;       // run
    uint32_t run_expressions = 0;  // run
    uint32_t run_headlines = 0;    // run
    uint32_t run_environment = 0;  // run
    int16_t left_margin = 0;
    int16_t top_margin = 0;
    int16_t right_margin = 0;
    int16_t bottom_margin = 0;
    uint16_t border = 0;
    uint16_t any_sum = 0;  // run
    TextWord total_label;  // word 230: labels the grand-total line
    uint16_t summary_only = 0;
    uint16_t clipboard = 0;
    std::array<uint8_t, 24> reserved_236{};
    bool operator==(const ReportDefinition &) const = default;
};

// ---------------------------------------------------------------------
// The environment
// ---------------------------------------------------------------------

using DatabaseList = std::vector<DatabaseEntry>;
using DialogList = std::vector<DialogRecord>;
using TotalList = std::vector<TotalDefinition>;
using ReportList = std::vector<ReportDefinition>;
using FunctionList = std::vector<FunctionRecord>;

struct Environment {
    DatabaseList databases;
    DialogList dialogs;
    TotalList totals;
    ReportList reports;
    FunctionList functions;
    FixedText<128> home;  // empty = stay in the current directory
    TextWord preface;     // run at the start of Run
    TextWord wrapup;      // run when the run is closed
    bool operator==(const Environment &) const = default;
};

// Edit copies.  A definition dialog edits a deep copy of its list and
// installs it on OK; in the copy every compiled slot, font object and
// snapshot is empty, all else is copied as it stands.
DatabaseList copy_database_list(const DatabaseList &list);
DialogList copy_dialog_list(const DialogList &list);
TotalList copy_total_list(const TotalList &list);
ReportList copy_report_list(const ReportList &list);
FunctionList copy_function_list(const FunctionList &list);
// The arrays inside one definition, for the dialogs that edit them.
std::vector<ControlRecord> copy_controls(const std::vector<ControlRecord> &list);
std::vector<TotalGroup> copy_total_groups(const std::vector<TotalGroup> &list);
std::vector<TotalExpression> copy_total_expressions(const std::vector<TotalExpression> &list);
std::vector<Headline> copy_headlines(const std::vector<Headline> &list);
std::vector<ReportGroup> copy_report_groups(const std::vector<ReportGroup> &list);
std::vector<ReportExpression> copy_report_expressions(const std::vector<ReportExpression> &list);

// Frees what an entry owns: its index, relation and column blocks with
// the column texts and code, the filter with its code, the font object,
// and the dialog chain with its texts and code.
void free_database_entry(DatabaseEntry &entry);
// Frees a list with everything its records own.
void free_database_list(DatabaseList &list);
void free_dialog_list(DialogList &list);
void free_total_list(TotalList &list);
void free_report_list(ReportList &list);
void free_function_list(FunctionList &list);

// Empties every compiled slot of the dialogs, controls, totals, reports
// and functions: their code was made against the database list, which is
// being replaced.
void discard_definition_code(Environment &env);
// Installs a new database list (an edit copy) in place of the old one.
void install_database_list(Environment &env, DatabaseList list);

// Empties the compiled slots and the objects of the run (font objects,
// browse window, snapshot) of a whole environment, as a freshly loaded
// one has them.
void clear_run_objects(Environment &env);

// Frees every list and text and clears the home directory.  What other
// parts keep beside the environment (the record-set conditions and scopes,
// print resources) is theirs to release.
void discard_environment(Environment &env);

}  // namespace tess::app
