/*
 * Runs the modal dialog that edits the chain of dialog entries belonging to one database. The Set
 * and Clear buttons change the live chain in the app state through chain_set and chain_clear, and
 * the list box is then refilled from it, so list lines and chain indexes stay in step. A copy
 * taken before the dialog opens is put back on Cancel. The app is marked dirty just when OK closes
 * the dialog after a change.
 */
#include "app/userdialogs/attach_dialog.h"

#include <vector>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/commands.h"
#include "app/shell/modal_dialog.h"
#include "app/userdialogs/dialog_model.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

namespace {

void fill_chain(TemplateDialog &d, const std::vector<DialogChainEntry> &chain) {
    d.clear_items(kAttachList);
    for (const DialogChainEntry &e : chain)
        d.add_item(kAttachList, from_ansi(e.dialog.str()));
    d.add_item(kAttachList, QString());
}

// Case is ignored because chain_set stores names in upper case while the combo box shows them as
// the dialogs carry them. An empty name finds the empty entry; -1 means the chain names a dialog
// that the box does not list.
int name_line(const TemplateDialog &d, const QString &name) {
    for (int i = 0, n = d.item_count(kAttachName); i < n; ++i)
        if (d.item_text(kAttachName, i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The selected entry's fields, or empty ones for the empty line.
void show_entry(TemplateDialog &d, const std::vector<DialogChainEntry> &chain) {
    // Both no selection (-1) and the empty line (chain.size()) fail the range test and leave e
    // null, which blanks the fields.
    const int line = d.selection(kAttachList);
    const DialogChainEntry *e = line >= 0 && line < static_cast<int>(chain.size()) ? &chain[size_t(line)] : nullptr;
    d.set_selection(kAttachName, name_line(d, e ? from_ansi(e->dialog.str()) : QString()));
    show_expression(d, kAttachPermission, e ? e->permission.text : TextWord());
    d.set_check(kAttachDisabled, e && e->disabled ? 1 : 0);
}

}  // namespace

int run_attach_dialog(AppState &app) {
    const int database = current_database(app);
    if (database < 0 || database >= static_cast<int>(app.env.databases.size()))
        return 0;
    const std::vector<DialogChainEntry> saved = app.env.databases[size_t(database)].chain;
    bool changed = false;
    // Looked up anew at each call, so no reference into the databases has to stay valid while the
    // dialog runs.
    const auto chain = [&app, database]() -> std::vector<DialogChainEntry> & {
        return app.env.databases[size_t(database)].chain;
    };

    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        const DatabaseEntry &db = app.env.databases[size_t(database)];
        QString title = d.windowTitle();
        title.replace(QStringLiteral("%s"), from_ansi(db.caption.empty() ? db.table.str() : db.caption.str()));
        d.setWindowTitle(title);
        d.add_item(kAttachName, QString());
        for (const DialogRecord &r : app.env.dialogs)
            d.add_item(kAttachName, from_ansi(r.name.str()));
        fill_chain(d, chain());
        show_entry(d, chain());
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        switch (id) {
        case kAttachList:
            if (code == platform::qt::LBN_SELCHANGE)
                show_entry(d, chain());
            return true;
        case kAttachSet: {
            if (code != platform::qt::BN_CLICKED)
                return true;
            const int name = d.selection(kAttachName);
            // Without a permission value the step ends here, before the chain is touched.
            const std::optional<TextWord> permission = read_expression(app, d, kAttachPermission);
            if (!permission)
                return true;
            // With no name selected the text is empty; chain_set then returns -1 and nothing
            // changes.
            const std::string text = name >= 0 ? platform::qt::to_ansi(d.item_text(kAttachName, name)) : std::string();
            const int at = chain_set(chain(), d.selection(kAttachList), text, *permission, d.check(kAttachDisabled));
            if (at >= 0) {
                changed = true;
                fill_chain(d, chain());
                // The entry may not be on the line that was selected: a name already in the chain
                // is updated where it stands.
                d.set_selection(kAttachList, at);
            }
            return true;
        }
        case kAttachClear:
            if (code == platform::qt::BN_CLICKED && chain_clear(chain(), d.selection(kAttachList))) {
                changed = true;
                fill_chain(d, chain());
                show_entry(d, chain());
            }
            return true;
        case platform::qt::IDCANCEL:
            if (code == platform::qt::BN_CLICKED) {
                chain() = saved;
                changed = false;
            }
            return false;
        default: return false;
        }
    };
    const int result = run_modal_dialog(app, nullptr, QStringLiteral("ATTACH"), proc);
    if (result == platform::qt::IDOK && changed)
        app.dirty = true;
    return result == platform::qt::IDOK ? 1 : 0;
}

void install_user_dialogs(AppState &app) {
    set_command_handler(app, kCmdAttachDialog,
                        [](AppState &a, int) { with_selected_database(a, [](AppState &b) { run_attach_dialog(b); }); });
}

}  // namespace tess::app
