/*
 * Writes dialog values into the engine's record buffer or into the parser's memory variables.
 * store_field selects the target area, finds the field and fills its bytes according to the
 * field's type. Memo texts wait in a queue shared by the whole process, which apply_memo_writes
 * empties into the memos and discard_memo_writes drops. A missing field counts as stored, so only
 * an invalid or too wide value is reported to the caller.
 */
#include "app/userdialogs/field_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "tessdb.h"

namespace tess::app {
namespace {

constexpr size_t kRealBytes = sizeof(double);  // an "R" field holds the double as stored in memory

// Keeps the resolved area and field number, so that applying needs no second lookup, and its own
// copy of the text.
struct MemoWrite {
    int16_t area;
    int16_t field;
    std::string text;
};

std::vector<MemoWrite> &memo_writes() {
    static std::vector<MemoWrite> writes;
    return writes;
}

// The area selected for the length of a store.
class Selected {
public:
    // Selecting an area returns the one current until then, which the destructor selects again.
    Selected(uint16_t engine, int16_t area) : engine_(engine), previous_(DBSELECTDLL(engine, area)) {}
    ~Selected() { DBSELECTDLL(engine_, previous_); }
    Selected(const Selected &) = delete;
    Selected &operator=(const Selected &) = delete;

private:
    uint16_t engine_;
    int16_t previous_;
};

// The field's number, looked up without a message when it is missing.
int16_t quiet_field(uint16_t engine, const std::string &name) {
    // The setting is read first and put back, so that a caller who had messages off keeps them
    // off.
    const int16_t show = DBGETDLL(engine, TESS_SET_SHOW_ERRORS);
    DBSETDLL(engine, TESS_SET_SHOW_ERRORS, 0);
    const int16_t field = DBFIELDDLL(engine, name.c_str());
    DBSETDLL(engine, TESS_SET_SHOW_ERRORS, show);
    return field;
}

// With length 3, "2" becomes two blanks and the digit; digits too long for the place lose their
// leading ones.
void right_aligned(char *place, int length, const std::string &digits) {
    std::memset(place, ' ', size_t(length));
    const size_t n = std::min(digits.size(), size_t(length));
    std::memcpy(place + length - int(n), digits.data() + digits.size() - n, n);
}

bool numeric(const std::string &text) { return ISNUMERIC(text.c_str()) != 0; }

double number_of(const std::string &text) {
    return STRTOFLOAT(text.c_str(), static_cast<int16_t>(std::min<size_t>(text.size(), 0x7FFF)));
}

// The number is formatted aside and copied only when it fits, so a refused value leaves the field
// untouched. An empty text blanks the field.
StoreResult store_number(uint16_t engine, char *place, int length, int decimals, const std::string &text) {
    if (text.empty()) {
        std::memset(place, ' ', size_t(length));
        return StoreResult::Stored;
    }
    if (!numeric(text))
        return StoreResult::Invalid;
    // The record buffer holds numbers in the form the instance reads them.
    std::vector<char> formatted(size_t(length) + 1, '\0');
    if (DBGETDLL(engine, TESS_SET_LOCAL_NUMBERS))
        FLOATTOSTR(number_of(text), formatted.data(), int16_t(length), int16_t(decimals));
    else
        FLOATPOINTTOSTR(number_of(text), formatted.data(), int16_t(length), int16_t(decimals));
    // An asterisk in the result marks a number that did not fit the field's width.
    if (std::find(formatted.begin(), formatted.end() - 1, '*') != formatted.end() - 1)
        return StoreResult::TooWide;
    std::memcpy(place, formatted.data(), size_t(length));
    return StoreResult::Stored;
}

StoreResult store_text(uint16_t engine, int16_t area, int16_t field, char type, char *place, int length, int decimals,
                       const std::string &text) {
    switch (type) {
    case 'C':
        // Padded with blanks or cut without a message: in a field of 5, "Bob" gets two blanks and
        // "Roberto" becomes "Rober".
        std::memset(place, ' ', size_t(length));
        std::memcpy(place, text.data(), std::min(text.size(), size_t(length)));
        return StoreResult::Stored;
    case 'N': return store_number(engine, place, length, decimals, text);
    case 'D':
        if (text.empty())
            return StoreResult::Stored;
        if (!ISDATE(text.c_str()))
            return StoreResult::Invalid;
        STRTODATE(text.c_str(), place);
        return StoreResult::Stored;
    case 'R': {
        if (text.empty())
            return StoreResult::Stored;
        if (!numeric(text) || size_t(length) < kRealBytes)
            return StoreResult::Invalid;
        const double v = number_of(text);
        // Copied as bytes, since a field's place in the record need not be aligned for a double.
        std::memcpy(place, &v, kRealBytes);
        return StoreResult::Stored;
    }
    case 'L': {
        const char first = text.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        // A logical field holds only what a logical can be: the letters
        // that mean true give "T".
        place[0] = first == 'T' || first == 'R' ? 'T' : ' ';
        return StoreResult::Stored;
    }
    case 'M':
        // Blanking the field's block number would detach the memo: the text
        // goes into the memo once the record is stored.
        memo_writes().push_back({area, field, text});
        return StoreResult::Stored;
    default: return StoreResult::Stored;
    }
}

}  // namespace

StoreResult store_field(AppState &app, int16_t area, const std::string &alias, const std::string &field, bool button,
                        int check, const std::string &text, bool unchanged) {
    const uint16_t engine = app.engine;
    // An alias that is not found falls back to the dialog's own area.
    int16_t target = area;
    if (!alias.empty()) {
        const int16_t found = DBSEARCHALIASDLL(engine, alias.c_str());
        if (found >= 0)
            target = found;
    }
    // Must come before the lookup, because field number, type and place belong to the selected
    // area.
    Selected selected(engine, target);
    const int16_t f = quiet_field(engine, field);
    if (f < 0)
        return StoreResult::Stored;
    const char type = DBTYPEDLL(engine, f);
    const int length = DBLDLL(engine, f);
    char *place = DBADLL(engine, f);
    if (!place || length <= 0)
        return StoreResult::Stored;
    // A date or real left alone is not written back, since the trip through its displayed text
    // could change the stored value.
    if (!button && unchanged && (type == 'D' || type == 'R'))
        return StoreResult::Stored;
    if (!button)
        return store_text(engine, target, f, type, place, length, DBDECDLL(engine, f), text);
    switch (type) {
    case 'C':
    case 'N': right_aligned(place, length, std::to_string(check)); break;
    // Only state 1 is true; 0 and 2 both store a blank.
    case 'L': place[0] = check == 1 ? 'T' : ' '; break;
    default: break;  // dates, reals and memos keep their value
    }
    return StoreResult::Stored;
}

void store_variable(AppState &app, const std::string &name, bool button, int check, const std::string &text) {
    TessParserEnv *env = DBPARSERLOCKENV(app.parser_env);
    if (!env)
        return;
    // An old variable of that name is deleted first, so that the new one may differ in type and
    // length.
    const int16_t old = DBPARSERSEEKVAR(env, name.c_str());
    if (old >= 0)
        DBPARSERDELETEVAR(env, old);
    if (button) {
        const double state = check;
        DBPARSERADDVAR(env, name.c_str(), 'R', reinterpret_cast<const char *>(&state), int16_t(sizeof state), 0);
    } else {
        DBPARSERADDVAR(env, name.c_str(), 'C', text.data(), static_cast<int16_t>(std::min<size_t>(text.size(), 0x7FFF)),
                       0);
    }
    DBPARSERUNLOCKENV(app.parser_env);
}

void apply_memo_writes(AppState &app) {
    std::vector<MemoWrite> writes;
    // The queue is emptied before the first write, so no text stays behind to be written again.
    writes.swap(memo_writes());
    for (const MemoWrite &w : writes) {
        Selected selected(app.engine, w.area);
        DBSETMEMFIELDDLL(app.engine, w.field, w.text.data(), static_cast<int32_t>(w.text.size()));
    }
}

void discard_memo_writes() { memo_writes().clear(); }

}  // namespace tess::app
