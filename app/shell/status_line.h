// The status line along the bottom of the frame: one line of text in the
// status font on the button face, written at (4, 0), and the help text it
// shows for what is under the pointer while the menu is used.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QMenu;

namespace tess::app {

struct AppState;

class StatusLine : public QWidget {
public:
    explicit StatusLine(QWidget *parent);

    const QString &text() const { return text_; }
    void set_text(const QString &text);
    void set_status_font(const QFont &font);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString text_;
};

// The status text holds at most this many characters.
constexpr int kStatusTextMax = 256;

// The texts the status line shows of its own.
constexpr int kStrMenuHint = 11800;    // "Use mouse or press ALT and the underlined character"
constexpr int kStrDesignHint = 11900;  // "Press CTRL-E or Double-Click ... to finish Dialog editing"
constexpr int kStrDialogHint = 11901;  // "Press <F5> or Right Mouse Button in edit fields to Zoom In"

// Copies text into the status text and repaints the line at once.
void set_status_text(AppState &app, const QString &text);

// The status font: the profile's face in its point size (start-up reads
// them, see settings.h).
QFont status_font(const AppState &app);

// Where the pointer is while the menu is used.
struct MenuPlace {
    enum Kind {
        Closed,      // the menu closed
        SystemItem,  // an item of a system menu
        TopPopup,    // a popup of the menu bar, number = its position
        Popup,       // a popup inside another, text = its text
        Command,     // an item, number = its command
    };
    Kind kind = Closed;
    int number = 0;
    QString text;
};

// The help text for that place, or nothing when the line keeps what it
// shows:
//   closed       11900 while a dialog is designed, else 11800
//   system item  an empty line
//   top popup    11801 + its position (File 0 ... Help 6)
//   popup        11808 "&Range", 11809 "&Dialogs", 11810 "&Controls"; others keep
//   command      11000 + its number when that string exists; else keep
std::optional<QString> menu_help_text(const MenuPlace &place, bool designing);

// Puts the help texts on the frame's menu bar and every popup in it.  An
// item with a status tip of its own (a recent file) shows that instead.
void connect_menu_help(AppState &app);
// The same for a system menu (an MDI child's): its items clear the line.
void connect_system_menu_help(AppState &app, QMenu *menu);

}  // namespace tess::app
