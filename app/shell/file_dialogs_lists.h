// The lists of files and directories that the file dialogs and the Home
// Directory dialog show: the files of the current directory that match a
// pattern, the directories one can move to, and the current directory
// itself.  Filling them from a name that holds a directory moves there
// first, so that walking the directories list walks the current
// directory too, and what the user then opens or saves is found where
// the lists showed it.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace tess::platform::qt {
class TemplateDialog;
}

namespace tess::app {

// The controls a dialog shows its lists in; 0 for one it does not have.
struct DirectoryListIds {
    int files = 0;        // files that match the pattern
    int directories = 0;  // "[..]" and "[name]" of each subdirectory
    int path = 0;         // static field: the current directory
};

// Whether name matches a DOS pattern of "*" and "?", without regard to
// case ("*.TPR" finds "sales.tpr" too).  "*.*" matches every name.
bool pattern_matches(std::string_view pattern, std::string_view name);

// Splits "dir/sub/*.TPR" (or with "\") into the directory part, without
// its last separator unless it is the root, and the file part.
void split_directory(std::string_view pattern_path, std::string &directory, std::string &file);

// Makes the directory named (any case, "\" or "/") the current one; an
// empty name stays where it is.  False when it cannot be entered.
bool enter_directory(std::string_view name);

// The current directory as the file system spells it.
std::string current_directory();

// Fills the lists for pattern_path: moves to its directory part (failing, when
// that cannot be entered, with nothing changed), then lists the files of
// the current directory that match its file part, the directories, and
// the current directory.  Returns the file part in file_part.
bool fill_directory_lists(platform::qt::TemplateDialog &d, const DirectoryListIds &ids, std::string_view pattern_path,
                          std::string *file_part = nullptr);

// A list reported a change of line (LBN_SELCHANGE): act gets the line the
// user chose, once the list shows it selected.  A click reports the new
// line before it selects it, and a list that merely takes the focus
// reports a line it never selects: neither may act on a line too early.
void on_chosen_line(platform::qt::TemplateDialog &d, int id, std::function<void(int line)> act);

// The directory an entry of a directories list names: "[..]" gives "..",
// "[sub]" gives "sub"; empty for anything else.
std::string chosen_directory(const QString &entry);

}  // namespace tess::app
