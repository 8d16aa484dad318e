// Help: the program's own HTML manual, shown by the desktop's web browser.
// The help path (AppState::help_path) is the manual's index file beside
// the program; the manual's other pages lie beside it:
//
//   command  page
//   -------  ----------------------------------------------------------
//   217      the index, the help path itself
//   244      the page of the keyword of string 195 ("keys"), keys.html
//   245      the page on using the manual, string 194
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

#include "app/shell/app_state.h"

namespace tess::app {

// Registers commands 217, 244 and 245.
void install_help_commands(AppState &app);

// The file a help command shows; empty for any other command.
QString help_page(const AppState &app, int command);

// How the page is shown: QDesktopServices::openUrl, unless a test puts
// in its own (null restores the desktop's).
using UrlOpener = std::function<bool(const QUrl &)>;
void set_url_opener(UrlOpener opener);

}  // namespace tess::app
