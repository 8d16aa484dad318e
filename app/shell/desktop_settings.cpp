/*
 * Keeps the frame's geometry and the recent files list in one INI file, opening a new QSettings
 * for each read or write, so no settings are held here between calls. Restoring prefers the stored
 * geometry and falls back to a computed rectangle when it is missing, refused by Qt or shown on no
 * screen. add_recent_file changes only the list it is given, so a new entry lasts only if the
 * caller passes the result to save_recent_files.
 */
#include "app/shell/desktop_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>

namespace tess::app {
namespace {

// The file's keys.
const QString kGeometryKey = QStringLiteral("frame/geometry");
const QString kRecentKey = QStringLiteral("recent/files");

constexpr int kMinFrameWidth = 640;
constexpr int kMinFrameHeight = 480;

QSettings settings_file() { return QSettings(desktop_settings_path(), QSettings::IniFormat); }

QRect available_area(const QWidget *frame) {
    const QScreen *screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// A frame whose title bar no screen shows cannot be moved back by the user.
bool on_some_screen(const QRect &r) {
    // Only the top 32 pixels count: a frame whose lower part alone reaches a screen is treated as
    // lost.
    const QRect title(r.left(), r.top(), r.width(), std::min(r.height(), 32));
    for (const QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(title))
            return true;
    return false;
}

}  // namespace

QString desktop_settings_path() {
    // Read each time: the variable tells where the user's settings are.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tessary/tessary.conf");
}

QRect initial_frame_rect(const QRect &available) {
    // A width of 1920 gives 1536; at 700 the minimum lifts 560 to 640; at 600 the outer min holds
    // the frame to 600.
    const int w = std::min(available.width(), std::max(available.width() * 4 / 5, kMinFrameWidth));
    const int h = std::min(available.height(), std::max(available.height() * 4 / 5, kMinFrameHeight));
    return QRect(available.left() + (available.width() - w) / 2, available.top() + (available.height() - h) / 2, w, h);
}

void restore_frame_geometry(QWidget *frame) {
    const QByteArray stored = settings_file().value(kGeometryKey).toByteArray();
    if (!stored.isEmpty() && frame->restoreGeometry(stored) && on_some_screen(frame->geometry())) {
        // A smaller screen than last time: the frame still fits.
        const QRect area = available_area(frame);
        if (frame->width() > area.width() || frame->height() > area.height())
            frame->resize(std::min(frame->width(), area.width()), std::min(frame->height(), area.height()));
        return;
    }
    frame->setGeometry(initial_frame_rect(available_area(frame)));
}

void save_frame_geometry(const QWidget *frame) {
    QSettings s = settings_file();
    s.setValue(kGeometryKey, frame->saveGeometry());
}

QStringList load_recent_files() {
    QStringList files = settings_file().value(kRecentKey).toStringList();
    // Blank entries go before the cut, so that they do not use up any of the kRecentFilesMax
    // places.
    files.removeAll(QString());
    if (files.size() > kRecentFilesMax)
        files = files.mid(0, kRecentFilesMax);
    return files;
}

void save_recent_files(const QStringList &files) {
    QSettings s = settings_file();
    s.setValue(kRecentKey, files);
}

QStringList add_recent_file(QStringList files, const QString &path) {
    if (path.isEmpty())
        return files;
    // Removing first keeps the path unique: adding c to a, b, c, d gives c, a, b, d, while adding
    // e drops d.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFilesMax)
        files.removeLast();
    return files;
}

}  // namespace tess::app
