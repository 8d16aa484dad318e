// The program's state for its whole life: one AppState, made by the entry
// point and handed to every part of the shell.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/environment/environment_model.h"

namespace tess::platform::qt {
class MdiFrame;
}

namespace tess::app {

class StatusLine;
struct AppState;

// A command of the frame's menu or of an accelerator.
using CommandHandler = std::function<void(AppState &, int command)>;

// What later parts of the program provide to the frame.  Empty members
// are parts not built yet: the commands that need them say so when
// chosen, and the steps of start-up, recovery and shutdown that call them
// do nothing.
struct PartHooks {
    // Run and Close of the environment (browse windows, tables).
    std::function<void(AppState &)> run;
    std::function<void(AppState &)> close_run;
    // Loads an environment file; true on success.
    std::function<bool(AppState &, const std::string &path)> load_environment;
    // "SAVE" (Save As) dialog, and saving over the current file: 1 when saved.
    std::function<int(AppState &)> save_as_dialog;
    std::function<int(AppState &, const std::string &path)> save_to_file;
    // Dialog design: ended before most commands and by a recovery; Save
    // resumes the design it ended.
    std::function<void(AppState &)> end_design;
    std::function<void(AppState &)> resume_design;
    // Paste: the dialog format (with the design running before or not),
    // and text into a new record of the current database.
    std::function<void(AppState &, bool was_designing)> paste_dialog;
    std::function<void(AppState &)> paste_text;
    // Releases an open output job and the print resources after a failure.
    std::function<void(AppState &)> release_output;
    // A database's browse window measured again after its font or columns
    // changed (extent, metrics, scroll bars) and repainted.
    std::function<void(AppState &, int database)> relayout_browse;
    // Facts of the browse windows that the enabling rules need.
    std::function<bool(AppState &)> current_has_index;     // an index is open in its area
    std::function<bool(AppState &)> current_record_shown;  // its current row shows a record
    std::function<bool(AppState &)> current_record_deleted;
    std::function<bool(AppState &)> design_has_controls;
    std::function<bool(AppState &)> design_control_selected;
};

// Engine settings that the program keeps until the engine exists.
struct PendingEngineSettings {
    int16_t area_count = 64;   // setting 7
    int16_t cache_pages = 20;  // setting 9
};

struct AppState {
    // The engine and the expression environment.
    uint16_t engine = 0;  // created on first use
    uint16_t parser_env = 0;
    uint16_t recovery = 0;  // the main recovery block, registered with the engine
    PendingEngineSettings pending;

    // Windows.
    platform::qt::MdiFrame *frame = nullptr;
    StatusLine *status_line = nullptr;
    QPointer<QMdiSubWindow> active_browse;  // the active MDI child, or null
    QPointer<QMdiSubWindow> last_browse;    // target of script keystrokes
    QPointer<QWidget> design_window;        // the user dialog being designed

    // Names.
    QString app_name;       // string 100
    QString class_base;     // string 112
    QString untitled;       // string 101
    QString file_name;      // shown in the title
    std::string file_path;  // fully qualified, up to 128 bytes
    QString help_path;      // directory of the program + string 140

    // The environment and its state.
    Environment env;
    bool dirty = false;
    int running = 0;  // open browse windows while running; 0 = not running
    int current_database = 0;
    bool output_active = false;
    int busy = 0;
    bool abort = false;
    bool opening = false;
    bool in_dialog = false;
    bool ctrl_down = false;
    bool shift_down = false;
    bool command_line_done = false;  // the command line's file is loaded once
    std::string command_line_file;

    // Messages loaded at start, and the status text.
    std::map<int, QString> messages;
    QString status_text;

    // Environment file format version (strings 155 and 156).
    int format_major = 0;
    int format_minor = 0;

    // Settings read from the profile.
    std::vector<std::string> libraries;  // "Library1", ... file names
    QString status_font_face;
    int status_point_size = 10;

    // The zoom editor that dialogs put on their expression fields: the
    // current one and the one it replaced, kept across a modal dialog.
    std::function<void(QWidget *)> edit_subclass;
    std::function<void(QWidget *)> previous_edit_subclass;

    // Logo bitmap size, and the device measures of the browse windows.
    int logo_width = 0, logo_height = 0;
    int mm_width = 1;
    int inch_width = 96;

    // Commands by number, and the parts that register behaviour.
    std::map<int, CommandHandler> commands;
    PartHooks parts;

    // Posts the end of the message loop (WM_QUIT); the entry point leaves
    // its loop with the code.
    std::function<void(int code)> quit;
};

// The database that commands act on; outside the list it becomes 0.
int current_database(AppState &app);

}  // namespace tess::app
