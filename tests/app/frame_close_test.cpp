// Exit, the close box and New all go through the save question.
#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "platform/qt/mdi_frame.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

// The question for an environment that has no file yet; with a file, its name takes the place of
// "(Untitled)", as the test of New shows.
const QString kQuestion = QStringLiteral("File (Untitled) has been changed. Save it");

TEST(FrameClose, ExitAsksToSaveAndCancelKeepsTheProgram) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    int closed = 0;
    // Counts how often the run is closed: that must wait until the question is settled, so Cancel
    // leaves it at 0 and No brings it to 1.
    p.app().parts.close_run = [&](app::AppState &) { ++closed; };
    p.app().dirty = true;
    p.answer({TESS_IDCANCEL});
    p.send(app::kCmdExit);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, kQuestion);
    EXPECT_EQ(p.boxes()[0].icon, QStringLiteral("exclamation"));
    EXPECT_EQ(p.boxes()[0].buttons.size(), 3);
    EXPECT_FALSE(p.quit_posted());
    EXPECT_TRUE(p.app().frame->isVisible());
    EXPECT_EQ(closed, 0);

    // Cancel left the dirty flag set, so the second Exit asks again. No drops the changes, clears
    // the flag and lets the program end.
    p.answer({TESS_IDNO});
    p.send(app::kCmdExit);
    EXPECT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(p.quit_posted());
    EXPECT_FALSE(p.app().frame->isVisible());
    EXPECT_FALSE(p.app().dirty);
}

TEST(FrameClose, CloseBoxAsksToSave) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().dirty = true;
    p.answer({TESS_IDCANCEL});
    // QWidget::close() delivers a close event, the same way in as the close box, without the Exit
    // command.
    p.app().frame->close();
    p.pump();
    EXPECT_EQ(p.boxes().size(), 1u);
    EXPECT_TRUE(p.app().frame->isVisible());
    EXPECT_FALSE(p.quit_posted());

    p.answer({TESS_IDNO});
    p.app().frame->close();
    p.pump();
    EXPECT_EQ(p.boxes().size(), 2u);
    EXPECT_FALSE(p.app().frame->isVisible());
    EXPECT_TRUE(p.quit_posted());
}

TEST(FrameClose, UnchangedEnvironmentClosesWithoutAQuestion) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // The dirty flag was never set, so no answer is queued and no box may appear.
    p.app().frame->close();
    p.pump();
    EXPECT_TRUE(p.boxes().empty());
    EXPECT_TRUE(p.quit_posted());
}

TEST(FrameClose, YesThenCancelledSaveKeepsTheChanges) {
    // Yes for an untitled environment opens Save As; cancelling it must not
    // end the program and lose what was changed.
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    p.app().dirty = true;
    p.answer({TESS_IDYES});
    p.app().frame->close();
    p.pump();
    EXPECT_TRUE(p.app().frame->isVisible());
    EXPECT_TRUE(p.app().dirty);

    int saved = 0;
    // A Save As that succeeds: it clears the flag and returns 1, and with that the close goes
    // through.
    p.app().parts.save_as_dialog = [&](app::AppState &a) {
        ++saved;
        a.dirty = false;
        return 1;
    };
    p.answer({TESS_IDYES});
    p.app().frame->close();
    p.pump();
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(p.quit_posted());
}

TEST(FrameClose, CloseIsRefusedWhileOutputIsActive) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // The flag for changes is left unset, so the refusal can come only from the active output, and
    // it happens without a box.
    p.app().output_active = true;
    p.app().frame->close();
    p.pump();
    EXPECT_TRUE(p.app().frame->isVisible());
    EXPECT_TRUE(p.boxes().empty());
}

TEST(FrameClose, NewDiscardsTheEnvironmentAfterTheQuestion) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // One blank entry is enough to show whether New kept the environment or emptied it.
    p.app().env.databases.emplace_back();
    p.app().file_name = QStringLiteral("SALES.TPR");
    p.app().dirty = true;
    p.answer({TESS_IDCANCEL});
    p.send(app::kCmdNew);
    EXPECT_EQ(p.app().env.databases.size(), 1u);
    p.answer({TESS_IDNO});
    p.send(app::kCmdNew);
    EXPECT_TRUE(p.app().env.databases.empty());
    // New also drops the file name, so the title no longer shows SALES.TPR.
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - (Untitled)"));
    ASSERT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("File SALES.TPR has been changed. Save it"));
}

}  // namespace
}  // namespace tess::test
