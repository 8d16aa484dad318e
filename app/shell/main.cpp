// The program's entry point.
#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>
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

// The version the About box shows.
constexpr const char *kVersion = "1.0";

void print_usage(const char *program) {
    std::printf(
        "Usage: %s [OPTION] [ENVIRONMENT.TPR]\n"
        "Tessary: browse, edit, total and report dBASE III tables (.dbf with\n"
        ".ntx indexes and .dbt memos) kept together as an environment (.TPR).\n"
        "\n"
        "  ENVIRONMENT.TPR  an environment file, loaded and run at start-up\n"
        "  -h, --help       show this text and end\n"
        "  -v, --version    show the program's version and end\n"
        "\n"
        "Settings are read from the [Tessary] section of the profile,\n"
        "$TESSARY_PROFILE or else ~/.config/tessary/win.ini, which the program\n"
        "never writes; the frame's size and place and the recent files are kept\n"
        "in ~/.config/tessary/tessary.conf.  The manual lies beside the program,\n"
        "in manual/index.html.\n",
        program);
}

// The options answer on the terminal without a window; anything else is
// left to Qt (-platform, -display ...) and the program.  Returns the exit code when an option answered.
std::optional<int> terminal_option(int argc, char **argv) {
    if (argc < 2)
        return std::nullopt;
    const std::string arg = argv[1];
    if (arg == "--help" || arg == "-h") {
        print_usage(argv[0]);
        return 0;
    }
    if (arg == "--version" || arg == "-v") {
        std::printf("tessary %s\n", kVersion);
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char **argv) {
    if (const std::optional<int> code = terminal_option(argc, argv))
        return *code;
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
