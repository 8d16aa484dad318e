// Arithmetic: every result is a binary number ("R"), except that "+" and
// "-" also join texts and move dates by days.
//
//   left  right  +                       -
//   C     C      concatenation           left without trailing blanks, then right
//   D     n      date plus whole days    date minus whole days
//   n     D      date plus whole days    507
//   D     D      507                     days between, 0 decimals
//   n     n      sum, max decimals       difference, max decimals

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/record_access.h"
#include "language/interpreter.h"
#include "language/recovery.h"

namespace tess::lang {

namespace {

int max_decimals(const TessValueItem &a, const TessValueItem &b) { return std::max(a.decimals, b.decimals); }

void push_concatenation(TessParserEnv *env, const TessValueItem &left, size_t left_length, const TessValueItem &right) {
    size_t right_length = right.data && right.length > 0 ? static_cast<size_t>(right.length) : 0;
    size_t total = left_length + right_length;
    if (total > 32767)
        raise(engine::kErrStringTooLong);
    need_room(env);
    Temp t = new_temp(env, total);
    if (left_length)
        std::memcpy(t.data, left.data, left_length);
    if (right_length)
        std::memcpy(t.data + left_length, right.data, right_length);
    TessValueItem item{};
    item.origin = t.origin;
    item.type = 'C';
    item.data = t.data;
    item.length = static_cast<int16_t>(total);
    item.memory = t.memory;
    push_item(env, item);
}

size_t text_length(const TessValueItem &item) {
    return item.data && item.length > 0 ? static_cast<size_t>(item.length) : 0;
}

// A date's day number; a short or missing date reads as blanks.
int32_t days_of(const TessValueItem &date) {
    char d[8];
    std::memset(d, ' ', sizeof d);
    if (date.data && date.length > 0)
        std::memcpy(d, date.data, std::min<size_t>(sizeof d, static_cast<size_t>(date.length)));
    return access::date_to_days(d);
}

void push_date(TessParserEnv *env, int64_t days) {
    days = std::clamp<int64_t>(days, INT32_MIN, INT32_MAX);
    char d[8];
    access::days_to_date(static_cast<int32_t>(days), d);
    push_copy(env, 'D', d, sizeof d);
}

}  // namespace

double remainder_of(double a, double b) {
    if (b == 0)
        return 0;
    return std::fmod(a, b);
}

void op_add(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    const TessValueItem &l = *left, &r = *right;
    if (l.type == 'C' && r.type == 'C') {
        push_concatenation(env, l, text_length(l), r);
    } else if (l.type == 'D' && is_number(r)) {
        push_date(env, static_cast<int64_t>(days_of(l)) + whole(number_of(env, r)));
    } else if (is_number(l) && r.type == 'D') {
        push_date(env, static_cast<int64_t>(days_of(r)) + whole(number_of(env, l)));
    } else if (is_number(l) && is_number(r)) {
        push_number(env, number_of(env, l) + number_of(env, r), max_decimals(l, r));
    } else {
        raise(engine::kErrTypeMismatch);
    }
}

void op_sub(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    const TessValueItem &l = *left, &r = *right;
    if (l.type == 'C') {
        if (r.type != 'C')
            raise(engine::kErrTypeMismatch);
        size_t n = text_length(l);
        while (n > 0 && l.data[n - 1] == ' ')
            --n;
        push_concatenation(env, l, n, r);
    } else if (l.type == 'D') {
        if (r.type == 'D')
            push_number(env, static_cast<double>(days_of(l)) - days_of(r), 0);
        else if (is_number(r))
            push_date(env, static_cast<int64_t>(days_of(l)) - whole(number_of(env, r)));
        else
            raise(engine::kErrTypeMismatch);
    } else if (is_number(l) && is_number(r)) {
        push_number(env, number_of(env, l) - number_of(env, r), max_decimals(l, r));
    } else {
        raise(engine::kErrTypeMismatch);
    }
}

void op_neg(TessParserEnv *env) {
    Held operand(pop_item(env));
    push_number(env, -number_of(env, *operand), operand->decimals);
}

void op_mul(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    push_number(env, number_of(env, *left) * number_of(env, *right), left->decimals + right->decimals);
}

void op_div(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    double a = number_of(env, *left), b = number_of(env, *right);
    push_number(env, b == 0 ? 0 : a / b, left->decimals);
}

void op_mod(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    double a = number_of(env, *left), b = number_of(env, *right);
    push_number(env, remainder_of(a, b), left->decimals);
}

void op_pow(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    double a = number_of(env, *left), b = number_of(env, *right);
    push_number(env, std::pow(a, b), left->decimals);
}

void op_step(TessParserEnv *env, double by) {
    Held operand(pop_item(env));
    TessValueItem &it = *operand;
    if (!is_number(it))
        raise(engine::kErrTypeMismatch);
    double value = number_of(env, it) + by;
    if (it.origin >= 0 || it.origin == -1) {
        // A field or a variable keeps the new value; numeric text becomes
        // a binary number in a variable.
        store_number(env, it, value, it.decimals);
    } else if (it.type == 'R' && (it.origin == -3 || it.origin == -4)) {
        std::memcpy(it.data, &value, sizeof value);
    } else {
        // A constant lives in the code, which later runs of the same code
        // must find unchanged; numeric text of no field or variable has
        // nowhere to go.  Either way the result is a temporary.
        int decimals = it.decimals;
        free_item(it);
        push_number(env, value, decimals);
        return;
    }
    push_item(env, operand.release());
}

}  // namespace tess::lang
