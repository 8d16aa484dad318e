// The status line along the bottom of the frame: one line of text in the
// status font on the button face, written at (4, 0).
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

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

// Copies text into the status text and repaints the line at once.
void set_status_text(AppState &app, const QString &text);

// The status font of the profile: "StatusFont" (default "Helv") in
// "StatusPointSize" points (default 10), under the application's section.
void read_status_font(AppState &app);
QFont status_font(const AppState &app);

}  // namespace tess::app
