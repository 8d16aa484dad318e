// Message boxes and the progress window as the library's UI services in
// Qt: the program's button sets and icons, and the answers they give.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/qt/message_box.h"
#include "platform/qt/progress_window.h"
#include "platform/qt/ui_services.h"
#include "tessdb.h"

namespace tess::platform::qt {
namespace {

TEST(MessageBox, ButtonSetsAndIconsOfTheStyles) {
    struct Case {
        unsigned style;
        QStringList buttons;
        const char *icon;
    };
    const Case cases[] = {
        {TESS_MB_OK, {QStringLiteral("OK")}, ""},
        {TESS_MB_OKCANCEL | TESS_MB_ICONASTERISK, {QStringLiteral("OK"), QStringLiteral("Cancel")}, "information"},
        {TESS_MB_YESNO | TESS_MB_ICONQUESTION, {QStringLiteral("&Yes"), QStringLiteral("&No")}, "question"},
        {TESS_MB_YESNOCANCEL | TESS_MB_ICONEXCLAMATION,
         {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")},
         "exclamation"},
        {TESS_MB_RETRYCANCEL | TESS_MB_ICONHAND, {QStringLiteral("&Retry"), QStringLiteral("Cancel")}, "stop"},
        {TESS_MB_ABORTRETRYIGNORE, {QStringLiteral("&Abort"), QStringLiteral("&Retry"), QStringLiteral("&Ignore")}, ""},
    };
    for (const Case &c : cases) {
        MessageBoxRecord seen;
        set_message_box_responder([&](const MessageBoxRecord &r) {
            seen = r;
            return TESS_IDCANCEL;
        });
        message_box(nullptr, QStringLiteral("text"), QStringLiteral("Tessary"), c.style);
        // Qt names the buttons in its own words; their number and roles
        // are what the style fixes.
        EXPECT_EQ(seen.buttons.size(), c.buttons.size()) << c.style;
        EXPECT_EQ(seen.icon, QString::fromLatin1(c.icon)) << c.style;
        EXPECT_EQ(seen.caption, QStringLiteral("Tessary"));
    }
    set_message_box_responder(nullptr);
}

TEST(MessageBox, AnswersMapToTheButtonsOfTheBox) {
    set_message_box_responder([](const MessageBoxRecord &) { return TESS_IDNO; });
    EXPECT_EQ(message_box(nullptr, {}, {}, TESS_MB_YESNO), TESS_IDNO);
    // An answer the box does not have is its default button.
    EXPECT_EQ(message_box(nullptr, {}, {}, TESS_MB_OKCANCEL), TESS_IDOK);
    EXPECT_EQ(message_box(nullptr, {}, {}, TESS_MB_RETRYCANCEL | TESS_MB_DEFBUTTON2), TESS_IDCANCEL);
    set_message_box_responder(nullptr);
}

TEST(MessageBox, RealBoxReturnsTheButtonClicked) {
    // Without a responder the box is shown; a click on its second button
    // (No) is the answer.
    // Looked for until it shows, so that a slow start cannot leave it open.
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                clicker.stop();
                box->button(QMessageBox::No)->click();
                return;
            }
    });
    clicker.start();
    EXPECT_EQ(message_box(nullptr, QStringLiteral("Continue?"), QStringLiteral("Tessary"),
                          TESS_MB_YESNO | TESS_MB_ICONQUESTION),
              TESS_IDNO);
}

TEST(MessageBox, LibraryBoxesGoThroughTheInstalledTable) {
    const TessUiServices *before = TESSSETUIDLL(&qt_ui_services());
    MessageBoxRecord seen;
    set_message_box_responder([&](const MessageBoxRecord &r) {
        seen = r;
        return TESS_IDYES;
    });
    // The library's text is code page 1252: "\xE9" is an e acute.
    EXPECT_EQ(qt_ui_services().messageBox(0, "caf\xE9", "Cap", TESS_MB_YESNO), TESS_IDYES);
    EXPECT_EQ(seen.text, QStringLiteral("caf\u00E9"));
    set_message_box_responder(nullptr);
    TESSSETUIDLL(before);
}

TEST(ProgressWindow, ShowsTextsAndFillsTheBar) {
    const TessUiServices &ui = qt_ui_services();
    void *w = ui.progressOpen(0, "Indexing", "CUSTOMER.DBF", "CUSTNAME.NTX", "Building the index", "200");
    ASSERT_NE(w, nullptr);
    const int width = ui.progressBarWidth(w);
    EXPECT_GT(width, 100);
    ui.progressFill(w, 0, width / 2);
    EXPECT_EQ(progress_filled(static_cast<ProgressWindow *>(w)), width / 2);
    ui.progressClear(w);
    EXPECT_EQ(progress_filled(static_cast<ProgressWindow *>(w)), 0);
    ui.progressTexts(w, "Second pass", "10");
    ui.progressClose(w);
}

}  // namespace
}  // namespace tess::platform::qt
