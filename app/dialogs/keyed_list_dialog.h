// A keyed list of definition records on a dialog, as "Totals...",
// "Reports..." and their group, expression and headline dialogs show it:
// the list box of the records with its empty line for a new one, the
// fields of the selected record (or the defaults), the buttons that wait
// for a key, and the list after a Set or a Clear.  The rules of a Set are
// the owner's; this binding only shows what they came to.
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/shell/file_dialogs_lists.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {

struct KeyedControls {
    int list = 0;
    int key = 0;                  // the key field; 0 for a list without a key
    std::vector<int> need_key{};  // enabled only while the key field is not empty
    // A key of blanks only counts as empty for need_key.
    bool blank_key_is_empty = true;
    // Loading a line selects the key's text, so that typing replaces it.
    bool select_key_text = false;
    // A line shows the record's position: a Set or a Clear rewrites the
    // whole list, not only the line it changed.
    bool lines_by_position = false;
};

template <typename Record>
struct KeyedListDialog {
    using TemplateDialog = platform::qt::TemplateDialog;

    KeyedControls controls;
    std::vector<Record> &records;  // the edit copy
    // The list line of a record at its position.
    std::function<std::string(const Record &, size_t)> line;
    // Puts a record's fields into the controls; null shows the defaults.
    std::function<void(TemplateDialog &, const Record *)> show;

    // The records' lines, then the empty line.
    void fill(TemplateDialog &d) const {
        d.clear_items(controls.list);
        for (size_t i = 0; i < records.size(); ++i)
            d.add_item(controls.list, platform::qt::from_ansi(line(records[i], i)));
        d.add_item(controls.list, QString());
    }

    // After every change of the key field.
    void key_changed(TemplateDialog &d) const {
        bool on = true;
        if (controls.key) {
            const QString key = d.text(controls.key);
            on = !(controls.blank_key_is_empty ? key.trimmed() : key).isEmpty();
        }
        for (int id : controls.need_key)
            d.enable(id, on);
    }

    void load(TemplateDialog &d, int at) const {
        const bool record = at >= 0 && size_t(at) < records.size();
        show(d, record ? &records[size_t(at)] : nullptr);
        key_changed(d);
        if (!controls.key)
            return;
        d.set_focus(controls.key);
        if (controls.select_key_text)
            if (auto *e = qobject_cast<QLineEdit *>(d.control(controls.key)))
                e->selectAll();
    }

    void select(TemplateDialog &d, int at) const {
        d.set_selection(controls.list, at);
        load(d, at);
    }

    // EN_CHANGE of the key field and LBN_SELCHANGE of the list (acted on
    // once the list shows the line selected).  True when id is one of
    // the two, whatever the code.
    bool list_event(TemplateDialog &d, int id, int code) const {
        if (controls.key && id == controls.key) {
            if (code == platform::qt::EN_CHANGE)
                key_changed(d);
            return true;
        }
        if (id == controls.list) {
            if (code == platform::qt::LBN_SELCHANGE)
                on_chosen_line(d, controls.list, [this, &d](int at) { load(d, at); });
            return true;
        }
        return false;
    }

    // The selected record, or null for the empty line and for none.
    Record *selected(TemplateDialog &d) const {
        const int at = d.selection(controls.list);
        return at >= 0 && size_t(at) < records.size() ? &records[size_t(at)] : nullptr;
    }

    // After a Set (r has the owner's outcome, stored position and
    // inserted flag): the line replaced or inserted when it stored; the
    // selection moves on after the Set button, and stays on the stored
    // record after an implicit Set, so that a sub-dialog opens on it.
    template <typename Result>
    void stored(TemplateDialog &d, const Result &r, bool set_button) const {
        if (r.outcome != decltype(r.outcome)::Stored)
            return;
        if (controls.lines_by_position) {
            fill(d);
        } else {
            if (!r.inserted)
                d.delete_item(controls.list, r.stored);
            d.insert_item(controls.list, r.stored,
                          platform::qt::from_ansi(line(records[size_t(r.stored)], size_t(r.stored))));
        }
        select(d, set_button ? r.stored + 1 : r.stored);
    }

    // Clear: the selected record and its line go; the line at the same
    // place is selected.
    void clear(TemplateDialog &d) const {
        const int at = d.selection(controls.list);
        if (at < 0 || size_t(at) >= records.size())
            return;
        records.erase(records.begin() + at);
        if (controls.lines_by_position)
            fill(d);
        else
            d.delete_item(controls.list, at);
        select(d, at);
    }
};

}  // namespace tess::app
