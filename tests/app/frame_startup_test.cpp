// Start-up in its order, and what it leaves behind: the frame with its
// menu bar and status line, the engine with the profile's settings, the
// program's parser environment and the main recovery point.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "app/environment/environment_file.h"
#include "app/shell/commands.h"
#include "app/shell/status_line.h"
#include "platform/platform.h"
#include "platform/qt/mdi_frame.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

QWidget *logo_of(app::AppState &app) {
    return app.frame ? app.frame->findChild<QWidget *>(QStringLiteral("logo")) : nullptr;
}

TEST(FrameStartup, FrameEngineParserAndRecoveryPoint) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    app::AppState &a = p.app();
    EXPECT_TRUE(a.frame->isVisible());
    EXPECT_EQ(p.title(), QStringLiteral("Tessary - (Untitled)"));
    EXPECT_EQ(p.status_text(), QStringLiteral("Use mouse or press ALT and the underlined character"));
    ASSERT_NE(a.engine, 0);
    EXPECT_EQ(DBGETPARSERENVDLL(a.engine), a.parser_env);
    EXPECT_EQ(DBGETCATCHDLL(a.engine), a.recovery);
    char caption[65] = {};
    DBGETCAPTIONDLL(a.engine, caption);
    EXPECT_STREQ(caption, "Tessary");
    // Shared use and error messages on, skip deleted off, odometer 100.
    EXPECT_EQ(DBGETDLL(a.engine, TESS_SET_SHARED), 1);
    EXPECT_EQ(DBGETDLL(a.engine, TESS_SET_SHOW_ERRORS), 1);
    EXPECT_EQ(DBGETDLL(a.engine, TESS_SET_SKIP_DELETED), 0);
    EXPECT_EQ(DBGETDLL(a.engine, TESS_SET_ODOMETER_STEP), 100);
    EXPECT_NE(DBGETDLL(a.engine, TESS_SET_OWNER_WINDOW), 0);
    // The environment file's version from strings 155 and 156.
    EXPECT_EQ(a.format_major, 2);
    EXPECT_EQ(a.format_minor, 0);
    EXPECT_EQ(a.messages.at(114), QStringLiteral("TRUE "));
    // The status line: 10-point Helv (or its stand-in) when the profile
    // says nothing, along the bottom.
    EXPECT_EQ(a.status_font_face, QStringLiteral("Helv"));
    EXPECT_EQ(a.status_line->font().pointSize(), 10);
    EXPECT_EQ(a.status_line->height(), a.frame->menu_bar_height() + 1);
    EXPECT_TRUE(a.libraries.empty());
    // No file named: the logo shows.
    EXPECT_NE(logo_of(a), nullptr);
    EXPECT_GE(a.mm_width, 1);
}

TEST(FrameStartup, ProfileSettingsReachEngineAndStatusLine) {
    TempDir dir;
    write_file(dir.file("win.ini"),
               "[tessary]\nOdometer=250\nStatusFont=Courier\nStatusPointSize=14\nLibrary=2\nLibrary1=one.so\n");
    setenv("TESSARY_PROFILE", dir.file("win.ini").c_str(), 1);
    platform::profile_reload();
    {
        ProgramDriver p;
        ASSERT_TRUE(p.started());
        EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_ODOMETER_STEP), 250);
        EXPECT_EQ(p.app().status_font_face, QStringLiteral("Courier"));
        EXPECT_EQ(p.app().status_line->font().pointSize(), 14);
        // "Library" = 2 with only "Library1" given: the second name is empty.
        ASSERT_EQ(p.app().libraries.size(), 2u);
        EXPECT_EQ(p.app().libraries[0], "one.so");
        EXPECT_EQ(p.app().libraries[1], "");
    }
    unsetenv("TESSARY_PROFILE");
    platform::profile_reload();
}

TEST(FrameStartup, WithoutFileLockingTheProgramRefusesToStart) {
    app::StartOptions options;
    options.lock_probe = [] { return platform::qt::LockProbe::Missing; };
    ProgramDriver p({}, options);
    EXPECT_FALSE(p.started());
    EXPECT_EQ(p.app().frame, nullptr);
    ASSERT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("You have to load SHARE.EXE before starting WINDOWS."));
    EXPECT_EQ(p.boxes()[0].icon, QStringLiteral("stop"));
    EXPECT_TRUE(p.boxes()[0].system_modal);
    EXPECT_EQ(p.boxes()[0].caption, QStringLiteral("Tessary"));
}

TEST(FrameStartup, OtherLockFailuresAreNotTheProbesBusiness) {
    app::StartOptions options;
    options.lock_probe = [] { return platform::qt::LockProbe::OtherFailure; };
    ProgramDriver p({}, options);
    EXPECT_TRUE(p.started());
    EXPECT_TRUE(p.boxes().empty());
    EXPECT_EQ(platform::qt::classify_lock_failure(ENOSYS), platform::qt::LockProbe::Missing);
    // This machine has the locks the engine relies on.
    EXPECT_NE(platform::qt::probe_byte_range_locking(), platform::qt::LockProbe::Missing);
    EXPECT_EQ(platform::qt::classify_lock_failure(EAGAIN), platform::qt::LockProbe::OtherFailure);
    EXPECT_EQ(platform::qt::classify_lock_failure(EBADF), platform::qt::LockProbe::OtherFailure);
}

TEST(FrameStartup, CommandLineFileLoadsAndRunsOnceWithoutLogo) {
    int loads = 0, runs = 0;
    std::string loaded;
    app::StartOptions options;
    options.install_parts = [&](app::AppState &a) {
        a.parts.load_environment = [&](app::AppState &, const std::string &path) {
            ++loads;
            loaded = path;
            return true;
        };
        a.parts.run = [&](app::AppState &s) {
            ++runs;
            // The run fails: the recovery must not load the file again.
            if (runs == 1)
                DBSELECTDLL(s.engine, -1);
        };
    };
    // The run's error report is answered No: back to the loop.
    ProgramDriver p({"SALES.TPR"}, options, {TESS_IDNO});
    ASSERT_TRUE(p.started());
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(loaded, "SALES.TPR");
    EXPECT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(logo_of(p.app()), nullptr);
    // A later engine error answered No does not load the file again.
    app::set_command_handler(p.app(), app::kCmdEvaluate, [](app::AppState &s, int) { DBSELECTDLL(s.engine, -1); });
    p.answer({TESS_IDNO});
    p.send(app::kCmdEvaluate);
    EXPECT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(runs, 1);
}

TEST(FrameStartup, CommandLineEnvironmentFileIsLoaded) {
    TempDir dir;
    const std::string file = dir.file("SALES.TPR");
    {
        app::Environment env;
        env.databases.emplace_back();
        env.databases.back().alias.set("CUSTOMER");
        // The file is run once loaded: its table is there to open.
        env.databases.back().table.set("CUSTOMER.DBF");
        write_rows(dir.file("CUSTOMER.DBF"), {{"NAME", 'C', 10}}, {{"Smith"}});
        app::EnvironmentFileState state;
        state.untitled = "(Untitled)";
        state.name = state.untitled;
        ASSERT_EQ(app::save_environment(env, state, {}, file, true), 1);
    }
    ProgramDriver p({file});
    ASSERT_TRUE(p.started());
    ASSERT_EQ(p.app().env.databases.size(), 1u);
    EXPECT_EQ(p.app().env.databases[0].alias.str(), "CUSTOMER");
    EXPECT_TRUE(p.title().endsWith(QStringLiteral("SALES.TPR"), Qt::CaseInsensitive)) << p.title().toStdString();
    EXPECT_FALSE(p.app().dirty);
    EXPECT_TRUE(p.boxes().empty());

    // A file that is not there: the load's own message, nothing defined.
    ProgramDriver missing({dir.file("NONE.TPR")}, {}, {TESS_IDOK});
    ASSERT_TRUE(missing.started());
    ASSERT_EQ(missing.boxes().size(), 1u);
    EXPECT_TRUE(missing.boxes()[0].text.endsWith(QStringLiteral("not found")));
    EXPECT_TRUE(missing.app().env.databases.empty());
    EXPECT_EQ(missing.title(), QStringLiteral("Tessary - (Untitled)"));
}

TEST(FrameStartup, ShutdownEndsTheEngine) {
    auto p = std::make_unique<ProgramDriver>();
    ASSERT_TRUE(p->started());
    const uint16_t engine = p->app().engine;
    ASSERT_NE(engine, 0);
    app::shutdown_program(p->app());
    EXPECT_EQ(p->app().engine, 0);
    EXPECT_EQ(p->app().frame, nullptr);
    // The handle is gone: inquiries answer as for no instance.
    EXPECT_EQ(DBGETRESULTDLL(engine), 64);
    p.reset();
}

}  // namespace
}  // namespace tess::test
