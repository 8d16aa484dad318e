/*
 * Shows the start-up bitmap in a frameless window owned by the frame and closes it by timer,
 * returning null before any window is made when the frame, a positive logo size or the bitmap is
 * lacking.
 */
#include "app/shell/logo_window.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "platform/qt/mdi_frame.h"

namespace tess::app {

QWidget *show_logo(AppState &app) {
    if (!app.frame || app.logo_width <= 0 || app.logo_height <= 0)
        return nullptr;
    const QPixmap logo(QStringLiteral(":/logo.png"));
    if (logo.isNull())
        return nullptr;
    auto *w = new QLabel(app.frame, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    w->setObjectName(QStringLiteral("logo"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setPixmap(logo);
    w->setFixedSize(logo.size());
    const QRect f = app.frame->frameGeometry();
    w->move(f.left() + (f.width() - logo.width()) / 2, f.top() + 3 * app.frame->menu_bar_height());
    w->show();
    // Having w as its context, the timer lapses if the window is destroyed earlier, as its parent
    // frame would do.
    QTimer::singleShot(kLogoMilliseconds, w, &QWidget::close);
    app.frame->activateWindow();
    app.frame->setFocus();
    return w;
}

}  // namespace tess::app
