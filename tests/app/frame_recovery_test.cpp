// An engine error inside a command: the report's Yes lets the command go
// on; No ends the command, closes the run and returns to the message loop
// with the environment still defined.
#include <QTimer>

#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "language/parser_env.h"
#include "support/running_program.h"
#include "tessdb.h"

namespace tess::test {
namespace {

constexpr int kTestCommand = 214;

struct RecoveryFixture : RunningProgram {
    int reached_after_error = 0;

    void SetUp() override {
        RunningProgram::SetUp();
        p.app().running = 0;
        p.app().busy = 0;
        // A command that makes the engine fail: area -1 is out of range.
        app::set_command_handler(p.app(), kTestCommand, [this](app::AppState &a, int) {
            a.running = 1;
            a.busy = 2;
            DBSELECTDLL(a.engine, -1);
            ++reached_after_error;
        });
    }
};

TEST_F(RecoveryFixture, AnsweredNoReturnsToTheLoopWithTheEnvironmentIntact) {
    p.answer({TESS_IDNO});
    p.send(kTestCommand);
    ASSERT_EQ(p.boxes().size(), 1u);
    const auto &box = p.boxes().front();
    EXPECT_EQ(box.caption, QStringLiteral("Tessary"));
    EXPECT_EQ(box.icon, QStringLiteral("question"));
    EXPECT_EQ(box.buttons.size(), 2);
    EXPECT_TRUE(box.text.contains(QStringLiteral("Continue running the program")));
    // The command was abandoned at the failure, the run closed; the
    // definition survives, and the engine is as the program left it.
    EXPECT_EQ(reached_after_error, 0);
    expect_recovered(1);
    EXPECT_TRUE(p.item(app::kCmdRun).exists);

    // The message loop goes on: a command queued after the failure runs,
    // and the same failure can be recovered from again.
    int later = 0;
    app::set_command_handler(p.app(), app::kCmdTile, [&](app::AppState &, int) { ++later; });
    QTimer::singleShot(0, [&] { app::dispatch_command(p.app(), app::kCmdTile); });
    p.pump();
    EXPECT_EQ(later, 1);
    p.answer({TESS_IDNO});
    p.send(kTestCommand);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(p.unexpected_boxes(), 0);
}

TEST_F(RecoveryFixture, AnsweredYesLetsTheCommandGoOn) {
    p.answer({TESS_IDYES});
    p.send(kTestCommand);
    EXPECT_EQ(reached_after_error, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(DBGETRESULTDLL(p.app().engine), 68);
}

TEST_F(RecoveryFixture, FailureInsideADialogEndsTheDialogAndTheCommand) {
    // The About box's Ok button made to fail: the unwind leaves Qt's
    // dialog loop first and is caught by the dispatcher after it.
    p.on_dialogs({[&](platform::qt::TemplateDialog &d) {
        EXPECT_TRUE(p.app().in_dialog);
        DBSELECTDLL(p.app().engine, 99);
        d.end(1);
    }});
    p.answer({TESS_IDNO});
    p.send(app::kCmdAbout);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(p.app().in_dialog);
    // The status text of before the dialog is back.
    EXPECT_EQ(p.status_text(), QStringLiteral("Use mouse or press ALT and the underlined character"));
    EXPECT_EQ(p.app().env.databases.size(), 1u);
}

}  // namespace
}  // namespace tess::test

namespace tess::test {
namespace {

// A failure in the middle of an evaluation leaves the parser locked with
// items on its stack; recovery resets it so the next compile starts clean.
TEST_F(RecoveryFixture, RecoveryResetsTheParser) {
    app::set_command_handler(p.app(), kTestCommand, [](app::AppState &a, int) {
        TessParserEnv *env = DBPARSERLOCKENV(a.parser_env);
        DBPARSERPUSHNUMBER(env, 1.5, 1);
        DBPARSERPUSHNUMBER(env, 2.5, 1);
        DBSELECTDLL(a.engine, -1);
    });
    p.answer({TESS_IDNO});
    p.send(kTestCommand);
    TessParserEnv *env = DBPARSERLOCKENV(p.app().parser_env);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->stack_count, 0);
    EXPECT_EQ(env->locks, 1);  // only the lock just taken
    DBPARSERUNLOCKENV(p.app().parser_env);
}

}  // namespace
}  // namespace tess::test
