// "TOTPRINT", the run-options dialog of command 219 ("Run &Total"): the
// printer, the total to run and its stored run options, then the run.
// With no total defined it offers the default total first.
#pragma once

#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of "TOTPRINT" in resources/dialogs.txt.
enum TotalOptionsControl : int {
    kTotPrinter = 3700,
    kTotList = 3701,
    kTotCopies = 3702,
    kTotAll = 3703,
    kTotFrom = 3704,
    kTotFromPage = 3705,
    kTotToPage = 3706,
    kTotPrint = 3707,
    kTotPreview = 3708,
    kTotClipboard = 3709,
    kTotDraft = 3710,
    kTotBuild = 3711,
    kTotLeft = 3712,
    kTotTop = 3713,
    kTotRight = 3714,
    kTotBottom = 3715,
};

enum TotalOptionsMessage : int {};

// Registers command 219: the dialog, then the run of the chosen total.
void install_total_run(AppState &app);

}  // namespace tess::app
