// Message boxes of the program and of the library: the TESS_MB_ button
// sets and icons as Qt message boxes, answering with TESS_ID codes.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tess::platform::qt {

// What a box showed, as a script that answers boxes sees it.
struct MessageBoxRecord {
    QString caption;
    QString text;
    unsigned style = 0;
    QStringList buttons;  // the buttons' texts, left to right
    QString icon;         // "stop", "question", "exclamation", "information" or empty
    bool system_modal = false;
};

// With a responder installed, boxes are built as usual but not shown:
// the responder gets what the box holds and returns the TESS_ID answer
// (one of the box's buttons).  Tests answer boxes this way.
using MessageBoxResponder = std::function<int(const MessageBoxRecord &)>;
void set_message_box_responder(MessageBoxResponder responder);

// Shows text under caption with a TESS_MB_ style (MB_SYSTEMMODAL too) and
// returns the TESS_ID of the button chosen.
int message_box(QWidget *owner, const QString &text, const QString &caption, unsigned style);

}  // namespace tess::platform::qt
