/*
 * Keeps a stored list of environment paths and shows it as entries in the File menu. Installation
 * wraps the load and save-as hooks, so a success puts the path into the list and rebuilds the
 * entries. An entry sends its command number, which is turned back into a list position; an
 * environment file then opens through the same wrapped load hook, so opening from the list updates
 * the list as well.
 */
#include "app/shell/recent_files.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "app/navigation/table_environment.h"
#include "app/shell/commands.h"
#include "app/shell/desktop_settings.h"
#include "app/shell/event_guard.h"
#include "app/shell/save_question.h"
#include "platform/qt/mdi_frame.h"

namespace tess::app {
namespace {

const char *const kRecentEntryProperty = "tessary_recent";

// An entry's text: its number as the mnemonic and the file's name, with
// the directory it lies in when that is short.
QString entry_text(int i, const QString &path) {
    const QFileInfo f(path);
    const QString dir = QDir::toNativeSeparators(f.absolutePath());
    QString shown = dir.size() <= 40 ? QDir::toNativeSeparators(f.absoluteFilePath()) : f.fileName();
    // Position 0 with "/data/a&b.tpr" gives "&1 /data/a&&b.tpr": the doubled ampersand is shown as
    // one and makes no second mnemonic.
    return QStringLiteral("&%1 %2").arg(i + 1).arg(shown.replace(u'&', QStringLiteral("&&")));
}

void remember(AppState &app, const std::string &path) {
    if (path.empty())
        return;
    // Made absolute, a relative path still finds its file after the current directory changes.
    save_recent_files(add_recent_file(load_recent_files(), QFileInfo(QString::fromStdString(path)).absoluteFilePath()));
    refresh_recent_menu(app);
}

void cmd_open_recent(AppState &app, int command) {
    const QStringList files = load_recent_files();
    const int i = command - kCmdFirstRecentFile;
    if (i < 0 || i >= files.size())
        return;
    const QString path = files[i];
    open_environment_file(app, path.toStdString());
    // A file that has gone since leaves the list.
    if (!QFileInfo::exists(path)) {
        // Read again, since the opening may itself have changed the stored list.
        QStringList now = load_recent_files();
        now.removeAll(path);
        save_recent_files(now);
        refresh_recent_menu(app);
    }
}

}  // namespace

void install_recent_files(AppState &app) {
    // Each possible slot gets its handler here, so rebuilding the menu has no commands to
    // register.
    for (int i = 0; i < kRecentFilesMax; ++i)
        set_command_handler(app, kCmdFirstRecentFile + i, cmd_open_recent);
    // The old hook is copied into the wrapper that replaces it; an absent hook stays absent, so
    // code that tests for it still sees none.
    if (auto load = app.parts.load_environment)
        app.parts.load_environment = [load](AppState &a, const std::string &path) {
            const bool ok = load(a, path);
            if (ok)
                remember(a, a.file_path.empty() ? path : a.file_path);
            return ok;
        };
    if (auto save_as = app.parts.save_as_dialog)
        app.parts.save_as_dialog = [save_as](AppState &a) {
            const int ok = save_as(a);
            if (ok)
                remember(a, a.file_path);
            return ok;
        };
}

void refresh_recent_menu(AppState &app) {
    if (!app.frame)
        return;
    QAction *exit = app.frame->action(kCmdExit);
    QMenu *file = app.frame->menu().top.empty() ? nullptr : app.frame->menu().top.front();
    if (!exit || !file)
        return;
    // Only marked actions go, which leaves the menu's fixed items alone.
    for (QAction *a : file->actions())
        if (a->property(kRecentEntryProperty).toBool()) {
            file->removeAction(a);
            delete a;
        }
    const QStringList files = load_recent_files();
    if (files.isEmpty())
        return;
    for (int i = 0; i < files.size(); ++i) {
        auto *a = new QAction(entry_text(i, files[i]), file);
        const int cmd = kCmdFirstRecentFile + i;
        a->setData(cmd);
        a->setStatusTip(QDir::toNativeSeparators(files[i]));
        a->setProperty(kRecentEntryProperty, true);
        QObject::connect(a, &QAction::triggered, file, guarded(app, [&app, cmd] { dispatch_command(app, cmd); }));
        // Each entry lands directly before the exit item, so after those already inserted, which
        // keeps the list's order.
        file->insertAction(exit, a);
    }
    QAction *bar = new QAction(file);
    bar->setSeparator(true);
    bar->setProperty(kRecentEntryProperty, true);
    file->insertAction(exit, bar);
}

void open_environment_file(AppState &app, const std::string &path) {
    if (is_table_file(path)) {
        open_table_environment(app, path);
        return;
    }
    if (!app.parts.load_environment)
        return;
    if (app.parts.end_design && app.design_window)
        app.parts.end_design(app);
    // A save that fails stops the opening just as Cancel does; a dialog design has already ended
    // by then.
    if (!ask_save_changes(app))
        return;
    if (app.parts.load_environment(app, path) && app.parts.run)
        app.parts.run(app);
}

QString environment_file_of(const QStringList &local_files) {
    // Two passes let an environment file win wherever it stands: "a.dbf" and "b.tpr" give "b.tpr".
    for (const QString &f : local_files)
        if (QFileInfo(f).suffix().compare(QLatin1String("tpr"), Qt::CaseInsensitive) == 0)
            return f;
    // A table alone opens in a new environment of its own.
    for (const QString &f : local_files)
        if (is_table_file(QFile::encodeName(f).toStdString()))
            return f;
    return QString();
}

}  // namespace tess::app
