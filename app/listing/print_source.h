// Print Source (241): the whole environment as a readable listing, every
// field a label in the keyword font followed by its value in the source
// font, through an output job (printer, preview or clipboard).
#pragma once

#include <cstdint>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// The print options of the source listing, kept until the program ends.
struct PrintOptions {
    uint16_t copies = 1;
    char page_range = 'A';  // 'A' all pages, 'F' from .. to
    uint16_t from_page = 1;
    uint16_t to_page = 1;
    bool draft = false;
    bool preview = true;
    bool clipboard = false;
    int16_t left = 0, top = 0, right = 0, bottom = 0;  // margins
    bool operator==(const PrintOptions &) const = default;
};

// The section choices of "Print source of".
enum SourceSection : unsigned {
    kSectionDatabases = 1u << 0,
    kSectionColumns = 1u << 1,
    kSectionFilter = 1u << 2,  // the databases' filter expressions
    kSectionFonts = 1u << 3,
    kSectionDialogs = 1u << 4,
    kSectionPrefaceWrapup = 1u << 5,
    kSectionReport = 1u << 6,
    kSectionTotal = 1u << 7,
    kSectionFunction = 1u << 8,
    kAllSections = (1u << 9) - 1,
};

struct PrintSourceState {
    PrintOptions options;
    unsigned sections = kAllSections;
    FontSpec keyword;  // labels; empty: the printer's face at 12 points
    FontSpec source;   // values
};

// Prints the environment's listing with the state's options and fonts,
// again to the printer when the preview was left with "Print".  False when
// no output job could be opened.
bool print_source(AppState &app, PrintSourceState &state);

// Control ids of "PRINTSOURCE" and "PRINTSOURCE2".
enum PrintSourceControl : int {
    kPrintPrinter = 4100,  // the printer line
    kPrintCopies = 4101,
    kPrintAll = 4102,
    kPrintFrom = 4103,
    kPrintFromPage = 4104,
    kPrintToPage = 4105,
    kPrintDraft = 4106,
    kPrintPreview = 4107,
    kPrintClipboard = 4108,
    kPrintLeft = 4109,
    kPrintTop = 4110,
    kPrintRight = 4111,
    kPrintBottom = 4112,
    kPrintOptions = 4113,       // "&Options": PRINTSOURCE2 instead
    kPrintFirstSection = 4120,  // the nine section choices, in SourceSection order
    kPrintKeywordFont = 4130,
    kPrintSourceFont = 4131,
};

// "PRINTSOURCE" (and "PRINTSOURCE2" through "&Options"): OK stores what is
// shown and returns 1; Cancel returns 0.
int run_print_source_dialog(AppState &app, PrintSourceState &state);

// Registers Print Source with its state, kept for the program's life.
void install_print_source(AppState &app);

}  // namespace tess::app
