// "INDEX" (Index Definition): the index files of one database with their
// key expressions.  A name typed without its key expression gets the key
// stored in that index file, read through the library.

#include <QApplication>

#include <filesystem>
#include <optional>

#include "app/dialogs/combo_events.h"
#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/database_subdialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/list_editor_dialog.h"
#include "app/dialogs/scratch_area.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr int kIndexNameLength = 64;
constexpr int kKeyLength = 256;
constexpr char kIndexFiles[] = "*.NTX";

// The hourglass for the length of a scope.
struct Hourglass {
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

// The key expression stored in an index file of table, or nothing when
// the table or the index does not open.  Errors are not shown: a name
// still being typed is no error.
std::optional<std::string> stored_key(AppState &app, const std::string &table, const std::string &index) {
    if (!app.engine)
        return std::nullopt;
    Hourglass busy;
    ScratchArea area(app.engine, {{TESS_SET_SHOW_ERRORS, 0}});
    if (!area.ready() || area.use(table.c_str()) != 0 || DBUSEINDEXDLL(app.engine, index.c_str()) != 0)
        return std::nullopt;
    char key[kKeyLength + 1] = {};
    if (DBINDEXEXPRDLL(app.engine, 0, key) != 0)
        return std::nullopt;
    return std::string(key);
}

struct IndexDialog {
    AppState &app;
    DatabaseEntry &entry;
    ListEditor<IndexEntry> editor{app, {kIndexFile, kIndexList, kIndexSet, kIndexClear, {}}, entry.indexes, show_index};

    static void show_index(TemplateDialog &d, const IndexEntry *e) {
        d.set_text(kIndexFile, e ? from_ansi(e->file_name.str()) : QString());
        d.set_text(kIndexKey, e ? from_ansi(e->key.str()) : QString());
    }

    void name_changed(TemplateDialog &d) const { editor.enable_record_buttons(d, !d.text(kIndexFile).isEmpty()); }

    // Leaving the name with no key expression typed fetches the key from
    // the index file.
    void name_left(TemplateDialog &d) {
        const QString name = d.text(kIndexFile).trimmed();
        if (name.isEmpty() || !d.text(kIndexKey).isEmpty() || !storable_in_ansi(name))
            return;
        if (const std::optional<std::string> key = stored_key(app, entry.table.str(), to_ansi(name)))
            d.set_text(kIndexKey, from_ansi(*key));
    }

    void init(TemplateDialog &d) {
        caption_for(d, entry);
        limit_text(d, kIndexFile, kIndexNameLength);
        limit_text(d, kIndexKey, kKeyLength);
        zoom_fields(app, d, {kIndexKey});
        watch_combo(d, kIndexFile,
                    {[&d] {
                         if (d.text(kIndexFile).isEmpty())
                             list_files(d, kIndexFile, kIndexFiles);
                     },
                     [this, &d] { name_left(d); }});
        editor.fill(d);
        editor.select(d, -1);
    }

    bool store(TemplateDialog &d, bool keep_selection) {
        const std::optional<std::string> name = read_ansi(app, d, kIndexFile);
        if (!name)
            return false;
        const std::optional<std::string> key = read_ansi(app, d, kIndexKey);
        if (!key)
            return false;
        return editor.store(
            d, {*name, *key},
            [](IndexEntry &e, const ListFields &f) {
                e.file_name.set(f.key);
                e.key.set(f.other);
            },
            keep_selection);
    }

    bool command(TemplateDialog &d, int id, int code) {
        if (id == kIndexFile) {
            if (code == platform::qt::CBN_EDITCHANGE || code == platform::qt::CBN_SELCHANGE)
                name_changed(d);
            return true;
        }
        if (id == kIndexList) {
            if (code == platform::qt::LBN_SELCHANGE)
                editor.chosen(d);
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kIndexSet: store(d, false); return true;
        case kIndexClear: editor.clear(d); return true;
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

void caption_for(TemplateDialog &d, const DatabaseEntry &entry) {
    QString title = d.windowTitle();
    title.replace(QLatin1String("%s"), from_ansi(entry.table.str()));
    d.setWindowTitle(title);
}

void list_files(TemplateDialog &d, int id, const char *pattern) {
    fill_directory_lists(d, DirectoryListIds{id, 0, 0}, pattern);
}

void run_index_dialog(AppState &app, DatabaseEntry &entry) {
    // The list as it was, for Cancel, and for any other way out that is
    // not OK.
    std::vector<IndexEntry> backup = entry.indexes;
    IndexDialog state{app, entry};
    platform::qt::DialogProc proc;
    proc.init = [&state](TemplateDialog &d) { state.init(d); };
    proc.command = [&state](TemplateDialog &d, int id, int code) { return state.command(d, id, code); };
    struct Restore {
        DatabaseEntry &entry;
        std::vector<IndexEntry> &backup;
        bool keep = false;
        ~Restore() {
            if (!keep)
                entry.indexes.swap(backup);
        }
    } restore{entry, backup};
    restore.keep = run_modal_dialog(app, nullptr, QStringLiteral("INDEX"), proc) == 1;
}

}  // namespace tess::app
