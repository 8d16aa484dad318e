// "OPEN" and "SAVE": one design for both.  A name field, the environment
// files of the current directory, the directories to move to and the
// current directory.  A name that is a pattern (or a directory, or "..")
// is never opened: it refills the lists, which is how the user walks the
// directories; anything else is loaded or saved.

#include "app/shell/file_dialogs.h"

#include <QLineEdit>

#include <memory>
#include <string>
#include <string_view>

#include "app/environment/environment_file.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/file_hooks.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/shell/save_question.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr char kEnvironmentFiles[] = "*.TPR";
constexpr int kMsgInvalid = 103;  // "Invalid Information"

struct FileDialogDesign {
    const char *resource;
    int name, files, directories, path;
    bool open;  // "OPEN" loads, "SAVE" saves
};

constexpr FileDialogDesign kOpenDesign{"OPEN", kOpenName, kOpenFiles, kOpenDirectories, kOpenPath, true};
constexpr FileDialogDesign kSaveDesign{"SAVE", kSaveName, kSaveFiles, kSaveDirectories, kSavePath, false};

bool is_pattern(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The field's text, all of it selected and focused, ready to be typed over.
void show_name(TemplateDialog &d, int id, const QString &text) {
    d.set_text(id, text);
    d.set_focus(id);
    if (auto *e = qobject_cast<QLineEdit *>(d.control(id)))
        e->selectAll();
}

void invalid_information(AppState &app, TemplateDialog &d, int id) {
    show_message(app, kMsgInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK);
    show_name(d, id, d.text(id));
}

// The dialog's state: the file part of the pattern the lists show.
struct FileDialog {
    AppState &app;
    const FileDialogDesign &design;
    std::string pattern = kEnvironmentFiles;

    DirectoryListIds ids() const { return {design.files, design.directories, design.path}; }

    bool fill(TemplateDialog &d, std::string_view pattern_path) {
        std::string part;
        if (!fill_directory_lists(d, ids(), pattern_path, &part))
            return false;
        pattern = part;
        return true;
    }

    void init(TemplateDialog &d) {
        const std::string name = to_ansi(app.file_name);
        std::string pattern_path = kEnvironmentFiles;  // untitled: the current directory's files
        QString shown;
        if (app.file_name != app.untitled && is_pattern(name)) {
            pattern_path = name;
        } else if (app.file_name != app.untitled) {
            std::string directory, file;
            split_directory(app.file_path, directory, file);
            pattern_path = directory.empty() ? std::string(kEnvironmentFiles)
                                             : directory + (directory == "/" ? "" : "/") + kEnvironmentFiles;
            shown = app.file_name;
        }
        // The current file's directory may have gone since: then the lists
        // show where the program is.
        if (!fill(d, pattern_path))
            fill(d, kEnvironmentFiles);
        show_name(d, design.name, shown.isEmpty() ? from_ansi(pattern) : shown);
    }

    void choose_file(TemplateDialog &d, int line) { d.set_text(design.name, d.item_text(design.files, line)); }

    // A directory replaces the field with itself and the file part of the
    // pattern the field holds, or of "*.TPR".
    void choose_directory(TemplateDialog &d, int line) {
        const std::string directory = chosen_directory(d.item_text(design.directories, line));
        if (directory.empty())
            return;
        const std::string field = to_ansi(d.text(design.name).trimmed());
        std::string part = kEnvironmentFiles;
        if (is_pattern(field)) {
            std::string ignored;
            split_directory(field, ignored, part);
        }
        d.set_text(design.name, from_ansi(directory + "/" + part));
    }

    void accept(TemplateDialog &d) {
        const QString typed = d.text(design.name).trimmed();
        if (typed.isEmpty()) {
            invalid_information(app, d, design.name);
            return;
        }
        const EnvironmentFileName fn = environment_file_name(to_ansi(typed));
        if (fn.pattern) {
            if (fill(d, fn.name))
                show_name(d, design.name, from_ansi(pattern));
            else
                invalid_information(app, d, design.name);
            return;
        }
        if (design.open) {
            if (app.parts.load_environment && app.parts.load_environment(app, fn.name)) {
                d.end(d.check(kOpenDoNotRun) ? 0 : 1);
                return;
            }
        } else if (save_environment_as(app, fn.name)) {
            d.end(1);
            return;
        }
        // Loading moves to the file's directory before it finds out that
        // the file is no good: the lists follow, and the name stays to be
        // corrected.
        fill(d, pattern);
        show_name(d, design.name, d.text(design.name));
    }

    bool command(TemplateDialog &d, int id, int code) {
        // A double click comes after the click that chose the line.
        const bool files = id == design.files, directories = id == design.directories;
        if ((files || directories) && code == platform::qt::LBN_SELCHANGE) {
            on_chosen_line(d, id, [this, &d, files](int line) {
                if (files)
                    choose_file(d, line);
                else
                    choose_directory(d, line);
            });
            return true;
        }
        if ((files || directories) && code == platform::qt::LBN_DBLCLK) {
            if (const int line = d.selection(id); line >= 0) {
                if (files)
                    choose_file(d, line);
                else
                    choose_directory(d, line);
                accept(d);
            }
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        if (id == platform::qt::IDOK) {
            accept(d);
            return true;
        }
        if (id == platform::qt::IDCANCEL) {
            d.end(0);
            return true;
        }
        return false;
    }
};

int run_file_dialog(AppState &app, const FileDialogDesign &design) {
    auto state = std::make_shared<FileDialog>(FileDialog{app, design});
    platform::qt::DialogProc proc;
    proc.init = [state](TemplateDialog &d) { state->init(d); };
    proc.command = [state](TemplateDialog &d, int id, int code) { return state->command(d, id, code); };
    // Only a dialog that ended on its own success counts: a dialog closed
    // any other way has loaded or saved nothing.
    return run_modal_dialog(app, nullptr, QString::fromLatin1(design.resource), proc) == 1 ? 1 : 0;
}

// 127: Open, then Run what was opened.
void cmd_open(AppState &app, int) {
    if (run_open_dialog(app) && app.parts.run)
        app.parts.run(app);
}

void cmd_home(AppState &app, int) { run_home_dialog(app); }

void cmd_preface(AppState &app, int) { run_preface_dialog(app); }

}  // namespace

int run_open_dialog(AppState &app) {
    // The environment on hand goes first: a design in progress ends, and
    // a changed environment may be saved.  Cancel there opens nothing.
    if (app.parts.end_design && app.design_window)
        app.parts.end_design(app);
    if (!ask_save_changes(app))
        return 0;
    return run_file_dialog(app, kOpenDesign);
}

int run_save_dialog(AppState &app) { return run_file_dialog(app, kSaveDesign); }

void install_file_dialogs(AppState &app) {
    app.parts.save_as_dialog = run_save_dialog;
    set_command_handler(app, kCmdOpen, cmd_open);
    set_command_handler(app, kCmdHomeDirectory, cmd_home);
    set_command_handler(app, kCmdPreface, cmd_preface);
}

}  // namespace tess::app
