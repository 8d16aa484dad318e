/*
 * Maps case by fixed arithmetic and a short switch, independent of the C locale; the in-place and
 * comparing routines put each byte through ansi_upper.
 */
#include "engine/charset.h"

namespace tess::engine {

unsigned char ansi_upper(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    // 0xF7 is the division sign, not a letter; 0xE9 becomes 0xC9.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
    }
}

unsigned char ansi_lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    // 0xD7 is the multiplication sign; 0xDF, sharp s, falls outside the range and stays unchanged.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

void upper_in_place(char *s) {
    for (; *s; ++s)
        *s = static_cast<char>(ansi_upper(static_cast<unsigned char>(*s)));
}

// Converts exactly n bytes, going on past a NUL, so s needs no terminator.
void upper_in_place(char *s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(ansi_upper(static_cast<unsigned char>(s[i])));
}

bool equal_ignoring_case(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char x = ansi_upper(static_cast<unsigned char>(*a));
        unsigned char y = ansi_upper(static_cast<unsigned char>(*b));
        // A shorter string stops here, its NUL differing from the other's byte, so neither pointer
        // passes its end.
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

}  // namespace tess::engine
