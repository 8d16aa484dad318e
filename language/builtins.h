// The routines of the built-in table (text, numbers, dates, arrays and
// variables; the table commands that drive the engine) and what they
// share.  Each follows the host function contract: pop the arguments last
// first, push one result.
#pragma once

#include <cstddef>
#include <string>

#include "language/interpreter.h"
#include "language/recovery.h"

namespace tess::lang {

// ---- shared by the routines (builtins_text.cpp) ----------------------

// Pops an argument of type "C" ("M" and the rest are 507).
inline Held pop_text(TessParserEnv *env) {
    Held h(pop_item(env));
    if (h->type != 'C')
        raise(engine::kErrTypeMismatch);
    return h;
}
inline Held pop_date(TessParserEnv *env) {
    Held h(pop_item(env));
    if (h->type != 'D')
        raise(engine::kErrTypeMismatch);
    return h;
}
// A number argument, with its decimals when asked.
double pop_number(TessParserEnv *env, int *decimals = nullptr);
// The bytes of a text item (0 for none).
inline size_t text_size(const TessValueItem &item) {
    return item.data && item.length > 0 ? static_cast<size_t>(item.length) : 0;
}
// Pushes the piece [offset, offset + n) of a text argument, sharing its
// storage (the item's block or place stays with the piece).  A piece of
// a field is copied, since the record buffer is the table's.
void push_piece(TessParserEnv *env, Held &text, size_t offset, size_t n);
// Longest text a value can hold.
constexpr long kLongestText = 32767;
// Pushes a new text of n bytes (524 beyond the longest) and returns
// where the caller writes it.
char *push_new_text(TessParserEnv *env, long n);
// The 8 characters of a date item, blank-padded when it is shorter.
std::string date_text(const TessValueItem &item);

// ---- builtins_text.cpp ------------------------------------------------
void bi_len(TessParserEnv *env);
void bi_substr2(TessParserEnv *env);
void bi_substr3(TessParserEnv *env);
void bi_descend(TessParserEnv *env);
void bi_chr(TessParserEnv *env);
void bi_trim(TessParserEnv *env);
void bi_space(TessParserEnv *env);
void bi_ltrim(TessParserEnv *env);
void bi_asc(TessParserEnv *env);
void bi_left(TessParserEnv *env);
void bi_right(TessParserEnv *env);
void bi_lower(TessParserEnv *env);
void bi_upper(TessParserEnv *env);
void bi_at(TessParserEnv *env);
void bi_replicate(TessParserEnv *env);
void bi_firstup(TessParserEnv *env);

// ---- builtins_numbers.cpp ---------------------------------------------
void bi_ntos1(TessParserEnv *env);
void bi_ntos2(TessParserEnv *env);
void bi_ntos3(TessParserEnv *env);
void bi_ntoc1(TessParserEnv *env);
void bi_ntoc2(TessParserEnv *env);
void bi_ntoc3(TessParserEnv *env);
void bi_str1(TessParserEnv *env);
void bi_str2(TessParserEnv *env);
void bi_str3(TessParserEnv *env);
void bi_cton(TessParserEnv *env);
void bi_val(TessParserEnv *env);
void bi_abs(TessParserEnv *env);
void bi_int(TessParserEnv *env);
void bi_mod(TessParserEnv *env);
void bi_log(TessParserEnv *env);
void bi_sqrt(TessParserEnv *env);
void bi_min(TessParserEnv *env);
void bi_max(TessParserEnv *env);

// ---- builtins_dates.cpp -----------------------------------------------
void bi_dtos(TessParserEnv *env);
void bi_dtoc1(TessParserEnv *env);
void bi_dtoc2(TessParserEnv *env);
void bi_ctod(TessParserEnv *env);
void bi_month(TessParserEnv *env);
void bi_year(TessParserEnv *env);
void bi_day(TessParserEnv *env);
void bi_cmonth(TessParserEnv *env);
void bi_date(TessParserEnv *env);
void bi_time0(TessParserEnv *env);
void bi_time1(TessParserEnv *env);

// ---- builtins_arrays.cpp ----------------------------------------------
void bi_array(TessParserEnv *env);
void bi_cells(TessParserEnv *env);
void bi_iif(TessParserEnv *env);

// ---- builtins_variables.cpp -------------------------------------------
void bi_createvar(TessParserEnv *env);
void bi_deletevar(TessParserEnv *env);

// ---- builtins_fields.cpp ----------------------------------------------
void bi_cfield(TessParserEnv *env);
void bi_group(TessParserEnv *env);
void bi_file(TessParserEnv *env);

// ---- shared by the table commands (builtins_areas.cpp) ----------------
//
// A table command calls the engine's exports as a host would.  An export
// reports its own failure (shown, answered); when the answer is to go on,
// the command pushes its usual result.  Only the unwind of an answer No
// leaves the command early.

// Area k of a table command (counting from 1) made current for the length
// of a scope.  The area that was current is selected back however the
// scope ends, the unwind of an error report included, and the result code
// of the work done in area k outlives the select back.
class InArea {
public:
    InArea(TessParserEnv *env, double k);
    ~InArea();
    InArea(const InArea &) = delete;
    InArea &operator=(const InArea &) = delete;
    // False when k names no work area: the engine reported it (68) and the
    // current area stayed; the command then does nothing in it.
    bool selected() const { return selected_; }

private:
    uint16_t engine_;
    int16_t previous_;
    bool selected_ = false;
};

// The engine's number (from 0) of an area or index a script counts from
// 1, kept inside the 16-bit range the engine takes (a number out of range
// stays out of it).
int16_t zero_based(double k);

// The text of a name argument up to a NUL.
std::string name_text(const TessValueItem &item);
// A name for the engine that must fit a buffer of `buffer` bytes (its NUL
// included).  A longer one is refused, not cut, since a cut name names
// another file: code is reported (the name's beginning in %D and %I) and
// false returned.  A name that fits is upper-cased in place.
bool fit_name(TessParserEnv *env, std::string &name, size_t buffer, int16_t code);
constexpr size_t kTableNameBuffer = 256;  // a table's or an index list's name
constexpr size_t kIndexNameBuffer = 64;   // the name of an index to build

// A key argument of the seeks, ranges and key searches: the bytes of a
// "C" value (a memo field's text), a date's 8 characters, a logical's
// letter.  A number has no bytes of its own here: number is set and the
// seeks search for it in the index's sortable form (DBFLOATSEEKDLL and
// its kin); the ranges and key searches refuse it (507).
struct Key {
    std::string bytes;
    bool is_number = false;
    double number = 0;
};
Key pop_key(TessParserEnv *env, bool numbers);

// ---- builtins_areas.cpp -----------------------------------------------
void bi_select0(TessParserEnv *env);
void bi_select1(TessParserEnv *env);
void bi_use0(TessParserEnv *env);
void bi_use1(TessParserEnv *env);
void bi_use2(TessParserEnv *env);
void bi_use3(TessParserEnv *env);
void bi_index(TessParserEnv *env);
void bi_useindex0(TessParserEnv *env);
void bi_useindex1(TessParserEnv *env);
void bi_pack(TessParserEnv *env);
void bi_packmemo(TessParserEnv *env);
void bi_zap(TessParserEnv *env);
void bi_reindex(TessParserEnv *env);
void bi_lock(TessParserEnv *env);
void bi_unlock(TessParserEnv *env);
void bi_exclusive(TessParserEnv *env);

// ---- builtins_moves.cpp -----------------------------------------------
void bi_top(TessParserEnv *env);
void bi_skip(TessParserEnv *env);
void bi_bottom(TessParserEnv *env);
void bi_bof(TessParserEnv *env);
void bi_eof0(TessParserEnv *env);
void bi_eof1(TessParserEnv *env);
void bi_goto(TessParserEnv *env);
void bi_seek1(TessParserEnv *env);
void bi_seek2(TessParserEnv *env);
void bi_gteseek1(TessParserEnv *env);
void bi_gteseek2(TessParserEnv *env);
void bi_lteseek1(TessParserEnv *env);
void bi_lteseek2(TessParserEnv *env);
void bi_setrelation(TessParserEnv *env);
void bi_setrange2(TessParserEnv *env);
void bi_setrange3(TessParserEnv *env);
void bi_recno(TessParserEnv *env);
void bi_reccount(TessParserEnv *env);
void bi_fieldcount(TessParserEnv *env);
void bi_searchkey2(TessParserEnv *env);
void bi_searchkey3(TessParserEnv *env);

// ---- builtins_counts.cpp ----------------------------------------------
void bi_count1(TessParserEnv *env);
void bi_count2(TessParserEnv *env);
void bi_sum1(TessParserEnv *env);
void bi_sum2(TessParserEnv *env);
void bi_sumfields(TessParserEnv *env);

// ---- builtins_records.cpp ---------------------------------------------
void bi_insertrecord(TessParserEnv *env);
void bi_updaterecord(TessParserEnv *env);
void bi_deleterecord(TessParserEnv *env);
void bi_recallrecord(TessParserEnv *env);
void bi_blankrecord(TessParserEnv *env);

}  // namespace tess::lang
