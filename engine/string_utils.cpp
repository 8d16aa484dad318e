// The small string helpers the engine exports for the program.
//
// Lengths and counts are 16-bit as in the interface; every routine stays
// inside the count it is given.  They only read and write the caller's
// memory, allocate nothing and call nothing that throws, so they need no
// boundary: nothing in them can fail.
#include <cstring>

#include "engine/charset.h"
#include "tessdb.h"

using tess::engine::ansi_upper;

extern "C" {

// Measures, copies, compares, fills and trims text in memory the caller owns. Routines without a
// count rely on a terminating NUL; those with one treat the buffer as a fixed-width field that may
// hold no NUL. A null pointer ends a call early with a neutral result: length zero, equal, blank,
// or the destination handed back. The calls share no state and can come in any order.
uint16_t _LSTRLEN(const char *text) { return text ? static_cast<uint16_t>(std::strlen(text)) : 0; }

uint32_t _LLSTRLEN(const char *text) { return text ? static_cast<uint32_t>(std::strlen(text)) : 0; }

// A field filled to its last byte has no NUL and yields maximum: with maximum 4, "AB" gives 2 and
// "ABCD" gives 4.
uint16_t _LMEMLEN(const char *text, uint16_t maximum) {
    if (!text)
        return 0;
    const void *nul = std::memchr(text, '\0', maximum);
    return nul ? static_cast<uint16_t>(static_cast<const char *>(nul) - text) : maximum;
}

char *_LSTRCPY(char *destination, const char *source) {
    if (destination && source)
        std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

// Stops after copying the NUL and pads nothing. A source of count or more characters leaves no
// NUL: "ABCD" with count 3 writes just "ABC".
char *_LSTRNCPY(char *destination, const char *source, uint16_t count) {
    if (!destination || !source)
        return destination;
    for (uint16_t i = 0; i < count; ++i) {
        destination[i] = source[i];
        if (!source[i])
            break;
    }
    return destination;
}

// Both lengths are taken before a byte moves, so appending "AB" to itself gives "ABAB".
char *_LSTRCAT(char *destination, const char *source) {
    if (destination && source)
        std::memmove(destination + std::strlen(destination), source, std::strlen(source) + 1);
    return destination;
}

// Bytes compare as signed, so those from 0x80 up sort before ASCII: 0xE4 against 'A' gives -28 -
// 65 = -93.
int16_t _LSTRCMP(const char *first, const char *second) {
    if (!first || !second)
        return 0;
    for (;; ++first, ++second) {
        const signed char a = static_cast<signed char>(*first);
        const signed char b = static_cast<signed char>(*second);
        if (a != b)
            return static_cast<int16_t>(a - b);
        if (!a)
            return 0;
    }
}

int16_t _LSTRICMP(const char *first, const char *second) {
    if (!first || !second)
        return 0;
    for (;; ++first, ++second) {
        const unsigned char a = static_cast<unsigned char>(*first);
        const unsigned char b = static_cast<unsigned char>(*second);
        // Case folding decides equality alone; the result is the difference of the unfolded signed
        // bytes, so 'a' against 'B' gives 97 - 66 = 31.
        if (ansi_upper(a) != ansi_upper(b))
            return static_cast<int16_t>(static_cast<signed char>(a) - static_cast<signed char>(b));
        if (!a)
            return 0;
    }
}

char *_LMEMCPY(char *destination, const char *source, uint16_t count) {
    if (destination && source && count)
        std::memmove(destination, source, count);
    return destination;
}

// Unsigned, unlike _LSTRCMP, and a NUL does not end it: 0xE4 against 'A' gives 228 - 65 = 163.
int16_t _LMEMCMP(const char *first, const char *second, uint16_t count) {
    if (!first || !second)
        return 0;
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned char a = static_cast<unsigned char>(first[i]);
        const unsigned char b = static_cast<unsigned char>(second[i]);
        if (a != b)
            return static_cast<int16_t>(a - b);
    }
    return 0;
}

void FILL(char *buffer, uint16_t count, char character) {
    if (buffer && count)
        std::memset(buffer, character, count);
}

// A null or zero-length field counts as zero. "0.00" does not, because of its point.
int16_t CMPZER(const char *text, uint16_t count) {
    if (!text)
        return 1;
    for (uint16_t i = 0; i < count; ++i) {
        if (text[i] != '0' && text[i] != ' ' && text[i] != '\0')
            return 0;
    }
    return 1;
}

int16_t CMPSPC(const char *text, uint16_t count) {
    if (!text)
        return 1;
    for (uint16_t i = 0; i < count; ++i) {
        if (text[i] != ' ' && text[i] != '\0')
            return 0;
    }
    return 1;
}

void CAPBLANK(char *text, uint16_t count) {
    if (!text)
        return;
    // Whatever follows the first NUL is blanked too; a field without one is already full and stays
    // as it is.
    const void *nul = std::memchr(text, '\0', count);
    if (nul) {
        const size_t at = static_cast<size_t>(static_cast<const char *>(nul) - text);
        std::memset(text + at, ' ', count - at);
    }
}

uint16_t STRIPBLANK(char *text) {
    if (!text)
        return 0;
    size_t length = std::strlen(text);
    size_t start = 0;
    while (start < length && text[start] == ' ')
        ++start;
    // The bound at start ends the loop for text that is all blanks, which becomes the empty
    // string.
    while (length > start && text[length - 1] == ' ')
        --length;
    std::memmove(text, text + start, length - start);
    text[length - start] = '\0';
    return static_cast<uint16_t>(length - start);
}

// The text moves to the end of the field and loses its NUL: " 7" in width 4 with fill '0' becomes
// "00 7", then "0007".
void ALIGNRIGHT(char *buffer, uint16_t width, char fill) {
    if (!buffer || !width)
        return;
    const void *nul = std::memchr(buffer, '\0', width);
    if (nul) {
        const size_t used = static_cast<size_t>(static_cast<const char *>(nul) - buffer);
        const size_t freed = width - used;
        std::memmove(buffer + freed, buffer, used);
        std::memset(buffer, fill, freed);
    }
    // The blanks that lead the text count as leading even behind the fill
    // just put in front of them.
    for (uint16_t i = 0; i < width && (buffer[i] == ' ' || buffer[i] == fill); ++i)
        buffer[i] = fill;
}

}  // extern "C"
