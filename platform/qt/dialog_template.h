// Dialog templates: a dialog and its controls, each with its class, id,
// text, style bits and rectangle in dialog units.  The program's own
// dialogs are templates read from resources/dialogs.txt; the users'
// dialogs are templates made at run time from their stored records.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/qt/window_styles.h"

namespace tess::platform::qt {

struct ControlTemplate {
    ControlClass cls = ControlClass::Static;
    int id = -1;                             // -1 for controls nobody addresses
    QString text;                            // caption, label text, or icon name for SS_ICON
    uint32_t style = WS_CHILD | WS_VISIBLE;  // window bits high, class bits low
    int x = 0, y = 0, cx = 0, cy = 0;        // dialog units
};

struct DialogTemplate {
    QString name;  // resource name, upper case
    uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    QString title;
    QString font_face;  // empty: the program's dialog font
    int font_points = 0;
    std::vector<ControlTemplate> controls;  // in tab order

    // The control with that id, or null.
    const ControlTemplate *control(int id) const;
};

// Script:
//   DIALOG NAME x y cx cy
//   STYLE name | name ...        (or a number)
//   CAPTION "title"
//   FONT points "face"
//   CONTROL class id "text" x y cx cy style...
//   END
// where class is BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR or COMBOBOX and a
// style is style names joined by "|" and numbers.
bool parse_dialog_templates(const QString &script, std::map<QString, DialogTemplate> &out, QString *error);

// The value of a style name (WS_TABSTOP, ES_AUTOHSCROLL, ...); false when
// the name is unknown.
bool style_value(const QString &name, uint32_t &value);

// Loads the program's templates from path (":/dialogs.txt" when empty).
bool load_dialog_templates(const QString &path, QString *error);
// The program's template of that name (any case), or null.
const DialogTemplate *find_dialog_template(const QString &name);

}  // namespace tess::platform::qt
