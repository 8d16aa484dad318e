// What the program remembers between runs as a desktop program does: the
// frame's size and place and the recently opened environments.  They live
// in the program's own settings file, $XDG_CONFIG_HOME/tessary/tessary.conf
// (~/.config/tessary/tessary.conf when the variable is not set), never in
// the profile, which the program only reads.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace tess::app {

QString desktop_settings_path();

// The frame's place when nothing is remembered: four fifths of the
// screen's free area each way, at least 640 by 480 where the screen has
// room for it, never more than the area, centred in it.  The area is in
// device-independent pixels, so a high-DPI screen gets the same share.
QRect initial_frame_rect(const QRect &available);

// Puts the frame where it was when it last closed, or at its initial
// place; a remembered place that no screen shows any more is dropped.
void restore_frame_geometry(QWidget *frame);
void save_frame_geometry(const QWidget *frame);

// The recently opened environments, newest first.
constexpr int kRecentFilesMax = 4;
QStringList load_recent_files();
void save_recent_files(const QStringList &files);
// path put at the front, once, the list cut to kRecentFilesMax.
QStringList add_recent_file(QStringList files, const QString &path);

}  // namespace tess::app
