/*
 * Turns the number given to SENDKEY into an action in two stages: browse_request picks out the
 * fixed requests, and a number it calls a key is then looked up by key_of_virtual_code for the Qt
 * key and text to post.
 */
#include "app/scripting/browse_keys.h"

#include <array>

namespace tess::app {
namespace {

// Virtual-key codes of the keys that are neither letters, digits nor
// function keys.
struct NamedCode {
    int code;
    Qt::Key key;
    // Zero marks a key without text; the key event then carries an empty string.
    char text;
};
constexpr std::array<NamedCode, 17> kNamedCodes{{
    {0x08, Qt::Key_Backspace, 0},
    {0x09, Qt::Key_Tab, '\t'},
    {0x0D, Qt::Key_Return, '\r'},
    {0x1B, Qt::Key_Escape, 0},
    {0x20, Qt::Key_Space, ' '},
    {0x21, Qt::Key_PageUp, 0},
    {0x22, Qt::Key_PageDown, 0},
    {0x23, Qt::Key_End, 0},
    {0x24, Qt::Key_Home, 0},
    {0x25, Qt::Key_Left, 0},
    {0x26, Qt::Key_Up, 0},
    {0x27, Qt::Key_Right, 0},
    {0x28, Qt::Key_Down, 0},
    {0x2D, Qt::Key_Insert, 0},
    {0x2E, Qt::Key_Delete, 0},
    {0x10, Qt::Key_Shift, 0},
    {0x11, Qt::Key_Control, 0},
}};

constexpr int kFirstDigit = 0x30, kLastDigit = 0x39;
constexpr int kFirstLetter = 0x41, kLastLetter = 0x5A;
constexpr int kF1 = 0x70, kF24 = 0x87;

}  // namespace

BrowseRequest browse_request(int n) {
    switch (n) {
    case 1: return BrowseRequest::top;
    case 2: return BrowseRequest::bottom;
    case 3: return BrowseRequest::line_up;
    case 4: return BrowseRequest::line_down;
    case 5: return BrowseRequest::page_up;
    case 6: return BrowseRequest::page_down;
    case 7: return BrowseRequest::edit_record;
    case 8: return BrowseRequest::new_record;
    // Zero, negative numbers and everything from 9 up land here, so 9 goes on to be looked up as
    // Tab.
    default: return BrowseRequest::key;
    }
}

KeyOfCode key_of_virtual_code(int code) {
    // Qt numbers digits and capital letters by their character, as the
    // virtual-key codes do.
    if ((code >= kFirstDigit && code <= kLastDigit) || (code >= kFirstLetter && code <= kLastLetter))
        return {Qt::Key(code), char(code)};
    // Qt numbers its function keys consecutively, so the offset carries over: 0x74 - 0x70 = 4
    // gives Qt::Key_F5.
    if (code >= kF1 && code <= kF24)
        return {Qt::Key(Qt::Key_F1 + (code - kF1)), 0};
    for (const NamedCode &c : kNamedCodes)
        if (c.code == code)
            return {c.key, c.text};
    // The defaults stand for an unlisted code: Qt::Key_unknown and no text.
    return {};
}

}  // namespace tess::app
