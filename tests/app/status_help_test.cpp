// The status line's help texts for what is under the pointer while the
// menu is used, and the profile's settings with their defaults.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "app/shell/settings.h"
#include "app/shell/status_line.h"
#include "platform/platform.h"
#include "platform/qt/mdi_frame.h"
#include "support/fixtures.h"
#include "support/program_driver.h"

namespace tess::test {
namespace {

using app::MenuPlace;

const QString kHint = QStringLiteral("Use mouse or press ALT and the underlined character");

TEST(StatusHelp, TextForEachPlaceOfTheMenu) {
    ProgramDriver p;  // the string table
    ASSERT_TRUE(p.started());
    struct Case {
        MenuPlace place;
        bool designing;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {{MenuPlace::Closed, 0, {}}, false, kHint},
        {{MenuPlace::Closed, 0, {}},
         true,
         QStringLiteral("Press CTRL-E or Double-Click right mouse button to finish Dialog editing")},
        {{MenuPlace::SystemItem, 0, {}}, false, QString()},
        {{MenuPlace::TopPopup, 0, {}}, false, QStringLiteral("Load an environment, run and pack Databases")},
        {{MenuPlace::TopPopup, 4, {}}, false, QStringLiteral("Rearrange windows and icons")},
        {{MenuPlace::TopPopup, 6, {}}, false, QStringLiteral("Help sub-menu")},
        {{MenuPlace::TopPopup, 7, {}}, false, std::nullopt},
        {{MenuPlace::Popup, 0, QStringLiteral("&Range")}, false, QStringLiteral("Define record range to be viewed")},
        {{MenuPlace::Popup, 0, QStringLiteral("&Dialogs")},
         false,
         QStringLiteral("Create/modify and delete dialogs, define controls")},
        {{MenuPlace::Popup, 0, QStringLiteral("&Controls\t^C")},
         false,
         QStringLiteral("Select controls to be put in the current dialog")},
        {{MenuPlace::Popup, 0, QStringLiteral("&Other")}, false, std::nullopt},
        {{MenuPlace::Command, app::kCmdSave, {}}, false, QStringLiteral("Save Tessary Environment in a file")},
        {{MenuPlace::Command, app::kCmdSkipDeleted, {}},
         false,
         QStringLiteral("Turn on/off the deleted record viewing")},
        {{MenuPlace::Command, app::kCmdHelpIndex, {}}, false, QStringLiteral("Help index of the Tessary program")},
        // The window commands reach 15001 to 15004.
        {{MenuPlace::Command, app::kCmdTile, {}}, false, QStringLiteral("Arrange all windows in a tiled format")},
        {{MenuPlace::Command, app::kCmdArrangeIcons, {}}, false, QStringLiteral("Arrange all iconized windows")},
        // No text: Delete Record, Print Source, Position, the window list.
        {{MenuPlace::Command, app::kCmdDeleteRecord, {}}, false, std::nullopt},
        {{MenuPlace::Command, app::kCmdPrintSource, {}}, false, std::nullopt},
        {{MenuPlace::Command, app::kCmdControlPosition, {}}, false, std::nullopt},
        {{MenuPlace::Command, platform::qt::kFirstWindowListCommand, {}}, false, std::nullopt},
        {{MenuPlace::Command, 0, {}}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QString> got = app::menu_help_text(c.place, c.designing);
        EXPECT_EQ(got.has_value(), c.text.has_value()) << int(c.place.kind) << " " << c.place.number;
        if (got && c.text) {
            EXPECT_EQ(*got, *c.text) << int(c.place.kind) << " " << c.place.number;
        }
    }
}

// The menus as the user goes through them: a popup of the bar, its items,
// a popup inside it, and the menu closing.
TEST(StatusHelp, HoveringTheMenusChangesTheLine) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    platform::qt::MdiFrame *frame = p.app().frame;
    QMenuBar *bar = frame->menuBar();
    QMenu *file = frame->menu().top[0];
    QMenu *search = frame->menu().top[2];

    bar->setActiveAction(file->menuAction());
    p.pump();
    EXPECT_TRUE(file->isVisible());
    EXPECT_EQ(p.status_text(), QStringLiteral("Load an environment, run and pack Databases"));
    EXPECT_EQ(p.app().status_line->text(), p.status_text());
    // A grayed item shows its text too (nothing is defined: Save is grayed).
    ASSERT_FALSE(frame->action(app::kCmdSave)->isEnabled());
    file->setActiveAction(frame->action(app::kCmdSave));
    EXPECT_EQ(p.status_text(), QStringLiteral("Save Tessary Environment in a file"));
    file->setActiveAction(frame->action(app::kCmdOpen));
    EXPECT_EQ(p.status_text(), QStringLiteral("Load a saved Tessary environment"));
    // Print Source has no text: the line keeps the previous one.
    file->setActiveAction(frame->action(app::kCmdPrintSource));
    EXPECT_EQ(p.status_text(), QStringLiteral("Load a saved Tessary environment"));

    // On to the next popup of the bar: nothing closes in between.
    bar->setActiveAction(search->menuAction());
    p.pump();
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(p.status_text(), QStringLiteral("Search, locate, goto and define viewing"));
    search->setActiveAction(frame->popup(QStringLiteral("&Range"))->menuAction());
    EXPECT_EQ(p.status_text(), QStringLiteral("Define record range to be viewed"));

    search->hide();
    p.pump();
    EXPECT_EQ(p.status_text(), kHint);

    // A title of the bar lit under the pointer, no popup open: once no
    // title is lit any more the menu is not in use.
    emit bar->hovered(frame->menu().top[1]->menuAction());
    EXPECT_EQ(p.status_text(), QStringLiteral("Create new records, delete dialog controls, copy and paste text"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.status_text() == kHint; }, 2000));

    // While a dialog is designed the closed menu says how to end it.
    QWidget design;
    p.app().design_window = &design;
    bar->setActiveAction(frame->menu().top[4]->menuAction());
    p.pump();
    EXPECT_EQ(p.status_text(), QStringLiteral("Rearrange windows and icons"));
    frame->menu().top[4]->setActiveAction(frame->action(app::kCmdCascade));
    EXPECT_EQ(p.status_text(), QStringLiteral("Arrange all windows in a 'cascade' format"));
    frame->menu().top[4]->hide();
    p.pump();
    EXPECT_EQ(p.status_text(),
              QStringLiteral("Press CTRL-E or Double-Click right mouse button to finish Dialog editing"));
    p.app().design_window = nullptr;
}

// Settings of a profile that has sections, but none of the program's.
TEST(ProfileSettings, DefaultsWithoutTheProgramsSectionAndCutNames) {
    TempDir dir;
    write_file(dir.file("win.ini"), "[windows]\ndevice=PostScript,PSCRIPT,LPT1:\n[intl]\nsList=;\n");
    setenv("TESSARY_PROFILE", dir.file("win.ini").c_str(), 1);
    platform::profile_reload();
    {
        ProgramDriver p;  // the string table: the keys' names
        ASSERT_TRUE(p.started());
        const app::ProfileSettings s = app::read_profile_settings(QStringLiteral("Tessary"), 100);
        EXPECT_FALSE(s.skip_deleted);
        EXPECT_EQ(s.odometer, 100);
        EXPECT_TRUE(s.libraries.empty());
        EXPECT_EQ(s.status_font_face, QStringLiteral("Helv"));
        EXPECT_EQ(s.status_point_size, 10);
        // What the program made of them.
        EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_SKIP_DELETED), 0);
        EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_ODOMETER_STEP), 100);
        EXPECT_EQ(p.app().status_line->font().pointSize(), 10);
        EXPECT_FALSE(p.item(app::kCmdSkipDeleted).checked);
    }
    const std::string face(40, 'F'), library(80, 'L');
    write_file(dir.file("win.ini"), "[TESSARY]\nskipdeleted=1\nLibrary=3\nLibrary1=" + library +
                                        "\nLibrary3=three.so\n" + "StatusFont=" + face + "\nStatusPointSize=12\n");
    platform::profile_reload();
    {
        const app::ProfileSettings s = app::read_profile_settings(QStringLiteral("Tessary"), 100);
        EXPECT_TRUE(s.skip_deleted);
        ASSERT_EQ(s.libraries.size(), 3u);
        EXPECT_EQ(s.libraries[0], library.substr(0, 63));
        EXPECT_EQ(s.libraries[1], "");
        EXPECT_EQ(s.libraries[2], "three.so");
        EXPECT_EQ(s.status_font_face, QString::fromStdString(face.substr(0, 31)));
        EXPECT_EQ(s.status_point_size, 12);
    }
    unsetenv("TESSARY_PROFILE");
    platform::profile_reload();
}

}  // namespace
}  // namespace tess::test
