// The program's entry point.
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/startup.h"

namespace {

bool no_display() {
    auto empty = [](const char *v) { return !v || !*v; };
    return empty(std::getenv("DISPLAY")) && empty(std::getenv("WAYLAND_DISPLAY")) &&
           empty(std::getenv("QT_QPA_PLATFORM"));
}

// TESSARY_SCREENSHOT=file.png saves a picture of the frame once the logo
// has gone and ends the program: how the documentation's screenshots are
// taken under a virtual display.
void schedule_screenshot() {
    const char *path = std::getenv("TESSARY_SCREENSHOT");
    if (!path || !*path)
        return;
    const QString file = QString::fromLocal8Bit(path);
    QTimer::singleShot(4500, [file] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *frame = qobject_cast<QMainWindow *>(w); frame && frame->isVisible()) {
                if (!frame->grab().save(file))
                    std::fprintf(stderr, "tessary: cannot write %s\n", qPrintable(file));
                break;
            }
        QApplication::exit(0);
    });
}

}  // namespace

int main(int argc, char **argv) {
    if (no_display()) {
        std::fprintf(stderr,
                     "tessary: no display is available.  Run it under a virtual one:\n"
                     "  xvfb-run -a -s \"-screen 0 1024x768x24\" %s [environment.tpr]\n",
                     argv[0]);
        return 1;
    }
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    std::vector<std::string> args;
    // At most one argument: the environment file to load and run.
    if (argc > 1)
        args.emplace_back(argv[1]);
    schedule_screenshot();
    return tess::app::run_program(args);
}
