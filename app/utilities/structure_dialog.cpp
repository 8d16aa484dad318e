// "STRUCTURE": a table's fields by name, the selected one's type, width
// and decimals beside them, nothing to change.

#include <cstdio>
#include <memory>
#include <vector>

#include "app/dialogs/scratch_area.h"
#include "app/shell/messages.h"
#include "app/shell/modal_dialog.h"
#include "app/utilities/create_modify.h"
#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::TemplateDialog;

constexpr int kMsgInvalidInfo = 103;

// One field's description, copied while the table is open, so that the dialog can run without the
// table.
struct FieldView {
    std::string name;
    char type = 0;
    int length = 0;
    int decimals = 0;
};

// 0 stands for a letter without a name of its own; show_field then shows the letter itself.
int type_word(char type) {
    switch (type) {
    case 'C': return kMsgTypeCharacter;
    case 'N': return kMsgTypeNumeric;
    case 'D': return kMsgTypeDate;
    case 'L': return kMsgTypeLogical;
    case 'M': return kMsgTypeMemo;
    case 'R': return kMsgTypeReal;
    default: return 0;
    }
}

// Right-aligned with blanks: padded(8, 3) gives two blanks and the 8. A longer number is not cut,
// and at the widths used here 16 bytes hold any int.
QString padded(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%*d", width, value);
    return QString::fromLatin1(text);
}

void show_field(TemplateDialog &d, const std::vector<FieldView> &fields) {
    // A list without a selected line leaves the three texts as they are, as does an index outside
    // fields.
    const int at = d.selection(kStructureFields);
    if (at < 0 || at >= int(fields.size()))
        return;
    const FieldView &f = fields[size_t(at)];
    const int word = type_word(f.type);
    d.set_text(kStructureType, word ? platform::qt::load_string(word) : QString(QChar(f.type)));
    d.set_text(kStructureWidth, padded(f.length, 3));
    // No decimals are shown as an empty text, not as 0.
    d.set_text(kStructureDecimals, f.decimals ? padded(f.decimals, 2) : QString());
}

}  // namespace

void view_structure(AppState &app, const std::string &table) {
    if (table.empty()) {
        show_message(app, kMsgInvalidInfo, TESS_MB_OK | TESS_MB_ICONASTERISK);
        return;
    }
    if (!app.engine)
        return;
    // Shared, because both handlers below hold it beyond the block that fills it.
    auto fields = std::make_shared<std::vector<FieldView>>();
    {
        // A table that does not open is said in this dialog's words.
        ScratchArea area(app.engine, {{TESS_SET_SHOW_ERRORS, 0}});
        if (!area.ready() || area.use(table.c_str()) != 0) {
            show_message(app, kMsgTableMissing, TESS_MB_OK | TESS_MB_ICONASTERISK, from_ansi(table));
            return;
        }
        // Field numbers start at 0. The name buffer has room for the ten characters of a dBASE
        // field name and the terminator.
        for (int16_t i = 0, n = DBFIELDCOUNTDLL(app.engine); i < n; ++i) {
            char name[11] = {};
            DBFIELDNAMEDLL(app.engine, i, name);
            fields->push_back({name, DBTYPEDLL(app.engine, i), DBLDLL(app.engine, i), DBDECDLL(app.engine, i)});
        }
    }
    const QString caption = from_ansi(table.substr(platform::base_name_start(table)));
    platform::qt::DialogProc proc;
    proc.init = [fields, caption](TemplateDialog &d) {
        d.setWindowTitle(caption);
        for (const FieldView &f : *fields)
            d.add_item(kStructureFields, from_ansi(f.name));
        // Selecting by code is followed by an explicit show_field, so that the first field's
        // details are there when the dialog opens.
        d.set_selection(kStructureFields, 0);
        show_field(d, *fields);
    };
    proc.command = [fields](TemplateDialog &d, int id, int code) {
        if (id == kStructureFields && code == platform::qt::LBN_SELCHANGE) {
            show_field(d, *fields);
            return true;
        }
        // Everything else, buttons included, is left to the dialog's own handling.
        return false;
    };
    run_modal_dialog(app, nullptr, QStringLiteral("STRUCTURE"), proc);
}

}  // namespace tess::app
