// "FILE" (File Definition): the databases of the environment by alias,
// and for the selected one its table file, alias, window caption and
// auxiliary flag.  The dialog works on a copy of the database list; its
// sub-dialogs edit entries of that copy; OK and "&Run" put the copy in
// place of the environment's list, Cancel drops it.

#include <QWidget>

#include <memory>
#include <new>
#include <optional>

#include "app/dialogs/combo_events.h"
#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/database_subdialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/list_editor_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/utilities/create_modify.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kTableLength = 64;
constexpr int kAliasLength = 32;
constexpr int kCaptionLength = 64;
constexpr char kTableFiles[] = "*.DBF";

enum class Ending { Cancel, Ok, Run };

struct FilesDialog {
    AppState &app;
    DatabaseList copy;
    bool had_list = false;  // the environment had a database list to copy
    Ending ending = Ending::Cancel;
    ListEditor<DatabaseEntry> editor{
        app,
        {kFileTable, kFileList, kFileSet, kFileClear, {kFileRun, kFileIndex, kFileRelations, kFileOptions}},
        copy,
        show_entry};

    FilesDialog(AppState &a, DatabaseList list) : app(a), copy(std::move(list)), had_list(!copy.empty()) {}

    static void show_entry(TemplateDialog &d, const DatabaseEntry *e) {
        d.set_text(kFileTable, e ? from_ansi(e->table.str()) : QString());
        d.set_text(kFileAlias, e ? from_ansi(e->alias.str()) : QString());
        d.set_text(kFileCaption, e ? from_ansi(e->caption.str()) : QString());
        d.set_check(kFileAuxiliary, e && e->main == 0 ? 1 : 0);
        table_changed(d);
    }

    // "&View..." needs a table name.
    static void table_changed(TemplateDialog &d) { d.enable(kFileView, !d.text(kFileTable).isEmpty()); }

    // "&View...": the structure of the table named in "&File:".
    void view_file(TemplateDialog &d) {
        if (const std::optional<std::string> name = read_ansi(app, d, kFileTable))
            view_structure(app, trim_blanks(*name));
    }

    // The buttons that act on the record need an alias.
    void alias_changed(TemplateDialog &d) const { editor.enable_record_buttons(d, !d.text(kFileAlias).isEmpty()); }

    void init(TemplateDialog &d) {
        limit_text(d, kFileTable, kTableLength);
        limit_text(d, kFileAlias, kAliasLength);
        limit_text(d, kFileCaption, kCaptionLength);
        zoom_fields(app, d, {kFileAlias, kFileCaption});
        watch_combo(d, kFileTable,
                    {[&d] {
                         if (d.text(kFileTable).isEmpty())
                             list_files(d, kFileTable, kTableFiles);
                     },
                     [&d] { table_changed(d); }});
        editor.fill(d);
        editor.select(d, 0);
        if (app.running > 0)
            d.enable(kFileRun, false);
    }

    // What "&Set" does, and what OK, "&Run" and the sub-dialogs' buttons
    // do first.  False when the fields were refused.
    bool store(TemplateDialog &d, bool keep_selection) {
        const std::optional<std::string> table = read_ansi(app, d, kFileTable);
        if (!table)
            return false;
        const std::optional<std::string> alias = read_ansi(app, d, kFileAlias);
        if (!alias)
            return false;
        const std::optional<std::string> caption = read_ansi(app, d, kFileCaption);
        if (!caption)
            return false;
        ListFields fields{trim_blanks(*alias), trim_blanks(*table)};
        if (fields.key.empty())
            fields.key = alias_from_file_name(fields.other);
        const bool auxiliary = d.check(kFileAuxiliary) == 1;
        return editor.store(
            d, fields,
            [&](DatabaseEntry &e, const ListFields &f) {
                e.table.set(ansi_upper(f.other));
                e.alias.set(f.key);
                e.caption.set(trim_blanks(*caption));
                e.main = auxiliary ? 0 : 1;
            },
            keep_selection);
    }

    // "&Index...", "Re&lations..." and "&Options...": on the selected
    // record, which becomes the current database.
    void sub_dialog(TemplateDialog &d, int button) {
        if (!store(d, true))
            return;
        const int line = d.selection(kFileList);
        app.current_database = line;
        if (line < 0 || size_t(line) >= copy.size())
            return;
        DatabaseEntry &entry = copy[size_t(line)];
        switch (button) {
        case kFileIndex: run_index_dialog(app, entry); break;
        case kFileRelations: run_relation_dialog(app, copy, entry); break;
        case kFileOptions: run_file_options_dialog(app, entry); break;
        default: break;
        }
    }

    bool command(TemplateDialog &d, int id, int code) {
        switch (id) {
        case kFileTable:
            if (code == platform::qt::CBN_EDITCHANGE || code == platform::qt::CBN_SELCHANGE)
                table_changed(d);
            return true;
        case kFileAlias:
            if (code == platform::qt::EN_CHANGE)
                alias_changed(d);
            return true;
        case kFileList:
            if (code == platform::qt::LBN_SELCHANGE)
                editor.chosen(d);
            return true;
        default: break;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kFileSet: store(d, false); return true;
        case kFileClear: editor.clear(d); return true;
        case kFileView: view_file(d); return true;
        case kFileIndex:
        case kFileRelations:
        case kFileOptions: sub_dialog(d, id); return true;
        case kFileRun:
        case platform::qt::IDOK:
            if (store(d, true)) {
                ending = id == kFileRun ? Ending::Run : Ending::Ok;
                d.end(1);
            }
            return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    }

    // OK and "&Run", once the dialog is gone: the copy becomes the
    // database list, and a run that was going on starts again on it.
    void install() {
        if (ending == Ending::Cancel || (!had_list && copy.empty()))
            return;
        const bool was_running = app.running > 0;
        if (was_running && app.parts.close_run)
            app.parts.close_run(app);
        install_database_list(app.env, std::move(copy));
        for (DatabaseEntry &e : app.env.databases)
            e.browse_window = 0;
        app.dirty = true;
        if (was_running || ending == Ending::Run) {
            if (app.parts.run)
                app.parts.run(app);
            else
                show_not_implemented(app);
        }
    }
};

}  // namespace

void run_files_dialog(AppState &app) {
    std::unique_ptr<FilesDialog> state;
    try {
        state = std::make_unique<FilesDialog>(app, copy_database_list(app.env.databases));
    } catch (const std::bad_alloc &) {
        show_message(app, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return;
    }
    FilesDialog *s = state.get();
    platform::qt::DialogProc proc;
    proc.init = [s](TemplateDialog &d) { s->init(d); };
    proc.command = [s](TemplateDialog &d, int id, int code) { return s->command(d, id, code); };
    run_modal_dialog(app, nullptr, QStringLiteral("FILE"), proc);
    s->install();
}

}  // namespace tess::app
