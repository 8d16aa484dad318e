// What "COPYTO" and "APPEND" share: the same controls at two bases, the
// alias and field boxes, the field list with "&Set", "Cl&ear" and "&All
// fields", the destination, format and delimiter buttons and how they
// check each other, the last settings shown and read back, and the pieces
// of a run (a table's fields as the text formats see them, a progress
// window of the program's own loops).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/app_state.h"
#include "app/transfer/text_formats.h"
#include "app/transfer/transfer.h"
#include "platform/qt/dialog_builder.h"

namespace tess::app {

// What the dialog shows when OK is pressed.
struct TransferChoice {
    std::string alias;
    int16_t area = -1;          // the alias's work area
    TransferSettings settings;  // the condition, fields and choices shown
};

struct TransferDialog {
    AppState &app;
    TransferState &state;
    int base;
    bool appending;

    int id(int control) const { return base + control; }

    void init(platform::qt::TemplateDialog &d);
    // The notifications every control but OK and Cancel gives; true when
    // handled.
    bool command(platform::qt::TemplateDialog &d, int id, int code);
    // OK's first steps: the alias must name an open table (else its
    // message, and none), the field list must not be empty (else none).
    std::optional<TransferChoice> read_choice(platform::qt::TemplateDialog &d);

private:
    void show_settings(platform::qt::TemplateDialog &d, const TransferSettings &s);
    void fill_field_box(platform::qt::TemplateDialog &d);
    std::vector<std::string> list_lines(const platform::qt::TemplateDialog &d) const;
    void show_list(platform::qt::TemplateDialog &d, const std::vector<std::string> &lines, int selected);
    void choose_destination(platform::qt::TemplateDialog &d, char destination);
    void choose_format(platform::qt::TemplateDialog &d, char format);
    void choose_delimiter(platform::qt::TemplateDialog &d, char delimiter);
};

// The delimiter character of a setting: tab, the list separator, or none.
std::optional<char> delimiter_char(char setting);

// The field of area (by number) as the text formats see it.
TextField text_field(uint16_t engine, int16_t area, int16_t field);

// Whether the clipboard holds text.
bool clipboard_has_text();

// The library's progress window over a loop of the program's own, when
// the odometer is on.
class TransferProgress {
public:
    TransferProgress(uint16_t engine, int32_t total, const std::string &source, const std::string &target,
                     const std::string &message);
    ~TransferProgress();
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;
    void advance();

private:
    uint16_t handle_ = 0;
};

}  // namespace tess::app
