#include "platform/qt/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "platform/qt/window_styles.h"
#include "tessdb.h"

namespace tess::platform::qt {
namespace {

MessageBoxResponder &responder() {
    static MessageBoxResponder r;
    return r;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// The buttons of each TESS_MB_ set, in the order the set names them.
std::vector<ButtonSpec> buttons_of(unsigned style) {
    switch (style & 0x0F) {
    case TESS_MB_OKCANCEL: return {{QMessageBox::Ok, TESS_IDOK}, {QMessageBox::Cancel, TESS_IDCANCEL}};
    case TESS_MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, TESS_IDABORT},
                {QMessageBox::Retry, TESS_IDRETRY},
                {QMessageBox::Ignore, TESS_IDIGNORE}};
    case TESS_MB_YESNOCANCEL:
        return {{QMessageBox::Yes, TESS_IDYES}, {QMessageBox::No, TESS_IDNO}, {QMessageBox::Cancel, TESS_IDCANCEL}};
    case TESS_MB_YESNO: return {{QMessageBox::Yes, TESS_IDYES}, {QMessageBox::No, TESS_IDNO}};
    case TESS_MB_RETRYCANCEL: return {{QMessageBox::Retry, TESS_IDRETRY}, {QMessageBox::Cancel, TESS_IDCANCEL}};
    default: return {{QMessageBox::Ok, TESS_IDOK}};
    }
}

std::pair<QMessageBox::Icon, QString> icon_of(unsigned style) {
    switch (style & 0xF0) {
    case TESS_MB_ICONHAND: return {QMessageBox::Critical, QStringLiteral("stop")};
    case TESS_MB_ICONQUESTION: return {QMessageBox::Question, QStringLiteral("question")};
    case TESS_MB_ICONEXCLAMATION: return {QMessageBox::Warning, QStringLiteral("exclamation")};
    case TESS_MB_ICONASTERISK: return {QMessageBox::Information, QStringLiteral("information")};
    default: return {QMessageBox::NoIcon, QString()};
    }
}

}  // namespace

void set_message_box_responder(MessageBoxResponder r) { responder() = std::move(r); }

int message_box(QWidget *owner, const QString &text, const QString &caption, unsigned style) {
    const std::vector<ButtonSpec> specs = buttons_of(style);
    const auto [icon, icon_name] = icon_of(style);

    QMessageBox box(owner ? owner->window() : QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(icon);
    // A system-modal box stops the whole program, as the refusal to start
    // without file locking must.
    box.setWindowModality((style & MB_SYSTEMMODAL) || !owner ? Qt::ApplicationModal : Qt::WindowModal);
    std::vector<QAbstractButton *> made;
    for (const ButtonSpec &s : specs)
        made.push_back(box.addButton(s.button));
    size_t def = (style & TESS_MB_DEFBUTTON3) ? 2 : (style & TESS_MB_DEFBUTTON2) ? 1 : 0;
    if (def >= made.size())
        def = 0;
    box.setDefaultButton(static_cast<QPushButton *>(made[def]));
    // Esc means Cancel where the box has one, and the lone button of an
    // OK box.
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].answer == TESS_IDCANCEL || specs.size() == 1)
            box.setEscapeButton(made[i]);

    if (responder()) {
        MessageBoxRecord rec;
        rec.caption = caption;
        rec.text = text;
        rec.style = style;
        rec.icon = icon_name;
        rec.system_modal = (style & MB_SYSTEMMODAL) != 0;
        for (QAbstractButton *b : made)
            rec.buttons << b->text();
        const int answer = responder()(rec);
        for (const ButtonSpec &s : specs)
            if (s.answer == answer)
                return answer;
        // An answer the box could not give is the box's default button,
        // as a real box would never return it.
        return specs[def].answer;
    }

    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked)
            return specs[i].answer;
    // Closed without a button (window manager): the escape answer when the
    // box has one, else its default.
    for (const ButtonSpec &s : specs)
        if (s.answer == TESS_IDCANCEL)
            return s.answer;
    return specs[def].answer;
}

}  // namespace tess::platform::qt
