// The fields of the total definition dialogs between their controls and
// the forms of total_definitions.h: texts read and shown, radio buttons
// and drop-down lines, and what a refused Set shows (the message and the
// focus on the refused field).  The keyed lists themselves are
// app/dialogs/keyed_list_dialog.h.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/dialog_text.h"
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

}  // namespace tess::app
