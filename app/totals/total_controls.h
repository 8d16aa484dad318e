// The control ids of the total definition dialogs in resources/dialogs.txt.
// Kept apart from total_dialogs.h so that the ids of the totals and of
// the reports never meet in one translation unit.
#pragma once

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt ("TOTALIASTORUN"
// and "TOTPERMISSION" carry those of app/dialogs/definition_subdialogs.h).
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

}  // namespace tess::app
