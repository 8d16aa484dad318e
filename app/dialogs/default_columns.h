// The columns a browse window shows for a database that defines none: one
// per field of its table, in field order, headed by the field's name.
#pragma once

#include <string>
#include <vector>

#include "app/environment/environment_model.h"
#include "app/shell/app_state.h"

namespace tess::app {

// What the default columns need of a field.
struct FieldInfo {
    std::string name;  // as stored in the table (code page 1252)
    char type = 'C';
    int length = 0;
};

// The field name as a column expression: lower case with its first letter
// in upper case ("NAME" -> "Name"), by the rules of code page 1252.
std::string column_name(const std::string &field);

// One column per field.  The data length goes by the field's type: a date
// is as long as date_text (today's date as text), a logical as false_text
// (string 113), a memo 32 characters, any other type its field length;
// numbers, dates and logicals align right, the rest left.  The heading is
// the name as a text constant; width and display width are the greater of
// the data length and the name's length.
std::vector<ColumnEntry> default_columns(const std::vector<FieldInfo> &fields, const std::string &date_text,
                                         const std::string &false_text);

// The fields of the table open in the current work area.
std::vector<FieldInfo> current_area_fields(uint16_t engine);

// The default columns of the table open in the current work area, with
// today's date and the program's string 113.
std::vector<ColumnEntry> default_columns_of_current_area(AppState &app);

// The default columns of db's table, opened for the purpose in a free work
// area without error boxes and closed again; the previous area is selected
// afterwards.  Empty when the table cannot be opened.
std::vector<ColumnEntry> default_columns_of_table(AppState &app, const DatabaseEntry &db);

}  // namespace tess::app
