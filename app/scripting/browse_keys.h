// What SENDKEY sends to the browse window that last was active:
//
//   n     request                 how the window gets it
//   1     top                     scroll request (to the minimum)
//   2     bottom                  scroll request (to the maximum)
//   3     line up                 scroll request
//   4     line down               scroll request
//   5     page up                 scroll request
//   6     page down               scroll request
//   7     edit the current record as a double click opens it
//   8     new record              the frame's New Record command
//   any   a key press             posted, its virtual-key code n
#pragma once

#include <Qt>

namespace tess::app {

enum class BrowseRequest { top, bottom, line_up, line_down, page_up, page_down, edit_record, new_record, key };

BrowseRequest browse_request(int n);

// The key of a virtual-key code, with the text it types (none for keys
// that type nothing); Qt::Key_unknown for a code no key has here.
struct KeyOfCode {
    Qt::Key key = Qt::Key_unknown;
    char text = 0;
};
KeyOfCode key_of_virtual_code(int code);

}  // namespace tess::app
