// The rules of the users' dialog definitions, as pure functions over the
// records of environment_model.h: the frame style of a dialog, the style
// bits each control class may carry, the content texts of list, combo and
// scroll bar controls, finding and creating dialogs, and the default
// dialog generated from a range of a table's fields.
//
// The records themselves (127-byte dialogs, 92-byte controls, 38-byte
// chain entries) are read and written by the environment file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/environment/environment_model.h"
#include "platform/qt/window_styles.h"

namespace tess::app {

// ---------------------------------------------------------------------
// Dialog frame style
// ---------------------------------------------------------------------

// The options of a dialog's frame.  The style's low word is always 0; its
// high word is pop-up, plus the caption bits when the caption is on, and
// then the system menu, border and dialog frame bits each set or cleared
// on their own, so that turning the border or the frame off also takes
// half of the caption away.
struct FrameOptions {
    bool caption = true;
    bool system_menu = true;
    bool border = true;
    bool dialog_frame = true;
    bool operator==(const FrameOptions &) const = default;
};

uint32_t dialog_style(const FrameOptions &options);
// The options as a style shows them: the caption is on only when both of
// its bits are set.
FrameOptions frame_options(uint32_t style);

// ---------------------------------------------------------------------
// Control styles
// ---------------------------------------------------------------------

// Window bits a control may carry besides child and visible, which every
// control has: tab stop, group start, border.
constexpr uint32_t kControlWindowBits = platform::qt::WS_TABSTOP | platform::qt::WS_GROUP | platform::qt::WS_BORDER;

// The style a control of class cls keeps of style: child and visible
// always, the common window bits, and only the class bits its options can
// set (a right-aligned or scrolling edit only when it is multi-line, one
// case conversion, one kind of static, button and combo box, a list box
// always with border and vertical scroll bar and never notifying).
uint32_t control_style(platform::qt::ControlClass cls, uint32_t style);

// ---------------------------------------------------------------------
// Content texts
// ---------------------------------------------------------------------

// The list separator of the profile's international settings ([intl]
// sList), ',' when none is set.
char list_separator();

// The items of a list or combo box content: separated by the list
// separator, tab, carriage return or line feed, a CR LF pair counting as
// one separator.
std::vector<std::string> content_items(std::string_view content, char separator);

// A scroll bar's range: "low" separator "high" in the local number form;
// 1 to 100 when there is no content.
struct ScrollRange {
    int low = 1;
    int high = 100;
    bool operator==(const ScrollRange &) const = default;
};
ScrollRange scroll_range(const TextWord &content, char separator);

// ---------------------------------------------------------------------
// The dialog list
// ---------------------------------------------------------------------

// Position of the dialog named name (any case), or -1.
int find_dialog(const DialogList &dialogs, std::string_view name);

enum class CreateOutcome {
    Created,
    EmptyName,  // "Invalid Information"
    Duplicate,  // "Dialog Name has already been defined"
};

// Appends an empty dialog named name in upper case; at stays the new
// dialog's position.
CreateOutcome create_dialog(DialogList &dialogs, std::string_view name, int *at = nullptr);

// Removes control index of dialog (nothing when there is none).
void delete_control(DialogRecord &dialog, size_t index);

// ---------------------------------------------------------------------
// A database's chain of dialogs
// ---------------------------------------------------------------------

// Set of the chain editor: the name in upper case with the permission and
// the disabled flag replaces the entry of the same name when there is one,
// else goes in as a new entry before selected (at the end when selected
// is -1 or past the entries).  Returns the entry's position; an empty
// name stores nothing and gives -1.
int chain_set(std::vector<DialogChainEntry> &chain, int selected, std::string_view name, const TextWord &permission,
              bool disabled);
// Clear: removes entry selected; false when there is none.
bool chain_clear(std::vector<DialogChainEntry> &chain, int selected);

// ---------------------------------------------------------------------
// The default dialog
// ---------------------------------------------------------------------

// A field as the generator needs it.
struct FieldShape {
    std::string name;  // as stored
    char type = 'C';
    int length = 0;
};

struct DefaultDialog {
    DialogRecord dialog;
    int next_field = -1;  // the field after the last row, -1 when every field is placed
};

// Measures of the default dialog's rows, in dialog units.
constexpr int kDefaultRowHeight = 14;
constexpr int kDefaultFrame = 18;  // room for the buttons below the rows

// The dialog named name for the fields first to last (the whole structure
// when first is negative, up to the last field when last is negative;
// backwards when last < first), with as many rows as fit into three
// quarters of screen_height (dialog units).  Each field gets a label and
// an edit, a logical one a check box; a memo field's edit writes to the
// memory variable of the field's name, which the post-scriptum then
// writes into the memo.
DefaultDialog default_dialog(const std::vector<FieldShape> &fields, int first, int last, std::string_view alias,
                             std::string_view name, std::string_view title, int screen_height);

// "&Name" of a field: the name in lower case with its first letter in
// upper case.
std::string field_caption(std::string_view field);

}  // namespace tess::app
