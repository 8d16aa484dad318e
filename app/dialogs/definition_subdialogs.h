// The sub-dialogs that the total and report definitions share: the alias
// to run (an alias with the expressions that position, advance and end its
// walk), the permission expression of one column, and the shared
// "PREFACE" pointed at a definition's two texts.  Each runs on what it
// edits and under the template it is given ("TOTALIASTORUN",
// "REPALIASTORUN", "TOTPERMISSION", "REPPERMISSION"); those templates
// carry the control ids below.
//
// Also the frame every definition dialog runs in: a state made on the
// heap (it holds the edit copy, which may not fit in memory) whose init
// and command members are the dialog's procedure.
#pragma once

#include <QString>

#include <memory>
#include <new>
#include <utility>

#include "app/dialogs/database_dialogs.h"
#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

// Control ids of the alias and permission templates in resources/dialogs.txt.
enum DefinitionSubdialogControl : int {
    kAliasName = 5201,  // drop-down combo box, 32 characters
    kAliasTop = 5202,
    kAliasSkip = 5203,
    kAliasEnd = 5204,
    kPermissionText = 5601,
};

constexpr int kAliasToRunLength = 32;

// What an alias dialog edits: an alias with its top, skip and end
// expressions, offered the aliases of the environment's databases.
struct AliasTarget {
    FixedText<33> &alias;
    CompiledText &top;
    CompiledText &skip;
    CompiledText &end;
};

// The alias dialog on template_name: OK stores the alias trimmed and the
// three texts, their compiled slots emptied.  expression_limit bounds
// what the expression fields take while typing (0: no bound).  1 on OK.
int run_alias_dialog(AppState &app, const QString &template_name, AliasTarget target, int expression_limit);

// The permission dialog on template_name: one expression field; OK
// stores it in permission.  1 on OK.
int run_permission_dialog(AppState &app, const QString &template_name, TextWord &permission, int expression_limit);

// The shared "PREFACE" dialog edits the environment's two expressions:
// for its length it is pointed at preface and wrapup, and the
// environment's are put back however it ends.
int run_preface_dialog_on(AppState &app, TextWord &preface, TextWord &wrapup);

// The state of a definition dialog, made from args; string 102 and null
// when it does not fit in memory.
template <typename State, typename... Args>
std::unique_ptr<State> make_dialog_state(AppState &app, Args &&...args) {
    try {
        return std::make_unique<State>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc &) {
        show_message(app, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return nullptr;
    }
}

// Runs template_name with state's init(d) and command(d, id, code) as
// its procedure; what run_modal_dialog returns.
template <typename State>
int run_dialog_state(AppState &app, const QString &template_name, State &state) {
    platform::qt::DialogProc proc;
    proc.init = [&state](platform::qt::TemplateDialog &d) { state.init(d); };
    proc.command = [&state](platform::qt::TemplateDialog &d, int id, int code) { return state.command(d, id, code); };
    return run_modal_dialog(app, nullptr, template_name, proc);
}

}  // namespace tess::app
