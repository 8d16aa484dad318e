// The modal-dialog routine (through the About box) and the MDI client's
// commands: tile, cascade, arrange icons and the window list.
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "app/shell/modal_dialog.h"
#include "app/shell/status_line.h"
#include "platform/qt/mdi_frame.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

TEST(FrameWindows, AboutRunsThroughTheModalRoutine) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    QString status_inside;
    bool in_dialog = false;
    QString line1;
    // The callback runs while the dialog is open. The status text and in_dialog are copied to
    // locals because the modal routine puts both back before send returns, when the state inside
    // could no longer be seen.
    p.on_dialogs({[&](platform::qt::TemplateDialog &d) {
        status_inside = p.status_text();
        in_dialog = p.app().in_dialog;
        line1 = d.text(-1);
        EXPECT_EQ(d.text(1), QStringLiteral("Ok"));
        d.press(1);
    }});
    p.send(app::kCmdAbout);
    ASSERT_EQ(p.dialogs_seen().size(), 1u);
    EXPECT_EQ(p.dialogs_seen()[0], QStringLiteral("ABOUTBOX"));
    EXPECT_EQ(status_inside, QStringLiteral("Press <F5> or Right Mouse Button in edit fields to Zoom In"));
    EXPECT_TRUE(in_dialog);
    EXPECT_EQ(line1, QStringLiteral("Tessary for Windows"));
    EXPECT_FALSE(p.app().in_dialog);
    EXPECT_EQ(p.status_text(), QStringLiteral("Use mouse or press ALT and the underlined character"));
}

TEST(FrameWindows, ModalRoutineRestoresWhateverTheStatusWas) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    app::set_status_text(p.app(), QStringLiteral("designing"));
    // The value given to end is what run_modal_dialog returns, here 5. A template name that is not
    // found gives -1 instead.
    p.on_dialogs({[](platform::qt::TemplateDialog &d) { d.end(5); }});
    EXPECT_EQ(app::run_modal_dialog(p.app(), nullptr, QStringLiteral("ABOUTBOX"), {}), 5);
    EXPECT_EQ(p.status_text(), QStringLiteral("designing"));
    EXPECT_EQ(app::run_modal_dialog(p.app(), nullptr, QStringLiteral("NOSUCH"), {}), -1);
}

TEST(FrameWindows, TileCascadeAndTheWindowList) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    QMdiArea *mdi = p.app().frame->mdi();
    QMdiSubWindow *a = mdi->addSubWindow(new QWidget);
    QMdiSubWindow *b = mdi->addSubWindow(new QWidget);
    a->setWindowTitle(QStringLiteral("CUSTOMER"));
    b->setWindowTitle(QStringLiteral("ORDERS"));
    // Both windows must be shown and the events pumped before a command arranges them, so that the
    // geometry compared below belongs to windows already laid out.
    a->show();
    b->show();
    p.pump();

    p.send(app::kCmdTile);
    // Tiled side by side or one above the other, never on top of each other.
    EXPECT_FALSE(a->geometry().intersects(b->geometry()));
    p.send(app::kCmdCascade);
    EXPECT_NE(a->pos(), b->pos());

    // The window list: 4100 is the first window, 4101 the second.
    mdi->setActiveSubWindow(a);
    p.send(platform::qt::kFirstWindowListCommand + 1);
    EXPECT_EQ(mdi->activeSubWindow(), b);
    EXPECT_EQ(p.app().active_browse, b);
    QMenu *window = p.app().frame->menu().top[4];
    // Nobody opens the menu in this test, so the signal that precedes its showing is emitted by
    // hand. The entries are read only afterwards; they are numbered from 1 although the command
    // offsets start at 0.
    emit window->aboutToShow();
    QStringList texts;
    for (QAction *act : window->actions())
        texts << act->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("&1 CUSTOMER")));
    EXPECT_TRUE(texts.contains(QStringLiteral("&2 ORDERS")));

    // Minimized windows line up along the bottom of the client.
    a->showMinimized();
    b->showMinimized();
    p.send(app::kCmdArrangeIcons);
    EXPECT_EQ(a->geometry().bottom(), b->geometry().bottom());
    EXPECT_EQ(a->geometry().bottom(), mdi->viewport()->rect().bottom());
    EXPECT_FALSE(a->geometry().intersects(b->geometry()));
}

TEST(FrameWindows, EscapeSetsTheAbortFlag) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and the flag can be read right after it.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(p.app().frame, &esc);
    EXPECT_TRUE(p.app().abort);
}

TEST(FrameWindows, CommandWithoutMenuItemShowsItsMessage) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.answer({TESS_IDOK});
    p.send(app::kCmdNotImplemented);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Sorry! This option is not implemented yet"));
    EXPECT_EQ(p.boxes()[0].icon, QStringLiteral("information"));
}

}  // namespace
}  // namespace tess::test
