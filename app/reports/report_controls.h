// The control ids of the report definition dialogs in resources/dialogs.txt.
// Kept apart from report_dialogs.h so that the ids of the reports and of
// the totals never meet in one translation unit.
#pragma once

namespace tess::app {

// Control ids of the templates in resources/dialogs.txt ("REPALIASTORUN"
// and "REPPERMISSION" carry those of app/dialogs/definition_subdialogs.h).
enum ReportDialogControl : int {
    // "REPORT"
    kReportName = 5300,         // 63 characters; the key
    kReportDescription = 5301,  // multi-line free text
    kReportBorder = 5302,
    kReportSummaryOnly = 5303,
    kReportPrintTotal = 5304,
    kReportTotalExpr = 5305,  // enabled while "&Print Total" is checked
    kReportSet = 5306,
    kReportClear = 5307,
    kReportAlias = 5308,
    kReportGroups = 5309,
    kReportExpressions = 5310,
    kReportHeadlines = 5311,
    kReportPreface = 5312,
    kReportFont = 5313,
    kReportRun = 5314,
    kReportList = 5315,
    // "REPGROUPS"
    kGroupList = 5340,
    kGroupLabel = 5341,  // 9 characters
    kGroupIndent = 5342,
    kGroupAbove = 5343,
    kGroupBelow = 5344,
    kGroupBreak = 5345,
    kGroupToPrint = 5346,
    kGroupSubtotal = 5347,
    kGroupEject = 5348,
    kGroupSet = 5349,
    kGroupClear = 5350,
    kGroupFont = 5351,
    // "REPEXPR"
    kExprLines = 5360,
    kExprList = 5361,
    kExprLabel = 5362,  // 9 characters
    kExprAtLine = 5363,
    kExprOffset = 5364,
    kExprExpression = 5365,
    kExprHeading = 5366,
    kExprWidth = 5367,
    kExprPrintTotal = 5368,
    kExprLeft = 5369,
    kExprCenter = 5370,
    kExprRight = 5371,
    kExprSet = 5372,
    kExprClear = 5373,
    kExprPermission = 5374,
    kExprFont = 5375,
    kExprFromColumns = 5376,
    // "REPHEADLINES"
    kHeadLines = 5400,
    kHeadText = 5401,
    kHeadFrom = 5402,
    kHeadTo = 5403,
    kHeadAtLine = 5404,
    kHeadLeft = 5405,
    kHeadCenter = 5406,
    kHeadRight = 5407,
    kHeadList = 5408,
    kHeadSet = 5409,
    kHeadClear = 5410,
    kHeadFont = 5411,
};

}  // namespace tess::app
