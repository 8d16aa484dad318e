// The window, control and dialog style bits that dialog templates carry.
// Their values are those of the stored dialog records, so they may never
// change: users' dialogs saved in environment files hold these words.
#pragma once

#include <cstdint>

namespace tess::platform::qt {

// Window bits (high word).
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_DISABLED = 0x08000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_BORDER = 0x00800000u;
constexpr uint32_t WS_DLGFRAME = 0x00400000u;
constexpr uint32_t WS_VSCROLL = 0x00200000u;
constexpr uint32_t WS_HSCROLL = 0x00100000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_THICKFRAME = 0x00040000u;
constexpr uint32_t WS_GROUP = 0x00020000u;
constexpr uint32_t WS_TABSTOP = 0x00010000u;

// Dialog bits (low word of a dialog's style).
constexpr uint32_t DS_ABSALIGN = 0x0001;
constexpr uint32_t DS_SYSMODAL = 0x0002;
constexpr uint32_t DS_LOCALEDIT = 0x0020;
constexpr uint32_t DS_SETFONT = 0x0040;
constexpr uint32_t DS_MODALFRAME = 0x0080;

// Edit controls.
constexpr uint32_t ES_LEFT = 0x0000;
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_UPPERCASE = 0x0008;
constexpr uint32_t ES_LOWERCASE = 0x0010;
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_NOHIDESEL = 0x0100;
constexpr uint32_t ES_OEMCONVERT = 0x0400;
constexpr uint32_t ES_READONLY = 0x0800;

// Static controls: the low four bits are one kind.
constexpr uint32_t SS_LEFT = 0x0;
constexpr uint32_t SS_CENTER = 0x1;
constexpr uint32_t SS_RIGHT = 0x2;
constexpr uint32_t SS_ICON = 0x3;
constexpr uint32_t SS_BLACKRECT = 0x4;
constexpr uint32_t SS_GRAYRECT = 0x5;
constexpr uint32_t SS_WHITERECT = 0x6;
constexpr uint32_t SS_BLACKFRAME = 0x7;
constexpr uint32_t SS_GRAYFRAME = 0x8;
constexpr uint32_t SS_WHITEFRAME = 0x9;
constexpr uint32_t SS_SIMPLE = 0xB;
constexpr uint32_t SS_LEFTNOWORDWRAP = 0xC;
constexpr uint32_t SS_KIND_MASK = 0xF;
constexpr uint32_t SS_NOPREFIX = 0x80;

// Buttons: the low four bits are one kind.
constexpr uint32_t BS_PUSHBUTTON = 0x0;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_CHECKBOX = 0x2;
constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr uint32_t BS_RADIOBUTTON = 0x4;
constexpr uint32_t BS_3STATE = 0x5;
constexpr uint32_t BS_AUTO3STATE = 0x6;
constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t BS_USERBUTTON = 0x8;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t BS_KIND_MASK = 0xF;
constexpr uint32_t BS_LEFTTEXT = 0x20;

// List boxes.
constexpr uint32_t LBS_NOTIFY = 0x0001;
constexpr uint32_t LBS_SORT = 0x0002;
constexpr uint32_t LBS_NOREDRAW = 0x0004;
constexpr uint32_t LBS_MULTIPLESEL = 0x0008;
constexpr uint32_t LBS_HASSTRINGS = 0x0040;
constexpr uint32_t LBS_USETABSTOPS = 0x0080;
constexpr uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr uint32_t LBS_MULTICOLUMN = 0x0200;
constexpr uint32_t LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr uint32_t LBS_EXTENDEDSEL = 0x0800;
constexpr uint32_t LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;

// Combo boxes: the low two bits are one kind.
constexpr uint32_t CBS_SIMPLE = 0x0001;
constexpr uint32_t CBS_DROPDOWN = 0x0002;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
constexpr uint32_t CBS_KIND_MASK = 0x0003;
constexpr uint32_t CBS_AUTOHSCROLL = 0x0040;
constexpr uint32_t CBS_OEMCONVERT = 0x0080;
constexpr uint32_t CBS_SORT = 0x0100;
constexpr uint32_t CBS_HASSTRINGS = 0x0200;
constexpr uint32_t CBS_NOINTEGRALHEIGHT = 0x0400;

// Scroll bars.
constexpr uint32_t SBS_HORZ = 0x0000;
constexpr uint32_t SBS_VERT = 0x0001;
constexpr uint32_t SBS_TOPALIGN = 0x0002;
constexpr uint32_t SBS_LEFTALIGN = 0x0002;
constexpr uint32_t SBS_BOTTOMALIGN = 0x0004;
constexpr uint32_t SBS_RIGHTALIGN = 0x0004;
constexpr uint32_t SBS_SIZEBOXTOPLEFTALIGN = 0x0002;
constexpr uint32_t SBS_SIZEBOXBOTTOMRIGHTALIGN = 0x0004;
constexpr uint32_t SBS_SIZEBOX = 0x0008;

// Control classes as a dialog record stores them.
enum class ControlClass : uint8_t {
    Button = 0x80,
    Edit = 0x81,
    Static = 0x82,
    ListBox = 0x83,
    ScrollBar = 0x84,
    ComboBox = 0x85,
};

// Notification codes that controls send to their dialog with their id.
constexpr int BN_CLICKED = 0;
constexpr int BN_DOUBLECLICKED = 5;
constexpr int EN_SETFOCUS = 0x0100;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int EN_CHANGE = 0x0300;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DBLCLK = 2;
constexpr int CBN_EDITCHANGE = 5;
// Scroll bars report a new position with this code (the scroll request
// itself is not kept apart: every caller only needs the position).
constexpr int SBN_POSITION = 0x0400;

// Ids the dialog manager gives meaning to.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// The one message-box style bit the library's table leaves out.
constexpr unsigned MB_SYSTEMMODAL = 0x1000;

}  // namespace tess::platform::qt
