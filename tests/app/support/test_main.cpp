// Entry point of the program's test binary: widgets need a QApplication, and
// tests must run without a display, so the offscreen platform is forced
// unless the caller chose another one.  The program's own settings file
// (the frame's place, the recent files) goes to a directory of this run,
// never to the user's configuration nor to another test's.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char **argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir config;
    if (config.isValid())
        setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
