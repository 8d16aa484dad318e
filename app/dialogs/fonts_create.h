// Font objects: the fonts a browse window, a total, a report or the printed
// source draws with, made from a face, a point size and style bits for one
// device, and known by a 16-bit handle in the records that keep them (the
// font object of a database or of a FontSpec).
#pragma once

#include <QFont>

#include <cstdint>
#include <string>

class QPaintDevice;

namespace tess::app {

// Style bits of a database's font and of a FontSpec.
enum FontStyle : unsigned {
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
};

// The character height in device pixels of point_size points on a device
// of dpi pixels per inch (vertical axis), rounded as the device maps a
// point size: (dpi * points + 36) / 72.
int font_pixel_height(int dpi, int point_size);

// The font of face (code page 1252) at point_size points with the style
// bits, measured for device (the screen when null): its height is the
// character height, not the cell's.
QFont make_font(const std::string &face, int point_size, unsigned style, const QPaintDevice *device);

// Creates a font object as make_font does and returns its handle (never 0;
// 0 when no handle is free).
uint16_t create_font(const std::string &face, int point_size, unsigned style, const QPaintDevice *device);
// The font behind a handle, or null when it is 0 or deleted.
const QFont *font_object(uint16_t handle);
// Deletes the font object and sets the slot to 0.
void delete_font_object(uint16_t &handle);

}  // namespace tess::app
