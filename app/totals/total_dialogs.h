// The dialogs that define totals: "TOTAL" (the list of totals) with its
// sub-dialogs "TOTALIASTORUN", "TOTGROUPS" with "TOTSORT", "TOTEXPR" with
// "TOTPERMISSION", "TOTHEADLINES", the shared "PREFACE" and "FONTS", and
// the command that opens it.  Every dialog edits a copy and puts it in
// place on OK; the rules they apply are in total_definitions.h.
//
// The alias and headline dialogs take what they edit as parameters, so
// that the report definitions can run them on their own records under
// their own templates.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt.
enum TotalDialogControl : int {
    // "TOTAL"
    kTotalList = 5101,
    kTotalName = 5102,         // 63 characters
    kTotalDescription = 5103,  // multi-line
    kTotalColumnWidth = 5104,  // "Group column &width:"
    kTotalOutput = 5105,       // "&Build Data Base:", 63 characters
    kTotalPrintTotal = 5106,
    kTotalSet = 5107,
    kTotalClear = 5108,
    kTotalAlias = 5109,  // "Main &Alias to Run"
    kTotalGroups = 5110,
    kTotalExpressions = 5111,
    kTotalHeadlines = 5112,
    kTotalPreface = 5113,  // "Pre&face/Wrap up"
    kTotalFont = 5114,     // "Defa&ult Font"
    kTotalRun = 5115,
    // "TOTALIASTORUN" (and the reports' alias dialog)
    kAliasName = 5201,  // drop-down combo box, 32 characters
    kAliasTop = 5202,
    kAliasSkip = 5203,
    kAliasEnd = 5204,  // "&Eof expr:"
    // "TOTGROUPS"
    kGroupList = 5301,
    kGroupLabel = 5302,  // 9 characters
    kGroupLevel = 5303,
    kGroupIndent = 5304,
    kGroupWidth = 5305,
    kGroupBlankAbove = 5306,
    kGroupBlankBelow = 5307,
    kGroupExpression = 5308,
    kGroupHeading = 5309,
    kGroupPrintResult = 5310,  // "&Result"
    kGroupPrintExpr = 5311,    // "Ex&pression:"
    kGroupToPrint = 5312,
    kGroupRelation = 5313,       // "Set Relatio&n" expression
    kGroupRelationAlias = 5314,  // "Into area": drop-down list, 32 characters
    kGroupSet = 5315,
    kGroupClear = 5316,
    kGroupAlias = 5317,    // "&Alias to Run"
    kGroupOptions = 5318,  // "&Options"
    // "TOTSORT"
    kSortAscending = 5401,
    kSortDescending = 5402,
    kSortNone = 5403,
    kSortBy = 5404,  // "by &label/expr.": drop-down combo box
    kSortTop = 5405,
    kSortFilter = 5406,
    kSortAggregate = 5407,
    kSortAggregateLabel = 5408,  // "with group &value"
    kSortBorder = 5409,
    kSortOnlyIfMore = 5410,
    kSortEject = 5411,
    kSortFont = 5412,
    // "TOTEXPR"
    kExprLines = 5501,  // "&No. of lines"
    kExprList = 5502,
    kExprLabel = 5503,  // 9 characters
    kExprAtLine = 5504,
    kExprOffset = 5505,
    kExprWidth = 5506,
    kExprDecimals = 5507,
    kExprSub1 = 5508,
    kExprSub2 = 5509,
    kExprResult = 5510,
    kExprHeading = 5511,
    kExprModeResult = 5512,  // "&Browse/Print": 'R'
    kExprModeData = 5513,    // 'D'
    kExprModeLevel = 5514,   // 'L'
    kExprModeRaw = 5515,     // 'V'
    kExprModeNone = 5516,    // ' '
    kExprRawGroup = 5517,    // drop-down combo box, 10 characters
    kExprAlignLeft = 5518,
    kExprAlignCenter = 5519,
    kExprAlignRight = 5520,
    kExprSet = 5521,
    kExprClear = 5522,
    kExprAlias = 5523,  // "Alias to &Run"
    kExprPermission = 5524,
    kExprFont = 5525,
    // "TOTPERMISSION"
    kPermissionText = 5601,
    // "TOTHEADLINES" (and the reports' headline dialog)
    kHeadLines = 5701,  // "&No. of Head Lines"
    kHeadList = 5702,
    kHeadText = 5703,
    kHeadFrom = 5704,  // drop-down lists
    kHeadTo = 5705,
    kHeadAtLine = 5706,
    kHeadAlignLeft = 5707,
    kHeadAlignCenter = 5708,
    kHeadAlignRight = 5709,
    kHeadSet = 5710,
    kHeadClear = 5711,
};

// TESSARYDEFINETOTAL: edits a copy of the environment's totals; OK and
// "&Run" put it in place and mark the environment changed, "&Run" then
// posts Run Total (219).
void run_totals_dialog(AppState &app);

// What an alias dialog edits: an alias with its top, skip and end
// expressions, offered the aliases of the environment's databases.
struct AliasTarget {
    FixedText<33> &alias;
    CompiledText &top;
    CompiledText &skip;
    CompiledText &end;
};
// TESSARYDEFINETOTALALIASTORUN on template ("TOTALIASTORUN"): 1 on OK.
int run_alias_dialog(AppState &app, const QString &template_name, AliasTarget target);

// TESSARYDEFINETOTALGROUPS: the groups of total (an edit copy, in place
// on OK).  1 on OK.
int run_groups_dialog(AppState &app, TotalDefinition &total);
// TESSARYDEFINETOTALSORT: the options of group, offered the labels of
// the total's expressions; the font dialog is captioned with total_name.
int run_sort_dialog(AppState &app, TotalGroup &group, const std::vector<TotalExpression> &expressions,
                    const std::string &total_name);

// TESSARYDEFINETOTALEXPRS: the lines per row and the expressions of total.
int run_expressions_dialog(AppState &app, TotalDefinition &total);
// TESSARYDEFINETOTALEXPRPERM: one expression's permission.
int run_permission_dialog(AppState &app, TextWord &permission);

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
