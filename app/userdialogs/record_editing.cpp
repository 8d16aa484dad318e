/*
 * Edits one record through its database's chain of dialogs and writes it only when the chain ends
 * with OK. edit_record selects the area, makes default dialogs for an empty chain, locks a shared
 * record, copies the record buffer, runs the chain, and then writes the buffer or puts the copy
 * back. The dialogs' stores change that buffer in place, so comparing it with the copy shows what
 * was edited. Memo texts wait outside the buffer until the write has succeeded, and the
 * post-scripta run last. ModeVariable and RecordLock undo their work in their destructors, so
 * early returns need no cleanup.
 */
#include "app/userdialogs/record_editing.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/shell/engine_scopes.h"
#include "app/shell/messages.h"
#include "app/userdialogs/dialog_expressions.h"
#include "app/userdialogs/dialog_messages.h"
#include "app/userdialogs/dialog_model.h"
#include "app/userdialogs/dialog_runtime.h"
#include "app/userdialogs/field_store.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

constexpr int kMsgModeName = 130;  // "MODE"
constexpr int kFieldName = 11;     // DBFIELDNAMEDLL's buffer, NUL included
constexpr int kAliasBuffer = 33;
constexpr int kNameBuffer = 65;

// A text in app.messages takes precedence over the string table's text of the same number.
QString message(const AppState &app, int n) {
    const auto it = app.messages.find(n);
    return it != app.messages.end() ? it->second : platform::qt::load_string(n);
}

// The MODE variable for the length of an edit: "N" or "U".
class ModeVariable {
public:
    // The name is looked up once and kept in name_, so that the destructor seeks the same
    // variable. A variable of that name already present is deleted before the new one is added.
    ModeVariable(AppState &app, char mode) : app_(app), name_(platform::qt::to_ansi(message(app, kMsgModeName))) {
        TessParserEnv *env = DBPARSERLOCKENV(app_.parser_env);
        if (!env)
            return;
        const int16_t old = DBPARSERSEEKVAR(env, name_.c_str());
        if (old >= 0)
            DBPARSERDELETEVAR(env, old);
        DBPARSERADDVAR(env, name_.c_str(), 'C', &mode, 1, 0);
        DBPARSERUNLOCKENV(app_.parser_env);
    }
    // The variable is sought again by name rather than by a remembered index, since the dialogs
    // may add or delete variables meanwhile. If it is already gone, nothing is deleted.
    ~ModeVariable() {
        TessParserEnv *env = DBPARSERLOCKENV(app_.parser_env);
        if (!env)
            return;
        const int16_t at = DBPARSERSEEKVAR(env, name_.c_str());
        if (at >= 0)
            DBPARSERDELETEVAR(env, at);
        DBPARSERUNLOCKENV(app_.parser_env);
    }
    ModeVariable(const ModeVariable &) = delete;
    ModeVariable &operator=(const ModeVariable &) = delete;

private:
    AppState &app_;
    std::string name_;
};

// The record lock of a shared table for the length of an edit.
class RecordLock {
public:
    explicit RecordLock(uint16_t engine) : engine_(engine) {}
    ~RecordLock() {
        if (held_)
            DBUNLOCKDLL(engine_);
    }
    RecordLock(const RecordLock &) = delete;
    RecordLock &operator=(const RecordLock &) = delete;
    // 0 when taken (or not needed), else the engine's code.
    int16_t take() {
        const int16_t code = DBLOCKDLL(engine_);
        // Only code 0 sets held_, so the destructor does not release a lock that was refused.
        held_ = code == 0;
        return code;
    }

private:
    uint16_t engine_;
    bool held_ = false;
};

// Reads the alias of the area now selected, so the caller must have selected the database's area.
// The zeroed buffer and strnlen keep the read inside the buffer.
std::string area_alias(uint16_t engine) {
    char alias[kAliasBuffer] = {};
    DBGETALIASDLL(engine, alias);
    return std::string(alias, strnlen(alias, sizeof alias));
}

std::string table_name(uint16_t engine) {
    char name[kNameBuffer] = {};
    DBNAMEDLL(engine, name);
    return std::string(name, strnlen(name, sizeof name));
}

// One entry for each field of the selected area, in the engine's order, so that an index into the
// result is also the engine's field number.
std::vector<FieldShape> field_shapes(uint16_t engine) {
    std::vector<FieldShape> fields;
    const int16_t count = DBFIELDCOUNTDLL(engine);
    for (int16_t f = 0; f < count; ++f) {
        char name[kFieldName] = {};
        DBFIELDNAMEDLL(engine, f, name);
        fields.push_back({std::string(name, strnlen(name, sizeof name)), DBTYPEDLL(engine, f), DBLDLL(engine, f)});
    }
    return fields;
}

std::string window_title(const DatabaseEntry &db) { return db.caption.empty() ? db.table.str() : db.caption.str(); }

// Default dialogs named alias + 1, alias + 2, ... until every field is
// placed, made the database's chain.  A dialog of such a name that the
// environment already has is used as it is.
bool make_default_chain(AppState &app, int database) {
    // Takes the alias from the selected area, so edit_record calls this only after selecting the
    // database's area.
    try {
        std::vector<DialogChainEntry> chain;
        const std::string alias = area_alias(app.engine);
        int next = 0;
        // next is the first field not yet placed, and -1 ends the loop. With alias CUST, CUST1
        // starts at field 0; if it returns 12, CUST2 starts at field 12, and when that returns -1
        // the chain is CUST1, CUST2.
        for (int n = 1; next >= 0; ++n) {
            const std::string name = alias + std::to_string(n);
            if (find_dialog(app.env.dialogs, name) >= 0) {
                // Its fields are its own; what it leaves out stays out.
                next = -1;
            } else {
                const std::optional<int> after = add_default_dialog(app, database, name, next, -1);
                if (!after)
                    return false;
                next = *after;
            }
            DialogChainEntry &e = chain.emplace_back();
            e.dialog.set(name);
        }
        // The chain is assigned only when complete. A failure before this leaves the database
        // without a chain, though default dialogs already added stay in the dialog list.
        app.env.databases[static_cast<size_t>(database)].chain = std::move(chain);
        app.dirty = true;
        return true;
    } catch (const std::bad_alloc &) {
        show_message(app, kMsgLowMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return false;
    }
}

void run_post_scripta(AppState &app, int database, int16_t area) {
    // The chain is read afresh for each entry: a post-scriptum may run a
    // dialog of its own.
    for (size_t i = 0; i < app.env.databases[static_cast<size_t>(database)].chain.size(); ++i) {
        const int shown = app.env.databases[static_cast<size_t>(database)].chain[i].shown;
        // shown counts from 1, with 0 for a dialog that was not shown: 3 means dialogs[2]. The
        // upper check keeps the index inside the list as it is now.
        if (shown <= 0 || shown > static_cast<int>(app.env.dialogs.size()))
            continue;
        CompiledText &post = app.env.dialogs[static_cast<size_t>(shown - 1)].post_scriptum;
        if (post.text && !post.text->empty())
            evaluate(app, post, area);
    }
}

}  // namespace

int screen_height_in_dialog_units() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int pixels = screen ? screen->geometry().height() : 480;
    const platform::qt::DialogUnits units = platform::qt::DialogUnits::of(platform::qt::dialog_font({}));
    // A vertical dialog unit is an eighth of the character height: 480 pixels with characters 16
    // high give 480 * 8 / 16 = 240 units. std::max keeps a zero height from dividing.
    return pixels * 8 / std::max(1, units.char_height);
}

std::optional<int> add_default_dialog(AppState &app, int database, std::string_view name, int first, int last) {
    if (!app.engine || database < 0 || database >= static_cast<int>(app.env.databases.size()))
        return std::nullopt;
    const DatabaseEntry &db = app.env.databases[static_cast<size_t>(database)];
    try {
        SelectedArea selected(app.engine, db.area);
        // field_shapes and area_alias read the selected area, so selected must be constructed
        // before this call.
        DefaultDialog d = default_dialog(field_shapes(app.engine), first, last, area_alias(app.engine), name,
                                         window_title(db), screen_height_in_dialog_units());
        if (find_dialog(app.env.dialogs, d.dialog.name.str()) >= 0) {
            show_message(app, kMsgDialogDefined, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return std::nullopt;
        }
        app.env.dialogs.push_back(std::move(d.dialog));
        app.dirty = true;
        return d.next_field;
    } catch (const std::bad_alloc &) {
        show_message(app, kMsgLowMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return std::nullopt;
    }
}

bool edit_record(AppState &app, QWidget *browse, int database, char mode, bool blank_first) {
    if (!app.engine || !app.parser_env || database < 0 || database >= static_cast<int>(app.env.databases.size()))
        return false;
    // A QPointer becomes null when its widget is destroyed, which can happen while the dialogs
    // run, so the focus is given back only to a widget that still exists.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const uint16_t engine = app.engine;
    const int16_t area = app.env.databases[static_cast<size_t>(database)].area;
    bool accepted = false;

    NestedRecoveryPoint point(engine);
    TessCatch(point.block(), [&] {
        SelectedArea selected(engine, area);
        {
            const DatabaseEntry &db = app.env.databases[static_cast<size_t>(database)];
            // An update first moves to the record behind the window's current row. When no row
            // gives a positive record number, the engine stays on the record it is at.
            if (mode == 'U' && db.rows_filled > 0 && db.current_row >= 0 &&
                db.current_row < static_cast<int>(db.rows.size()) && db.rows[size_t(db.current_row)] > 0)
                DBGOTODLL(engine, db.rows[size_t(db.current_row)]);
        }
        if (app.env.databases[static_cast<size_t>(database)].chain.empty() && !make_default_chain(app, database))
            return;

        // In shared use the record stays locked while it is edited, so that
        // no other program changes it meanwhile; one that holds it already
        // keeps it, and nothing here changes.
        RecordLock lock(engine);
        if (mode == 'U' && DBGETDLL(engine, TESS_SET_SHARED)) {
            const int16_t code = lock.take();
            if (code == 42) {
                show_message(app, kMsgRecordInUse, TESS_MB_OK | TESS_MB_ICONEXCLAMATION,
                             platform::qt::from_ansi(table_name(engine)));
                return;
            }
            if (code != 0)
                return;
        }

        if (mode == 'N' && blank_first)
            DBBLANKDLL(engine);
        DBCOPYTOWRKDLL(engine);
        const int16_t size = DBRECSIZEDLL(engine);
        const char *buffer = DBBUFFERADLL(engine);
        if (!buffer || size <= 0)
            return;
        // Taken after blanking, so cancelling a new record brings back the blank or pasted buffer,
        // not what was there before the blanking.
        const std::string before(buffer, size_t(size));

        ModeVariable mode_variable(app, mode);
        std::vector<DialogChainEntry> &chain = app.env.databases[static_cast<size_t>(database)].chain;
        // Clears the marks of an earlier edit, because run_post_scripta picks its dialogs by
        // shown.
        for (DialogChainEntry &e : chain)
            e.shown = 0;
        discard_memo_writes();
        const int result = run_chain(app, browse, area, chain, 0);
        // The dialogs' expressions may have selected another area, and the calls below work on the
        // selected one. The buffer address is fetched again for the same reason.
        DBSELECTDLL(engine, area);

        char *record = DBBUFFERADLL(engine);
        if (result != 1) {
            // What the dialogs stored stays out of the table.
            std::memcpy(record, before.data(), before.size());
            discard_memo_writes();
            return;
        }
        // An unchanged record is not written in mode U. An edit of memo text alone leaves written
        // at 0 and so still reaches apply_memo_writes.
        const bool changed = std::memcmp(record, before.data(), before.size()) != 0;
        const int16_t written = mode == 'N' ? DBINSERTRECORDDLL(engine) : changed ? DBUPDATEBUFFERDLL(engine) : 0;
        if (written != 0)
            return;
        // Must follow the insert or update, since memo texts go to the record that is current at
        // this point.
        apply_memo_writes(app);
        run_post_scripta(app, database, area);
        accepted = true;
    });
    // Also covers the early returns above, such as a refused write, so that no memo text waits for
    // the next edit.
    discard_memo_writes();
    if (focus)
        focus->setFocus();
    return accepted;
}

}  // namespace tess::app
