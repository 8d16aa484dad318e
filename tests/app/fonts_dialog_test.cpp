// The Select Font dialog for a database's browse font and for the printer
// fonts of totals, reports and the printed source; font objects; the
// default printer; and a database with columns and a font kept in the
// environment file.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrinterInfo>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/dialogs/columns_dialog.h"
#include "app/dialogs/columns_measure.h"
#include "app/dialogs/default_columns.h"
#include "app/dialogs/fonts_create.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/dialogs/printer_context.h"
#include "app/environment/environment_file.h"
#include "platform/platform.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/window_handles.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;
using platform::qt::TemplateDialog;

// Every size is right-aligned in four characters, the form in which the size list holds its items.
// Comparisons with list items must keep the blanks, while a size copied into the edit field is
// compared after trimming.
const QStringList kElevenSizes = {"   8", "  10", "  12", "  14", "  16", "  18",
                                  "  20", "  24", "  28", "  30", "  36"};

// A scalable face the tests can count on, or empty.
QString scalable_face() {
    // Being installed is not enough: the face must also scale smoothly, because the dialog offers
    // the eleven fixed sizes for scalable faces. DejaVu Sans wins when both are present, and
    // callers skip their test on an empty result.
    for (const QString &face : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")})
        if (QFontDatabase::families().contains(face) && QFontDatabase::isSmoothlyScalable(face))
            return face;
    return {};
}

TEST(FontRules, SizeListsOfScalableAndBitmapFaces) {
    // A scalable face ignores the sizes passed in: 9 and 11 do not appear, and the fixed list
    // comes back.
    EXPECT_EQ(app::font_size_items(true, {9, 11}), kElevenSizes);
    // A bitmap face offers its own sizes, each once, so the second 10 is dropped. The padding is
    // to a width of four, so 8 gets three blanks and 100 gets one.
    EXPECT_EQ(app::font_size_items(false, {8, 10, 10, 12, 100}), (QStringList{"   8", "  10", "  12", " 100"}));
    EXPECT_TRUE(app::font_size_items(false, {}).isEmpty());
}

TEST(FontRules, HeightAndStyleOfAFontObject) {
    struct Case {
        // The height is points * dpi / 72, rounded to the nearest pixel: 10 points at 96 dpi is
        // 13.33 and gives 13, at 1200 dpi it is 166.67 and gives 167, and 1 point at 300 dpi is
        // 4.17 and gives 4.
        int dpi, points, pixels;
    } const heights[] = {{96, 12, 16}, {96, 10, 13}, {72, 8, 8}, {1200, 10, 167}, {300, 1, 4}};
    for (const Case &c : heights)
        EXPECT_EQ(app::font_pixel_height(c.dpi, c.points), c.pixels) << c.dpi << " " << c.points;

    // The same widget supplies the resolution for creating the font and for the expected height,
    // so the check holds on a screen of any dpi.
    QWidget screen;
    struct Style {
        unsigned bits;
        bool bold, italic, underline;
    } const styles[] = {{0, false, false, false},
                        {app::kFontBold, true, false, false},
                        {app::kFontItalic | app::kFontUnderline, false, true, true},
                        {7, true, true, true}};
    for (const Style &s : styles) {
        // Fonts are passed around as 16-bit numbers, with 0 meaning no font; font_object() turns a
        // number back into the QFont. Both are asserted before the pointer is used.
        uint16_t object = app::create_font("DejaVu Sans", 12, s.bits, &screen);
        ASSERT_NE(object, 0);
        const QFont *font = app::font_object(object);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(font->pixelSize(), app::font_pixel_height(screen.logicalDpiY(), 12));
        EXPECT_EQ(font->weight(), s.bold ? QFont::Bold : QFont::Normal) << s.bits;
        EXPECT_EQ(font->italic(), s.italic) << s.bits;
        EXPECT_EQ(font->underline(), s.underline) << s.bits;
        // Deleting also sets the caller's variable to 0, so the owner is not left holding the
        // number of a font that is gone.
        app::delete_font_object(object);
        EXPECT_EQ(object, 0);
    }
}

TEST(FontRules, TheProfilesDeviceEntry) {
    using app::DeviceEntry;
    // The value is split at commas and the blanks around each part are dropped, so "  FILE:"
    // becomes "FILE:". Missing driver and port parts become empty strings, but an entry without a
    // device name gives no result at all, even when the other two parts are there.
    struct Case {
        const char *value;
        std::optional<DeviceEntry> entry;
    } const cases[] = {
        {"HP LaserJet III,HPPCL5MS,LPT1:", DeviceEntry{"HP LaserJet III", "HPPCL5MS", "LPT1:"}},
        {"Office, pscript,  FILE:", DeviceEntry{"Office", "pscript", "FILE:"}},
        {"Office", DeviceEntry{"Office", "", ""}},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {",pscript,LPT1:", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::parse_device_entry(c.value), c.entry) << c.value;
}

// Runs the program with one database entry, CLIENT, for the font dialog to work on. The entry has
// only a table name and an alias, so tests start with no stored font and no browse window, and add
// what they need.
class FontsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(p_.started());
        face_ = scalable_face();
        // A skip in SetUp() keeps the test body from running, so the tests can use face_ without
        // checking it for empty.
        if (face_.isEmpty())
            GTEST_SKIP() << "no DejaVu font installed";
        app::DatabaseEntry db;
        db.table.set("CLIENT.DBF");
        db.alias.set("CLIENT");
        // The vector holds a copy of the entry; changes made later must go through db(), not the
        // local variable.
        p_.app().env.databases.push_back(db);
    }
    app::DatabaseEntry &db() { return p_.app().env.databases[0]; }

    QString face_;
    ProgramDriver p_;
};

// "12pt" shows that the whole text has to be a number, not just its beginning. Each case expects
// one message box and a dialog that stays open.
TEST_F(FontsDialog, ASizeThatIsNoPositiveNumberIsInvalid) {
    for (const char *typed : {"0", "", "abc", "12pt", "-3"}) {
        SCOPED_TRACE(typed);
        // The driver keeps collecting boxes across the loop, so each case is judged by the growth
        // from its own starting count.
        const size_t boxes = p_.boxes().size();
        // The answer has to be queued before the dialog runs, because pressing OK in the script
        // below brings up the message box at once.
        p_.answer({TESS_IDOK});
        p_.on_dialogs({[&](TemplateDialog &d) {
            d.set_text(app::kFontSizeBox, QString::fromLatin1(typed));
            d.press(platform::qt::IDOK);
            EXPECT_FALSE(d.ended());
            // The refused OK left the dialog open, so the script has to cancel it for
            // run_fonts_dialog() to return, here with 0.
            d.press(platform::qt::IDCANCEL);
        }});
        EXPECT_EQ(app::run_fonts_dialog(p_.app()), 0);
        ASSERT_EQ(p_.boxes().size(), boxes + 1);
        EXPECT_EQ(p_.boxes().back().text, QStringLiteral("Invalid Information"));
    }
    EXPECT_FALSE(p_.app().dirty);
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

TEST_F(FontsDialog, AScalableFaceOffersTheElevenSizesAndOkStoresFaceSizeAndStyle) {
    // The object is made with 9 points, but font_size stays unset. The size field follows the
    // stored size and not the object, which is why the script sees 12.
    db().font_object = app::create_font("DejaVu Sans", 9, 0, nullptr);
    // The number is kept because the dialog clears the field in the entry; only the copy can show
    // afterwards that the font itself was released.
    const uint16_t old_object = db().font_object;
    p_.on_dialogs({[&](TemplateDialog &d) {
        // Nothing stored yet: the size field offers 12, not a 0 that OK
        // would refuse.
        EXPECT_EQ(d.text(app::kFontSizeBox), QStringLiteral("12"));
        const int face = d.find_item(app::kFontFaceBox, face_);
        ASSERT_GE(face, 0);
        d.set_selection(app::kFontFaceBox, face);
        // The notification tells the dialog of the new selection, and its handler then fills the
        // size list for that face.
        d.notify(app::kFontFaceBox, platform::qt::CBN_SELCHANGE);
        QStringList sizes;
        for (int i = 0; i < d.item_count(app::kFontSizeBox); ++i)
            sizes << d.item_text(app::kFontSizeBox, i);
        EXPECT_EQ(sizes, kElevenSizes);
        // A new face shows 12 where no number was.
        EXPECT_EQ(d.text(app::kFontSizeBox), QStringLiteral("12"));
        // Choosing a size copies it into the field.
        d.set_selection(app::kFontSizeBox, 6);
        // Index 6 of the eleven sizes is "  20"; the comparison trims it because only the number
        // matters here.
        d.notify(app::kFontSizeBox, platform::qt::CBN_SELCHANGE);
        EXPECT_EQ(d.text(app::kFontSizeBox).trimmed(), QStringLiteral("20"));
        // A typed number stays when the face changes.
        d.set_text(app::kFontSizeBox, QStringLiteral("13"));
        // The face is announced again without selecting another one; 13 is not among the listed
        // sizes, yet it must survive the list being filled again.
        d.notify(app::kFontFaceBox, platform::qt::CBN_SELCHANGE);
        EXPECT_EQ(d.text(app::kFontSizeBox), QStringLiteral("13"));
        // The style was 0, so one press each turns bold and underline on, and OK stores the two
        // bits together.
        d.press(app::kFontBoldBox);
        d.press(app::kFontUnderlineBox);
        d.press(platform::qt::IDOK);
        EXPECT_TRUE(d.ended());
    }});
    EXPECT_EQ(app::run_fonts_dialog(p_.app()), 1);
    EXPECT_EQ(db().font_face.str(), face_.toStdString());
    EXPECT_EQ(db().font_size, 13);
    EXPECT_EQ(db().font_style, app::kFontBold | app::kFontUnderline);
    // The old font object is gone; not browsed, no new one yet.
    EXPECT_EQ(db().font_object, 0);
    // The old number no longer leads to a font, so the object was deleted and not merely forgotten
    // by the entry.
    EXPECT_EQ(app::font_object(old_object), nullptr);
    EXPECT_TRUE(p_.app().dirty);

    // Opened again it shows what is stored.
    p_.on_dialogs({[&](TemplateDialog &d) {
        EXPECT_EQ(d.item_text(app::kFontFaceBox, d.selection(app::kFontFaceBox)), face_);
        EXPECT_EQ(d.text(app::kFontSizeBox), QStringLiteral("13"));
        EXPECT_EQ(d.selection(app::kFontSizeBox), -1);  // 13 is not in the list
        EXPECT_EQ(d.check(app::kFontBoldBox), 1);
        EXPECT_EQ(d.check(app::kFontItalicBox), 0);
        EXPECT_EQ(d.check(app::kFontUnderlineBox), 1);
        // An edit followed by Cancel: the stored size has to remain 13 and the result has to be 0.
        d.set_text(app::kFontSizeBox, QStringLiteral("14"));
        d.press(platform::qt::IDCANCEL);
    }});
    EXPECT_EQ(app::run_fonts_dialog(p_.app()), 0);
    EXPECT_EQ(db().font_size, 13);
    EXPECT_EQ(p_.unexpected_boxes(), 0);
}

TEST_F(FontsDialog, WhileBrowsedTheNewFontIsMadeAndTheWindowMeasuredWithIt) {
    QWidget window;
    // A window handle in the entry is what makes the database count as browsed; a plain widget is
    // enough, as the relayout is replaced below.
    db().browse_window = platform::qt::window_handle(&window);
    db().columns = app::default_columns({{"NAME", 'C', 20}}, "", "FALSE");
    std::vector<int> relaid;
    // The hook only records the database index it is given, so the test shows that a relayout was
    // asked for, not what it does.
    p_.app().parts.relayout_browse = [&](app::AppState &, int d) { relaid.push_back(d); };
    p_.on_dialogs({[&](TemplateDialog &d) {
        d.set_selection(app::kFontFaceBox, d.find_item(app::kFontFaceBox, face_));
        d.notify(app::kFontFaceBox, platform::qt::CBN_SELCHANGE);
        d.set_text(app::kFontSizeBox, QStringLiteral("24"));
        d.press(app::kFontItalicBox);
        d.press(platform::qt::IDOK);
    }});
    EXPECT_EQ(app::run_fonts_dialog(p_.app()), 1);
    // The test never gave the entry a font, so an object found here was made by the dialog on OK.
    const QFont *font = app::font_object(db().font_object);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->family(), face_);
    EXPECT_TRUE(font->italic());
    // The height comes from the frame's resolution: at 96 dpi, 24 points would be 32 pixels.
    EXPECT_EQ(font->pixelSize(), app::font_pixel_height(p_.app().frame->logicalDpiY(), 24));
    // The browse window is measured again with it (its own tests show how).
    EXPECT_EQ(relaid, std::vector<int>{p_.app().current_database});
}

TEST_F(FontsDialog, PrinterFontsWithoutAPrinterAreThePdfPrintersAndGoIntoTheFontSpec) {
    // With a printer installed the default context could be that printer, and the PDF expectations
    // below would not apply.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    const auto printer = app::default_printer_context();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);

    app::FontSpec chosen;
    chosen.face.set(face_.toStdString());
    chosen.point_size = 10;
    chosen.style = app::kFontItalic;
    // The old font is made for the printer, not the screen, so its pixel height follows the
    // printer's resolution.
    chosen.font_object = app::create_font(chosen.face.str(), 10, app::kFontItalic, printer.get());
    const uint16_t old_object = chosen.font_object;
    QString caption;
    QStringList faces;
    p_.on_dialogs({[&](TemplateDialog &d) {
        caption = d.windowTitle();
        for (int i = 0; i < d.item_count(app::kFontFaceBox); ++i)
            faces << d.item_text(app::kFontFaceBox, i);
        EXPECT_EQ(d.item_text(app::kFontFaceBox, d.selection(app::kFontFaceBox)), face_);
        // 10 is in the list, so its item is selected, blanks included; a stored size outside the
        // list leaves no selection.
        EXPECT_EQ(d.item_text(app::kFontSizeBox, d.selection(app::kFontSizeBox)), QStringLiteral("  10"));
        EXPECT_EQ(d.check(app::kFontItalicBox), 1);
        // Italic starts out checked, so this press clears it while the next one sets bold; the
        // stored style must end as bold alone.
        d.press(app::kFontItalicBox);
        d.press(app::kFontBoldBox);
        d.set_text(app::kFontSizeBox, QStringLiteral("18"));
        d.press(platform::qt::IDOK);
    }});
    // The caption is given in the Windows code page, where byte C9 is the accented E, and must
    // reach the window title as U+00C9. The escape ends before the T because T is no hex digit.
    EXPECT_EQ(app::run_total_fonts_dialog(p_.app(), chosen, "SALES BY \xC9TAT"), 1);
    EXPECT_EQ(caption, QString::fromUtf16(u"SALES BY \u00C9TAT"));
    ASSERT_FALSE(faces.isEmpty());
    for (const QString &face : faces) {
        EXPECT_TRUE(QFontDatabase::families().contains(face)) << face.toStdString();
        EXPECT_TRUE(QFontDatabase::isScalable(face)) << face.toStdString();
    }
    // removeDuplicates() returns how many entries it took out, so 0 means that no face was offered
    // twice.
    EXPECT_EQ(faces.removeDuplicates(), 0);
    EXPECT_EQ(chosen.face.str(), face_.toStdString());
    EXPECT_EQ(chosen.point_size, 18);
    EXPECT_EQ(chosen.style, app::kFontBold);
    // The old object is dropped without a replacement; the definition keeps only face, size and
    // style.
    EXPECT_EQ(chosen.font_object, 0);
    EXPECT_EQ(app::font_object(old_object), nullptr);
    // Fonts of the printer change the definition, not the environment's
    // flag: the definition dialog that asked sets it on its own OK.
    EXPECT_FALSE(p_.app().dirty);

    // The printed source's dialog keeps the template's caption.
    p_.on_dialogs({[&](TemplateDialog &d) {
        caption = d.windowTitle();
        d.press(platform::qt::IDCANCEL);
    }});
    EXPECT_EQ(app::run_print_source_fonts_dialog(p_.app(), chosen), 0);
    EXPECT_EQ(caption, QStringLiteral("Select Font"));
    EXPECT_EQ(chosen.point_size, 18);
}

TEST(DefaultPrinter, ADeviceEntryNamingNoInstalledPrinterGivesThePdfPrinter) {
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    TempDir dir;
    const std::string profile = dir.file("win.ini");
    write_file(profile, "[windows]\ndevice=No Such Printer,pscript,LPT1:\n");
    const char *saved = std::getenv("TESSARY_PROFILE");
    // setenv() may invalidate the pointer from getenv(), so the text is copied first. The pointer
    // itself is used later only to tell an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    setenv("TESSARY_PROFILE", profile.c_str(), 1);
    // The profile has to be read again after each change of the variable; the check below confirms
    // that the test's file is in effect before the printer is asked for.
    platform::profile_reload();
    EXPECT_EQ(platform::profile_string("windows", "device", ""), "No Such Printer,pscript,LPT1:");
    const auto printer = app::default_printer_context();
    // The variable is restored before the assertion on the printer, since a failed ASSERT leaves
    // the test at once.
    if (saved)
        setenv("TESSARY_PROFILE", before.c_str(), 1);
    else
        unsetenv("TESSARY_PROFILE");
    platform::profile_reload();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
}

// A database given columns and a font through the dialogs is written to
// the environment file and read back as it was; written again, the file
// is the same byte for byte.
TEST(ColumnsAndFontsFile, RoundTripThroughTheEnvironmentFile) {
    TempDir dir;
    const fs::path saved = fs::current_path();
    // The table is created under a relative name, so the current directory decides that it lands
    // in the temporary one.
    fs::current_path(dir.path());
    {
        // The driver lives in an inner block so that the program is gone before the current
        // directory is put back and the temporary one is removed.
        ProgramDriver p;
        ASSERT_TRUE(p.started());
        const QString face = scalable_face();
        if (face.isEmpty())
            GTEST_SKIP() << "no DejaVu font installed";
        ASSERT_EQ(DBCREATEDLL(p.app().engine, "client.dbf", "NAME C 20 PRICE N 8 2 BORN D PAID L NOTES M"), 0);
        app::DatabaseEntry entry;
        entry.table.set("CLIENT.DBF");
        entry.alias.set("CLIENT");
        entry.main = 1;
        p.app().env.databases.push_back(entry);
        // The scripts are used in order, one for each dialog opened, so the columns script must
        // come first, like the calls below.
        p.on_dialogs({[&](TemplateDialog &d) {
                          // The defaults, and one column of our own before them.
                          d.set_selection(app::kColumnList, 0);
                          d.set_text(app::kColumnExpression, QStringLiteral("Trim(Name) + \" \u20AC\""));
                          d.set_text(app::kColumnHeading, QStringLiteral("\"Client\""));
                          d.set_text(app::kColumnWidth, QStringLiteral("30"));
                          d.press(app::kColumnCenter);
                          d.press(app::kColumnSet);
                          d.press(platform::qt::IDOK);
                      },
                      [&](TemplateDialog &d) {
                          d.set_selection(app::kFontFaceBox, d.find_item(app::kFontFaceBox, face));
                          d.notify(app::kFontFaceBox, platform::qt::CBN_SELCHANGE);
                          d.set_text(app::kFontSizeBox, QStringLiteral("14"));
                          d.press(app::kFontBoldBox);
                          d.press(platform::qt::IDOK);
                      }});
        ASSERT_EQ(app::run_columns_dialog(p.app()), 1);
        ASSERT_EQ(app::run_fonts_dialog(p.app()), 1);
        const app::DatabaseEntry &made = p.app().env.databases[0];
        // The table's five fields give five default columns, and the one inserted before them
        // makes six.
        ASSERT_EQ(made.columns.size(), 6u);
        // The euro sign typed as U+20AC is held as the single byte 80 of the Windows code page. It
        // is in the test because a wrong conversion would show in the file.
        EXPECT_EQ(made.columns[0].expression.text, "Trim(Name) + \" \x80\"");

        app::EnvironmentFileState state{"(Untitled)", "(Untitled)", "", false};
        ASSERT_EQ(app::save_environment(p.app().env, state, {}, dir.file("first.tpr"), true), 1);
        app::Environment loaded;
        ASSERT_EQ(app::load_environment(loaded, state, {}, dir.file("first.tpr")), 1);
        ASSERT_EQ(loaded.databases.size(), 1u);
        EXPECT_EQ(loaded.databases[0], made);
        EXPECT_EQ(loaded.databases[0].font_face.str(), face.toStdString());
        EXPECT_EQ(loaded.databases[0].font_size, 14);
        EXPECT_EQ(loaded.databases[0].font_style, app::kFontBold);
        // The second file is written from the loaded copy, so anything lost or altered in reading
        // shows up as a difference between the files.
        ASSERT_EQ(app::save_environment(loaded, state, {}, dir.file("second.tpr"), true), 1);
        const std::string first = read_file(dir.file("first.tpr"));
        // Without this check two empty files would pass as equal.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(read_file(dir.file("second.tpr")), first);
        EXPECT_EQ(p.unexpected_boxes(), 0);
    }
    fs::current_path(saved);
}

}  // namespace
}  // namespace tess::test
