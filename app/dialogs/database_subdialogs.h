// The sub-dialogs of "FILE": each edits one entry of the Databases
// dialog's edit copy at once; only OK of "FILE" makes the changes part of
// the environment.
#pragma once

#include <QString>

#include <string>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::platform::qt {
class TemplateDialog;
}

namespace tess::app {

// "INDEX" (TESSARYINDEX): the entry's indexes.  Cancel puts back the list
// exactly as it was when the dialog opened.
void run_index_dialog(AppState &app, DatabaseEntry &entry);

// "RELATION" (TESSARYRELATIONS): the entry's relations, into the aliases
// of the list being edited.  Cancel puts the list back as it was.
void run_relation_dialog(AppState &app, const DatabaseList &databases, DatabaseEntry &entry);

// "FILEOPTIONS" (TESSARYFILEOPTIONS): the expressions run after opening
// and before deleting or recalling, and the key dialog.  1 on OK.
int run_file_options_dialog(AppState &app, DatabaseEntry &entry);

// The "%s" of a sub-dialog's caption becomes the entry's table file name.
void caption_for(platform::qt::TemplateDialog &d, const DatabaseEntry &entry);

// Lists the files of the current directory that match pattern ("*.DBF")
// in combo box id.
void list_files(platform::qt::TemplateDialog &d, int id, const char *pattern);

}  // namespace tess::app
