/*
 * Builds one browse column for each field of a table. The engine's DLL calls give the name, type
 * and length of each field, and default_columns turns these into ColumnEntry values without using
 * the engine itself. The functions for the current area read whichever work area the engine has
 * selected, so the entry point that takes a database first selects a free area, opens the table
 * there and then runs them.
 */
#include "app/dialogs/default_columns.h"

#include <QString>

#include <algorithm>
#include <cstring>

#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"
#include "tessdb.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::to_ansi;

constexpr int kMsgFalse = 113;   // "FALSE": the width of a logical value
constexpr int kMemoLength = 32;  // a memo column shows the start of the text
constexpr int kDateBuffer = 11;  // DATETOSTR's text, NUL included
constexpr int kFieldNameBuffer = 11;

// One byte of code page 1252 in the other case; a letter whose other case
// the code page lacks (the micro sign's capital) stays as it is.
char other_case(char c, bool upper) {
    const QString one = from_ansi(std::string_view(&c, 1));
    const QString changed = upper ? one.toUpper() : one.toLower();
    // A capital may need more than one character: the sharp s becomes "SS", which does not fit in
    // one byte, so c is kept.
    if (changed.size() != 1)
        return c;
    const std::string back = to_ansi(changed);
    return back.size() == 1 && from_ansi(back) == changed ? back[0] : c;
}

// Length and alignment of a field's values as the browse shows them.
struct Shown {
    int length;
    char alignment;
};

Shown shown_as(const FieldInfo &f, int date_length, int false_length) {
    switch (f.type) {
    case 'R':
    case 'N': return {f.length, 'R'};
    case 'D': return {date_length, 'R'};
    case 'L': return {false_length, 'R'};
    case 'M': return {kMemoLength, 'L'};
    default: return {f.length, 'L'};
    }
}

}  // namespace

std::string column_name(const std::string &field) {
    std::string name = field;
    // Bytes can be changed one by one because each character of code page 1252 is one byte;
    // "CUST_ID" becomes "Cust_id".
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = other_case(name[i], i == 0);
    return name;
}

std::vector<ColumnEntry> default_columns(const std::vector<FieldInfo> &fields, const std::string &date_text,
                                         const std::string &false_text) {
    std::vector<ColumnEntry> columns;
    columns.reserve(fields.size());
    for (const FieldInfo &f : fields) {
        const std::string name = column_name(f.name);
        const Shown shown = shown_as(f, int(date_text.size()), int(false_text.size()));
        ColumnEntry c;
        set_text(c.expression, name);
        set_text(c.heading, "\"" + name + "\"");
        // Counts the name without the heading's quotes. A numeric field QTY of length 8 gets
        // heading length 3, data length 8 and width 8; with length 2 its width is 3.
        c.heading_length = uint16_t(name.size());
        // A negative length would wrap to a large value in the unsigned field, so it counts as 0.
        c.data_length = uint16_t(std::max(shown.length, 0));
        c.alignment = shown.alignment;
        c.width = std::max(c.data_length, c.heading_length);
        c.display_width = c.width;
        columns.push_back(std::move(c));
    }
    return columns;
}

std::vector<FieldInfo> current_area_fields(uint16_t engine) {
    std::vector<FieldInfo> fields;
    const int16_t count = DBFIELDCOUNTDLL(engine);
    for (int16_t i = 0; i < count; ++i) {
        // Room for ten characters and the NUL; the zero fill and strnlen keep the read inside the
        // buffer.
        char name[kFieldNameBuffer] = {};
        DBFIELDNAMEDLL(engine, i, name);
        fields.push_back({std::string(name, strnlen(name, sizeof name)), DBTYPEDLL(engine, i), DBLDLL(engine, i)});
    }
    return fields;
}

std::vector<ColumnEntry> default_columns_of_current_area(AppState &app) {
    char today[8];
    CURRENTDATE(today);
    char date[kDateBuffer] = {};
    DATETOSTR(today, date);
    const std::string date_text(date, strnlen(date, sizeof date));
    // A text held in app.messages goes before the one in the string table.
    const auto stored = app.messages.find(kMsgFalse);
    const QString false_text = stored != app.messages.end() ? stored->second : platform::qt::load_string(kMsgFalse);
    return default_columns(current_area_fields(app.engine), date_text, to_ansi(false_text));
}

std::vector<ColumnEntry> default_columns_of_table(AppState &app, const DatabaseEntry &db) {
    std::vector<ColumnEntry> columns;
    if (!app.engine)
        return columns;
    // A negative area means that none is free; nothing has been changed yet, so there is nothing
    // to put back.
    const int16_t area = DBFREEDLL(app.engine);
    if (area < 0)
        return columns;
    const int16_t previous = DBSELECTDLL(app.engine, area);
    const int16_t shown = DBSETDLL(app.engine, TESS_SET_SHOW_ERRORS, 0);
    if (DBUSEDLL(app.engine, db.table.str().c_str()) == 0)
        columns = default_columns_of_current_area(app);
    // Runs whether or not the table opened. The table must be closed while the borrowed area is
    // still selected; after the reselect the close would hit the caller's table.
    DBSETDLL(app.engine, TESS_SET_SHOW_ERRORS, shown);
    DBUSEDLL(app.engine, "");
    DBSELECTDLL(app.engine, previous);
    return columns;
}

}  // namespace tess::app
