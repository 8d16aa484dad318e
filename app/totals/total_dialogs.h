// The dialogs that define totals: "TOTAL" (the list of totals) with its
// sub-dialogs "TOTALIASTORUN", "TOTGROUPS" with "TOTSORT", "TOTEXPR" with
// "TOTPERMISSION", "TOTHEADLINES", the shared "PREFACE" and "FONTS", and
// the command that opens it.  Every dialog edits a copy and puts it in
// place on OK; the rules they apply are in total_definitions.h.
//
// The alias and permission dialogs are the ones the reports run too
// (app/dialogs/definition_subdialogs.h), on "TOTALIASTORUN" and
// "TOTPERMISSION".
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// TESSARYDEFINETOTAL: edits a copy of the environment's totals; OK and
// "&Run" put it in place and mark the environment changed, "&Run" then
// posts Run Total (219).
void run_totals_dialog(AppState &app);

// TESSARYDEFINETOTALGROUPS: the groups of total (an edit copy, in place
// on OK).  1 on OK.
int run_groups_dialog(AppState &app, TotalDefinition &total);
// TESSARYDEFINETOTALSORT: the options of group, offered the labels of
// the total's expressions; the font dialog is captioned with total_name.
int run_sort_dialog(AppState &app, TotalGroup &group, const std::vector<TotalExpression> &expressions,
                    const std::string &total_name);

// TESSARYDEFINETOTALEXPRS: the lines per row and the expressions of total.
int run_expressions_dialog(AppState &app, TotalDefinition &total);

// What a headline dialog edits: the number of headline lines and the
// headlines, with the labels their spans may name (groups, then
// expressions).
struct HeadlineTarget {
    uint16_t &headline_lines;
    std::vector<Headline> &headlines;
    std::vector<std::string> labels;
};
// TESSARYDEFINETOTALHEADLINES on template ("TOTHEADLINES"): OK stores
// the number of lines and the list, never the headline the fields show.
int run_headlines_dialog(AppState &app, const QString &template_name, HeadlineTarget target);

// The question of the run-options dialog when there is no total: on Yes,
// with at least one database, the default total from the first database
// (its work area inspected while running, else the table opened in a free
// area) becomes the environment's only total.  True when one was made.
bool offer_default_total(AppState &app);

// Registers "&Total..." (220).
void install_total_definitions(AppState &app);

}  // namespace tess::app
