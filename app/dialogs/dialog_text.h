// Texts between the dialogs' controls and the environment's records: the
// records keep code page 1252 bytes, the controls show Unicode.  A text the
// user typed is taken only when every character of it can be stored.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "app/environment/environment_model.h"

namespace tess::platform::qt {
class TemplateDialog;
}

namespace tess::app {

struct AppState;

// Whether text survives the trip to code page 1252 and back unchanged.
bool storable_in_ansi(const QString &text);

// Upper case by code page 1252: a character whose capital the code page
// does not hold (the micro sign, the sharp s) stays as it is.
std::string ansi_upper(std::string_view bytes);

// Leading and trailing blanks removed.
std::string trim_blanks(std::string_view text);

// text as code page 1252 bytes; a text that cannot be stored is refused
// with the message that says which, and gives none.
std::optional<std::string> ansi_or_refused(AppState &app, const QString &text);

// The text of control id as code page 1252 bytes.  A text that cannot be
// stored is refused: the message says which, the field gets the focus,
// and the result is empty.
std::optional<std::string> read_ansi(AppState &app, platform::qt::TemplateDialog &d, int id);

// The same for an expression field: an empty field is no text at all.
std::optional<TextWord> read_expression(AppState &app, platform::qt::TemplateDialog &d, int id);

// Shows a text word in an edit field (none as an empty field).
void show_expression(platform::qt::TemplateDialog &d, int id, const TextWord &text);

// Keeps what can be typed into an edit field or an editable combo box to
// at most length characters (one byte each in the stored form).
void limit_text(platform::qt::TemplateDialog &d, int id, int length);

// Gives the zoom editor to the fields, when the program has one.
void zoom_fields(AppState &app, platform::qt::TemplateDialog &d, std::initializer_list<int> ids);

}  // namespace tess::app
