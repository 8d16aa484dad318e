// The commands that go through the database dialogs: Data Bases (301),
// and the commands that choose a database, a function or a table before
// their own dialog.  Those own dialogs are built elsewhere; until they
// are, the command says so once its choice is made.

#include <memory>

#include "app/dialogs/columns_dialog.h"
#include "app/dialogs/database_dialogs.h"
#include "app/dialogs/fonts_dialog.h"
#include "app/navigation/navigation.h"
#include "app/scripting/run_function.h"
#include "app/shell/commands.h"
#include "app/shell/file_dialogs_lists.h"
#include "app/utilities/create_modify.h"

namespace tess::app {
namespace {

// What the choices remember from one command to the next.
struct Choices {
    int function = 0;   // the last function chosen to run
    TableChoice table;  // the table last chosen for Create/Modify
};

// 301: the current database is the browse commands' again afterwards.
void cmd_databases(AppState &app, int) {
    const int current = app.current_database;
    run_files_dialog(app);
    app.current_database = current;
}

// 306 chooses a database for a dialog not built yet.
void cmd_on_database(AppState &app, int) { with_selected_database(app, show_not_implemented); }

// 129: the filter of the chosen database.
void cmd_filter(AppState &app, int) { with_selected_database(app, run_filter_dialog); }

// 202: the browse font of the chosen database.
void cmd_fonts(AppState &app, int) {
    with_selected_database(app, [](AppState &a) { run_fonts_dialog(a); });
}

// 304: the columns of the chosen database.
void cmd_columns(AppState &app, int) {
    with_selected_database(app, [](AppState &a) { run_columns_dialog(a); });
}

}  // namespace

void install_database_dialogs(AppState &app) {
    auto choices = std::make_shared<Choices>();
    set_command_handler(app, kCmdDatabases, cmd_databases);
    set_command_handler(app, kCmdFilter, cmd_filter);
    set_command_handler(app, kCmdAttachDialog, cmd_on_database);
    set_command_handler(app, kCmdFonts, cmd_fonts);
    set_command_handler(app, kCmdColumns, cmd_columns);
    // 223: functions run in the home directory.
    set_command_handler(app, kCmdRunFunction, [choices](AppState &a, int) {
        enter_directory(a.env.home.str());
        if (select_function(a, choices->function))
            run_function(a, choices->function);
    });
    // 216.
    set_command_handler(app, kCmdCreateModify, [choices](AppState &a, int) {
        if (choose_table(a, choices->table))
            run_create_dialog(a, choices->table.name, choices->table.create);
    });
}

}  // namespace tess::app
