/*
 * Replaces the whole environment with one built around a single table file and runs it. The steps
 * that can still refuse, the save question and the name check, come before the old environment is
 * discarded, so a refusal leaves its definitions in place.
 */
#include "app/navigation/table_environment.h"

#include <filesystem>
#include <system_error>

#include "app/dialogs/default_columns.h"
#include "app/dialogs/dialog_text.h"
#include "app/dialogs/list_editor.h"
#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "app/shell/save_question.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "tessdb.h"

namespace tess::app {
namespace {

template <size_t N>
bool fits(const FixedText<N> &, const std::string &s) {
    // Strictly less: a text of exactly N characters does not fit.
    return s.size() < N;
}

}  // namespace

bool is_table_file(const std::string &path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    // The path's own extension is compared, so "a.dbf" and "A.DBF" pass, while "a.dbf.bak" does
    // not.
    return extension.size() == 4 && extension[0] == '.' && ansi_upper(extension) == ".DBF";
}

void open_table_environment(AppState &app, const std::string &path) {
    if (app.parts.end_design && app.design_window)
        app.parts.end_design(app);
    if (!ask_save_changes(app))
        return;
    if (app.parts.close_run)
        app.parts.close_run(app);

    // Resolved before the current directory is changed below, since a relative path is read
    // against it. If that fails, the path is used as given.
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(path, failed);
    const std::string directory = (failed ? std::filesystem::path(path) : full).parent_path().string();
    const std::string name = std::filesystem::path(path).filename().string();
    DatabaseEntry db;
    if (!fits(db.table, name)) {
        show_message(app, kMsgTableNameTooLong, TESS_MB_OK | TESS_MB_ICONASTERISK, platform::qt::from_ansi(name));
        return;
    }
    db.table.set(name);
    db.alias.set(ansi_upper(alias_from_file_name(name)));
    db.main = 1;

    discard_environment(app.env);
    app.env = Environment{};
    // The table's directory is the home directory, so that Run finds the
    // table there; one too long to keep is made current for this run only.
    if (fits(app.env.home, directory))
        app.env.home.set(directory);
    // The entry holds only the bare file name, so the table's directory is made current before its
    // columns are asked for.
    if (!directory.empty())
        platform::set_current_directory(directory);
    db.columns = default_columns_of_table(app, db);
    app.env.databases.push_back(std::move(db));
    app.current_database = 0;
    app.dirty = false;
    app.file_name = app.untitled;
    app.file_path.clear();
    update_frame_title(app);
    if (app.parts.run)
        app.parts.run(app);
}

}  // namespace tess::app
