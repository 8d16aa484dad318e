// Top, Bottom, Go To, Key and the range bounds.  Each works in the current
// database's work area and ends by resetting the browse window's rows:
// current row 0, no rows filled, row-table entry 0 emptied, the window
// invalidated, so that its next paint fills the rows from the record the
// command left the area on.

#include <QApplication>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/browse_window.h"
#include "app/dialogs/dialog_text.h"
#include "app/navigation/navigation.h"
#include "app/navigation/navigation_rules.h"
#include "app/run/run_expression.h"
#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/string_table.h"
#include "platform/qt/window_styles.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kTypedKeyLength = 255;     // the key and range fields
constexpr int kRecordNumberLength = 10;  // a 32-bit record number

// The hourglass and the busy count, raised for the length of a move.
class BusyScope {
public:
    explicit BusyScope(AppState &app) : app_(app) {
        ++app_.busy;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() {
        QApplication::restoreOverrideCursor();
        if (app_.busy > 0)
            --app_.busy;
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    AppState &app_;
};

// The current database while the environment runs, or -1.
int running_database(AppState &app) {
    if (app.running <= 0 || app.env.databases.empty())
        return -1;
    return current_database(app);
}

// The plain dialogs open only with an active browse window that is the
// current database's.
int browsed_database(AppState &app) {
    const int d = running_database(app);
    if (d < 0 || !app.active_browse || !browse_window_of(app, d))
        return -1;
    return d;
}

DatabaseEntry &entry(AppState &app, int d) { return app.env.databases[size_t(d)]; }

bool row_filled(const DatabaseEntry &db) { return db.rows_filled > 0 && db.rows[size_t(db.current_row)] != 0; }

void reset_rows(AppState &app, int d) {
    DatabaseEntry &db = entry(app, d);
    db.current_row = 0;
    db.rows_filled = 0;
    db.rows[0] = 0;
    refill(app, d);
}

// The area on the record the browse window's current row shows.
void go_to_current_row(AppState &app, const DatabaseEntry &db) {
    DBSELECTDLL(app.engine, db.area);
    if (row_filled(db))
        DBGOTODLL(app.engine, db.rows[size_t(db.current_row)]);
}

// The caption of the database's dialogs: its window caption, or its table.
QString caption_of(const DatabaseEntry &db) {
    return from_ansi(db.caption.empty() ? db.table.str() : db.caption.str());
}

void open_plain_field(AppState &app, TemplateDialog &d, const DatabaseEntry &db, int field, int length) {
    d.setWindowTitle(caption_of(db));
    limit_text(d, field, length);
    zoom_fields(app, d, {field});
}

bool clicked(int id, int code, int button) { return id == button && code == platform::qt::BN_CLICKED; }

// The controlling order's key size, 0 when the area has no index.
int key_size(AppState &app) {
    const int16_t order = DBGETORDERDLL(app.engine);
    return order < 0 ? 0 : DBKEYSIZEDLL(app.engine, order);
}

// The key the controlling order builds from the record buffer, the
// program's expression environment locked while the key expression runs.
std::string key_of_record_buffer(AppState &app) {
    const int size = key_size(app);
    if (size <= 0)
        return {};
    std::vector<char> key(size_t(size) + 1, '\0');
    int16_t length = 0;
    {
        LockedEnvironment env(app.parser_env);
        DBLOCKBUFFERSDLL(app.engine);
        length = DBBUILDKEYDLL(app.engine, DBBUFFERADLL(app.engine), 0, key.data());
        DBUNLOCKBUFFERSDLL(app.engine);
    }
    return std::string(key.data(), size_t(std::clamp<int16_t>(length, 0, int16_t(size))));
}

// The range set on the controlling order, or none.
std::optional<RangeBounds> current_range(AppState &app) {
    const int size = std::max(key_size(app), 1);
    std::vector<char> low(size_t(size) + 1, '\0'), high(size_t(size) + 1, '\0');
    if (DBGETRANGEDLL(app.engine, low.data(), high.data()) <= 0)
        return std::nullopt;
    // The 0xFF that extended the upper bound stand for every key behind
    // it: cut, the bound means the same and shows as it was typed.
    std::string upper = high.data();
    while (!upper.empty() && upper.back() == '\xFF')
        upper.pop_back();
    return RangeBounds{low.data(), upper};
}

// Both bounds set with the greater of their lengths, then the first record
// of the range.
void set_range(AppState &app, int d, const RangeBounds &b) {
    DBSELECTDLL(app.engine, entry(app, d).area);
    const int length = range_length(b);
    const int room = std::max(length, key_size(app));
    const std::string low = range_bytes(b.low, room, false);
    const std::string high = range_bytes(b.high, room, true);
    if (DBSETRANGEDLL(app.engine, low.data(), high.data(), int16_t(length)) != 0)
        return;
    DBTOPDLL(app.engine);
    reset_rows(app, d);
}

bool key_dialog_usable(const DatabaseEntry &db) { return !db.key_dialog.empty() && db.key_dialog_disabled == 0; }

// The current record, when the area stands at neither end of file.
int32_t remembered_record(AppState &app, const DatabaseEntry &db) {
    DBSELECTDLL(app.engine, db.area);
    return DBEOFDLL(app.engine) || DBBOFDLL(app.engine) ? 0 : DBRECNODLL(app.engine);
}

void go_back_to(AppState &app, const DatabaseEntry &db, int32_t record) {
    DBSELECTDLL(app.engine, db.area);
    if (record > 0)
        DBGOTODLL(app.engine, record);
}

struct Navigation {
    KeyDialogRunner key_dialog;

    // The key dialog run on the database, the record it was on given back
    // when it is cancelled.  True when it ended with OK.
    bool run_key_dialog(AppState &app, int d) {
        if (!key_dialog) {
            show_not_implemented(app);
            return false;
        }
        const int32_t before = remembered_record(app, entry(app, d));
        switch (key_dialog(app, d)) {
        case KeyDialogEnd::Ok: DBSELECTDLL(app.engine, entry(app, d).area); return true;
        case KeyDialogEnd::Cancelled: go_back_to(app, entry(app, d), before); return false;
        case KeyDialogEnd::NotRun: return false;
        }
        return false;
    }
};

// 113 and 116: the first or last record, with the message of an empty
// view.
void top_or_bottom(AppState &app, bool top) {
    const int d = running_database(app);
    if (d < 0)
        return;
    if (BrowseWindow *w = browse_window_of(app, d))
        w->repaint_now();
    bool at_end = false;
    {
        BusyScope busy(app);
        DBSELECTDLL(app.engine, entry(app, d).area);
        if (top) {
            DBTOPDLL(app.engine);
            at_end = DBEOFDLL(app.engine) != 0;
        } else {
            DBBOTTOMDLL(app.engine);
            at_end = DBBOFDLL(app.engine) != 0;
        }
    }
    if (at_end)
        show_message(app, top ? kMsgEndOfFile : kMsgTopOfFile, TESS_MB_OK | TESS_MB_ICONASTERISK);
    reset_rows(app, d);
}

void cmd_top(AppState &app, int) { top_or_bottom(app, true); }
void cmd_bottom(AppState &app, int) { top_or_bottom(app, false); }

// 204: "REGISTRO".
void cmd_go_to(AppState &app, int) {
    const int d = browsed_database(app);
    if (d < 0)
        return;
    platform::qt::DialogProc proc;
    proc.init = [&app, d](TemplateDialog &dlg) {
        const DatabaseEntry &db = entry(app, d);
        open_plain_field(app, dlg, db, kGoToField, kRecordNumberLength);
        DBSELECTDLL(app.engine, db.area);
        const QString label = platform::qt::load_string(kMsgGoToLabel);
        dlg.set_text(kGoToLabel,
                     QString(label).replace(QLatin1String("%ld"), QString::number(DBRECCOUNTDLL(app.engine))));
        dlg.set_text(kGoToField, row_filled(db) ? QString::number(db.rows[size_t(db.current_row)]) : QString());
    };
    proc.command = [&app, d](TemplateDialog &dlg, int id, int code) {
        if (clicked(id, code, platform::qt::IDOK)) {
            DBSELECTDLL(app.engine, entry(app, d).area);
            const std::string text = platform::qt::to_ansi(dlg.text(kGoToField));
            if (const auto record = record_to_go_to(text, DBRECCOUNTDLL(app.engine))) {
                DBGOTODLL(app.engine, *record);
                reset_rows(app, d);
                dlg.end(1);
            } else {
                show_message(app, kMsgInvalidRecord, TESS_MB_OK | TESS_MB_ICONASTERISK);
                dlg.set_focus(kGoToField);
            }
            return true;
        }
        if (clicked(id, code, platform::qt::IDCANCEL)) {
            dlg.end(0);
            return true;
        }
        return false;
    };
    run_modal_dialog(app, nullptr, QStringLiteral("REGISTRO"), proc);
}

// The databases whose Key, Low and High commands may open: browsed, with
// an index open in the area.
int indexed_database(AppState &app) {
    const int d = browsed_database(app);
    if (d < 0)
        return -1;
    DBSELECTDLL(app.engine, entry(app, d).area);
    return DBINDEXCOUNTDLL(app.engine) > 0 ? d : -1;
}

// A plain field dialog of Key, Low or High: shown holds what the field
// opens with, accept what OK does with the text (true ends the dialog).
template <typename Accept>
void run_plain_field(AppState &app, int d, const QString &name, int field, const std::string &shown, Accept accept) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &dlg) {
        open_plain_field(app, dlg, entry(app, d), field, kTypedKeyLength);
        dlg.set_text(field, from_ansi(shown));
    };
    proc.command = [&](TemplateDialog &dlg, int id, int code) {
        if (clicked(id, code, platform::qt::IDOK)) {
            if (const std::optional<std::string> text = read_ansi(app, dlg, field)) {
                DBSELECTDLL(app.engine, entry(app, d).area);
                accept(*text);
                dlg.end(1);
            }
            return true;
        }
        if (clicked(id, code, platform::qt::IDCANCEL)) {
            dlg.end(0);
            return true;
        }
        return false;
    };
    run_modal_dialog(app, nullptr, name, proc);
}

// The key the current row's record gives, the area left on that record.
std::string key_of_current_row(AppState &app, int d) {
    go_to_current_row(app, entry(app, d));
    return key_of_record_buffer(app);
}

// 206: Key.
void cmd_key(Navigation &nav, AppState &app) {
    const int d = indexed_database(app);
    if (d < 0)
        return;
    if (key_dialog_usable(entry(app, d))) {
        if (nav.run_key_dialog(app, d)) {
            DBCOPYTOWRKDLL(app.engine);
            DBWRKGTESEEKDLL(app.engine);
            reset_rows(app, d);
        }
        return;
    }
    run_plain_field(app, d, QStringLiteral("KEY"), kKeyField, key_of_current_row(app, d), [&](const std::string &text) {
        DBGTESEEKDLL(app.engine, text.c_str());
        reset_rows(app, d);
    });
}

// 118 and 119: Low Value and High Value.
void cmd_range(Navigation &nav, AppState &app, bool low) {
    const int d = indexed_database(app);
    if (d < 0)
        return;
    if (key_dialog_usable(entry(app, d))) {
        if (!nav.run_key_dialog(app, d))
            return;
        const std::optional<RangeBounds> now = current_range(app);
        const std::string key = key_of_record_buffer(app);
        const int size = key_size(app);
        set_range(app, d, low ? low_value_keyed(now, key, size) : high_value_keyed(now, key, size));
        return;
    }
    const std::optional<RangeBounds> now = current_range(app);
    std::string shown;
    if (now)
        shown = low ? now->low : now->high;
    else
        shown = key_of_current_row(app, d);
    run_plain_field(app, d, low ? QStringLiteral("LOW") : QStringLiteral("HIGH"), low ? kLowField : kHighField, shown,
                    [&](const std::string &text) {
                        const int size = key_size(app);
                        set_range(app, d, low ? low_value_typed(now, text, size) : high_value_typed(now, text, size));
                    });
}

}  // namespace

void install_navigation_commands(AppState &app, KeyDialogRunner key_dialog) {
    auto nav = std::make_shared<Navigation>(Navigation{std::move(key_dialog)});
    set_command_handler(app, kCmdTop, cmd_top);
    set_command_handler(app, kCmdBottom, cmd_bottom);
    set_command_handler(app, kCmdGoTo, cmd_go_to);
    set_command_handler(app, kCmdKey, [nav](AppState &a, int) { cmd_key(*nav, a); });
    set_command_handler(app, kCmdRangeLow, [nav](AppState &a, int) { cmd_range(*nav, a, true); });
    set_command_handler(app, kCmdRangeHigh, [nav](AppState &a, int) { cmd_range(*nav, a, false); });
}

}  // namespace tess::app
