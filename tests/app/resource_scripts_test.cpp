// The resource scripts the program reads at start-up (strings, menus,
// accelerators, dialog templates) and the one crossing between table
// bytes and Unicode.
#include <gtest/gtest.h>

#include <map>

#include "app/shell/startup.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_template.h"
#include "platform/qt/menu_resource.h"
#include "platform/qt/string_table.h"

namespace tess::platform::qt {
namespace {

// Feeds short script texts to the string, menu, accelerator and dialog parsers and checks both
// what they accept and what they refuse. Each parser fills a container handed in by reference,
// returns whether it succeeded and leaves its complaint in an error string. The parser tests share
// no state, while the test of the program's own resources registers them, loads them and then
// looks them up through functions that take no table. The last test checks the conversion between
// code page bytes and Unicode in both directions.
TEST(ResourceScripts, StringTableKeepsTextsExactly) {
    std::map<int, QString> t;
    QString error;
    // The doubled backslashes leave the escapes for the parser to decode: it receives a backslash
    // and a t, not a tab.
    ASSERT_TRUE(parse_string_table(QStringLiteral("# c\n114 \"TRUE \"\n\n117 \"a\\tb \\\"c\\\"\\n\"\n123 \"V\\x1A\"\n"),
                                   t, &error))
        << error.toStdString();
    EXPECT_EQ(t.at(114), QStringLiteral("TRUE "));
    EXPECT_EQ(t.at(117), QStringLiteral("a\tb \"c\"\n"));
    EXPECT_EQ(t.at(123), QString(QStringLiteral("V")) + QChar(0x1A));
}

TEST(ResourceScripts, MalformedScriptsAreRefusedWithTheirLine) {
    struct Case {
        const char *what;
        const char *script;
        // The loop picks the parser by this number; a value other than 0, 1 or 2 goes to the
        // dialog parser.
        int kind;  // 0 strings, 1 menu, 2 accelerators, 3 dialogs
    };
    // Two cases rest on what counts as the same name or key: ^S is refused the second time
    // although its command differs, and dialog "a" repeats "A" because case is ignored.
    const Case cases[] = {
        {"duplicate string", "100 \"a\"\n100 \"b\"\n", 0},
        {"string without text", "100\n", 0},
        {"unterminated text", "100 \"abc\n", 0},
        {"popup without END", "POPUP \"&File\"\n ITEM 1 \"x\"\n", 1},
        {"item on the bar", "ITEM 1 \"x\"\n", 1},
        {"unknown option", "POPUP \"a\"\n ITEM 1 \"x\" BOLD\nEND\n", 1},
        {"stray END", "END\n", 1},
        {"key bound twice", "CHAR \"^S\" 1\nCHAR \"^S\" 2\n", 2},
        {"not a control character", "CHAR \"S\" 1\n", 2},
        {"unknown virtual key", "VIRTKEY PAUSEBREAK 1\n", 2},
        {"unknown style", "DIALOG A 0 0 1 1\nSTYLE WS_BOGUS\nEND\n", 3},
        {"dialog without END", "DIALOG A 0 0 1 1\n", 3},
        {"unknown class", "DIALOG A 0 0 1 1\nCONTROL KNOB 1 \"\" 0 0 1 1\nEND\n", 3},
        {"dialog twice", "DIALOG A 0 0 1 1\nEND\nDIALOG a 0 0 1 1\nEND\n", 3},
    };
    for (const Case &c : cases) {
        QString error;
        // Starts as true so that a case whose parser result was not stored would fail the check
        // below.
        bool ok = true;
        const QString script = QString::fromUtf8(c.script);
        if (c.kind == 0) {
            std::map<int, QString> t;
            ok = parse_string_table(script, t, &error);
        } else if (c.kind == 1) {
            std::vector<MenuItem> m;
            ok = parse_menu(script, m, &error);
        } else if (c.kind == 2) {
            std::vector<Accelerator> a;
            ok = parse_accelerators(script, a, &error);
        } else {
            std::map<QString, DialogTemplate> d;
            ok = parse_dialog_templates(script, d, &error);
        }
        EXPECT_FALSE(ok) << c.what;
        // Only the prefix is compared, so a wrong line number would still pass here.
        EXPECT_TRUE(error.startsWith(QStringLiteral("line "))) << c.what << ": " << error.toStdString();
    }
}

TEST(ResourceScripts, DialogTemplateCarriesStyleBitsAndRectangles) {
    std::map<QString, DialogTemplate> d;
    QString error;
    ASSERT_TRUE(parse_dialog_templates(QStringLiteral("DIALOG goto 10 20 150 50\n"
                                                      "STYLE WS_POPUP | WS_CAPTION | 0x80\n"
                                                      "CAPTION \"Go To\"\nFONT 8 \"Helv\"\n"
                                                      "CONTROL EDIT 101 \"\" 5 6 40 12 ES_AUTOHSCROLL | WS_TABSTOP\n"
                                                      "CONTROL BUTTON -1 \"&Ok\" 1 2 3 4 BS_DEFPUSHBUTTON\nEND\n"),
                                       d, &error))
        << error.toStdString();
    // The script says "goto", but the map holds the name in upper case; at() throws if it is
    // missing.
    const DialogTemplate &t = d.at(QStringLiteral("GOTO"));
    EXPECT_EQ(t.style, WS_POPUP | WS_CAPTION | DS_MODALFRAME);
    EXPECT_EQ(t.title, QStringLiteral("Go To"));
    EXPECT_EQ(t.font_points, 8);
    ASSERT_EQ(t.controls.size(), 2u);
    const ControlTemplate *edit = t.control(101);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->cls, ControlClass::Edit);
    // The script names only ES_AUTOHSCROLL and WS_TABSTOP; the parser adds WS_CHILD and WS_VISIBLE
    // to a control. The dialog's own style above gets no such additions.
    EXPECT_EQ(edit->style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL);
    EXPECT_EQ(QRect(edit->x, edit->y, edit->cx, edit->cy), QRect(5, 6, 40, 12));
    EXPECT_EQ(t.controls[1].id, -1);
    // Style words are the stored ones: a dialog record of an environment
    // file holds exactly these numbers.
    uint32_t v = 0;
    ASSERT_TRUE(style_value(QStringLiteral("WS_CAPTION"), v));
    EXPECT_EQ(v, 0x00C00000u);
    ASSERT_TRUE(style_value(QStringLiteral("BS_AUTOCHECKBOX"), v));
    EXPECT_EQ(v, 3u);
}

TEST(ResourceScripts, ProgramResourcesLoad) {
    app::register_resources();
    QString error;
    ASSERT_TRUE(load_string_table(QString(), &error)) << error.toStdString();
    EXPECT_EQ(load_string(100), QStringLiteral("Tessary"));
    EXPECT_EQ(load_string(11901), QStringLiteral("Press <F5> or Right Mouse Button in edit fields to Zoom In"));
    EXPECT_EQ(load_string(15003), QStringLiteral("Close all windows"));
    EXPECT_FALSE(has_string(11240));  // "&Delete Record" has no help text
    ASSERT_TRUE(load_dialog_templates(QString(), &error)) << error.toStdString();
    ASSERT_NE(find_dialog_template(QStringLiteral("AboutBox")), nullptr);
    // The library's progress window and the program's index definition
    // dialog share the name INDEX; the library's is kept under its name.
    const DialogTemplate *progress = find_dialog_template(QStringLiteral("TESSDB.INDEX"));
    ASSERT_NE(progress, nullptr);
    // The rectangle shows that the library's dialog was found, as the title does for the program's
    // INDEX below.
    EXPECT_EQ(QRect(progress->x, progress->y, progress->cx, progress->cy), QRect(9, 19, 193, 67));
    const DialogTemplate *index = find_dialog_template(QStringLiteral("INDEX"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->title, QStringLiteral("Index Definition for %s"));
}

TEST(ResourceScripts, CodePage1252RoundTripsEveryByte) {
    std::string all;
    // Byte 0 is left out. The 255 others include the few that code page 1252 leaves unassigned,
    // such as 0x81, so those need distinct characters too.
    for (int b = 1; b < 256; ++b)
        all.push_back(char(b));
    const QString u = from_ansi(all);
    EXPECT_EQ(to_ansi(u), all);
    EXPECT_EQ(from_ansi("\x80"), QString(QChar(0x20AC)));  // euro sign
    EXPECT_EQ(from_ansi("\xE9"), QString(QChar(0xE9)));    // e acute, as Latin-1
    // Cutting the character to its low byte would give 0x19 here and 0x2D, a hyphen, on the next
    // line; the conversion has to look characters up.
    EXPECT_EQ(to_ansi(QString(QChar(0x2019))), "\x92");    // right quote
    EXPECT_EQ(to_ansi(QString(QChar(0x4E2D))), "?");       // not in the code page
}

}  // namespace
}  // namespace tess::platform::qt
