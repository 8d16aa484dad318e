#include "app/shell/status_line.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QTimer>

#include "app/shell/app_state.h"
#include "app/shell/event_guard.h"
#include "app/shell/menu_rules.h"
#include "platform/qt/mdi_frame.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

using platform::qt::has_string;
using platform::qt::load_string;

// The help texts of the menu: commands at 11000 + their number (so the
// window commands 4001 to 4004 use 15001 to 15004), the bar's popups from
// 11801 by position, and three popups inside others by name.
constexpr int kCommandHelpBase = 11000;
constexpr int kFirstTopPopupHelp = 11801;
constexpr int kTopPopupCount = 7;
// How often the end of the menu's use is looked for.
constexpr int kMenuWatchMs = 100;

struct NamedPopupHelp {
    const QString &text;
    int string;
};
const NamedPopupHelp kNamedPopups[] = {
    {kRangePopup, 11808},
    {kDialogsPopup, 11809},
    {kControlsPopup, 11810},
};

void show_place(AppState &app, const MenuPlace &place) {
    if (std::optional<QString> text = menu_help_text(place, !app.design_window.isNull()))
        set_status_text(app, *text);
}

// The text under which build_menu_bar keeps a popup.
QString popup_text(const platform::qt::BuiltMenu &built, const QMenu *m) {
    for (const auto &[text, popup] : built.popups)
        if (popup == m)
            return text;
    return m->title();
}

int top_position(const platform::qt::BuiltMenu &built, const QMenu *m) {
    for (size_t i = 0; i < built.top.size(); ++i)
        if (built.top[i] == m)
            return int(i);
    return -1;
}

// Grayed items can be highlighted, so that their help text shows too, as
// the menus of the old system did.
class MenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

void connect_popup(AppState &app, QMenu *menu, QStyle *style) {
    menu->setStyle(style);
    QObject::connect(menu, &QMenu::hovered, menu, guarded(app, [&app](QAction *a) {
                         if (!app.frame || a->isSeparator())
                             return;
                         if (!a->statusTip().isEmpty()) {
                             set_status_text(app, a->statusTip());
                         } else if (QMenu *sub = a->menu()) {
                             show_place(app, {MenuPlace::Popup, 0, popup_text(app.frame->menu(), sub)});
                         } else {
                             show_place(app, {MenuPlace::Command, a->data().toInt(), {}});
                         }
                     }));
    for (QAction *a : menu->actions())
        if (QMenu *sub = a->menu())
            connect_popup(app, sub, style);
}

bool any_top_popup_open(const AppState &app) {
    for (QMenu *m : app.frame->menu().top)
        if (m->isVisible())
            return true;
    return false;
}

}  // namespace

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

QFont status_font(const AppState &app) {
    QFont f(app.status_font_face);
    // "Helv" and the other faces of the old system are not installed here:
    // fontconfig's sans-serif stands in, at the size asked for.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(app.status_point_size > 0 ? app.status_point_size : 10);
    return f;
}

std::optional<QString> menu_help_text(const MenuPlace &place, bool designing) {
    switch (place.kind) {
    case MenuPlace::Closed: return load_string(designing ? kStrDesignHint : kStrMenuHint);
    case MenuPlace::SystemItem: return QString();
    case MenuPlace::TopPopup:
        if (place.number >= 0 && place.number < kTopPopupCount)
            return load_string(kFirstTopPopupHelp + place.number);
        return std::nullopt;
    case MenuPlace::Popup:
        for (const NamedPopupHelp &p : kNamedPopups)
            if (p.text == place.text)
                return load_string(p.string);
        return std::nullopt;
    case MenuPlace::Command:
        if (place.number > 0 && has_string(kCommandHelpBase + place.number))
            return load_string(kCommandHelpBase + place.number);
        return std::nullopt;
    }
    return std::nullopt;
}

void connect_menu_help(AppState &app) {
    platform::qt::MdiFrame *frame = app.frame;
    if (!frame)
        return;
    // The bar's titles light up under the pointer, and Esc leaves the bar
    // active after its popup closed: the menu is done with once no popup
    // is open and no title of the bar is lit, which the bar tells nobody.
    auto *watch = new QTimer(frame);
    watch->setInterval(kMenuWatchMs);
    QObject::connect(watch, &QTimer::timeout, frame, guarded(app, [&app, watch] {
                         if (!app.frame)
                             return;
                         // A dialog opened from the menu has its own text.
                         if (app.in_dialog) {
                             watch->stop();
                             return;
                         }
                         if (any_top_popup_open(app) || app.frame->menuBar()->activeAction())
                             return;
                         watch->stop();
                         show_place(app, {MenuPlace::Closed, 0, {}});
                     }));
    // A popup of the bar under the pointer, whether it opens or not; its
    // position counts in the program's own menu, so a maximized child's
    // controls at the bar's corner change nothing.
    QObject::connect(frame->menuBar(), &QMenuBar::hovered, frame, guarded(app, [&app, watch](QAction *a) {
                         if (!app.frame || !a->menu())
                             return;
                         const int pos = top_position(app.frame->menu(), a->menu());
                         if (pos >= 0)
                             show_place(app, {MenuPlace::TopPopup, pos, {}});
                         watch->start();
                     }));
    auto *style = new MenuStyle;
    style->setParent(frame);
    const std::vector<QMenu *> &top = frame->menu().top;
    for (size_t i = 0; i < top.size(); ++i) {
        QMenu *m = top[i];
        // Opened from the keyboard too.
        QObject::connect(m, &QMenu::aboutToShow, m, guarded(app, [&app, i] {
                             show_place(app, {MenuPlace::TopPopup, int(i), {}});
                         }));
        // Going from one popup of the bar to the next closes nothing.
        QObject::connect(m, &QMenu::aboutToHide, m, guarded(app, [&app, m, watch] {
                             if (!app.frame)
                                 return;
                             for (QMenu *other : app.frame->menu().top)
                                 if (other != m && other->isVisible())
                                     return;
                             watch->stop();
                             show_place(app, {MenuPlace::Closed, 0, {}});
                         }));
        connect_popup(app, m, style);
    }
}

void connect_system_menu_help(AppState &app, QMenu *menu) {
    if (!menu || menu->property("tessary_help").toBool())
        return;
    menu->setProperty("tessary_help", true);
    QObject::connect(menu, &QMenu::hovered, menu, guarded(app, [&app](QAction *) {
                         show_place(app, {MenuPlace::SystemItem, 0, {}});
                     }));
    QObject::connect(menu, &QMenu::aboutToHide, menu, guarded(app, [&app] {
                         show_place(app, {MenuPlace::Closed, 0, {}});
                     }));
}

}  // namespace tess::app
