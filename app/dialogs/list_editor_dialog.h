// The list editor of list_editor.h on a dialog: the list box of keys with
// its empty line, the fields of the selected record, "&Set" and "Cl&ear"
// and the buttons that need a record.  The Databases, Index and Relations
// dialogs each give their controls and how a record is shown and filled.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/list_editor.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {

struct ListControls {
    int first_field = 0;  // where typing the next record starts
    int list = 0;
    int set = 0;
    int clear = 0;
    std::vector<int> with_record;  // enabled and disabled with Set and Clear
};

template <typename Record>
struct ListEditor {
    using TemplateDialog = platform::qt::TemplateDialog;

    AppState &app;
    ListControls controls;
    std::vector<Record> &records;
    // Puts a record's fields into the controls; null empties them.
    std::function<void(TemplateDialog &, const Record *)> show;

    // The keys, then the empty line.
    void fill(TemplateDialog &d) const {
        d.clear_items(controls.list);
        for (const Record &r : records)
            d.add_item(controls.list, platform::qt::from_ansi(list_key(r)));
        d.add_item(controls.list, QString());
    }

    void enable_record_buttons(TemplateDialog &d, bool on) const {
        d.enable(controls.set, on);
        d.enable(controls.clear, on);
        for (int id : controls.with_record)
            d.enable(id, on);
    }

    // A record's line loads its fields and enables the buttons; the empty
    // line, or none, empties them and disables the buttons.
    void load(TemplateDialog &d, int line) const {
        const bool record = line >= 0 && size_t(line) < records.size();
        show(d, record ? &records[size_t(line)] : nullptr);
        enable_record_buttons(d, record);
    }

    void select(TemplateDialog &d, int line) const {
        d.set_selection(controls.list, line);
        load(d, line);
    }

    // LBN_SELCHANGE of the list.
    void chosen(TemplateDialog &d) const {
        on_chosen_line(d, controls.list, [this, &d](int line) { load(d, line); });
    }

    // Set, and the implicit Set before OK and the sub-dialogs: stores the
    // fields, then selects the line after the stored record, or keeps the
    // selection.  False when the fields were refused.
    template <typename Fill>
    bool store(TemplateDialog &d, const ListFields &fields, Fill &&fill, bool keep_selection) {
        const int selected = d.selection(controls.list);
        const ListStore s = list_set(records, selected, fields, fill);
        switch (s.outcome) {
        case ListOutcome::NothingToStore: return true;
        case ListOutcome::HalfFilled:
            show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return false;
        case ListOutcome::NoMemory: show_message(app, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK); return false;
        case ListOutcome::Stored: break;
        }
        const QString key = platform::qt::from_ansi(list_key(records[size_t(s.stored)]));
        if (!s.inserted)
            d.delete_item(controls.list, s.stored);
        d.insert_item(controls.list, s.stored, key);
        select(d, keep_selection ? selected : s.stored + 1);
        // "&Set" may have just been disabled under the keyboard's focus.
        if (!keep_selection)
            d.set_focus(controls.first_field);
        return true;
    }

    // Clear: the selected record and its line go.
    void clear(TemplateDialog &d) {
        const int selected = d.selection(controls.list);
        if (!list_clear(records, selected))
            return;
        d.delete_item(controls.list, selected);
        select(d, selected);
        d.set_focus(controls.first_field);
    }
};

}  // namespace tess::app
