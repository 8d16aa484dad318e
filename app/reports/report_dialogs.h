// The dialogs that edit the environment's reports: "REPORT" (Reports...,
// the list of reports) and its sub-dialogs "REPALIASTORUN" (the alias a
// report walks), "REPGROUPS" (group levels), "REPEXPR" (the columns, with
// "REPPERMISSION"), "REPHEADLINES", the shared "PREFACE" and "FONTS", and
// the command that opens them.
#pragma once

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// "REPORT" (TESSARYDEFINEREPORT): edits a copy of the report list; OK and
// "&Run" put it in place of the environment's and mark the environment
// changed, "&Run" then posts Run Report (221).  Cancel keeps the old list.
void run_report_dialog(AppState &app);

// The sub-dialogs, each on one report of the edit copy.  1 on OK.  The
// alias ("REPALIASTORUN"), permission ("REPPERMISSION") and preface
// dialogs are the shared ones of app/dialogs/definition_subdialogs.h.
int run_report_groups_dialog(AppState &app, ReportDefinition &report);       // TESSARYDEFINEREPORTGROUPS
int run_report_expressions_dialog(AppState &app, ReportDefinition &report);  // TESSARYDEFINEREPORTEXPRS
int run_report_headlines_dialog(AppState &app, ReportDefinition &report);    // TESSARYDEFINEREPORTHEADLINES

// Registers Reports... (222).
void install_report_definitions(AppState &app);

}  // namespace tess::app
