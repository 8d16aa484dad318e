// The routines of the built-in table's own functions (entries 0 to 53:
// text, numbers, dates, arrays and variables) and what they share.  Each
// follows the host function contract: pop the arguments last first, push
// one result.  The table commands (entries 54 on) drive the engine and
// live elsewhere.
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

}  // namespace tess::lang
