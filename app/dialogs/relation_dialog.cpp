// "RELATION" (Relation Definition): the relations of one database, each
// an expression into the alias of another database of the list (or of
// this one).  Run finds the target database of each relation by its alias.

#include <optional>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/database_subdialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/list_editor_dialog.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kExpressionLength = 256;
constexpr int kAliasLength = 32;

struct RelationDialog {
    AppState &app;
    const DatabaseList &databases;
    DatabaseEntry &entry;
    // The editor holds a reference to entry.relations, so each Set or Clear changes the caller's
    // entry at once, before OK. Its initializer reads app and entry, so both must stay declared
    // above it.
    ListEditor<RelationEntry> editor{
        app, {kRelationExpression, kRelationList, kRelationSet, kRelationClear, {}}, entry.relations, show_relation};

    static void show_relation(TemplateDialog &d, const RelationEntry *e) {
        d.set_text(kRelationExpression, e ? from_ansi(e->expression.str()) : QString());
        d.set_text(kRelationAlias, e ? from_ansi(e->target_alias.str()) : QString());
        d.set_check(kRelationDisabled, e && e->disabled ? 1 : 0);
    }

    // The buttons follow the alias text, not only the selection. Typing an alias on the empty line
    // therefore enables Set for a new record; Clear is enabled too but does nothing there, because
    // list_clear refuses a line without a record.
    void alias_changed(TemplateDialog &d) const { editor.enable_record_buttons(d, !d.text(kRelationAlias).isEmpty()); }

    void init(TemplateDialog &d) {
        caption_for(d, entry);
        limit_text(d, kRelationExpression, kExpressionLength);
        limit_text(d, kRelationAlias, kAliasLength);
        zoom_fields(app, d, {kRelationExpression});
        for (const DatabaseEntry &e : databases)
            d.add_item(kRelationAlias, from_ansi(e.alias.str()));
        d.set_text(kRelationAlias, QString());
        editor.fill(d);
        // No line is selected at first, so the fields start empty, Set and Clear are disabled, and
        // a new record would go at the end.
        editor.select(d, -1);
    }

    // Both texts are read before the list is touched, so a failed read leaves the records as they
    // were. True means only that nothing was refused: two empty fields also give true, with
    // nothing stored.
    bool store(TemplateDialog &d, bool keep_selection) {
        const std::optional<std::string> expression = read_ansi(app, d, kRelationExpression);
        if (!expression)
            return false;
        const std::optional<std::string> alias = read_ansi(app, d, kRelationAlias);
        if (!alias)
            return false;
        const uint16_t disabled = d.check(kRelationDisabled) == 1 ? 1 : 0;
        // The alias is the key and comes first in ListFields. Since list_set overwrites a record
        // with the same key, a second relation to "cust" replaces the one stored as "CUST" instead
        // of joining it.
        return editor.store(
            d, {*alias, *expression},
            [disabled](RelationEntry &e, const ListFields &f) {
                e.target_alias.set(f.key);
                e.expression.set(f.other);
                e.disabled = disabled;
            },
            keep_selection);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (id == kRelationAlias) {
            // Picking an alias from the list is as good as typing it.
            if (code == platform::qt::CBN_EDITCHANGE || code == platform::qt::CBN_SELCHANGE)
                alias_changed(d);
            return true;
        }
        if (id == kRelationList) {
            if (code == platform::qt::LBN_SELCHANGE)
                editor.chosen(d);
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kRelationSet: store(d, false); return true;
        case kRelationClear: editor.clear(d); return true;
        // OK first stores what is still in the fields, so an edit is not lost when Set was not
        // pressed. A half-filled relation keeps the dialog open; empty fields let it close.
        case platform::qt::IDOK:
            if (store(d, true))
                d.end(1);
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }
};

}  // namespace

void run_relation_dialog(AppState &app, const DatabaseList &databases, DatabaseEntry &entry) {
    // Must be copied before the dialog runs, because the editor works on entry.relations itself.
    std::vector<RelationEntry> backup = entry.relations;
    RelationDialog state{app, databases, entry};
    platform::qt::DialogProc proc;
    proc.init = [&state](TemplateDialog &d) { state.init(d); };
    proc.command = [&state](TemplateDialog &d, int id, int code) { return state.command(d, id, code); };
    // Any way out but OK puts the list back as it was.
    struct Restore {
        DatabaseEntry &entry;
        std::vector<RelationEntry> &backup;
        bool keep = false;
        // Runs on an exception as well, since keep is still false then. The swap copies no
        // records, and backup outlives this object because it is declared earlier.
        ~Restore() {
            if (!keep)
                entry.relations.swap(backup);
        }
    } restore{entry, backup};
    // Only OK ends the dialog with 1; Cancel ends it with 0.
    restore.keep = run_modal_dialog(app, nullptr, QStringLiteral("RELATION"), proc) == 1;
}

}  // namespace tess::app
