// "FILEOPTIONS" (File Options): what Run evaluates after it opens the
// table, the conditions under which a browse window lets a record be
// deleted or recalled, and the dialog that the Key command shows.

#include <optional>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/database_subdialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kKeyDialogLength = 31;

// Reads every field before anything is stored: a field refused leaves
// the entry as it was.
bool store(AppState &app, TemplateDialog &d, DatabaseEntry &entry) {
    // A result without a value means refused. An emptied field is accepted and gives an empty
    // word, which clears the expression in the entry.
    const std::optional<TextWord> after_open = read_expression(app, d, kOptionsAfterOpen);
    if (!after_open)
        return false;
    const std::optional<TextWord> delete_permission = read_expression(app, d, kOptionsDelete);
    if (!delete_permission)
        return false;
    const std::optional<TextWord> recall_permission = read_expression(app, d, kOptionsRecall);
    if (!recall_permission)
        return false;
    const std::optional<std::string> key_dialog = read_ansi(app, d, kOptionsKeyDialog);
    if (!key_dialog)
        return false;
    // Nothing can be refused from here on, so the entry changes as a whole. The expressions keep
    // their blanks as typed; only the name of the key dialog is trimmed.
    entry.after_open = *after_open;
    entry.delete_permission = *delete_permission;
    entry.recall_permission = *recall_permission;
    entry.key_dialog.set(trim_blanks(*key_dialog));
    entry.key_dialog_disabled = d.check(kOptionsKeyDisabled) == 1 ? 1 : 0;
    return true;
}

}  // namespace

// Both callbacks hold entry by reference and OK writes straight into it, so the entry must stay in
// place until the modal run returns. Cancel has nothing to undo, because no field is stored before
// OK.
int run_file_options_dialog(AppState &app, DatabaseEntry &entry) {
    platform::qt::DialogProc proc;
    proc.init = [&app, &entry](TemplateDialog &d) {
        caption_for(d, entry);
        limit_text(d, kOptionsKeyDialog, kKeyDialogLength);
        zoom_fields(app, d, {kOptionsAfterOpen, kOptionsDelete, kOptionsRecall});
        show_expression(d, kOptionsAfterOpen, entry.after_open);
        show_expression(d, kOptionsDelete, entry.delete_permission);
        show_expression(d, kOptionsRecall, entry.recall_permission);
        // The names go in first and the stored name is set last, so filling the list cannot leave
        // another name in the field.
        for (const DialogRecord &r : app.env.dialogs)
            d.add_item(kOptionsKeyDialog, from_ansi(r.name.str()));
        d.set_text(kOptionsKeyDialog, from_ansi(entry.key_dialog.str()));
        d.set_check(kOptionsKeyDisabled, entry.key_dialog_disabled ? 1 : 0);
    };
    proc.command = [&app, &entry](TemplateDialog &d, int id, int code) {
        // Changes in the fields need no handling, since store reads them all on OK.
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDOK) {
            // After a refusal the dialog stays open, with the focus already on the refused field.
            if (store(app, d, entry))
                d.end(1);
            return true;
        }
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        return false;
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("FILEOPTIONS"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
