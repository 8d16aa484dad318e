/*
 * Turns typed text and key bytes into values the navigation commands can act on: a record number
 * checked against the table's count, or a pair of range bounds. The four bound functions replace
 * one side of the current range and keep or default the other. Their result then goes through
 * range_length and range_bytes, which pad both sides to one length before the engine sees them.
 */
#include "app/navigation/navigation_rules.h"

#include <algorithm>
#include <limits>

namespace tess::app {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Blanks or nothing: what a key dialog whose key fields were left empty
// builds.
bool blanks_only(const std::string &key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::string upper_or_highest(const std::optional<RangeBounds> &current, int key_size) {
    return current ? current->high : highest_key(key_size);
}

std::string lower_or_empty(const std::optional<RangeBounds> &current) { return current ? current->low : std::string(); }

}  // namespace

int32_t leading_number(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The limit is 2147483648, one above the largest int32_t. Holding n there after each digit
    // keeps n * 10 far from overflow however long the text is, and lets "-99999999999" end at
    // -2147483648, while a positive number is cut to 2147483647 below.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min(kLimit, n * 10 + (text[i] - '0'));
    if (negative)
        return int32_t(-n);
    return int32_t(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

std::optional<int32_t> record_to_go_to(std::string_view text, int32_t count) {
    const int32_t n = leading_number(text);
    if (n < 1 || n > count)
        return std::nullopt;
    return n;
}

std::string highest_key(int key_size) { return std::string(size_t(std::max(0, key_size)), '\xFF'); }

int range_length(const RangeBounds &b) { return int(std::max(b.low.size(), b.high.size())); }

std::string range_bytes(const std::string &bound, int length, bool upper) {
    // Cut first, then padded: "AB" at length 4 becomes AB FF FF as an upper bound and AB 00 00 as
    // a lower one, and at length 1 only "A" is left.
    std::string out = bound.substr(0, size_t(std::max(0, length)));
    out.resize(size_t(std::max(0, length)), upper ? '\xFF' : '\0');
    return out;
}

RangeBounds low_value_typed(const std::optional<RangeBounds> &current, const std::string &typed, int key_size) {
    return {typed, upper_or_highest(current, key_size)};
}

RangeBounds high_value_typed(const std::optional<RangeBounds> &current, const std::string &typed, int key_size) {
    RangeBounds b{lower_or_empty(current), typed};
    // When both sides are empty they stay so, because range_length must then give 0 to remove the
    // range.
    if (typed.empty() && !b.low.empty())
        b.high = highest_key(key_size);
    return b;
}

RangeBounds low_value_keyed(const std::optional<RangeBounds> &current, const std::string &key, int key_size) {
    return {blanks_only(key) ? std::string() : key, upper_or_highest(current, key_size)};
}

RangeBounds high_value_keyed(const std::optional<RangeBounds> &current, const std::string &key, int key_size) {
    return {lower_or_empty(current), blanks_only(key) ? highest_key(key_size) : key};
}

}  // namespace tess::app
