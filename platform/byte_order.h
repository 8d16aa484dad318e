// Little-endian integers in file layouts: the table header, index pages,
// memo headers and sort items all store 16- and 32-bit numbers low byte
// first, whatever the machine's own order.  Every byte is taken as
// unsigned, so a high bit never spreads into the upper bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tess::platform {

// An unsigned integer of any width, for layouts drawn as field lists.
template <typename T>
constexpr T get_le(const unsigned char *p) {
    static_assert(std::is_unsigned_v<T>);
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
    return v;
}

template <typename T>
constexpr void put_le(unsigned char *p, T v) {
    static_assert(std::is_unsigned_v<T>);
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr uint16_t get16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint32_t get32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr void put16(unsigned char *p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

constexpr void put32(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace tess::platform
