/*
 * Maps the three help commands to files of the HTML manual and has the chosen one shown outside
 * the program. install_help_commands registers one handler, cmd_help, for all three; it asks
 * help_page for the file, reports a missing one, and otherwise opens it with the function set by
 * set_url_opener or, if none is set, with QDesktopServices.
 */
#include "app/shell/help_manual.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include "app/shell/commands.h"
#include "app/shell/messages.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::load_string;

constexpr int kStrFileNotFound = 104;  // "File %s not found"
constexpr int kStrUsingHelpPage = 194;
constexpr int kStrKeysKeyword = 195;
constexpr int kStrNoBrowser = 197;  // "No web browser could be started to show %s"

UrlOpener &opener() {
    static UrlOpener o;
    return o;
}

// The manual's pages lie beside its index file.
QString beside_index(const AppState &app, const QString &name) { return QFileInfo(app.help_path).dir().filePath(name); }

void cmd_help(AppState &app, int command) {
    const QString page = help_page(app, command);
    if (!QFileInfo::exists(page)) {
        show_message(app, kStrFileNotFound, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, page);
        return;
    }
    // The page is opened by another program, which could not resolve a path relative to this one's
    // current directory.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    const bool shown = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!shown)
        show_message(app, kStrNoBrowser, TESS_MB_OK | TESS_MB_ICONEXCLAMATION, page);
}

}  // namespace

QString help_page(const AppState &app, int command) {
    switch (command) {
    case kCmdHelpIndex: return app.help_path;
    // String 195 is a bare keyword and gets its extension here, so "keys" gives keys.html; string
    // 194 is used as a whole file name.
    case kCmdHelpKeys: return beside_index(app, load_string(kStrKeysKeyword) + QStringLiteral(".html"));
    case kCmdHelpOnHelp: return beside_index(app, load_string(kStrUsingHelpPage));
    default: return QString();
    }
}

void install_help_commands(AppState &app) {
    for (int c : {kCmdHelpIndex, kCmdHelpKeys, kCmdHelpOnHelp})
        set_command_handler(app, c, cmd_help);
}

void set_url_opener(UrlOpener o) { opener() = std::move(o); }

}  // namespace tess::app
