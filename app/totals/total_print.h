// Printing a total table through an output job: the layout of the group
// column and the expression columns, the page heading (headlines, column
// headings, a rule), the "Total" row, and one pass over the table in the
// order of its sort index that prints a row for every member of every
// group on each record's path, with blank lines, rules, page ejects, the
// first n members, a filter of members, the row that sums the hidden ones,
// and a group left out when it has a single member.
#pragma once

#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"
#include "app/totals/total_run_exec.h"
#include "app/totals/total_run_table.h"

class QWidget;

namespace tess::app {

enum TotalPrintMessage : int {
    kMsgTotalRow = 151,  // "Total"
};

// --- Rules of the layout (pure) ----------------------------------------

// What the layout needs of the fonts once realized on the job.
struct ColumnMetrics {
    int char_width = 1;   // average character width, device units
    int line_height = 1;  // line height, device units
};

// One column: its left edge and width in device units.
struct Column {
    int left = 0;
    int width = 0;
    int line = 0;  // expressions: the line of the group row it prints on
};

struct TotalLayout {
    int group_width = 0;              // W: the group column's right edge
    int total_width = 0;              // the widest line's right edge (at least W)
    std::vector<Column> groups;       // from the group's indent to W
    std::vector<Column> expressions;  // printed ones only have a width
};

// Whether expression e prints at all: permitted and a print mode.
bool expression_printed(const TotalExpression &e);

// The columns: the group column is group_column_width characters of the
// total font; each group's column starts at its enclosing group's plus its
// indent; printed expressions run left to right from W on the line given
// by "at line", a new line starting at W whenever the line grows.
TotalLayout lay_out_total(const TotalDefinition &t, const ColumnMetrics &total_font,
                          const std::vector<ColumnMetrics> &expression_fonts);

// The span of a headline from its "from" to its "to" column: "First Col"
// is the whole width from 0, a group label that group's column, an
// expression label that expression's (the last with the label; a printed
// one at or before it), "Last Col" the printed expression column that
// ends furthest right; anything else the whole width.
Column headline_span(const TotalDefinition &t, const TotalLayout &layout, const Headline &h);

// Whether a raw value prints on a row of the group labelled group_label.
bool raw_value_prints(const TotalExpression &e, const std::string &group_label);

// --- Printing -----------------------------------------------------------

enum class TotalPrintEnd {
    NotOpened,   // no output job could be opened
    Printed,     // printed (or aborted by the user)
    PrintAgain,  // the preview was left with its "Print" button
};

// Prints the total table, whose area is selected with its sort index in
// control, through a job opened with the total's run options (preview and
// clipboard as given).
TotalPrintEnd print_total(AppState &app, QWidget *owner, TotalDefinition &t, TotalTable &table, TotalExecutor &x,
                          bool preview, bool clipboard);

// The font objects of a run: the total's, each group's, each
// expression's and each headline's.
void release_total_fonts(TotalDefinition &t);

}  // namespace tess::app
