// A user dialog run as a modal dialog box: built from its record on the
// one dialog-template builder, its controls filled from expressions and
// fields, what the user entered checked and stored into fields and memory
// variables, and its four expressions run (on entry, on OK, on Cancel,
// after it).  A database's chain of dialogs runs one dialog after the
// other, each opened from the OK of the one before, each entry shown only
// when its permission expression allows it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

class QWidget;

namespace tess::platform::qt {
class TemplateDialog;
struct DialogTemplate;
}  // namespace tess::platform::qt

namespace tess::app {

// What is running: one set per open dialog, saved when a dialog opens and
// restored when it ends, so that a dialog can open another.
struct DialogRun {
    platform::qt::TemplateDialog *window = nullptr;  // null when none is open
    int dialog = -1;                                 // position in the dialog list
    int16_t area = 0;                                // area of the dialog's expressions
    std::vector<DialogChainEntry> *chain = nullptr;  // the database's chain, or none
    int chain_position = 0;
    int chain_length = 0;
    bool ended = false;
    std::function<void()> fill_again;  // the opening's filling, for INITCONTROLS
};

// The run of the innermost open dialog (window null when none is open).
const DialogRun &current_dialog_run();

// The innermost open dialog while it runs: open and not yet ended; null
// otherwise.
platform::qt::TemplateDialog *running_dialog();

// Ends the running dialog with result, as OK (1) or Cancel (0) would end
// it but without their processing.  Nothing when none is running.
void end_running_dialog(int result);

// Fills the controls of the running dialog again as its opening did, its
// on-entry expression run first (a false one ends it with 0).  False when
// no dialog is running.
bool fill_running_dialog_again();

// Runs the dialog named name without a chain, its expressions in area.
// 1 when it was closed with OK, 0 otherwise; an unknown name says
// "Dialog Box '%s' not found" and gives 0.
int run_dialog(AppState &app, QWidget *owner, const std::string &name, int16_t area);

// Runs chain from position: the first entry that is shown opens its
// dialog, whose OK runs the rest of the chain.  1 when the dialogs shown
// were closed with OK, or when nothing further is shown; 0 when one was
// cancelled or a permission could not be evaluated.
int run_chain(AppState &app, QWidget *owner, int16_t area, std::vector<DialogChainEntry> &chain, int position);

// The template a dialog record is shown with.  Controls that nobody
// addresses (-1) get ids of their own below kUnaddressedId, so that each
// control can be reached.
constexpr int kUnaddressedId = -1000;
platform::qt::DialogTemplate dialog_template(const DialogRecord &dialog);
int control_id(const DialogRecord &dialog, size_t index);

// A control's value as text: a list box's selected item, a scroll bar's
// position, a drop-down list's selected item, any other control's text;
// blanks trimmed, at most 511 characters.
QString control_value(const platform::qt::TemplateDialog &d, int id);

}  // namespace tess::app
