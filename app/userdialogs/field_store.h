// What a user dialog's OK stores: a control's value written into a field
// of a record buffer or into a memory variable.  The record buffer is
// changed in place and nothing is declared to the engine: the record
// editor decides afterwards whether the record is written, so that a
// cancelled edit leaves the table as it was.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/app_state.h"

namespace tess::app {

enum class StoreResult {
    Stored,   // stored, or nothing to store (no such field)
    Invalid,  // "Invalid Information": not a date, not a number
    TooWide,  // "Data will be lost": the number does not fit the field
};

// Writes a control's value into the field named field of the area of
// alias (area when the alias is empty or not open).  A button writes its
// check state (0, 1 or 2), any other control its text (code page 1252,
// blanks trimmed): a character field takes what fits of it; a date must
// be a date of the local form, a number one of the local form that fits
// the field's width and decimals; a logical is "T" when the text begins
// with T or R, else blank.  Date and real fields keep their value when the
// text is empty, and also when the text is the one the control was filled
// with (unchanged): a real is shown without its fraction and a date maybe
// with two digits of its year, so that writing them back as shown would
// lose what the field holds.  A memo field keeps its text in the memo file
// and gets the new text once the record is stored (apply_memo_writes).
StoreResult store_field(AppState &app, int16_t area, const std::string &alias, const std::string &field, bool button,
                        int check, const std::string &text, bool unchanged);

// A memory variable made anew at the end of the table: a button's check
// state as a number, any other control's text as characters.
void store_variable(AppState &app, const std::string &name, bool button, int check, const std::string &text);

// The texts stored for memo fields since the last apply or discard,
// written into the memos of the records now current in their areas.
void apply_memo_writes(AppState &app);
void discard_memo_writes();

}  // namespace tess::app
