// The keyed list of report_definitions.h on a dialog, as "Reports...",
// "Report Group Levels..." and "Report Expressions..." share it: the list
// box with the empty line after the records, the fields of the selected
// record (or the defaults of a new one), "&Set", the clear button and the
// buttons that need a record, enabled only while the key field holds a
// text.
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/reports/report_definitions.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

struct KeyedControls {
    int key = 0;  // where typing starts
    int list = 0;
    int set = 0;
    int clear = 0;
    std::vector<int> with_record;  // the sub-dialogs' buttons
};

template <typename Record>
struct KeyedListDialog {
    using TemplateDialog = platform::qt::TemplateDialog;

    AppState &app;
    KeyedControls controls;
    std::vector<Record> &records;
    // The list line of a record at its position.
    std::function<std::string(const Record &, size_t)> line;
    // Puts a record's fields into the controls; null shows the defaults.
    std::function<void(TemplateDialog &, const Record *)> show;

    void fill(TemplateDialog &d) const {
        d.clear_items(controls.list);
        for (size_t i = 0; i < records.size(); ++i)
            d.add_item(controls.list, platform::qt::from_ansi(line(records[i], i)));
        d.add_item(controls.list, QString());
    }

    // Re-evaluated on every change of the key field.
    void key_changed(TemplateDialog &d) const {
        const bool on = !d.text(controls.key).isEmpty();
        d.enable(controls.set, on);
        d.enable(controls.clear, on);
        for (int id : controls.with_record)
            d.enable(id, on);
    }

    // The record's fields, or the defaults for the empty line; the key is
    // then selected for typing.
    void load(TemplateDialog &d, int at) const {
        const bool record = at >= 0 && size_t(at) < records.size();
        show(d, record ? &records[size_t(at)] : nullptr);
        key_changed(d);
        d.set_focus(controls.key);
        if (auto *e = qobject_cast<QLineEdit *>(d.control(controls.key)))
            e->selectAll();
    }

    void select(TemplateDialog &d, int at) const {
        d.set_selection(controls.list, at);
        load(d, at);
    }

    // LBN_SELCHANGE of the list.
    void chosen(TemplateDialog &d) const {
        on_chosen_line(d, controls.list, [this, &d](int at) { load(d, at); });
    }

    // The record under the selected line, or null.
    Record *selected(TemplateDialog &d) const {
        const int at = d.selection(controls.list);
        return at >= 0 && size_t(at) < records.size() ? &records[size_t(at)] : nullptr;
    }

    // Set with key already normalized and checked.  After "&Set" the line
    // after the stored record is selected; after an implicit Set the stored
    // record is, so that a sub-dialog opens on it.  False when the list
    // could not grow.
    template <typename Fill>
    bool store(TemplateDialog &d, const std::string &key, Fill &&fill_record, bool set_button) {
        const SetResult r = keyed_set(records, d.selection(controls.list), key, fill_record);
        switch (r.outcome) {
        case SetOutcome::NothingToStore: return true;
        case SetOutcome::NoMemory:
            show_message(app, kMsgReportNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK);
            return false;
        case SetOutcome::Stored: break;
        }
        // A group's line shows its position: every line after it may move.
        fill(d);
        select(d, set_button ? r.stored + 1 : r.stored);
        return true;
    }

    // The selected record and its line go; the line at the same place is
    // selected.
    void clear(TemplateDialog &d) {
        const int at = d.selection(controls.list);
        if (at < 0 || size_t(at) >= records.size())
            return;
        records.erase(records.begin() + at);
        fill(d);
        select(d, at);
    }
};

// A refused field: the message, and the focus on the field.
inline void refuse_field(AppState &app, platform::qt::TemplateDialog &d, int id, int message = kMsgReportInvalidInfo,
                         const QString &arg = QString()) {
    show_message(app, message, TESS_MB_OK | TESS_MB_ICONASTERISK, arg);
    d.set_focus(id);
}

}  // namespace tess::app
