#include "app/shell/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

#include "app/browse/browse_window.h"
#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/functions_dialog.h"
#include "app/dialogs/zoom_editor.h"
#include "app/navigation/navigation.h"
#include "app/navigation/table_environment.h"
#include "app/output/output_job.h"
#include "app/reports/report_dialogs.h"
#include "app/reports/report_print.h"
#include "app/run/run.h"
#include "app/scripting/host_functions.h"
#include "app/shell/commands.h"
#include "app/shell/file_hooks.h"
#include "app/shell/frame_window.h"
#include "app/shell/help_manual.h"
#include "app/shell/host_callbacks.h"
#include "app/shell/logo_window.h"
#include "app/shell/messages.h"
#include "app/shell/recent_files.h"
#include "app/shell/recovery.h"
#include "app/shell/settings.h"
#include "app/shell/status_line.h"
#include "app/totals/total_dialogs.h"
#include "app/totals/total_options.h"
#include "app/listing/print_source.h"
#include "app/transfer/transfer.h"
#include "app/userdialogs/attach_dialog.h"
#include "app/utilities/record_set.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_template.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"
#include "platform/qt/ui_services.h"
#include "platform/qt/window_handles.h"
#include "platform/qt/window_styles.h"
#include "tessdb.h"

// The resources live in the program's static library, where nothing
// would pull their object in: they are registered by name.
static void register_tessary_resources() { Q_INIT_RESOURCE(tessary); }

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::load_string;
using platform::qt::to_ansi;

// The messages that start-up loads once for everybody.
constexpr int kMessagesAtStart[] = {102, 113, 114, 115, 116, 117, 123, 128, 130, 150};

bool load_resources() {
    register_resources();
    QString error;
    if (!platform::qt::load_string_table(QString(), &error) ||
        !platform::qt::load_dialog_templates(QString(), &error)) {
        std::fprintf(stderr, "tessary: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The manual's index file beside the program: the program's directory
// (cut after the last "\\", "/" or ":") and string 140.  The path is an
// ordinary text here, with no fixed buffer to overflow, so a long
// directory keeps its manual.
QString help_file_path() {
    const QString program = QCoreApplication::applicationFilePath();
    qsizetype cut = program.size();
    while (cut > 0 && program[cut - 1] != u'/' && program[cut - 1] != u'\\' && program[cut - 1] != u':')
        --cut;
    return program.left(cut) + load_string(140);
}

bool initialise(AppState &app, const StartOptions &options) {
    // The application name and the rest of the program's texts.
    if (!load_resources())
        return false;
    app.app_name = load_string(100).left(64);
    // Tables hold their share modes and locks on descriptors that may not
    // be closed to stay under the limit: let the process hold as many as
    // it may.
    platform::raise_file_limit();
    // File sharing must be there, or tables shared with other programs
    // would be damaged.
    if (options.lock_probe && options.lock_probe() == platform::qt::LockProbe::Missing) {
        show_message(app, 196, TESS_MB_OK | TESS_MB_ICONHAND | platform::qt::MB_SYSTEMMODAL);
        return false;
    }
    // The library's message boxes and progress window are Qt's from here on.
    TESSSETUIDLL(&platform::qt::qt_ui_services());
    // The environment file's format version.
    app.format_major = load_string(155).toInt();
    app.format_minor = load_string(156).toInt();
    // Messages, names.
    for (int n : kMessagesAtStart)
        app.messages[n] = load_string(n);
    app.untitled = load_string(101);
    app.class_base = load_string(112);
    app.file_name = app.untitled;
    // Nothing defined, nothing running.
    app.env = Environment{};
    app.running = 0;
    app.dirty = false;
    app.busy = 0;
    // The profile's settings; the first one given to the engine
    // creates it.
    if (!ensure_engine(app))
        return false;
    const ProfileSettings settings = read_profile_settings(app.app_name, DBGETDLL(app.engine, TESS_SET_ODOMETER_STEP));
    DBSETDLL(app.engine, TESS_SET_SKIP_DELETED, int16_t(settings.skip_deleted));
    DBSETDLL(app.engine, TESS_SET_ODOMETER_STEP, int16_t(settings.odometer));
    app.libraries = settings.libraries;
    app.status_font_face = settings.status_font_face;
    app.status_point_size = settings.status_point_size;
    // Help file path and the logo's size.
    app.help_path = help_file_path();
    const QPixmap logo(QStringLiteral(":/logo.png"));
    app.logo_width = logo.isNull() ? 0 : logo.width();
    app.logo_height = logo.isNull() ? 0 : logo.height();
    return true;
}

void measure_device(AppState &app) {
    const QScreen *screen = app.frame ? app.frame->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    app.inch_width = std::max(1, int(dpi + 0.5));
    app.mm_width = std::max(1, int(dpi / 25.4 + 0.5));
}

}  // namespace

void register_resources() { register_tessary_resources(); }

uint16_t ensure_engine(AppState &app) {
    if (!app.engine) {
        uint16_t h = 0;
        // 64 areas and 20 cache pages unless changed before, local numbers,
        // shared use and error messages on.
        if (DBINITDLL(app.pending.area_count, 0, 1, 0, app.pending.cache_pages, 1, 1, &h) == 0)
            app.engine = h;
    }
    return app.engine;
}

bool start_program(AppState &app, const std::vector<std::string> &args, const StartOptions &options) {
    if (!args.empty())
        app.command_line_file = args.front();
    // Resources, names, the profile's settings and the engine.
    if (!initialise(app, options))
        return false;
    install_frame_commands(app);
    install_file_hooks(app);
    install_database_dialogs(app);
    install_navigation_commands(app, run_user_key_dialog);
    install_browse_parts(app);
    install_run(app, {create_browse_window, destroy_browse_window});
    install_help_commands(app);
    install_zoom_editor_hook(app);
    install_record_set_commands(app, refill);
    install_transfer_commands(app, refill);
    install_print_source(app);
    install_user_dialogs(app);
    install_report_definitions(app);
    install_report_run(app);
    install_host_functions(app);
    install_output(app);
    install_total_definitions(app);
    install_total_run(app);
    install_functions_dialog(app);
    if (options.install_parts)
        options.install_parts(app);
    install_recent_files(app);
    // The frame, shown.
    if (!create_frame(app))
        return false;
    // The logo, unless an environment file is about to load.
    if (app.command_line_file.empty())
        show_logo(app);
    // The device measures of the browse windows.
    measure_device(app);
    // The engine's caption and the owner of its progress window.
    DBSETCAPTIONDLL(app.engine, to_ansi(app.app_name).c_str());
    DBSETDLL(app.engine, TESS_SET_OWNER_WINDOW, int16_t(platform::qt::window_handle(app.frame)));
    // The program's expression environment replaces the engine's own.
    app.parser_env = DBPARSERALLOCENVDLL(app.engine, 128, 0, TESSARYMYCOMPILE, TESSARYMYEXECUTE);
    if (!app.parser_env)
        return false;
    const uint16_t replaced = DBSETPARSERENVDLL(app.engine, app.parser_env);
    if (replaced && replaced != app.parser_env)
        DBPARSERFREEENV(replaced);
    // The main recovery point.
    app.recovery = TESSNEWCATCHDLL();
    if (!app.recovery)
        return false;
    DBSETCATCHDLL(app.engine, app.recovery);
    // The environment file of the command line: loaded and run once.
    if (!app.command_line_done && !app.command_line_file.empty()) {
        app.command_line_done = true;
        const std::string file = app.command_line_file;
        if (is_table_file(file)) {
            // A table alone: a new environment around it, run at once.
            run_recovering(app, [&] { open_table_environment(app, file); });
        } else if (!app.parts.load_environment) {
            std::fprintf(stderr, "tessary: environment files cannot be loaded by this version; %s was not opened\n",
                         file.c_str());
        } else {
            run_recovering(app, [&] {
                if (app.parts.load_environment(app, file) && app.parts.run)
                    app.parts.run(app);
            });
        }
    }
    return true;
}

void shutdown_program(AppState &app) {
    uninstall_host_functions(app);
    discard_environment(app.env);
    if (app.engine && app.recovery)
        DBSETCATCHDLL(app.engine, 0);
    if (app.recovery) {
        TESSFREECATCHDLL(app.recovery);
        app.recovery = 0;
    }
    destroy_frame_window(app);
    app.commands.clear();
    app.parts = PartHooks{};
    // The engine frees the parser environment installed in it.
    if (app.engine)
        DBTHEENDDLL(&app.engine);
    app.engine = 0;
    app.parser_env = 0;
    TESSSETUIDLL(nullptr);
}

int run_program(const std::vector<std::string> &args) {
    AppState app;
    int code = 0;
    bool quit_posted = false;
    app.quit = [&](int c) {
        code = c;
        quit_posted = true;
        QCoreApplication::exit(c);
    };
    if (start_program(app, args)) {
        // The message loop; the frame's accelerators and the MDI
        // keys are translated by Qt on the way.
        if (!quit_posted)
            code = QApplication::exec();
    } else {
        code = 0;
    }
    shutdown_program(app);
    return code;
}

}  // namespace tess::app
