// The record-set commands of the Search and Utilities menus: Evaluate
// (214) runs one expression block and lists its results, Count (210)
// counts the records that meet each of several conditions, Sum (211) adds
// up expressions over the records that meet their conditions, Locate
// (215) goes to the first record that meets a condition, Scan (209) runs
// an expression on each record until it gives false.  Count, Sum, Locate
// and Scan walk the scope chosen in their Scope dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"
#include "app/utilities/scope_walk.h"

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt.
enum RecordSetControl : int {
    // "EVALUATE"
    kEvaluateText = 1450,  // "Enter &Expression Block:"
    kEvaluateResults = 1451,
    kEvaluateRun = 1452,
    // "COUNT"
    kCountAlias = 1500,
    kCountCondition = 1501,
    kCountList = 1502,
    kCountSet = 1503,
    kCountClear = 1504,
    kCountResults = 1505,
    kCountScope = 1506,
    kCountRun = 1507,
    // "SUM"
    kSumAlias = 1510,
    kSumExpression = 1511,
    kSumList = 1512,
    kSumSet = 1513,
    kSumClear = 1514,
    kSumResults = 1515,
    kSumScope = 1516,
    kSumCondition = 1517,
    kSumRun = 1518,
    // "LOCATE": "R&un" is the dialog's OK
    kLocateAlias = 1550,
    kLocateCondition = 1551,
    kLocateScope = 1552,
    // "SCAN": "R&un" is the dialog's OK
    kScanAlias = 2790,
    kScanScope = 2791,
    kScanExpression = 2792,
    // "SCOPE": the radio buttons are the ScopeChoice values
    kScopeNext = 2755,
};

// The program's strings these commands show.
enum RecordSetMessage : int {
    kMsgAliasMissing = 119,  // "Alias [%s] missing or not found"
    kMsgEndOfLocate = 132,   // "End of locate scope"
    kMsgCounting = 12100,    // the progress window's texts
    kMsgSumming = 12101,
    kMsgLocating = 12102,
    kMsgScanning = 12103,
};

// A Count line and a Sum line as the commands keep them between runs.
struct CountLine {
    std::string condition;
    int32_t count = 0;  // the last run's
    bool operator==(const CountLine &) const = default;
};

struct SumLine {
    std::string expression;
    std::string condition;
    int width = 18;    // of the result as listed
    int decimals = 0;  // the sum expression's, as the last run found them
    double sum = 0;
    bool operator==(const SumLine &) const = default;
};

// What the commands keep while the program runs; New and Open discard it.
struct RecordSetState {
    ScopeRecord count_scope, sum_scope, locate_scope, scan_scope;
    std::vector<CountLine> count;
    std::vector<SumLine> sum;
    TextWord locate;  // Locate's condition
    TextWord scan;    // Scan's expression
};

// What Locate does to the browse window of the database it found a record
// in (its position in the database list): the window refills from the
// table's current record.  Locate has already set its current row and
// rows filled to 0.
using BrowseRefill = std::function<void(AppState &, int database)>;

// The dialogs, each on the state it edits.
void run_evaluate_dialog(AppState &app);
void run_count_dialog(AppState &app, RecordSetState &state);
void run_sum_dialog(AppState &app, RecordSetState &state);
void run_locate_dialog(AppState &app, RecordSetState &state, const BrowseRefill &refill);
void run_scan_dialog(AppState &app, RecordSetState &state);
// "SCOPE": edits a copy of scope, which replaces it on OK.  owner is the
// calling dialog.
void run_scope_dialog(AppState &app, QWidget *owner, ScopeRecord &scope);

// Registers Evaluate, Count, Sum, Locate and Scan with a state of their
// own, discarded whenever New or Open replaces the environment.
void install_record_set_commands(AppState &app, BrowseRefill refill = {});

}  // namespace tess::app
