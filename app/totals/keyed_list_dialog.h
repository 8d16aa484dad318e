// The keyed list of total_definitions.h on a dialog: the list box of the
// records with its empty line, the fields of the selected record, the
// buttons that wait for a key, and what a Set came to shown as the user
// sees it (the message, the focus on the refused field, the list line
// replaced or inserted).  Used by "Totals...", "Total Group Levels...",
// "Total Expressions..." and the headline dialog.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/messages.h"
#include "app/totals/total_definitions.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

// A text of a control as code page 1252, for a form; false (with the
// message and the focus) when the code page cannot hold it.
inline bool read_field(AppState &app, platform::qt::TemplateDialog &d, int id, std::string &out) {
    std::optional<std::string> text = read_ansi(app, d, id);
    if (!text)
        return false;
    out = std::move(*text);
    return true;
}
inline bool read_field(AppState &app, platform::qt::TemplateDialog &d, int id, TextWord &out) {
    std::optional<TextWord> text = read_expression(app, d, id);
    if (!text)
        return false;
    out = std::move(*text);
    return true;
}

inline void show_field(platform::qt::TemplateDialog &d, int id, const std::string &text) {
    d.set_text(id, platform::qt::from_ansi(text));
}
inline void show_field(platform::qt::TemplateDialog &d, int id, const TextWord &text) { show_expression(d, id, text); }

// Selects the line of a drop-down list whose text is text exactly; none
// when no line has it.
inline void select_item_text(platform::qt::TemplateDialog &d, int id, const std::string &text) {
    const QString wanted = platform::qt::from_ansi(text);
    int at = -1;
    for (int i = 0; i < d.item_count(id) && at < 0; ++i)
        if (d.item_text(id, i) == wanted)
            at = i;
    d.set_selection(id, at);
}

// The first of the radio buttons ids that is checked, as its position;
// -1 for none.
template <typename Ids>
int checked_of(const platform::qt::TemplateDialog &d, const Ids &ids) {
    int i = 0;
    for (int id : ids) {
        if (d.check(id) == 1)
            return i;
        ++i;
    }
    return -1;
}
inline int checked_of(const platform::qt::TemplateDialog &d, std::initializer_list<int> ids) {
    return checked_of<std::initializer_list<int>>(d, ids);
}
// Checks the radio button at position at of ids and clears the others.
template <typename Ids>
void check_one(platform::qt::TemplateDialog &d, const Ids &ids, int at) {
    int i = 0;
    for (int id : ids)
        d.set_check(id, i++ == at ? 1 : 0);
}
inline void check_one(platform::qt::TemplateDialog &d, std::initializer_list<int> ids, int at) {
    check_one<std::initializer_list<int>>(d, ids, at);
}

// What a refused Set shows: string 103, or 159 with the label, or 102;
// the refused field gets the focus.  False unless the outcome is a store
// or nothing to store.
template <typename Field>
bool accepted(AppState &app, platform::qt::TemplateDialog &d, const SetResult<Field> &r, int field_id) {
    switch (r.outcome) {
    case SetOutcome::Stored:
    case SetOutcome::NothingToStore: return true;
    case SetOutcome::Invalid: show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK); break;
    case SetOutcome::BadLabel:
        show_message(app, kMsgLabelInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK, platform::qt::from_ansi(r.label));
        break;
    case SetOutcome::NoMemory: show_message(app, kMsgNoMemory, TESS_MB_OK | TESS_MB_ICONASTERISK); return false;
    }
    d.set_focus(field_id);
    return false;
}

template <typename Record>
struct KeyedListView {
    using TemplateDialog = platform::qt::TemplateDialog;

    AppState &app;
    int list = 0;
    int key = 0;                   // the key field; 0 for a list without a key
    std::vector<int> need_key;     // enabled only while the key field is not empty
    std::vector<Record> &records;  // the edit copy
    std::function<std::string(const Record &)> line;
    // Puts a record's fields into the controls; null shows the defaults.
    std::function<void(TemplateDialog &, const Record *)> show;

    // The records' lines, then the empty line.
    void fill(TemplateDialog &d) const {
        d.clear_items(list);
        for (const Record &r : records)
            d.add_item(list, platform::qt::from_ansi(line(r)));
        d.add_item(list, QString());
    }

    // After every change of the key field.
    void key_changed(TemplateDialog &d) const {
        const bool on = key == 0 || !d.text(key).trimmed().isEmpty();
        for (int id : need_key)
            d.enable(id, on);
    }

    void load(TemplateDialog &d, int at) const {
        const bool record = at >= 0 && size_t(at) < records.size();
        show(d, record ? &records[size_t(at)] : nullptr);
        key_changed(d);
        if (key)
            d.set_focus(key);
    }

    void select(TemplateDialog &d, int at) const {
        d.set_selection(list, at);
        load(d, at);
    }

    // LBN_SELCHANGE, acted on once the list shows the line selected.
    void chosen(TemplateDialog &d) const {
        on_chosen_line(d, list, [this, &d](int at) { load(d, at); });
    }

    // The selected record, or null for the empty line and for none.
    Record *selected(TemplateDialog &d) const {
        const int at = d.selection(list);
        return at >= 0 && size_t(at) < records.size() ? &records[size_t(at)] : nullptr;
    }

    // After a Set that stored: the line replaced or inserted; the
    // selection moves on after the Set button, and stays on the stored
    // record after an implicit Set.
    template <typename Field>
    void stored(TemplateDialog &d, const SetResult<Field> &r, bool implicit) const {
        if (r.outcome != SetOutcome::Stored)
            return;
        if (!r.inserted)
            d.delete_item(list, r.stored);
        d.insert_item(list, r.stored, platform::qt::from_ansi(line(records[size_t(r.stored)])));
        select(d, implicit ? r.stored : r.stored + 1);
    }

    // Clear: the selected record and its line go; the line at the same
    // place is selected.
    void clear(TemplateDialog &d) const {
        const int at = d.selection(list);
        if (!remove_selected(records, at))
            return;
        d.delete_item(list, at);
        select(d, at);
    }
};

}  // namespace tess::app
