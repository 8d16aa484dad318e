// Running a total: the total table built from the main table in three
// passes (building, summarizing, shares), each shown in the library's
// progress window with Esc let through, its sort index, and the printing
// of the table through an output job; or, with the build-file option off
// and a named output database, the table of an earlier run verified and
// printed again.  Command 219 ("Run &Total") opens the run-options dialog
// first (total_options.h); the script function TOTAL runs a total by name
// with its stored options.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

class QWidget;

namespace tess::app {

// The program's strings of a run.
enum TotalRunMessage : int {
    kMsgTotalNoGroups = 143,       // "Total [%s] does not have any group information"
    kMsgTotalNoExpressions = 144,  // "Total [%s] does not have any expression information"
    kMsgTotalAlias = 145,          // "TMP": the total table's alias during a run
    kMsgTotalBuilding = 147,       // "Building Total File..."
    kMsgTotalSummarizing = 148,    // "Summarizing Total File..."
    kMsgTotalShares = 149,         // "Computing Share Values for Total File..."
    kMsgTotalCorrupt = 164,        // "Total Database %s may be corrupt. You should BUILD it again"
};

// --- The group tree: rules over the group array ------------------------

// A group is a leaf when it is the last one or the next one's level is
// not greater than its own.
bool group_is_leaf(const std::vector<TotalGroup> &groups, size_t g);
// The next group with the same level before any group of a lower level:
// an alternative grouping beside g; -1 when there is none.
int next_sibling(const std::vector<TotalGroup> &groups, size_t g);
// The nearest group before g with a lower level; -1 for the outermost.
int enclosing_group(const std::vector<TotalGroup> &groups, size_t g);

// --- The total table's description -------------------------------------

// The create list of the total table (DBCREATEDLL's description).
std::string total_table_structure(const TotalDefinition &t);
// The key expression of the sort index: one part per group, joined by
// " + " (LEVEL1+DESCEND(NTOS(T1_1,13,2))+REGION + LEVEL2+CITY).
std::string total_sort_key(const TotalDefinition &t);
// The index file beside an output database: its extension replaced by
// ".NTX" (a name without one is kept: the engine then adds its own).
std::string total_index_name(std::string_view output);

// --- Running ------------------------------------------------------------

// Runs total index of the environment with the options stored in it;
// true when it ran to its end (built or reused, printed as asked).
// nested: called from a script function, inside an execution in progress.
bool run_total(AppState &app, QWidget *owner, int index, bool nested = false);

// The total named name, ignoring case; -1 when there is none.
int find_total(const TotalList &totals, std::string_view name);

}  // namespace tess::app
