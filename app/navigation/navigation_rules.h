// The rules of the navigation commands that need no window or table: the
// record number Go To reads, and the bounds Low Value and High Value give
// the index range.  Pure functions, table-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tess::app {

// The number the leading digits of text give, as a C library reads a long:
// leading blanks, an optional sign, then digits; no digits give 0.  A
// number beyond 32 bits is held at the 32-bit limit of its sign, which no
// record count reaches.
int32_t leading_number(std::string_view text);

// Go To's answer: the record to go to, or none when the text is not a
// record number of a table of count records (1 to count).
std::optional<int32_t> record_to_go_to(std::string_view text, int32_t count);

// The bounds of an index range as code page 1252 bytes.  A bound may be
// shorter than the range's length: see range_bytes.
struct RangeBounds {
    std::string low;
    std::string high;
    bool operator==(const RangeBounds &) const = default;
};

// The highest key of an index whose keys are key_size bytes: all 0xFF.
std::string highest_key(int key_size);

// The range's length for two bounds: the greater of their lengths; 0
// (both empty) removes the range.
int range_length(const RangeBounds &b);

// A bound extended to length bytes so that it stands for every key that
// begins with it: the lower bound with 0x00, the upper one with 0xFF.  The
// engine compares the first length bytes of both bounds, so a bound
// shorter than the other must not be compared on what lies behind it.
std::string range_bytes(const std::string &bound, int length, bool upper);

// Low Value typed into the plain field: the lower bound is the text as
// typed; the upper bound stays, or is the highest key when no range is
// set.
RangeBounds low_value_typed(const std::optional<RangeBounds> &current, const std::string &typed, int key_size);

// High Value typed: the lower bound stays, or is empty when no range is
// set; the upper bound is the text, or the highest key when the text is
// empty and the lower bound is not.
RangeBounds high_value_typed(const std::optional<RangeBounds> &current, const std::string &typed, int key_size);

// The same through a key dialog, with the key it built: a key of blanks
// only is an empty lower bound, and the highest key as an upper bound.
RangeBounds low_value_keyed(const std::optional<RangeBounds> &current, const std::string &key, int key_size);
RangeBounds high_value_keyed(const std::optional<RangeBounds> &current, const std::string &key, int key_size);

}  // namespace tess::app
