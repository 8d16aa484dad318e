// Copy To (212) and Append From (213): the chosen fields of an open
// table's records, within a scope and under a condition, out to a new
// table, a text file or the clipboard; and records appended to an open
// table from another table, a text file or the clipboard.  Both dialogs
// share their layout, their last settings and their scope.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/shell/app_state.h"
#include "app/utilities/record_set.h"
#include "app/utilities/scope_walk.h"

namespace tess::app {

// Control ids: "COPYTO" from 3700, "APPEND" the same controls from 3900.
enum TransferControl : int {
    kTransferAlias = 0,
    kTransferScope = 2,
    kTransferCondition = 4,
    kTransferFieldBox = 6,  // "From &field:" / "To &field:"
    kTransferAllFields = 8,
    kTransferFile = 10,  // radio "File:"
    kTransferClipboard = 11,
    kTransferFileName = 14,
    kTransferDatabase = 16,
    kTransferText = 17,
    kTransferTab = 20,
    kTransferListSeparator = 22,
    kTransferNone = 24,
    kTransferList = 26,
    kTransferSet = 28,
    kTransferClear = 30,
};
constexpr int kCopyToBase = 3700;
constexpr int kAppendBase = 3900;

// The program's strings these commands show.
enum TransferMessage : int {
    kMsgTransferInvalid = 103,
    kMsgTransferNotFound = 104,      // "File %s not found"
    kMsgTransferOverwrite = 120,     // "File %s already exists. Overwrite"
    kMsgTransferCreateFailed = 121,  // "Error on creating file %s"
    kMsgTransferWriteFailed = 122,   // "Error on writing file %s"
    kMsgTransferInUse = 138,         // "File %s in use by another process"
    kMsgTransferSure = 162,
    kMsgCopied = 183,  // "File '%s' created successfully"
    kMsgCopiedToClipboard = 185,
    kMsgAppended = 186,  // "Append from File '%s' was made successfully"
    kMsgAppendedFromClipboard = 188,
    kMsgCopying = 12110,  // the progress window's texts
    kMsgAppending = 12111,
};

// The last settings of a successful Copy To or Append From, kept while
// the program runs.
struct TransferSettings {
    std::string condition;
    std::vector<std::string> fields;
    char destination = 'C';  // 'F' file, 'C' clipboard
    std::string file_name;   // at most 64 bytes
    char format = 'T';       // 'D' database, 'T' text
    char delimiter = 'T';    // 'T' tab, 'S' list separator, 'N' none
    bool operator==(const TransferSettings &) const = default;
};

// What both commands keep while the program runs; New and Open keep it.
struct TransferState {
    std::optional<TransferSettings> last;
    ScopeRecord scope;
};

// The field list's rules.  The list holds field names in order, then one
// blank line; selected is the line selected (-1: none).
//
// "&Set": a line of the same name (ignoring case) goes, then name is put
// before the selected line (before the blank line when none is), and the
// line after it becomes the selected one, which is returned.
int set_field(std::vector<std::string> &lines, int selected, const std::string &name);
// "Cl&ear": the selected field line goes (never the blank line); returns
// the line selected afterwards.
int clear_field(std::vector<std::string> &lines, int selected);
// The field names of the list, the blank line left out.
std::vector<std::string> listed_fields(const std::vector<std::string> &lines);

// The dialogs, on the state they share; 1 after a successful run.
int run_copy_to_dialog(AppState &app, TransferState &state);
// Append From refills the browse windows of the target table.
int run_append_dialog(AppState &app, TransferState &state, const BrowseRefill &refill);

// Registers Copy To and Append From with a state of their own, kept for
// the program's life.
void install_transfer_commands(AppState &app, BrowseRefill refill = {});

}  // namespace tess::app
