// "HOME": the directory that Run, the totals, the reports and the
// functions work in.  The dialog walks the directories as the file
// dialogs do (moving the current directory along), and OK keeps the one
// the field names.

#include <QLineEdit>

#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/file_dialogs.h"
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

constexpr int kMsgInvalid = 103;  // "Invalid Information"
constexpr DirectoryListIds kHomeLists{0, kHomeDirectories, kHomePath};

// The stored form holds 128 bytes with the terminator: a longer path
// would be kept cut short and name some other directory, or none.
constexpr size_t kHomeLength = sizeof(Environment{}.home.bytes) - 1;

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "dir/" names dir; "/" stays the root.
std::string without_trailing_separator(std::string name) {
    while (name.size() > 1 && is_separator(name.back()))
        name.pop_back();
    return name;
}

void select_field(TemplateDialog &d) {
    d.set_focus(kHomeName);
    if (auto *e = qobject_cast<QLineEdit *>(d.control(kHomeName)))
        e->selectAll();
}

void invalid_information(AppState &app, TemplateDialog &d) {
    show_message(app, kMsgInvalid, TESS_MB_OK | TESS_MB_ICONASTERISK);
    select_field(d);
}

// Lists the directory the field names (the current one when it is empty)
// and moves there; the field then shows where that is.
void refresh(AppState &app, TemplateDialog &d) {
    const std::string named = without_trailing_separator(to_ansi(d.text(kHomeName)));
    if (!fill_directory_lists(d, kHomeLists, named.empty() ? std::string() : named + "/")) {
        invalid_information(app, d);
        return;
    }
    d.set_text(kHomeName, from_ansi(current_directory()));
}

void choose(TemplateDialog &d, int line) {
    const std::string directory = chosen_directory(d.item_text(kHomeDirectories, line));
    if (!directory.empty())
        d.set_text(kHomeName, from_ansi(directory));
}

void accept(AppState &app, TemplateDialog &d) {
    const std::string named = without_trailing_separator(to_ansi(d.text(kHomeName)));
    if (named.empty()) {
        app.env.home.set("");
        d.end(1);
        return;
    }
    if (!enter_directory(named)) {
        invalid_information(app, d);
        return;
    }
    const std::string here = current_directory();
    if (here.empty() || here.size() > kHomeLength) {
        invalid_information(app, d);
        return;
    }
    app.env.home.set(here);
    d.end(1);
}

}  // namespace

int run_home_dialog(AppState &app) {
    platform::qt::DialogProc proc;
    proc.init = [&app](TemplateDialog &d) {
        const QString stored = from_ansi(app.env.home.str());
        d.set_text(kHomeName, stored);
        refresh(app, d);
        d.set_text(kHomeName, stored);
        select_field(d);
    };
    proc.command = [&app](TemplateDialog &d, int id, int code) {
        if (id == kHomeDirectories && code == platform::qt::LBN_SELCHANGE) {
            on_chosen_line(d, id, [&d](int line) { choose(d, line); });
            return true;
        }
        if (id == kHomeDirectories && code == platform::qt::LBN_DBLCLK) {
            if (const int line = d.selection(id); line >= 0) {
                choose(d, line);
                refresh(app, d);
            }
            return true;
        }
        if (code != platform::qt::BN_CLICKED)
            return false;
        switch (id) {
        case kHomeChangeDir: refresh(app, d); return true;
        case platform::qt::IDOK: accept(app, d); return true;
        case platform::qt::IDCANCEL: d.end(0); return true;
        default: return false;
        }
    };
    return run_modal_dialog(app, nullptr, QStringLiteral("HOME"), proc) == 1 ? 1 : 0;
}

}  // namespace tess::app
