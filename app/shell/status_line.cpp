#include "app/shell/status_line.h"

#include <QPainter>

#include "app/shell/app_state.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"

namespace tess::app {

StatusLine::StatusLine(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusline"));
    setAutoFillBackground(false);
}

void StatusLine::set_text(const QString &text) {
    text_ = text.left(kStatusTextMax);
    // Painted now, not at the next idle moment: long operations change the
    // line while they keep the thread.
    if (isVisible())
        repaint();
}

void StatusLine::set_status_font(const QFont &font) {
    setFont(font);
    update();
}

void StatusLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.button());
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::ButtonText));
    p.setFont(font());
    const QFontMetrics fm(font());
    p.drawText(QPoint(4, fm.ascent()), text_);
}

void set_status_text(AppState &app, const QString &text) {
    app.status_text = text.left(kStatusTextMax);
    if (app.status_line)
        app.status_line->set_text(app.status_text);
}

void read_status_font(AppState &app) {
    const std::string section = platform::qt::to_ansi(app.app_name);
    app.status_font_face = platform::qt::from_ansi(platform::profile_string(section, "StatusFont", "Helv")).left(31);
    app.status_point_size = platform::profile_int(section, "StatusPointSize", 10);
}

QFont status_font(const AppState &app) {
    QFont f(app.status_font_face);
    // "Helv" and the other faces of the old system are not installed here:
    // fontconfig's sans-serif stands in, at the size asked for.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(app.status_point_size > 0 ? app.status_point_size : 10);
    return f;
}

}  // namespace tess::app
