/*
 * Runs the dialog that Copy To and Append From share, along with the field list rules, field
 * descriptions and progress window they use. init fills the controls from the last settings or
 * from defaults, command reacts to the user and keeps dependent choices in agreement, and
 * read_choice collects the result. The chosen fields live in the list control itself, closed by a
 * blank line; list_lines and show_list carry them between the control and the plain functions
 * set_field and clear_field. Control ids are offsets from a base, which lets one set of handlers
 * serve both dialogs.
 */
#include "app/transfer/transfer_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

#include "app/dialogs/combo_events.h"
#include "app/dialogs/dialog_text.h"
#include "app/shell/commands.h"
#include "app/userdialogs/dialog_model.h"
#include "app/utilities/record_set.h"
#include "app/utilities/record_set_common.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr int kConditionLength = 255;
constexpr int kFileNameLength = 64;
constexpr size_t kFieldNameSize = 11;
constexpr char kTab = '\t';

bool same_name(const std::string &a, const std::string &b) { return ansi_upper(a) == ansi_upper(b); }

// The work area of an alias, or -1; the dialog looks aliases up quietly.
int16_t quiet_alias_area(uint16_t engine, const std::string &alias) {
    if (alias.empty())
        return -1;
    // The setting is read first and put back as it was, so a caller that had already turned
    // messages off keeps them off.
    const int16_t shown = DBGETDLL(engine, TESS_SET_SHOW_ERRORS);
    DBSETDLL(engine, TESS_SET_SHOW_ERRORS, 0);
    const int16_t area = DBSEARCHALIASDLL(engine, alias.c_str());
    DBSETDLL(engine, TESS_SET_SHOW_ERRORS, shown);
    return area;
}

std::vector<std::string> field_names(uint16_t engine, int16_t area) {
    std::vector<std::string> names;
    // The field calls below work on the selected area, so the alias's area is selected for the
    // loop and the caller's is restored afterwards.
    const int16_t previous = DBSELECTDLL(engine, area);
    for (int16_t f = 0, n = DBFIELDCOUNTDLL(engine); f < n; ++f) {
        char name[kFieldNameSize] = {};
        DBFIELDNAMEDLL(engine, f, name);
        names.emplace_back(name);
    }
    DBSELECTDLL(engine, previous);
    return names;
}

}  // namespace

// With A, B, C and the blank line, C selected, setting A removes the first line and moves the
// insertion point from 2 to 1. The list becomes B, A, C, blank, and the returned 2 is C again.
int set_field(std::vector<std::string> &lines, int selected, const std::string &name) {
    if (lines.empty())
        lines.emplace_back();
    const int blank = int(lines.size()) - 1;
    // A selection of -1 or beyond the list falls back to the blank line, which appends the name.
    int at = selected >= 0 && selected <= blank ? selected : blank;
    for (int i = 0; i < int(lines.size()) - 1; ++i) {
        if (!same_name(lines[size_t(i)], name))
            continue;
        lines.erase(lines.begin() + i);
        // Removing a line above the insertion point moves that point up by one. If the selected
        // line itself bears the name, it is replaced in place.
        if (i < at)
            --at;
        break;
    }
    lines.insert(lines.begin() + at, name);
    return at + 1;
}

int clear_field(std::vector<std::string> &lines, int selected) {
    // The int cast matters for an empty list: the bound becomes -1 instead of wrapping round, and
    // the selection comes back unchanged.
    if (selected < 0 || selected >= int(lines.size()) - 1)
        return selected;
    lines.erase(lines.begin() + selected);
    // The same index now means the line that followed, at the latest the blank line, so repeated
    // clearing works downwards.
    return selected;
}

std::vector<std::string> listed_fields(const std::vector<std::string> &lines) {
    std::vector<std::string> names;
    for (const std::string &line : lines)
        if (!trim_blanks(line).empty())
            names.push_back(trim_blanks(line));
    return names;
}

// No value means text without a delimiter, that is, fixed columns.
std::optional<char> delimiter_char(char setting) {
    switch (setting) {
    case 'T': return kTab;
    case 'S': return list_separator();
    default: return std::nullopt;
    }
}

TextField text_field(uint16_t engine, int16_t area, int16_t field) {
    TextField f;
    f.type = DBSELTYPEDLL(engine, area, field);
    f.length = DBSELLDLL(engine, area, field);
    f.decimals = DBSELDECDLL(engine, area, field);
    return f;
}

bool clipboard_has_text() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // An empty text counts as none, so Append From does not offer a clipboard it could read
    // nothing from.
    return data && data->hasText() && !data->text().isEmpty();
}

TransferProgress::TransferProgress(uint16_t engine, int32_t total, const std::string &source, const std::string &target,
                                   const std::string &message) {
    const int16_t step = DBGETDLL(engine, TESS_SET_ODOMETER_STEP);
    // Without a positive step or any records no window is created, and advance and the destructor
    // then do nothing.
    if (step <= 0 || total <= 0)
        return;
    char caption[65] = {};
    DBGETCAPTIONDLL(engine, caption);
    handle_ = CREATERUNNING(uint16_t(DBGETDLL(engine, TESS_SET_OWNER_WINDOW)), total, step, caption, source.c_str(),
                            target.c_str(), message.c_str());
}

TransferProgress::~TransferProgress() {
    if (!handle_)
        return;
    ENDRUNNING(handle_);
    DESTROYRUNNING(handle_);
}

void TransferProgress::advance() {
    if (handle_)
        GORUNNING(handle_);
}

// ---------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------

void TransferDialog::init(TemplateDialog &d) {
    // The alias box comes first because fill_field_box reads the alias from it.
    fill_alias_box(app, d, id(kTransferAlias));
    limit_text(d, id(kTransferCondition), kConditionLength);
    limit_text(d, id(kTransferFileName), kFileNameLength);
    zoom_fields(app, d, {id(kTransferCondition)});
    d.set_text(id(kTransferListSeparator), from_ansi(std::string(1, list_separator())));
    watch_combo(d, id(kTransferFieldBox), {[this, &d] { fill_field_box(d); }, {}});
    fill_field_box(d);
    // Copy To can always write to the clipboard; Append From may choose it only if it holds text
    // now.
    const bool clipboard = !appending || clipboard_has_text();
    d.enable(id(kTransferClipboard), clipboard);
    TransferSettings s;
    if (state.last)
        s = *state.last;
    else if (appending)
        s.destination = 'F';
    // Overrides a remembered clipboard destination as well. Only the local copy changes, so
    // state.last keeps its value.
    if (!clipboard)
        s.destination = 'F';
    show_settings(d, s);
}

void TransferDialog::show_settings(TemplateDialog &d, const TransferSettings &s) {
    d.set_text(id(kTransferCondition), from_ansi(s.condition));
    d.set_text(id(kTransferFileName), from_ansi(s.file_name));
    for (int c : {kTransferFile, kTransferClipboard})
        d.set_check(id(c), 0);
    d.set_check(id(s.destination == 'F' ? kTransferFile : kTransferClipboard), 1);
    d.enable(id(kTransferFileName), s.destination == 'F');
    for (int c : {kTransferDatabase, kTransferText})
        d.set_check(id(c), 0);
    // Database is shown only together with a file; for the clipboard the format falls back to
    // text.
    d.set_check(id(s.format == 'D' && s.destination == 'F' ? kTransferDatabase : kTransferText), 1);
    choose_delimiter(d, s.delimiter);
    std::vector<std::string> lines = s.fields;
    // Saved fields come without the blank line. It is added and selected here, so the next Set
    // appends.
    lines.emplace_back();
    show_list(d, lines, int(lines.size()) - 1);
}

void TransferDialog::fill_field_box(TemplateDialog &d) {
    const std::string alias = ansi_upper(trim_blanks(to_ansi(d.text(id(kTransferAlias)))));
    // Read before the items are cleared, so that the name can be looked up again among the new
    // table's fields. If it is empty or not found there, the first field is selected.
    const QString typed = d.text(id(kTransferFieldBox));
    d.clear_items(id(kTransferFieldBox));
    const int16_t area = quiet_alias_area(app.engine, alias);
    if (area < 0)
        return;
    for (const std::string &name : field_names(app.engine, area))
        d.add_item(id(kTransferFieldBox), from_ansi(name));
    const int at = d.find_item(id(kTransferFieldBox), typed);
    d.set_selection(id(kTransferFieldBox), typed.isEmpty() || at < 0 ? 0 : at);
}

std::vector<std::string> TransferDialog::list_lines(const TemplateDialog &d) const {
    std::vector<std::string> lines;
    for (int i = 0, n = d.item_count(id(kTransferList)); i < n; ++i)
        lines.push_back(to_ansi(d.item_text(id(kTransferList), i)));
    // set_field and clear_field treat the last line as the blank one, so a list lacking it gets
    // one here; otherwise its last field could not be cleared.
    if (lines.empty() || !trim_blanks(lines.back()).empty())
        lines.emplace_back();
    return lines;
}

void TransferDialog::show_list(TemplateDialog &d, const std::vector<std::string> &lines, int selected) {
    d.clear_items(id(kTransferList));
    for (const std::string &line : lines)
        d.add_item(id(kTransferList), from_ansi(line));
    d.set_selection(id(kTransferList), std::min(selected, int(lines.size()) - 1));
}

void TransferDialog::choose_destination(TemplateDialog &d, char destination) {
    d.set_check(id(kTransferFile), destination == 'F');
    d.set_check(id(kTransferClipboard), destination == 'C');
    d.enable(id(kTransferFileName), destination == 'F');
}

void TransferDialog::choose_format(TemplateDialog &d, char format) {
    d.set_check(id(kTransferDatabase), format == 'D');
    d.set_check(id(kTransferText), format == 'T');
}

void TransferDialog::choose_delimiter(TemplateDialog &d, char delimiter) {
    d.set_check(id(kTransferTab), delimiter == 'T');
    d.set_check(id(kTransferListSeparator), delimiter == 'S');
    d.set_check(id(kTransferNone), delimiter == 'N');
}

bool TransferDialog::command(TemplateDialog &d, int control_id, int code) {
    // Typing in the alias box counts as well as picking from it, so the fields follow each change;
    // an alias not found leaves the field box empty.
    if (control_id == id(kTransferAlias) &&
        (code == platform::qt::CBN_SELCHANGE || code == platform::qt::CBN_EDITCHANGE)) {
        fill_field_box(d);
        return true;
    }
    if (code != platform::qt::BN_CLICKED)
        return false;
    // Subtracting the base makes both dialogs share the cases: 3717 in Copy To and 3917 in Append
    // From both give 17, the Text button.
    switch (control_id - base) {
    case kTransferScope: run_scope_dialog(app, &d, state.scope); return true;
    // The clipboard carries text only, so a Database choice is dropped along with the file.
    case kTransferClipboard:
        choose_destination(d, 'C');
        choose_format(d, 'T');
        return true;
    case kTransferFile: choose_destination(d, 'F'); return true;
    // A database needs a file and has no delimiter, so all three groups are set. Choosing Text
    // afterwards leaves None in place until a delimiter is picked.
    case kTransferDatabase:
        choose_destination(d, 'F');
        choose_format(d, 'D');
        choose_delimiter(d, 'N');
        return true;
    case kTransferText: choose_format(d, 'T'); return true;
    case kTransferTab:
        choose_delimiter(d, 'T');
        choose_format(d, 'T');
        return true;
    case kTransferListSeparator:
        choose_delimiter(d, 'S');
        choose_format(d, 'T');
        return true;
    // Leaves the format alone, because None goes with a database as well as with fixed-column
    // text.
    case kTransferNone: choose_delimiter(d, 'N'); return true;
    case kTransferSet: {
        const std::string name = trim_blanks(to_ansi(d.text(id(kTransferFieldBox))));
        if (name.empty())
            return true;
        std::vector<std::string> lines = list_lines(d);
        const int next = set_field(lines, d.selection(id(kTransferList)), name);
        show_list(d, lines, next);
        return true;
    }
    case kTransferClear: {
        std::vector<std::string> lines = list_lines(d);
        const int next = clear_field(lines, d.selection(id(kTransferList)));
        show_list(d, lines, next);
        return true;
    }
    case kTransferAllFields: {
        const std::string alias = ansi_upper(trim_blanks(to_ansi(d.text(id(kTransferAlias)))));
        const int16_t area = quiet_alias_area(app.engine, alias);
        // An unknown alias leaves the list as it was; otherwise the table's fields replace all its
        // lines.
        if (area < 0)
            return true;
        std::vector<std::string> lines = field_names(app.engine, area);
        lines.emplace_back();
        show_list(d, lines, int(lines.size()) - 1);
        return true;
    }
    default: return false;
    }
}

std::optional<TransferChoice> TransferDialog::read_choice(TemplateDialog &d) {
    TransferChoice choice;
    const std::optional<int16_t> area = open_alias_area(app, d, id(kTransferAlias), choice.alias);
    if (!area)
        return std::nullopt;
    choice.area = *area;
    TransferSettings &s = choice.settings;
    s.fields = listed_fields(list_lines(d));
    // At least one field has to be listed; a list holding just the blank line gives no choice.
    if (s.fields.empty())
        return std::nullopt;
    const std::optional<std::string> condition = read_trimmed(app, d, id(kTransferCondition));
    // The file name is read only if the condition was, so the single test below covers a failure
    // of either.
    const std::optional<std::string> file = condition ? read_trimmed(app, d, id(kTransferFileName)) : std::nullopt;
    if (!file)
        return std::nullopt;
    s.condition = *condition;
    s.file_name = file->substr(0, kFileNameLength);
    // The destination has to be settled before the format, since Database counts only when the
    // destination is a file.
    s.destination = d.check(id(kTransferClipboard)) ? 'C' : 'F';
    s.format = d.check(id(kTransferDatabase)) && s.destination == 'F' ? 'D' : 'T';
    s.delimiter = d.check(id(kTransferTab)) ? 'T' : d.check(id(kTransferListSeparator)) ? 'S' : 'N';
    return choice;
}

}  // namespace tess::app
