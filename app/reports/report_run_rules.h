// The rules of a report's run that need no table and no printer: where
// the columns go, which headline spans what, which group broke, and how
// the column sums move from level to level.  Pure functions over plain
// inputs, so that each is tested by a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::app {

// ---------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------

// One expression as the layout sees it, sizes in device units.
struct ColumnInput {
    int at_line = 1;     // line of the record's lines it prints on
    int offset = 0;      // gap before it, in the report font's characters
    int width = 0;       // in its own font's characters
    int char_width = 0;  // its own font's average character width
    bool permitted = true;
};

// Where a column lies; left and width are 0 for a column not permitted.
struct ColumnPlace {
    int left = 0;
    int width = 0;
    int right() const { return left + width; }
};

struct ColumnLayout {
    std::vector<ColumnPlace> columns;  // one per input, in order
    int report_width = 0;              // the widest line's right edge
};

// Permitted expressions in definition order: a new line starts at x = 0
// whenever an expression's line is greater than the one before it; each
// column starts offset report characters after the current x and is
// width of its own characters wide.
ColumnLayout place_columns(const std::vector<ColumnInput> &inputs, int report_char_width);

// ---------------------------------------------------------------------
// Headlines
// ---------------------------------------------------------------------


struct LabelledColumn {
    std::string label;
    ColumnPlace place;
    bool permitted = true;
};

// What a headline's labels are looked up in.
struct SpanSources {
    int report_width = 0;                 // the report font's column: 0 .. report width
    std::vector<LabelledColumn> groups;   // the groups' columns
    std::vector<LabelledColumn> columns;  // the expressions' columns, in definition order
};

struct Span {
    int left = 0;
    int right = 0;
};

// From the left edge of the "from" column to the right edge of the "to"
// column.  "First Col" is the report's column; "Last Col" the permitted
// expression column that reaches furthest right; a group label its
// group's column; an expression label the last expression of that label,
// or when that one is not permitted the nearest permitted one before it.
// Labels are compared ignoring case; one that names nothing stands for
// the report's column.
Span headline_span(std::string_view from, std::string_view to, const SpanSources &sources);

// ---------------------------------------------------------------------
// Breaks
// ---------------------------------------------------------------------

// The position of the first group whose stored break value differs from
// the value it has now (the whole texts compared), or -1.  A group with
// no stored value (no break expression) never breaks.
int first_broken_group(const std::vector<std::optional<std::string>> &stored,
                       const std::vector<std::optional<std::string>> &now);

// ---------------------------------------------------------------------
// Accumulators
// ---------------------------------------------------------------------

// A summed column's sums by level: index 0 the grand total, index g
// (1 .. group count) the current member of group g.  A record's value is
// added at the innermost level; closing a level hands its sum to the
// level above and starts it again from 0.
struct Accumulator {
    std::vector<double> levels;

    explicit Accumulator(int group_count) : levels(size_t(group_count) + 1, 0.0) {}
    void add(double value) { levels.back() += value; }
    // The sum of level (0 .. group count); for a group level it is added
    // into the level above.  The level starts again from 0.
    double close(int level);
    void clear(int level) { levels[size_t(level)] = 0.0; }
};

}  // namespace tess::app
