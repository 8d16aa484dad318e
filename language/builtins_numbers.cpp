// The number functions: NTOS, NTOC and STR (a number as sortable, edited
// or stored text), CTON and VAL (text to number), ABS, INT, MOD, LOG,
// SQRT, and MIN and MAX, which also take two dates.

#include <algorithm>
#include <cmath>

#include "language/builtins.h"
#include "language/opcodes.h"
#include "tessdb.h"

namespace tess::lang {

namespace {

using Formatter = void (*)(double value, char *buf, int16_t width, int16_t decimals);

// NTOS, NTOC and STR with 1 to 3 arguments (number [, width [, decimals]]).
// Without a width: a field's own width, else 10, or decimals + 11 for a
// number with decimals.
void number_text(TessParserEnv *env, int argc, Formatter format) {
    // -1 marks an argument that was not given; the clamps below keep given values at 0 or more, so
    // an explicit 0 is never taken for a missing one.
    int32_t decimals = -1, width = -1;
    // The last argument lies on top of the stack, so decimals come off first, then the width, then
    // the number. argc must match what was pushed.
    if (argc >= 3)
        decimals = std::clamp(whole(pop_number(env)), 0, 255);
    if (argc >= 2)
        width = std::max(whole(pop_number(env)), 0);
    Held n(pop_item(env));
    double value = number_of(env, *n);
    if (decimals < 0)
        decimals = n->decimals;
    // A computed value with 2 decimals gets 13 characters, one without decimals 10.
    if (width < 0)
        width = n->origin >= 0 ? std::max<int16_t>(n->length, 0) : (n->decimals ? n->decimals + 11 : 10);
    // The result is already on the stack when the formatter fills it in place. A width over
    // kLongestText raises here, before anything is written; a width of 0 leaves an empty text.
    char *out = push_new_text(env, width);
    if (width > 0)
        format(value, out, static_cast<int16_t>(width), static_cast<int16_t>(decimals));
}

void min_max(TessParserEnv *env, bool want_max) {
    Held second(pop_item(env));
    Held first(pop_item(env));
    if (first->type == 'D' && second->type == 'D') {
        // In YYYYMMDD form the order of the texts is the order of the dates: 20240131 comes before
        // 20240201.
        std::string a = date_text(*first), b = date_text(*second);
        int relation = text_relation(a.data(), a.size(), b.data(), b.size());
        // On a tie both MIN and MAX keep the first date.
        bool take_first = want_max ? relation != kLess : relation != kGreater;
        const std::string &d = take_first ? a : b;
        push_copy(env, 'D', d.data(), d.size());
        return;
    }
    // A date beside a number ends here too, since only a pair of dates is compared as dates.
    if (!is_number(*first) || !is_number(*second))
        raise(engine::kErrTypeMismatch);
    double a = number_of(env, *first), b = number_of(env, *second);
    double v = want_max ? std::max(a, b) : std::min(a, b);
    // The larger count of decimals is kept whichever value wins: MIN(1.5, 2.25) is 1.5 with 2
    // decimals.
    push_number(env, v, std::max(first->decimals, second->decimals));
}

}  // namespace

void bi_ntos1(TessParserEnv *env) { number_text(env, 1, FLOATTOSORTEDSTR); }
void bi_ntos2(TessParserEnv *env) { number_text(env, 2, FLOATTOSORTEDSTR); }
void bi_ntos3(TessParserEnv *env) { number_text(env, 3, FLOATTOSORTEDSTR); }
void bi_ntoc1(TessParserEnv *env) { number_text(env, 1, FLOATTOSTR); }
void bi_ntoc2(TessParserEnv *env) { number_text(env, 2, FLOATTOSTR); }
void bi_ntoc3(TessParserEnv *env) { number_text(env, 3, FLOATTOSTR); }
void bi_str1(TessParserEnv *env) { number_text(env, 1, FLOATPOINTTOSTR); }
void bi_str2(TessParserEnv *env) { number_text(env, 2, FLOATPOINTTOSTR); }
void bi_str3(TessParserEnv *env) { number_text(env, 3, FLOATPOINTTOSTR); }

void bi_cton(TessParserEnv *env) {
    Held text = pop_text(env);
    double value = 0;
    int16_t decimals = 0;
    // An empty text skips the conversion and gives 0 without decimals.
    if (size_t n = text_size(*text))
        decimals = STRTOFLOATLP(text->data, static_cast<int16_t>(n), &value);
    push_number(env, value, decimals);
}

void bi_val(TessParserEnv *env) {
    Held text = pop_text(env);
    double value = 0;
    uint8_t decimals = 0;
    if (size_t n = text_size(*text))
        STRTOFLOATPOINTLP(text->data, static_cast<int16_t>(n), &value, &decimals);
    push_number(env, value, decimals);
}

void bi_abs(TessParserEnv *env) {
    int decimals = 0;
    double v = pop_number(env, &decimals);
    push_number(env, std::fabs(v), decimals);
}

// Truncation is toward zero, so INT(-2.7) is -2, not -3.
void bi_int(TessParserEnv *env) { push_number(env, std::trunc(pop_number(env)), 0); }

void bi_mod(TessParserEnv *env) {
    // The divisor is the second argument and so comes off first; the result takes its decimals
    // from the dividend alone.
    double b = pop_number(env);
    int decimals = 0;
    double a = pop_number(env, &decimals);
    push_number(env, remainder_of(a, b), decimals);
}

void bi_log(TessParserEnv *env) {
    int decimals = 0;
    double v = pop_number(env, &decimals);
    // Zero and negative numbers give 0 instead of an infinity or NaN. This is the natural
    // logarithm.
    push_number(env, v > 0 ? std::log(v) : 0, decimals);
}

void bi_sqrt(TessParserEnv *env) {
    int decimals = 0;
    double v = pop_number(env, &decimals);
    push_number(env, v >= 0 ? std::sqrt(v) : 0, decimals);
}

void bi_min(TessParserEnv *env) { min_max(env, false); }
void bi_max(TessParserEnv *env) { min_max(env, true); }

}  // namespace tess::lang
