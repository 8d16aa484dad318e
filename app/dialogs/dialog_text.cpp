/*
 * Converts between the Unicode text of the controls and the code page 1252 bytes of the records.
 * The readers build on each other: the round trip decides whether a text is accepted,
 * ansi_or_refused reports a refusal, read_ansi adds the focus, and read_expression turns the bytes
 * into a text word. An empty optional means refused, not blank, so callers stop there without
 * storing.
 */
#include "app/dialogs/dialog_text.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/dialogs/database_dialogs.h"
#include "app/shell/app_state.h"
#include "app/shell/messages.h"
#include "platform/qt/charset.h"
#include "platform/qt/dialog_builder.h"
#include "tessdb.h"

namespace tess::app {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;
using platform::qt::to_ansi;

bool storable_in_ansi(const QString &text) { return from_ansi(to_ansi(text)) == text; }

std::string ansi_upper(std::string_view bytes) {
    QString text = from_ansi(bytes);
    for (QChar &c : text) {
        // QChar's toUpper gives a single character, so the text keeps its length; QString's would
        // make two of the sharp s.
        const QChar upper = c.toUpper();
        if (upper != c && storable_in_ansi(QString(upper)))
            c = upper;
    }
    return to_ansi(text);
}

// Removes spaces but not tabs; a text of spaces alone becomes empty.
std::string trim_blanks(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

std::optional<std::string> ansi_or_refused(AppState &app, const QString &text) {
    if (!storable_in_ansi(text)) {
        show_message(app, kMsgNotStorable, TESS_MB_OK | TESS_MB_ICONASTERISK, text);
        return std::nullopt;
    }
    return to_ansi(text);
}

std::optional<std::string> read_ansi(AppState &app, TemplateDialog &d, int id) {
    std::optional<std::string> bytes = ansi_or_refused(app, d.text(id));
    if (!bytes)
        d.set_focus(id);
    return bytes;
}

std::optional<TextWord> read_expression(AppState &app, TemplateDialog &d, int id) {
    std::optional<std::string> text = read_ansi(app, d, id);
    if (!text)
        return std::nullopt;
    // Nothing is trimmed here, so a field holding one space counts as a text.
    return text->empty() ? TextWord() : TextWord(std::move(*text));
}

void show_expression(TemplateDialog &d, int id, const TextWord &text) {
    d.set_text(id, text ? from_ansi(*text) : QString());
}

void limit_text(TemplateDialog &d, int id, int length) {
    QWidget *w = d.control(id);
    // A combo box that is not editable has no line edit; the cast below then gives null and no
    // limit is set.
    if (auto *cb = qobject_cast<QComboBox *>(w))
        w = cb->lineEdit();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setMaxLength(length);
}

void zoom_fields(AppState &app, TemplateDialog &d, std::initializer_list<int> ids) {
    if (!app.edit_subclass)
        return;
    for (int id : ids)
        if (QWidget *w = d.control(id))
            app.edit_subclass(w);
}

}  // namespace tess::app
