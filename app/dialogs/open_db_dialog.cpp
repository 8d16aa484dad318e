// "OPENDB" (Open Data Base): the table that Create/Modify Data Base works
// on.  The file-dialog design for table files: a name, the tables of the
// current directory, the directories to move to.  A name is accepted when
// the table opens exclusively (nobody else has it open, so its structure
// may change) or, when it does not exist, the user wants it created.

#include <QLineEdit>

#include <string>

#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/scratch_area.h"
#include "app/environment/environment_file.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

constexpr char kTableExtension[] = ".DBF";
constexpr char kTableFiles[] = "*.DBF";
constexpr DirectoryListIds kOpenDbLists{kOpenDbFiles, kOpenDbDirectories, kOpenDbPath};

// What DBUSEDLL answers that the dialog tells apart.
constexpr int16_t kResultTableMissing = 56;  // the table does not open: not there
constexpr int16_t kResultTableInUse = 57;    // another program has it open
constexpr int16_t kNoFreeArea = -1;

bool is_pattern(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

void show_name(TemplateDialog &d, const QString &text) {
    d.set_text(kOpenDbName, text);
    d.set_focus(kOpenDbName);
    if (auto *e = qobject_cast<QLineEdit *>(d.control(kOpenDbName)))
        e->selectAll();
}

// Opens the table exclusively in a free area, with errors not shown, and
// closes it again: the result code of the open.
int16_t try_exclusive_open(AppState &app, const std::string &name) {
    ScratchArea area(app.engine, {{TESS_SET_EXCLUSIVE, 1}, {TESS_SET_SHOW_ERRORS, 0}});
    return area.ready() ? area.use(name.c_str()) : kNoFreeArea;
}

struct OpenDbDialog {
    AppState &app;
    TableChoice &choice;
    std::string pattern = kTableFiles;  // the file part the lists show

    bool fill(TemplateDialog &d, std::string_view pattern_path) {
        std::string part;
        if (!fill_directory_lists(d, kOpenDbLists, pattern_path, &part))
            return false;
        pattern = part;
        return true;
    }

    void init(TemplateDialog &d) {
        fill(d, kTableFiles);
        show_name(d, from_ansi(pattern));
    }

    void choose_directory(TemplateDialog &d, int line) {
        const std::string directory = chosen_directory(d.item_text(kOpenDbDirectories, line));
        if (directory.empty())
            return;
        const std::string field = to_ansi(d.text(kOpenDbName).trimmed());
        std::string part = kTableFiles;
        if (is_pattern(field)) {
            std::string ignored;
            split_directory(field, ignored, part);
        }
        d.set_text(kOpenDbName, from_ansi(directory + "/" + part));
    }

    void invalid(TemplateDialog &d) {
        show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
        show_name(d, d.text(kOpenDbName));
    }

    void accept(TemplateDialog &d) {
        const QString typed = d.text(kOpenDbName).trimmed();
        if (typed.isEmpty()) {
            invalid(d);
            return;
        }
        const EnvironmentFileName fn = default_extension_name(to_ansi(typed), kTableExtension);
        if (fn.pattern) {
            if (fill(d, fn.name))
                show_name(d, from_ansi(pattern));
            else
                invalid(d);
            return;
        }
        bool accepted = false;
        bool create = false;
        switch (try_exclusive_open(app, fn.name)) {
        case 0: accepted = true; break;
        case kResultTableMissing:
            create = accepted = show_message(app, kMsgCreateTable, TESS_MB_YESNO | TESS_MB_ICONQUESTION,
                                             from_ansi(fn.name)) == TESS_IDYES;
            break;
        case kResultTableInUse: show_message(app, kMsgStructureInUse, TESS_MB_OK | TESS_MB_ICONASTERISK); break;
        default: show_message(app, kMsgNotATable, TESS_MB_OK | TESS_MB_ICONASTERISK); break;
        }
        if (!accepted) {
            show_name(d, d.text(kOpenDbName));
            return;
        }
        choice.name = fn.name;
        choice.create = create;
        d.end(1);
    }

    bool command(TemplateDialog &d, int id, int code) {
        const bool files = id == kOpenDbFiles, directories = id == kOpenDbDirectories;
        auto choose = [this, &d, files](int line) {
            if (files)
                d.set_text(kOpenDbName, d.item_text(kOpenDbFiles, line));
            else
                choose_directory(d, line);
        };
        if ((files || directories) && code == platform::qt::LBN_SELCHANGE) {
            on_chosen_line(d, id, choose);
            return true;
        }
        if ((files || directories) && code == platform::qt::LBN_DBLCLK) {
            if (const int line = d.selection(id); line >= 0) {
                choose(line);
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

}  // namespace

bool choose_table(AppState &app, TableChoice &choice) {
    if (!app.engine)
        return false;
    OpenDbDialog state{app, choice};
    platform::qt::DialogProc proc;
    proc.init = [&state](TemplateDialog &d) { state.init(d); };
    proc.command = [&state](TemplateDialog &d, int id, int code) { return state.command(d, id, code); };
    return run_modal_dialog(app, nullptr, QStringLiteral("OPENDB"), proc) == 1;
}

}  // namespace tess::app
