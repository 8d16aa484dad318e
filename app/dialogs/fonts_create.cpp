/*
 * Builds fonts sized in device pixels and keeps the ones that records refer to in a single map for
 * the whole process, keyed by a 16-bit handle. create_font measures through make_font and stores
 * the result, font_object looks it up, and delete_font_object takes it out. Handle 0 stands for no
 * font.
 */
#include "app/dialogs/fonts_create.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/qt/charset.h"

namespace tess::app {
namespace {

constexpr int kPointsPerInch = 72;
constexpr int kBoldWeight = 700;  // the weights a font description asks for
constexpr int kNormalWeight = 400;

std::map<uint16_t, QFont> &font_objects() {
    static std::map<uint16_t, QFont> objects;
    return objects;
}

// A screen's fractional dpi is rounded to the nearest integer; with neither device nor screen, 96
// is used.
int vertical_dpi(const QPaintDevice *device) {
    if (device)
        return device->logicalDpiY();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? int(screen->logicalDotsPerInchY() + 0.5) : 96;
}

}  // namespace

// Adding half the divisor rounds positive sizes to nearest: 11 points at 96 dpi gives (1056 + 36)
// / 72 = 15, where plain division would give 14.
int font_pixel_height(int dpi, int point_size) { return (dpi * point_size + kPointsPerInch / 2) / kPointsPerInch; }

QFont make_font(const std::string &face, int point_size, unsigned style, const QPaintDevice *device) {
    QFont font(platform::qt::from_ansi(face));
    // Qt's pixel size is the character height, which a negative height
    // asks of a font description.
    font.setPixelSize(std::max(1, std::abs(font_pixel_height(vertical_dpi(device), point_size))));
    font.setWeight(QFont::Weight((style & kFontBold) ? kBoldWeight : kNormalWeight));
    font.setItalic(style & kFontItalic);
    font.setUnderline(style & kFontUnderline);
    return font;
}

uint16_t create_font(const std::string &face, int point_size, unsigned style, const QPaintDevice *device) {
    auto &objects = font_objects();
    static uint16_t next = 0;
    // Handles are handed out in turn, passing over those still in use.
    for (int tries = 0; tries < 0x10000; ++tries) {
        // The counter wraps from 65535 to 0, which is skipped.
        ++next;
        if (next != 0 && !objects.count(next)) {
            objects.emplace(next, make_font(face, point_size, style, device));
            return next;
        }
    }
    return 0;
}

// The map does not move its entries, so the pointer holds until this handle is deleted.
const QFont *font_object(uint16_t handle) {
    const auto &objects = font_objects();
    const auto it = objects.find(handle);
    return it == objects.end() ? nullptr : &it->second;
}

void delete_font_object(uint16_t &handle) {
    if (handle)
        font_objects().erase(handle);
    handle = 0;
}

}  // namespace tess::app
