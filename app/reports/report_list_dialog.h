// The keyed lists of report_definitions.h on a dialog ("Reports...",
// "Report Group Levels...", "Report Expressions..."): the shared binding
// of app/dialogs/keyed_list_dialog.h as the reports use it, the keyed Set
// shown in the list, and what a refused field shows.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "app/dialogs/keyed_list_dialog.h"
#include "app/reports/report_definitions.h"
#include "app/shell/messages.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

// The controls of a report list: the buttons in need_key (Set and Clear
// among them) follow the key as typed, loading a line selects the key's
// text, and every change rewrites the list (a group's line shows its
// position, so every line after it may move).
inline KeyedControls report_list_controls(int list, int key, std::vector<int> need_key) {
    return {list, key, std::move(need_key), false, true, true};
}

// Set with key already normalized and checked: fill_record writes the
// fields into the record.  After "&Set" the line after the stored record
// is selected; after an implicit Set the stored record is, so that a
// sub-dialog opens on it.  False when the list could not grow.
template <typename Record, typename Fill>
bool store_record(AppState &app, const KeyedListDialog<Record> &editor, platform::qt::TemplateDialog &d,
                  const std::string &key, Fill &&fill_record, bool set_button) {
    const SetResult r = keyed_set(editor.records, d.selection(editor.controls.list), key, fill_record);
    if (r.outcome == SetOutcome::NoMemory) {
        show_message(app, kMsgReportNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return false;
    }
    editor.stored(d, r, set_button);
    return true;
}

// A refused field: the message, and the focus on the field.
inline void refuse_field(AppState &app, platform::qt::TemplateDialog &d, int id, int message = kMsgReportInvalidInfo,
                         const QString &arg = QString()) {
    show_message(app, message, TESS_MB_OK | TESS_MB_ICONASTERISK, arg);
    d.set_focus(id);
}

}  // namespace tess::app
