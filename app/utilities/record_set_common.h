// Pieces the record-set dialogs share: the alias box, the check that an
// alias is open, a list box mirrored by its result list, and the walk of
// a scope with the command's expressions compiled in the walked area.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "app/shell/app_state.h"
#include "app/utilities/evaluation.h"
#include "app/utilities/scope_walk.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {

// The aliases of all databases in list order; the box starts with the
// current database's (or, when there is none, the first main database's
// with a browse window).
void fill_alias_box(AppState &app, platform::qt::TemplateDialog &d, int id);

// The work area of the alias typed in box id, or none: then "Alias [%s]
// missing or not found" has been shown and the box has the focus.
std::optional<int16_t> open_alias_area(AppState &app, platform::qt::TemplateDialog &d, int id, std::string &alias);

// The field's text trimmed, or none when the code page cannot hold it.
std::optional<std::string> read_trimmed(AppState &app, platform::qt::TemplateDialog &d, int id);

// Selects line in the list and in its result list beside it.
void select_pair(platform::qt::TemplateDialog &d, int list, int results, int line);

// A number as the result lists show it.
QString number_text(double value, int width, int decimals);

// How a run of a command's expressions over a scope ended.
enum class RunEnd {
    Walked,         // the walk ran to its end (or was stopped by the visit)
    CompileFailed,  // a text did not compile: nothing was walked
    RunFailed,      // a run failed (its report answered Yes): the walk stopped
    Unwound,        // an error answered No: the walk stopped there
};

// The part every command's run has in common: busy count and hourglass,
// the parser locked and a nested recovery point for the length of it;
// compile (with the area selected) compiles the texts, and the walk of
// scope over area hands every record to visit, which answers whether to
// go on.  A visit that meets a failed run says so through run_failed.
// The area that was selected before is selected again afterwards; the
// table is left where the walk left it.
struct ScopeRun {
    std::function<bool(TessParserEnv *)> compile;
    std::function<bool(TessParserEnv *)> visit;
    bool run_failed = false;
};
RunEnd run_over_scope(AppState &app, ScopeRecord &scope, int16_t area, const std::string &message, ScopeRun &run,
                      WalkEnd *walk_end = nullptr);

}  // namespace tess::app
