// "REPPRINT", the run options of reports: the report to run with its
// copies, page range, draft, preview or clipboard and margins, stored into
// the report on OK; and Run Report (command 221), which opens it in the
// home directory and runs the report chosen there.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the template in resources/dialogs.txt.
enum ReportPrintControl : int {
    kRepPrintPrinter = 5400,  // "%s on %s", or "No Printer defined"
    kRepPrintList = 5401,     // "&Print Report:"
    kRepPrintCopies = 5402,
    kRepPrintAll = 5403,
    kRepPrintFrom = 5404,  // the "&From:" radio button
    kRepPrintFromPage = 5405,
    kRepPrintToPage = 5406,
    kRepPrintDraft = 5407,
    kRepPrintPreview = 5408,
    kRepPrintClipboard = 5409,
    kRepPrintLeft = 5410,
    kRepPrintTop = 5411,
    kRepPrintRight = 5412,
    kRepPrintBottom = 5413,
};

// A number typed into the dialog: an unsigned one, or one that may carry
// a sign; none when the text is not such a number or does not fit.
std::optional<int> parse_count(const QString &text);
std::optional<int> parse_signed(const QString &text);

// Runs "REPPRINT" with last as the report preselected, after offering
// the default report when the environment has none; the position of the
// report to run (also stored into last), or none for Cancel or when there
// is no report to run.
std::optional<int> run_report_print_dialog(AppState &app, int &last);

// Registers Run Report (221).
void install_report_run(AppState &app);

}  // namespace tess::app
