// The rules of the users' dialog definitions, as tables: frame styles,
// the style bits each control class keeps, content texts, the dialog
// list, and the default dialog generated from a table's fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/userdialogs/dialog_model.h"
#include "platform/qt/window_styles.h"

namespace tess::app {
namespace {

using namespace platform::qt;

// Each row builds a window style from four switches and then reads that style back. The switches
// stand in the order caption, system menu, border, dialog frame: with the second off 0x80C80000
// becomes 0x80C00000, and with the third off it becomes 0x80480000. The popup bit 0x80000000 is
// there in each row, even with all switches off.
TEST(UserDialogRules, FrameStyleFromItsOptions) {
    const struct {
        FrameOptions options;
        uint32_t style;
        bool caption_shown;
    } cases[] = {
        {{true, true, true, true}, 0x80C80000u, true},
        {{false, false, false, false}, 0x80000000u, false},
        {{true, false, true, true}, 0x80C00000u, true},
        // Turning the border or the frame off takes half of the caption.
        {{true, true, false, true}, 0x80480000u, false},
        {{true, true, true, false}, 0x80880000u, false},
        {{false, true, true, false}, 0x80880000u, false},
        {{false, false, false, true}, 0x80400000u, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        EXPECT_EQ(dialog_style(c.options), c.style);
        // The caption has a column of its own because it may not come back as it was asked for. A
        // caption is the border bit 0x00800000 and the frame bit 0x00400000 together, so without
        // one of them it reads as absent. The other three switches own one bit each and must
        // return unchanged.
        EXPECT_EQ(frame_options(c.style).caption, c.caption_shown);
        EXPECT_EQ(frame_options(c.style).system_menu, c.options.system_menu);
        EXPECT_EQ(frame_options(c.style).border, c.options.border);
        EXPECT_EQ(frame_options(c.style).dialog_frame, c.options.dialog_frame);
    }
}

TEST(UserDialogRules, ControlStyleKeepsOnlyWhatItsClassCanSet) {
    // No row asks for these two bits, yet each kept value has them, so control_style must add them
    // itself. Together they are 0x50000000, the base of the control styles in the default dialog
    // further down.
    constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
    // Each row gives the bits asked for and the bits that survive. A kind that cannot be set falls
    // back to the class's plain kind, as SS_SIMPLE to SS_LEFT and BS_OWNERDRAW to BS_PUSHBUTTON.
    // Of two bits that exclude each other one wins, as ES_UPPERCASE over ES_LOWERCASE. A list box
    // gains a border and a vertical scroll bar that nobody asked for.
    const struct {
        const char *what;
        ControlClass cls;
        uint32_t style;
        uint32_t kept;
    } cases[] = {
        {"edit: right alignment only when multi-line", ControlClass::Edit, ES_RIGHT | ES_AUTOHSCROLL,
         kChild | ES_AUTOHSCROLL},
        {"edit: multi-line keeps right and both scroll bars", ControlClass::Edit,
         ES_MULTILINE | ES_RIGHT | WS_HSCROLL | WS_VSCROLL, kChild | ES_MULTILINE | ES_RIGHT | WS_HSCROLL | WS_VSCROLL},
        {"edit: scroll bars need multi-line", ControlClass::Edit, WS_VSCROLL | WS_HSCROLL | ES_PASSWORD,
         kChild | ES_PASSWORD},
        {"edit: one case conversion", ControlClass::Edit, ES_UPPERCASE | ES_LOWERCASE, kChild | ES_UPPERCASE},
        {"edit: read-only is no option", ControlClass::Edit, ES_READONLY | ES_NOHIDESEL, kChild | ES_NOHIDESEL},
        {"window bits: tab stop, group, border", ControlClass::Edit,
         WS_TABSTOP | WS_GROUP | WS_BORDER | WS_DISABLED | WS_POPUP, kChild | WS_TABSTOP | WS_GROUP | WS_BORDER},
        {"static: one kind", ControlClass::Static, SS_GRAYFRAME, kChild | SS_GRAYFRAME},
        {"static: a kind no option sets", ControlClass::Static, SS_SIMPLE, kChild | SS_LEFT},
        {"button: kind and left text", ControlClass::Button, BS_AUTO3STATE | BS_LEFTTEXT,
         kChild | BS_AUTO3STATE | BS_LEFTTEXT},
        {"button: owner-drawn is no option", ControlClass::Button, BS_OWNERDRAW, kChild | BS_PUSHBUTTON},
        {"combo box: kind, sort, scroll bar", ControlClass::ComboBox, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL,
         kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL},
        {"combo box without a kind is simple", ControlClass::ComboBox, CBS_AUTOHSCROLL,
         kChild | CBS_SIMPLE | CBS_AUTOHSCROLL},
        {"list box: border and scroll bar always, never notifying", ControlClass::ListBox,
         LBS_NOTIFY | LBS_SORT | LBS_MULTICOLUMN, kChild | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_MULTICOLUMN},
        {"scroll bar: vertical, aligned", ControlClass::ScrollBar, SBS_VERT | SBS_RIGHTALIGN | 0x0100,
         kChild | SBS_VERT | SBS_RIGHTALIGN},
        {"scroll bar: size box", ControlClass::ScrollBar, SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN,
         kChild | SBS_SIZEBOX | SBS_SIZEBOXBOTTOMRIGHTALIGN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(control_style(c.cls, c.style), c.kept);
    }
}

TEST(UserDialogRules, ContentTextsSplitAtEverySeparator) {
    using Items = std::vector<std::string>;
    // Tab, CR and LF split a text whatever separator is passed, but a comma is plain text when the
    // separator is a semicolon. Two separators in a row leave an empty item between them, while
    // one at the very end adds nothing: "red,,green," gives three items, not four. An empty text
    // gives no items rather than one empty item.
    const struct {
        const char *content;
        char separator;
        Items items;
    } cases[] = {
        {"", ',', {}},
        {"red", ',', {"red"}},
        {"red,green,blue", ',', {"red", "green", "blue"}},
        {"red;green,blue", ';', {"red", "green,blue"}},
        {"red\tgreen\rblue\nwhite", ';', {"red", "green", "blue", "white"}},
        {"red\r\ngreen", ',', {"red", "green"}},  // CR LF is one separator
        {"red\n\rgreen", ',', {"red", "", "green"}},
        {"red,,green,", ',', {"red", "", "green"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(content_items(c.content, c.separator), c.items);
    }
    EXPECT_EQ(list_separator(), ',');  // no profile: the system's default
}

TEST(UserDialogRules, ScrollRangeFromTwoNumbers) {
    // An absent text and an empty one both mean the default range of 1 to 100. Only a text with
    // numbers replaces it, split at the separator passed in, and a bound may be negative.
    EXPECT_EQ(scroll_range(std::nullopt, ','), (ScrollRange{1, 100}));
    EXPECT_EQ(scroll_range(std::string(), ','), (ScrollRange{1, 100}));
    EXPECT_EQ(scroll_range(std::string("0,50"), ','), (ScrollRange{0, 50}));
    EXPECT_EQ(scroll_range(std::string("-10;10"), ';'), (ScrollRange{-10, 10}));
}

TEST(UserDialogRules, DialogNamesAreUpperCaseAndUnique) {
    DialogList list;
    // The optional last argument receives the index of the new dialog. It starts at -1 so that the
    // 0 expected after the first creation can only have come from the call.
    int at = -1;
    EXPECT_EQ(create_dialog(list, "client", &at), CreateOutcome::Created);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(list[0].name.str(), "CLIENT");
    // Names are compared after conversion to upper case, so "Client" meets the stored "CLIENT".
    // Neither this refusal nor the empty name adds an entry, which is why "orders" lands at index
    // 1.
    EXPECT_EQ(create_dialog(list, "Client"), CreateOutcome::Duplicate);
    EXPECT_EQ(create_dialog(list, ""), CreateOutcome::EmptyName);
    EXPECT_EQ(create_dialog(list, "orders", &at), CreateOutcome::Created);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(find_dialog(list, "ORDERS"), 1);
    EXPECT_EQ(find_dialog(list, "orders"), 1);
    EXPECT_EQ(find_dialog(list, "none"), -1);
    // A name longer than the field is cut where it is stored, and found so.
    EXPECT_EQ(create_dialog(list, std::string(40, 'x')), CreateOutcome::Created);
    // The field holds 31 characters. The 35 characters of the next call are cut to the same 31
    // before the comparison, so they count as a duplicate although the two names passed in differ
    // in length.
    EXPECT_EQ(list[2].name.str(), std::string(31, 'X'));
    EXPECT_EQ(create_dialog(list, std::string(35, 'X')), CreateOutcome::Duplicate);

    // Three blank controls, of which only the middle one can be told apart. Once the first is
    // deleted, id 7 must have moved down to index 0. An index past the end, as 5 in a list of two,
    // leaves the list alone.
    list[0].controls.resize(3);
    list[0].controls[1].id = 7;
    delete_control(list[0], 0);
    ASSERT_EQ(list[0].controls.size(), 2u);
    EXPECT_EQ(list[0].controls[0].id, 7);
    delete_control(list[0], 5);
    EXPECT_EQ(list[0].controls.size(), 2u);
}

// Packs an entry into one word for comparison: "-" marks a disabled entry and "?" one that has a
// permission text. "THIRD-" is thus disabled and without permission.
std::vector<std::string> chain_names(const std::vector<DialogChainEntry> &chain) {
    std::vector<std::string> names;
    for (const DialogChainEntry &e : chain)
        names.push_back(e.dialog.str() + (e.disabled ? "-" : "") + (e.permission.text ? "?" : ""));
    return names;
}

TEST(UserDialogRules, ChainSetReplacesByNameOrInsertsBeforeTheSelection) {
    std::vector<DialogChainEntry> chain;
    using Names = std::vector<std::string>;
    // The steps work on one chain, so each row starts from the list the row before it left. A
    // selection of -1 on the empty chain and one of 7 past its end both append. An empty name
    // returns -1 and changes nothing, even with a permission given.
    const struct {
        int selected;
        const char *name;
        const char *permission;
        bool disabled;
        int at;
        Names after;
    } steps[] = {
        {-1, "second", nullptr, false, 0, {"SECOND"}},
        {0, "First", "MODE = \"U\"", false, 0, {"FIRST?", "SECOND"}},
        {7, "third", nullptr, false, 2, {"FIRST?", "SECOND", "THIRD"}},
        // The same name, in any case, replaces the entry wherever it is.
        {0, "Third", nullptr, true, 2, {"FIRST?", "SECOND", "THIRD-"}},
        {1, "first", nullptr, false, 0, {"FIRST", "SECOND", "THIRD-"}},
        {1, "", "X", false, -1, {"FIRST", "SECOND", "THIRD-"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        // A null permission must become an absent text, not an empty one, because chain_names
        // prints "?" for a text that is present.
        const TextWord permission = s.permission ? TextWord(s.permission) : TextWord();
        EXPECT_EQ(chain_set(chain, s.selected, s.name, permission, s.disabled), s.at);
        EXPECT_EQ(chain_names(chain), s.after);
    }
    // A new permission text makes its code stale.
    chain[1].permission = {std::string(".T."), {1, 2, 3}};
    chain_set(chain, -1, "SECOND", std::string(".F."), false);
    EXPECT_TRUE(chain[1].permission.code.empty());
    // Removing "FIRST" leaves two entries, so index 2 is now just past the end and is refused like
    // -1. "SECOND" shows "?" because its permission is now ".F.".
    EXPECT_TRUE(chain_clear(chain, 0));
    EXPECT_FALSE(chain_clear(chain, 2));
    EXPECT_FALSE(chain_clear(chain, -1));
    EXPECT_EQ(chain_names(chain), (Names{"SECOND?", "THIRD-"}));
}

std::vector<FieldShape> character_fields(int n) {
    std::vector<FieldShape> fields;
    for (int i = 0; i < n; ++i)
        fields.push_back({"F" + std::to_string(i), 'C', 10});
    return fields;
}

// A screen of 500 dialog units: three quarters hold 25 rows.
constexpr int kScreen = 500;

TEST(UserDialogRules, DefaultDialogsSplitAStructureIntoWhatFitsTheScreen) {
    // Three quarters of the 500 units are 375. With 14 units a row and 18 more, 25 rows need 368
    // and 26 would need 382, so the 40 fields split into 25 and 15. The second call starts at the
    // next_field of the first, and -1 there means that no field is left.
    const std::vector<FieldShape> fields = character_fields(40);
    DefaultDialog first = default_dialog(fields, -1, -1, "CLIENT", "client1", "Clients", kScreen);
    EXPECT_EQ(first.dialog.name.str(), "CLIENT1");
    EXPECT_EQ(first.dialog.height, 25 * 14 + 18);
    // Each character field brings a label and an edit, and Ok and Cancel close the list. The edit
    // of row n is therefore at index 2n + 1, which is how the checks below find F25 at 1 and F1 at
    // 9.
    EXPECT_EQ(first.dialog.controls.size(), size_t(2 * 25 + 2));
    ASSERT_EQ(first.next_field, 25);
    DefaultDialog second = default_dialog(fields, first.next_field, -1, "CLIENT", "CLIENT2", "Clients", kScreen);
    EXPECT_EQ(second.dialog.height, 15 * 14 + 18);
    EXPECT_EQ(second.dialog.controls.size(), size_t(2 * 15 + 2));
    EXPECT_EQ(second.next_field, -1);
    EXPECT_EQ(second.dialog.controls[1].field_name.str(), "F25");

    // Backwards from the sixth field to the second.
    DefaultDialog back = default_dialog(fields, 5, 1, "CLIENT", "B", "", kScreen);
    EXPECT_EQ(back.dialog.controls.size(), size_t(2 * 5 + 2));
    EXPECT_EQ(back.dialog.controls[1].field_name.str(), "F5");
    EXPECT_EQ(back.dialog.controls[9].field_name.str(), "F1");
    EXPECT_EQ(back.next_field, -1);
}

TEST(UserDialogRules, DefaultDialogControlsForEachFieldType) {
    const std::vector<FieldShape> fields = {
        {"NAME", 'C', 40}, {"BORN", 'D', 8}, {"ACTIVE", 'L', 1}, {"NOTES", 'M', 10}, {"AMOUNT", 'N', 5}};
    // Control indexes follow from the field types: label and edit at 0 and 1 for NAME, 2 and 3 for
    // BORN, the check box alone at 4 for ACTIVE, then NOTES at 5 and 6, AMOUNT at 7 and 8, and the
    // two buttons at 9 and 10.
    const DefaultDialog d = default_dialog(fields, -1, -1, "CLIENT", "CLIENT1", "Clients", kScreen);
    const DialogRecord &r = d.dialog;
    EXPECT_EQ(r.style, 0x80C80000u);
    EXPECT_EQ(r.x, 8);
    EXPECT_EQ(r.y, 16);
    EXPECT_EQ(r.width, 192);
    EXPECT_EQ(r.height, 5 * 14 + 18);
    EXPECT_EQ(r.title.str(), "Clients");
    // A logical field has no label: one control fewer.
    ASSERT_EQ(r.controls.size(), size_t(2 * 5 + 2 - 1));

    const ControlRecord &label = r.controls[0];
    EXPECT_EQ(label.control_class, uint8_t(ControlClass::Static));
    EXPECT_EQ(label.id, -1);
    EXPECT_EQ(label.content, std::string("&Name: "));
    EXPECT_EQ(label.style, 0x50000000u | SS_RIGHT);
    // Rows begin at y = 2 and are 14 units apart; a label sits 2 units lower than its row. The
    // edit of BORN is thus at 2 + 14 = 16, the check box at 30 and the buttons, after five rows,
    // at 72.
    EXPECT_EQ((std::vector<int>{label.x, label.y, label.width, label.height}), (std::vector<int>{2, 4, 48, 8}));

    const ControlRecord &name = r.controls[1];
    EXPECT_EQ(name.control_class, uint8_t(ControlClass::Edit));
    EXPECT_EQ(name.id, 100);
    EXPECT_EQ(name.width, 4 * 32);  // at most 32 characters wide
    // 0x50810000 is child, visible, border and tab stop. The character field also scrolls
    // sideways, since its 40 characters do not fit the 32 shown; the date below does without that.
    EXPECT_EQ(name.style, 0x50810000u | ES_AUTOHSCROLL);
    EXPECT_EQ(name.value_is_expression, 1);
    EXPECT_EQ(name.value_from.text, std::string("CLIENT->NAME"));
    EXPECT_EQ(name.field_alias.str(), "CLIENT");
    EXPECT_EQ(name.field_name.str(), "NAME");

    const ControlRecord &born = r.controls[3];
    EXPECT_EQ(born.id, 101);
    EXPECT_EQ(born.y, 16);
    EXPECT_EQ(born.width, 40);  // a date is 40 units wide whatever its length
    EXPECT_EQ(born.style, 0x50810000u);

    // The check box carries the field's name as its own text, so it needs no label, yet it still
    // takes the next id in field order.
    const ControlRecord &active = r.controls[4];
    EXPECT_EQ(active.control_class, uint8_t(ControlClass::Button));
    EXPECT_EQ(active.id, 102);
    EXPECT_EQ(active.style, 0x50000000u | BS_AUTOCHECKBOX);
    EXPECT_EQ(active.content, std::string("&Active"));
    EXPECT_EQ((std::vector<int>{active.x, active.y, active.width, active.height}), (std::vector<int>{50, 30, 48, 12}));

    // The memo's edit writes to a memory variable; the post-scriptum moves
    // it into the memo once the record is stored.
    const ControlRecord &notes = r.controls[6];
    EXPECT_EQ(notes.id, 103);
    EXPECT_EQ(notes.field_alias.bytes[0], '\x80');
    EXPECT_EQ(notes.field_name.str(), "NOTES");
    EXPECT_EQ(notes.value_from.text, std::string("CLIENT->NOTES"));
    EXPECT_EQ(r.post_scriptum.text, std::string("CLIENT->NOTES := M->NOTES"));

    EXPECT_EQ(r.controls[8].width, 4 * 7);  // length + 2 characters

    const ControlRecord &ok = r.controls[9];
    const ControlRecord &cancel = r.controls[10];
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_EQ(ok.content, std::string("Ok"));
    // The extra 0x00030000 is group and tab stop, which the Cancel button does not have.
    EXPECT_EQ(ok.style, 0x50030000u | BS_DEFPUSHBUTTON);
    EXPECT_EQ((std::vector<int>{ok.x, ok.y, ok.width, ok.height}), (std::vector<int>{60, 72, 32, 14}));
    EXPECT_EQ(cancel.id, IDCANCEL);
    EXPECT_EQ(cancel.content, std::string("Cancel"));
    EXPECT_EQ(cancel.style, 0x50000000u | BS_PUSHBUTTON);
    EXPECT_EQ(cancel.x, 100);
    EXPECT_EQ(d.next_field, -1);

    // Two memos are written by one block.
    const DefaultDialog two = default_dialog({{"A", 'M', 10}, {"B", 'M', 10}}, -1, -1, "T", "T1", "", kScreen);
    // One memo gives a bare assignment, as in the dialog above; from two on the assignments are
    // joined by semicolons inside braces.
    EXPECT_EQ(two.dialog.post_scriptum.text, std::string("{T->A := M->A; T->B := M->B}"));
}

}  // namespace
}  // namespace tess::app
