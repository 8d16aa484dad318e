// The font selection dialog.  One procedure serves the browse font of a
// database (the screen's faces) and the fonts of totals, reports and the
// printed source (the default printer's faces); what differs is the device
// listed, the caption and where the choice is stored.

#include "app/dialogs/fonts_dialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSet>
#include <QWidget>

#include <optional>
#include <utility>

#include "app/dialogs/columns_fields.h"
#include "app/dialogs/columns_measure.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/fonts_create.h"
#include "app/dialogs/printer_context.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/window_handles.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kMsgInvalid = 103;  // "Invalid Information"
constexpr int kSizeWhenNone = 12;
// The sizes a scalable face is offered in.
constexpr int kScalableSizes[] = {8, 10, 12, 14, 16, 18, 20, 24, 28, 30, 36};
// A face name is kept in 32 bytes with its terminator.
constexpr size_t kFaceBytes = sizeof(FixedText<32>{}.bytes) - 1;

// The choice the dialog edits, in the stored form's terms.
struct FontChoice {
    std::string face;  // code page 1252
    int size = 0;
    unsigned style = 0;
};

// What the dialog lists fonts for.
struct FontDevice {
    bool printer = false;  // the default printer rather than the screen
    QString current_face;  // the face of the device's current font
    std::optional<QString> caption;
};

QString size_text(int points) { return QString::asprintf("%4d", points); }

// A face can be chosen only when its name fits the stored form as it is.
bool storable_face(const QString &family) {
    if (family.isEmpty() || !storable_in_ansi(family))
        return false;
    return platform::qt::to_ansi(family).size() <= kFaceBytes;
}

// The faces of the device.  Qt draws every face of its font database on
// the screen, and on a printer every face it can scale: a bitmap face is
// made for the screen's pixels.
void fill_faces(TemplateDialog &d, const FontDevice &device) {
    QSet<QString> listed;
    for (const QString &family : QFontDatabase::families()) {
        if (listed.contains(family) || !storable_face(family))
            continue;
        if (device.printer && !QFontDatabase::isScalable(family))
            continue;
        listed.insert(family);
        d.add_item(kFontFaceBox, family);
    }
}

int exact_item(const TemplateDialog &d, int id, const QString &text) {
    for (int i = 0, n = d.item_count(id); i < n; ++i)
        if (d.item_text(id, i) == text)
            return i;
    return -1;
}

// The sizes of the selected face; the size field keeps the number typed
// in it, or shows 12 when there is none.
void fill_sizes(TemplateDialog &d) {
    const QString typed = d.text(kFontSizeBox);
    const unsigned number = field_number(typed).value_or(0);
    d.clear_items(kFontSizeBox);
    const int face = d.selection(kFontFaceBox);
    if (face >= 0) {
        const QString family = d.item_text(kFontFaceBox, face);
        for (const QString &size :
             font_size_items(QFontDatabase::isSmoothlyScalable(family), QFontDatabase::pointSizes(family)))
            d.add_item(kFontSizeBox, size);
    }
    d.set_selection(kFontSizeBox, -1);
    d.set_text(kFontSizeBox, number == 0 ? QString::number(kSizeWhenNone) : typed);
}

void show_choice(TemplateDialog &d, const FontChoice &choice, const FontDevice &device) {
    // The stored face, else the device's current one, else the first.
    int face = exact_item(d, kFontFaceBox, from_ansi(choice.face));
    if (face < 0)
        face = exact_item(d, kFontFaceBox, device.current_face);
    if (face < 0 && d.item_count(kFontFaceBox) > 0)
        face = 0;
    d.set_selection(kFontFaceBox, face);
    fill_sizes(d);
    const int size = exact_item(d, kFontSizeBox, size_text(choice.size));
    if (size >= 0)
        d.set_selection(kFontSizeBox, size);
    // A font never chosen has size 0: the field offers the size a new
    // face list offers, rather than a number OK would refuse.
    d.set_text(kFontSizeBox, QString::number(choice.size ? choice.size : kSizeWhenNone));
    d.set_check(kFontBoldBox, (choice.style & kFontBold) ? 1 : 0);
    d.set_check(kFontItalicBox, (choice.style & kFontItalic) ? 1 : 0);
    d.set_check(kFontUnderlineBox, (choice.style & kFontUnderline) ? 1 : 0);
}

void accept(AppState &app, TemplateDialog &d, FontChoice &choice) {
    const std::optional<unsigned> size = field_number(d.text(kFontSizeBox));
    if (!size || *size == 0 || *size > 0x7FFF) {
        show_message(app, kMsgInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK);
        d.set_focus(kFontSizeBox);
        return;
    }
    const int face = d.selection(kFontFaceBox);
    if (face < 0)
        return;
    choice.face = platform::qt::to_ansi(d.item_text(kFontFaceBox, face));
    choice.size = int(*size);
    choice.style = 0;
    for (const auto &[box, bit] : {std::pair{kFontBoldBox, kFontBold}, std::pair{kFontItalicBox, kFontItalic},
                                   std::pair{kFontUnderlineBox, kFontUnderline}})
        if (d.check(box))
            choice.style |= bit;
    d.end(1);
}

int run_font_selection(AppState &app, const FontDevice &device, FontChoice &choice) {
    platform::qt::DialogProc proc;
    proc.init = [&](TemplateDialog &d) {
        if (device.caption)
            d.setWindowTitle(*device.caption);
        fill_faces(d, device);
        show_choice(d, choice, device);
    };
    proc.command = [&](TemplateDialog &d, int id, int code) {
        if (id == kFontFaceBox) {
            if (code == platform::qt::CBN_SELCHANGE)
                fill_sizes(d);
            return true;
        }
        if (id == kFontSizeBox) {
            if (code == platform::qt::CBN_SELCHANGE)
                if (const int line = d.selection(kFontSizeBox); line >= 0)
                    d.set_text(kFontSizeBox, d.item_text(kFontSizeBox, line));
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case platform::qt::IDOK: accept(app, d, choice); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("FONTS"), proc) == 1 ? 1 : 0;
}

// The printer variants: the default printer's faces, the choice stored in
// a FontSpec whose old font object goes.
int run_printer_fonts(AppState &app, FontSpec &font, std::optional<QString> caption) {
    // The default printer is the dialog's device for as long as it runs.
    const std::unique_ptr<QPrinter> printer = default_printer_context();
    if (!printer)
        return 0;
    FontDevice device{true, QApplication::font().family(), std::move(caption)};
    FontChoice choice{font.face.str(), font.point_size, font.style};
    if (run_font_selection(app, device, choice) != 1)
        return 0;
    font.face.set(choice.face);
    font.point_size = int16_t(choice.size);
    font.style = uint16_t(choice.style);
    delete_font_object(font.font_object);
    return 1;
}

}  // namespace

QStringList font_size_items(bool scalable, const QList<int> &point_sizes) {
    QStringList items;
    if (scalable) {
        for (int points : kScalableSizes)
            items << size_text(points);
        return items;
    }
    for (int points : point_sizes)
        if (const QString text = size_text(points); !items.contains(text))
            items << text;
    return items;
}

void create_browse_font(AppState &app, DatabaseEntry &db) {
    delete_font_object(db.font_object);
    if (!db.font_face.empty())
        db.font_object = create_font(db.font_face.str(), db.font_size, db.font_style, app.frame);
}

int run_fonts_dialog(AppState &app) {
    if (app.env.databases.empty())
        return 0;
    DatabaseEntry &db = app.env.databases[size_t(current_database(app))];
    const QFont screen_font = app.frame ? app.frame->font() : QApplication::font();
    FontDevice device{false, screen_font.family(), std::nullopt};
    FontChoice choice{db.font_face.str(), db.font_size, db.font_style};
    if (run_font_selection(app, device, choice) != 1)
        return 0;
    db.font_face.set(choice.face);
    db.font_size = uint16_t(choice.size);
    db.font_style = uint16_t(choice.style);
    delete_font_object(db.font_object);
    if (db.browse_window) {
        create_browse_font(app, db);
        if (app.parts.relayout_browse)
            app.parts.relayout_browse(app, int(&db - app.env.databases.data()));
    }
    app.dirty = true;
    return 1;
}

int run_total_fonts_dialog(AppState &app, FontSpec &font, const std::string &total_name) {
    return run_printer_fonts(app, font, from_ansi(total_name));
}

int run_report_fonts_dialog(AppState &app, FontSpec &font, const std::string &report_name) {
    return run_printer_fonts(app, font, from_ansi(report_name));
}

int run_print_source_fonts_dialog(AppState &app, FontSpec &font) { return run_printer_fonts(app, font, std::nullopt); }

}  // namespace tess::app
