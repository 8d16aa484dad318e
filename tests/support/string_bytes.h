// Little-endian integers inside a file held as a string, for the test
// fixtures that build and check files byte by byte.  Kept apart from the
// engine's own helper so that the fixtures stay independent of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tess::test {

inline uint16_t u16(const std::string &b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

inline uint32_t u32(const std::string &b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// Writes the low 16 bits of v.
inline void put16(std::string &b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace tess::test
