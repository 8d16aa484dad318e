// Entry point of the program's test binary: widgets need a QApplication, and
// tests must run without a display, so the offscreen platform is forced
// unless the caller chose another one.
#include <gtest/gtest.h>
#include <QApplication>

#include <cstdlib>

int main(int argc, char **argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
