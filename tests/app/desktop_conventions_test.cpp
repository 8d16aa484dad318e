// What the program does as a desktop program: the frame's size and place
// remembered, the recent environments in the File menu, an environment
// file dropped on the frame, the manual opened by the help commands, and
// --help and --version answered on the terminal.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/shell/commands.h"
#include "app/shell/desktop_settings.h"
#include "app/shell/help_manual.h"
#include "app/shell/recent_files.h"
#include "platform/qt/mdi_frame.h"
#include "support/fixtures.h"
#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {
namespace {

// A settings directory of the test's own, and a program whose loads and
// runs are counted instead of reading files.
struct Desktop : ::testing::Test {
    TempDir config;
    std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    std::vector<std::string> loads;
    int runs = 0;

    void SetUp() override { setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }
    void TearDown() override {
        if (saved.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    }

    app::StartOptions counting() {
        app::StartOptions o;
        o.install_parts = [this](app::AppState &a) {
            a.parts.load_environment = [this](app::AppState &s, const std::string &path) {
                loads.push_back(path);
                s.file_path = path;
                return true;
            };
            a.parts.run = [this](app::AppState &) { ++runs; };
        };
        return o;
    }
};

// The File menu's entries between the separator after "Pack &Memos" and
// "E&xit".
QStringList recent_entries(app::AppState &a) {
    QStringList out;
    for (QAction *act : a.frame->menu().top[0]->actions())
        if (act->data().toInt() >= app::kCmdFirstRecentFile && act->data().toInt() < app::kCmdFirstRecentFile + 10)
            out << act->text();
    return out;
}

TEST(DesktopRules, InitialFrameFitsTheScreen) {
    struct Case {
        QRect available, frame;
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {128, 102, 1024, 819}},
        // At least 640 by 480 where there is room, the whole area where not.
        {{0, 0, 800, 600}, {80, 60, 640, 480}},
        {{0, 0, 600, 400}, {0, 0, 600, 400}},
        // A second screen, and a panel along the top.
        {{1920, 32, 1920, 1048}, {2112, 137, 1536, 838}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app::initial_frame_rect(c.available), c.frame) << c.available.width();
}

TEST(DesktopRules, RecentListNewestFirstOnceAndCut) {
    QStringList l;
    for (const char *f : {"/a.tpr", "/b.tpr", "/c.tpr", "/a.tpr", "/d.tpr", "/e.tpr", ""})
        l = app::add_recent_file(l, QString::fromLatin1(f));
    EXPECT_EQ(l, (QStringList{"/e.tpr", "/d.tpr", "/a.tpr", "/c.tpr"}));
    EXPECT_EQ(l.size(), app::kRecentFilesMax);
}

TEST_F(Desktop, FrameSizeAndPlaceAreRememberedInTheProgramsOwnFile) {
    QRect first;
    {
        ProgramDriver p;
        ASSERT_TRUE(p.started());
        // Nothing remembered: the initial place on this screen.
        first = p.app().frame->geometry();
        EXPECT_EQ(first, app::initial_frame_rect(p.app().frame->screen()->availableGeometry()));
        p.app().frame->setGeometry(30, 40, 500, 360);
    }
    const QString file = app::desktop_settings_path();
    EXPECT_EQ(file, QString::fromStdString(config.file("tessary/tessary.conf")));
    EXPECT_TRUE(QFileInfo::exists(file));
    {
        ProgramDriver p;
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.app().frame->geometry(), QRect(30, 40, 500, 360));
    }
    // The profile, which the program only reads, is not where it went.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(config.file("tessary/win.ini"))));
}

TEST_F(Desktop, LoadedEnvironmentsAreListedAndReopened) {
    TempDir files;
    const std::string sales = files.file("SALES.TPR"), stock = files.file("STOCK.TPR");
    write_file(sales, "x");
    write_file(stock, "x");
    {
        ProgramDriver p({sales}, counting());
        ASSERT_TRUE(p.started());
        EXPECT_EQ(recent_entries(p.app()), QStringList{QStringLiteral("&1 ") + QString::fromStdString(sales)});
        app::open_environment_file(p.app(), stock);
        EXPECT_EQ(loads.size(), 2u);
        EXPECT_EQ(runs, 2);
        const QStringList entries = recent_entries(p.app());
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(entries[0].startsWith(QStringLiteral("&1 ")) && entries[0].endsWith(QStringLiteral("STOCK.TPR")));
        EXPECT_TRUE(entries[1].startsWith(QStringLiteral("&2 ")) && entries[1].endsWith(QStringLiteral("SALES.TPR")));
        // The entries come before Exit, and hovering one shows its path.
        QMenu *file = p.app().frame->menu().top[0];
        const QList<QAction *> actions = file->actions();
        EXPECT_EQ(actions.back()->data().toInt(), app::kCmdExit);
        EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
        for (QAction *a : actions)
            if (a->data().toInt() == app::kCmdFirstRecentFile + 1) {
                emit file->hovered(a);
                EXPECT_EQ(p.status_text(), QString::fromStdString(sales));
            }
    }
    {
        // The next run lists them, and an entry opens its file and runs it.
        ProgramDriver p({}, counting());
        ASSERT_TRUE(p.started());
        EXPECT_EQ(recent_entries(p.app()).size(), 2);
        p.send(app::kCmdFirstRecentFile + 1);
        ASSERT_EQ(loads.size(), 3u);
        EXPECT_EQ(loads.back(), sales);
        EXPECT_EQ(runs, 3);
        EXPECT_TRUE(recent_entries(p.app())[0].endsWith(QStringLiteral("SALES.TPR")));
        // A file that has gone since leaves the list when chosen.
        std::remove(stock.c_str());
        p.send(app::kCmdFirstRecentFile + 1);
        EXPECT_EQ(recent_entries(p.app()).size(), 1);
    }
}

TEST_F(Desktop, AnEnvironmentFileDroppedOnTheFrameOpensAsByOpen) {
    ProgramDriver p({}, counting());
    ASSERT_TRUE(p.started());
    platform::qt::MdiFrame *frame = p.app().frame;
    auto drop = [&](const QStringList &files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &dropped);
        p.pump();
        return dropped.isAccepted();
    };
    // Files that open nothing: the frame does not take them.
    EXPECT_FALSE(drop({QStringLiteral("/data/notes.txt"), QStringLiteral("/data/CUSTOMER.NTX")}));
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(drop({QStringLiteral("/data/notes.txt"), QStringLiteral("/data/Sales.tpr")}));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "/data/Sales.tpr");
    EXPECT_EQ(runs, 1);
    // A changed environment is asked about first; Cancel opens nothing.
    p.app().dirty = true;
    p.app().env.databases.emplace_back();
    p.answer({TESS_IDCANCEL});
    EXPECT_TRUE(drop({QStringLiteral("/data/OTHER.TPR")}));
    EXPECT_EQ(p.boxes().size(), 1u);
    EXPECT_EQ(loads.size(), 1u);
}

// The commands of help open the manual's pages, which lie beside the
// program in the build tree.
TEST(HelpManual, CommandsOpenTheirPagesOfTheManual) {
    ProgramDriver p;
    ASSERT_TRUE(p.started());
    // The rule: the program's directory and string 140.
    EXPECT_EQ(p.app().help_path, QCoreApplication::applicationDirPath() + QStringLiteral("/manual/index.html"));
    const QString manual = QFileInfo(QStringLiteral(TESSARY_BINARY)).absolutePath() + QStringLiteral("/manual");
    p.app().help_path = manual + QStringLiteral("/index.html");
    std::vector<QUrl> opened;
    bool browser = true;
    app::set_url_opener([&](const QUrl &u) {
        opened.push_back(u);
        return browser;
    });
    const std::pair<int, const char *> pages[] = {
        {app::kCmdHelpIndex, "index.html"},
        {app::kCmdHelpKeys, "keys.html"},
        {app::kCmdHelpOnHelp, "using-the-manual.html"},
    };
    for (const auto &[command, page] : pages) {
        p.send(command);
        ASSERT_FALSE(opened.empty()) << page;
        EXPECT_EQ(opened.back(), QUrl::fromLocalFile(manual + u'/' + QString::fromLatin1(page)));
        EXPECT_TRUE(QFileInfo::exists(opened.back().toLocalFile())) << page;
    }
    EXPECT_TRUE(p.boxes().empty());
    // F1 opens the index.
    opened.clear();
    QTest::keyClick(p.app().frame, Qt::Key_F1);
    p.pump();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fileName(), QStringLiteral("index.html"));
    // No browser, and no manual: said so.
    browser = false;
    p.answer({TESS_IDOK, TESS_IDOK});
    p.send(app::kCmdHelpIndex);
    p.app().help_path = QStringLiteral("/nowhere/manual/index.html");
    p.send(app::kCmdHelpKeys);
    ASSERT_EQ(p.boxes().size(), 2u);
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("No web browser could be started to show %1/index.html").arg(manual));
    EXPECT_EQ(p.boxes()[1].text, QStringLiteral("File /nowhere/manual/keys.html not found"));
    EXPECT_EQ(opened.size(), 2u);
    app::set_url_opener(nullptr);
}

// Every entry of the language's built-in table has its row in the
// manual's page of functions, in the table's order.
TEST(HelpManual, FunctionsPageDescribesEveryBuiltIn) {
    auto read = [](const char *path) {
        QFile f(QString::fromLatin1(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        return QString::fromUtf8(f.readAll());
    };
    const QString table = read(TESS_SOURCE_DIR "/language/builtin_table.cpp");
    const QString page = read(TESS_SOURCE_DIR "/docs/manual/functions.html");
    static const QRegularExpression entry(QString::fromLatin1("\\{\"([A-Z]+)\", (\\w+), "));
    int n = 0;
    for (auto it = entry.globalMatch(table); it.hasNext(); ++n) {
        const QString name = it.next().captured(1);
        const QRegularExpression row(QStringLiteral("<tr id=\"fn%1\"><td>%1</td><td><code>%2\\(").arg(n).arg(name));
        EXPECT_TRUE(row.match(page).hasMatch()) << n << " " << name.toStdString();
    }
    EXPECT_EQ(n, 106);
}

QProcessEnvironment without_display() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    return env;
}

TEST(CommandLine, HelpAndVersionAnswerWithoutAWindow) {
    struct Case {
        const char *arg;
        const char *starts;
    };
    for (const Case &c : {Case{"--version", "tessary 1.0\n"}, Case{"-v", "tessary 1.0\n"}, Case{"--help", "Usage: "},
                          Case{"-h", "Usage: "}}) {
        QProcess proc;
        proc.setProcessEnvironment(without_display());
        proc.start(QStringLiteral(TESSARY_BINARY), {QString::fromLatin1(c.arg)});
        ASSERT_TRUE(proc.waitForFinished(20000)) << c.arg;
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 0) << c.arg;
        const QString out = QString::fromLocal8Bit(proc.readAllStandardOutput());
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(c.starts))) << c.arg << ": " << out.toStdString();
        EXPECT_TRUE(proc.readAllStandardError().isEmpty()) << c.arg;
    }
    // Anything else still needs a display.
    QProcess proc;
    proc.setProcessEnvironment(without_display());
    proc.start(QStringLiteral(TESSARY_BINARY), {QStringLiteral("SALES.TPR")});
    ASSERT_TRUE(proc.waitForFinished(20000));
    EXPECT_EQ(proc.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(proc.readAllStandardError()).contains(QStringLiteral("no display")));
}

}  // namespace
}  // namespace tess::test
