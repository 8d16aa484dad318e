// "FONTS" (Select Font): the face, size and style of a database's browse
// font, chosen among the screen's fonts, and of the fonts of totals,
// reports and the printed source, chosen among the default printer's.
#pragma once

#include <QList>
#include <QPaintDevice>
#include <QString>
#include <QStringList>

#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// Control ids of the template.
enum FontsDialogControl : int {
    kFontFaceBox = 1400,  // the device's faces
    kFontSizeBox = 1401,  // the face's sizes; the field holds the size chosen
    kFontBoldBox = 1403,
    kFontItalicBox = 1404,
    kFontUnderlineBox = 1405,
};

// The size list of a face: the eleven usual sizes for a scalable face,
// else each of the face's own point sizes once, as "%4d".
QStringList font_size_items(bool scalable, const QList<int> &point_sizes);

// TESSARYFONTS: the current database's browse font.  OK stores face, size
// and style, marks the environment changed and, while the database is
// browsed, makes its new font object and measures its window again.  0 on
// Cancel, and at once without a current database.
int run_fonts_dialog(AppState &app);

// TESSARYTOTALFONTS, TESSARYREPORTFONTS: a FontSpec of a total or report
// dialog, captioned with the definition's name (code page 1252);
// TESSARYPRINTSOURCEFONTS: the printed source's, under the template's
// caption.  The faces are the default printer's.  1 on OK.
int run_total_fonts_dialog(AppState &app, FontSpec &font, const std::string &total_name);
int run_report_fonts_dialog(AppState &app, FontSpec &font, const std::string &report_name);
int run_print_source_fonts_dialog(AppState &app, FontSpec &font);

// The font object of db for the screen (Run, and a new font while browsed):
// the old one deleted, a new one made when a face is set.
void create_browse_font(AppState &app, DatabaseEntry &db);

}  // namespace tess::app
