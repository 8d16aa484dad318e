/*
 * Keeps the rules for dialog records apart from any window: which style bits a control may carry,
 * how content text splits into items, how dialogs and chain entries are named, found and changed,
 * and how a default dialog is laid out from a table's fields. The functions work on lists and
 * records passed by the caller. Names are put in upper case and cut to the stored field before
 * they are compared, so lookup and storage agree. default_dialog fills one dialog at a time and
 * reports the field where the next one should begin.
 */
#include "app/userdialogs/dialog_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/platform.h"
#include "tessdb.h"

namespace tess::app {

using namespace platform::qt;

namespace {

constexpr uint32_t kAlways = WS_CHILD | WS_VISIBLE;

// The class bits of each class that the option dialogs can set.
constexpr uint32_t kEditBits = ES_CENTER | ES_RIGHT | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL |
                               ES_PASSWORD | ES_LOWERCASE | ES_UPPERCASE;
constexpr uint32_t kComboBits = CBS_AUTOHSCROLL | CBS_SORT;
constexpr uint32_t kListBits = LBS_SORT | LBS_MULTICOLUMN | LBS_USETABSTOPS;
constexpr uint32_t kScrollBits = SBS_VERT | SBS_TOPALIGN | SBS_BOTTOMALIGN | SBS_SIZEBOX;

// These kinds are numbers, not flags, so they are compared whole. Any other kind, owner-draw for
// instance, becomes a plain push button in class_bits.
bool button_kind_allowed(uint32_t kind) {
    switch (kind) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_GROUPBOX:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
    }
}

// The low 16 bits of a style mean something different for each class, so they are filtered per
// class and returned. Bits of the upper half that a class needs are added through window. An
// unknown class value gets no class bits.
uint32_t class_bits(ControlClass cls, uint32_t style, uint32_t &window) {
    const uint32_t low = style & 0xFFFF;
    switch (cls) {
    case ControlClass::Edit: {
        uint32_t bits = low & kEditBits;
        const bool multiline = bits & ES_MULTILINE;
        // Right alignment is kept for multiline edits only: ES_RIGHT | ES_AUTOHSCROLL without
        // ES_MULTILINE comes out as ES_AUTOHSCROLL.
        if (!multiline)
            bits &= ~ES_RIGHT;
        // The two case conversions exclude each other; upper case wins.
        if ((bits & ES_UPPERCASE) && (bits & ES_LOWERCASE))
            bits &= ~ES_LOWERCASE;
        if (multiline)
            window |= style & (WS_HSCROLL | WS_VSCROLL);
        return bits;
    }
    case ControlClass::Static: {
        // Static kinds are consecutive numbers, so one comparison covers the accepted range; those
        // above SS_WHITEFRAME become left-aligned text.
        const uint32_t kind = low & SS_KIND_MASK;
        return kind <= SS_WHITEFRAME ? kind : SS_LEFT;
    }
    case ControlClass::Button: {
        const uint32_t kind = low & BS_KIND_MASK;
        return (button_kind_allowed(kind) ? kind : BS_PUSHBUTTON) | (low & BS_LEFTTEXT);
    }
    case ControlClass::ComboBox: {
        uint32_t kind = low & CBS_KIND_MASK;
        // A combo box needs one of its three kinds, and zero is none of them.
        if (kind == 0)
            kind = CBS_SIMPLE;
        window |= style & WS_VSCROLL;
        return kind | (low & kComboBits);
    }
    case ControlClass::ListBox: window |= WS_BORDER | WS_VSCROLL; return low & kListBits;
    case ControlClass::ScrollBar: return low & kScrollBits;
    }
    return 0;
}

// Field names are plain ASCII in the table header.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_separator(char c, char list) { return c == list || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

uint32_t dialog_style(const FrameOptions &o) {
    uint32_t style = WS_POPUP;
    if (o.caption)
        style |= WS_CAPTION;
    const auto apply = [&style](bool on, uint32_t bit) { style = on ? style | bit : style & ~bit; };
    apply(o.system_menu, WS_SYSMENU);
    apply(o.border, WS_BORDER);
    apply(o.dialog_frame, WS_DLGFRAME);
    return style;
}

FrameOptions frame_options(uint32_t style) {
    FrameOptions o;
    // WS_CAPTION consists of WS_BORDER and WS_DLGFRAME together, so both bits must be present; a
    // nonzero test would take a mere border for a caption.
    o.caption = (style & WS_CAPTION) == WS_CAPTION;
    o.system_menu = style & WS_SYSMENU;
    o.border = style & WS_BORDER;
    o.dialog_frame = style & WS_DLGFRAME;
    return o;
}

uint32_t control_style(ControlClass cls, uint32_t style) {
    uint32_t window = kAlways | (style & kControlWindowBits);
    // Must be a statement of its own: class_bits also adds to window, and within a single
    // expression window might be read before that.
    const uint32_t bits = class_bits(cls, style, window);
    return window | bits;
}

char list_separator() {
    const std::string s = platform::profile_string("intl", "sList", ",");
    return s.empty() ? ',' : s[0];
}

// With ',' as separator, "a,,b" gives "a", "" and "b", while "a," gives just "a".
std::vector<std::string> content_items(std::string_view content, char separator) {
    // Every separator ends an item; the text after the last one is an
    // item only when it is not empty.
    std::vector<std::string> items;
    std::string item;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (!is_separator(c, separator)) {
            item += c;
            continue;
        }
        // CR LF counts as one separator; otherwise each line end would add an empty item.
        if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
        items.push_back(std::move(item));
        // A moved-from string has unspecified content, so it is cleared before the next item is
        // gathered.
        item.clear();
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

// The first item is the low end and the second the high end; a missing one is 0, so "5" gives 5
// and 0. The ends are not put in order.
ScrollRange scroll_range(const TextWord &content, char separator) {
    ScrollRange r;
    if (!content || content->empty())
        return r;
    const std::vector<std::string> parts = content_items(*content, separator);
    const auto number = [](const std::string &s) {
        const double v = STRTOFLOAT(s.c_str(), static_cast<int16_t>(std::min<size_t>(s.size(), 0x7FFF)));
        // Clamped before rounding so the result fits 16 bits: 40000 becomes 32767, and 12.6
        // becomes 13.
        return static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    };
    r.low = parts.size() > 0 ? number(parts[0]) : 0;
    r.high = parts.size() > 1 ? number(parts[1]) : 0;
    return r;
}

int find_dialog(const DialogList &dialogs, std::string_view name) {
    const std::string wanted(name);
    for (size_t i = 0; i < dialogs.size(); ++i)
        if (_LSTRICMP(dialogs[i].name.str().c_str(), wanted.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

// Both refusals come before the list is touched, and at is written only on success. Names that
// differ only beyond what the field holds count as duplicates.
CreateOutcome create_dialog(DialogList &dialogs, std::string_view name, int *at) {
    std::string upper = ascii_upper(name);
    // Stored as it will be found: what the name field cannot hold is cut.
    FixedText<32> stored;
    stored.set(upper);
    if (stored.empty())
        return CreateOutcome::EmptyName;
    if (find_dialog(dialogs, stored.str()) >= 0)
        return CreateOutcome::Duplicate;
    DialogRecord &d = dialogs.emplace_back();
    d.name = stored;
    if (at)
        *at = static_cast<int>(dialogs.size() - 1);
    return CreateOutcome::Created;
}

void delete_control(DialogRecord &dialog, size_t index) {
    if (index < dialog.controls.size())
        dialog.controls.erase(dialog.controls.begin() + static_cast<std::ptrdiff_t>(index));
}

int chain_set(std::vector<DialogChainEntry> &chain, int selected, std::string_view name, const TextWord &permission,
              bool disabled) {
    FixedText<32> stored;
    stored.set(ascii_upper(name));
    if (stored.empty())
        return -1;
    int at = -1;
    for (size_t i = 0; i < chain.size() && at < 0; ++i)
        if (_LSTRICMP(chain[i].dialog.str().c_str(), stored.str().c_str()) == 0)
            at = static_cast<int>(i);
    if (at < 0) {
        at = selected >= 0 && selected < static_cast<int>(chain.size()) ? selected : static_cast<int>(chain.size());
        chain.insert(chain.begin() + at, DialogChainEntry{});
    }
    DialogChainEntry &e = chain[static_cast<size_t>(at)];
    e.dialog = stored;
    // An unchanged permission leaves its slot as it is.
    if (e.permission.text != permission)
        set_text(e.permission, permission);
    e.disabled = disabled ? 1 : 0;
    return at;
}

bool chain_clear(std::vector<DialogChainEntry> &chain, int selected) {
    if (selected < 0 || selected >= static_cast<int>(chain.size()))
        return false;
    chain.erase(chain.begin() + selected);
    return true;
}

std::string field_caption(std::string_view field) {
    std::string s = ascii_lower(field);
    if (!s.empty())
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// A negative first means all fields, and a last outside the table means its final field. To go on
// after a full dialog, pass next_field as first with the same last; -1 there means the range is
// finished. Without fields the result is returned as constructed.
DefaultDialog default_dialog(const std::vector<FieldShape> &fields, int first, int last, std::string_view alias,
                             std::string_view name, std::string_view title, int screen_height) {
    DefaultDialog out;
    const int count = static_cast<int>(fields.size());
    if (count == 0)
        return out;
    if (first < 0) {
        first = 0;
        last = count - 1;
    }
    if (last < 0 || last >= count)
        last = count - 1;
    first = std::min(first, count - 1);
    // The range may run backwards: first 5 and last 2 give step -1 and four wanted rows.
    const int step = last < first ? -1 : 1;
    const int wanted = std::abs(last - first) + 1;

    int height = wanted * kDefaultRowHeight + kDefaultFrame;
    // At most three quarters of the screen height, so 300 for a height of 400. The rows are then
    // rounded down to whole ones, at least one, and the height is computed again from them.
    height = std::min(height, screen_height * 3 / 4);
    const int rows = std::max(1, std::min(wanted, (height - kDefaultFrame) / kDefaultRowHeight));
    height = rows * kDefaultRowHeight + kDefaultFrame;

    DialogRecord &d = out.dialog;
    d.name.set(ascii_upper(name));
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.x = 8;
    d.y = 16;
    d.width = 192;
    d.height = static_cast<int16_t>(height);
    d.title.set(title);

    const std::string alias_text(alias);
    std::vector<std::string> memo_writes;
    int next_id = 100;
    for (int r = 0; r < rows; ++r) {
        const FieldShape &f = fields[static_cast<size_t>(first + r * step)];
        const int16_t y = static_cast<int16_t>(2 + kDefaultRowHeight * r);
        ControlRecord data;
        data.y = y;
        data.height = 12;
        data.id = static_cast<int16_t>(next_id++);
        data.value_is_expression = 1;
        data.value_from.text = alias_text + "->" + f.name;
        data.field_alias.set(alias_text);
        data.field_name.set(f.name);
        // A check box shows its own caption, so no label is made and the loop moves on. Other
        // fields get a label and an edit.
        if (f.type == 'L') {
            data.x = 50;
            data.width = 48;
            data.control_class = static_cast<uint8_t>(ControlClass::Button);
            data.style = kAlways | BS_AUTOCHECKBOX;
            data.content = "&" + field_caption(f.name);
            d.controls.push_back(std::move(data));
            continue;
        }
        ControlRecord label;
        label.x = 2;
        label.y = static_cast<int16_t>(y + 2);
        label.width = 48;
        label.height = 8;
        label.id = -1;
        label.control_class = static_cast<uint8_t>(ControlClass::Static);
        label.style = kAlways | SS_RIGHT;
        // The label has to be stored just before its edit: the mnemonic of a static control moves
        // the focus to the control that follows it.
        label.content = "&" + field_caption(f.name) + ": ";
        d.controls.push_back(std::move(label));

        // Four units per character: a length of 10 gives 12 characters and width 48, and a length
        // of 60 is held to 32 characters and width 128.
        const int chars = f.type == 'D' ? 10 : std::min(f.length + 2, 32);
        data.x = 50;
        data.width = static_cast<int16_t>(4 * chars);
        data.control_class = static_cast<uint8_t>(ControlClass::Edit);
        data.style = kAlways | WS_BORDER | WS_TABSTOP | (f.type == 'D' ? 0u : ES_AUTOHSCROLL);
        if (f.type == 'M') {
            // A memo is written after the record is stored: its edit keeps
            // the text in a memory variable, and the post-scriptum moves it
            // into the memo of the record as stored.
            data.field_alias.bytes.fill('\0');
            // The fill before this removes the alias set above, so none of its letters remain
            // behind the marker byte.
            data.field_alias.bytes[0] = '\x80';
            // For alias CUST and field NOTES this gives "CUST->NOTES := M->NOTES".
            memo_writes.push_back(alias_text + "->" + f.name + " := M->" + f.name);
        }
        d.controls.push_back(std::move(data));
    }

    const int16_t buttons_y = static_cast<int16_t>(2 + kDefaultRowHeight * rows);
    ControlRecord ok;
    ok.x = 60;
    ok.y = buttons_y;
    ok.width = 32;
    ok.height = 14;
    ok.id = IDOK;
    ok.control_class = static_cast<uint8_t>(ControlClass::Button);
    ok.style = kAlways | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON;
    ok.content = "Ok";
    // Copied for its row, size and class, and so before ok is moved into the list.
    ControlRecord cancel = ok;
    cancel.x = 100;
    cancel.id = IDCANCEL;
    // Without WS_GROUP, Cancel belongs to the group that OK starts, so the arrow keys reach it
    // from there.
    cancel.style = kAlways | BS_PUSHBUTTON;
    cancel.content = "Cancel";
    d.controls.push_back(std::move(ok));
    d.controls.push_back(std::move(cancel));

    // One write is one statement; several need a block.
    if (memo_writes.size() == 1) {
        d.post_scriptum.text = memo_writes[0];
    } else if (memo_writes.size() > 1) {
        std::string block = "{";
        for (size_t i = 0; i < memo_writes.size(); ++i)
            block += (i ? "; " : "") + memo_writes[i];
        d.post_scriptum.text = block + "}";
    }

    // The first field not placed. For fields 0 to 9 and six rows it is 6, which is returned;
    // running from 9 down to 0 in ten rows it is -1, past the end, so all are placed.
    const int after = first + rows * step;
    const bool placed_all = step > 0 ? after > last : after < last;
    out.next_field = placed_all ? -1 : after;
    return out;
}

}  // namespace tess::app
