// Running a report: its table walked once and printed through an output
// job, with a group header whenever a group starts, the record lines,
// the sub-total lines whenever groups end and the grand total at the end,
// the headlines and column headings at the top of every page.
#pragma once

#include <string_view>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

class QWidget;

namespace tess::app {

// Runs report index of the environment with its stored run options, owned
// by owner (the frame when null).  True when the run got through: the
// output was made, or the preface held it back on purpose.  The work area
// that was current is current again afterwards, whatever happened.
bool run_report(AppState &app, QWidget *owner, int index);

// The position of the report named name (ignoring case), or -1.
int find_report(const ReportList &reports, std::string_view name);

// The REPORT function of scripts runs inside an execution of the
// language: a failed execution of the run then cleans its own stack, and
// the parser must not be reset under the execution that called it.
class InsideScript {
public:
    InsideScript();
    ~InsideScript();
    InsideScript(const InsideScript &) = delete;
    InsideScript &operator=(const InsideScript &) = delete;
};

}  // namespace tess::app
