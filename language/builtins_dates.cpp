// The date and time functions: DTOS, DTOC, CTOD, MONTH, YEAR, DAY,
// CMONTH, DATE and TIME.  Dates are 8 characters YYYYMMDD; the local
// forms are the engine's conversions under the [intl] settings.

#include <cstring>
#include <string>

#include "engine/record_access.h"
#include "language/builtins.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

// Characters [from, from + n) of a date as a number.
void push_date_part(TessParserEnv *env, int from, int n) {
    Held d = pop_date(env);
    std::string text = date_text(*d);
    push_number(env, access::read_int(text.data() + from, n), 0);
}

void push_text(TessParserEnv *env, const char *text) { push_copy(env, 'C', text, std::strlen(text)); }

void push_time(TessParserEnv *env) {
    char time8[8];
    char text[20] = {};
    CURRENTTIME(time8);
    TIMETOSTR(time8, text);
    push_text(env, text);
}

}  // namespace

void bi_dtos(TessParserEnv *env) {
    Held d = pop_date(env);
    std::string text = date_text(*d);
    push_copy(env, 'C', text.data(), text.size());
}

void bi_dtoc1(TessParserEnv *env) {
    Held d = pop_date(env);
    std::string date8 = date_text(*d);
    char text[11] = {};
    DATETOSTR(date8.data(), text);
    push_text(env, text);
}

void bi_dtoc2(TessParserEnv *env) {
    // The second argument only chooses this form.
    { Held ignored(pop_item(env)); }
    bi_dtos(env);
}

void bi_ctod(TessParserEnv *env) {
    Held text = pop_text(env);
    std::string local(text->data ? text->data : "", text_size(*text));
    char date8[8];
    STRTODATE(local.c_str(), date8);
    push_copy(env, 'D', date8, sizeof date8);
}

void bi_month(TessParserEnv *env) { push_date_part(env, 4, 2); }
void bi_year(TessParserEnv *env) { push_date_part(env, 0, 4); }
void bi_day(TessParserEnv *env) { push_date_part(env, 6, 2); }

void bi_cmonth(TessParserEnv *env) {
    int32_t n = whole(pop_number(env));
    const char *name = access::string_text(n >= 1 && n <= 12 ? engine::kStrMonthNames + n : engine::kStrMonthNames);
    push_text(env, name ? name : "");
}

void bi_date(TessParserEnv *env) {
    char date8[8];
    CURRENTDATE(date8);
    push_copy(env, 'D', date8, sizeof date8);
}

void bi_time0(TessParserEnv *env) { push_time(env); }

void bi_time1(TessParserEnv *env) {
    { Held ignored(pop_item(env)); }
    push_time(env);
}

}  // namespace tess::lang
