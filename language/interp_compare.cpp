// Comparisons and logical operators.  A comparison finds the relation of
// left to right (1 greater, 2 equal, 4 less) and pushes it AND the mask
// the compiler gave: "=" is 2, "<=" 6, "#" 5 and so on.  Texts and dates
// compare byte-wise over the common length, and a longer text whose rest
// is blank is equal: "ABC" = "ABC   ".

#include <algorithm>
#include <cstring>

#include "language/interpreter.h"
#include "language/opcodes.h"
#include "language/recovery.h"

namespace tess::lang {

namespace {

size_t bytes(const TessValueItem &item) { return item.data && item.length > 0 ? static_cast<size_t>(item.length) : 0; }

bool all_blank(const char *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

}  // namespace

int text_relation(const char *a, size_t na, const char *b, size_t nb) {
    size_t common = std::min(na, nb);
    int c = common ? std::memcmp(a, b, common) : 0;
    if (c > 0)
        return kGreater;
    if (c < 0)
        return kLess;
    if (na > nb)
        return all_blank(a + common, na - common) ? kEqual : kGreater;
    if (nb > na)
        return all_blank(b + common, nb - common) ? kEqual : kLess;
    return kEqual;
}

void op_compare(TessParserEnv *env, uint8_t mask) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    const TessValueItem &l = *left, &r = *right;
    int relation;
    if (is_number(l) && is_number(r)) {
        double a = number_of(env, l), b = number_of(env, r);
        relation = a > b ? kGreater : a == b ? kEqual : kLess;
    } else if (l.type == r.type && (l.type == 'C' || l.type == 'D')) {
        relation = text_relation(l.data, bytes(l), r.data, bytes(r));
    } else {
        // Logicals and memos do not compare, nor do values of two types.
        raise(engine::kErrTypeMismatch);
    }
    push_logical(env, (relation & mask) != 0);
}

void op_contains(TessParserEnv *env) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    if (left->type != 'C' || (right->type != 'C' && right->type != 'M'))
        raise(engine::kErrTypeMismatch);
    load_memo(env, *right);
    size_t n = bytes(*left), h = bytes(*right);
    bool found = n == 0;
    if (!found && n <= h) {
        const char *hay = right->data, *needle = left->data;
        found = std::search(hay, hay + h, needle, needle + n) != hay + h;
    }
    push_logical(env, found);
}

void op_not(TessParserEnv *env) {
    Held operand(pop_item(env));
    push_logical(env, !logical_of(*operand));
}

void op_and_or(TessParserEnv *env, bool is_and) {
    Held right(pop_item(env));
    Held left(pop_item(env));
    bool a = logical_of(*left), b = logical_of(*right);
    push_logical(env, is_and ? (a && b) : (a || b));
}

}  // namespace tess::lang
