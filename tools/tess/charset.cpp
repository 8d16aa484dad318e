// Code page 1252, the tables' character set, and UTF-8, the shell's.
//
// Bytes 0x00-0x7F and 0xA0-0xFF are the code points of the same number;
// 0x80-0x9F hold the typographic characters of the table below.  The
// five bytes the code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// stand for the control characters of the same number, so that every
// table byte has a character and a dump read back gives the same bytes.
#include "tess.h"

namespace tess::cli {
namespace {

// The code points of bytes 0x80 to 0x9F.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t code_point(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte; }

void append_utf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<unsigned char> ansi_byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Decodes the sequence at text[i]; its length goes to *n, nothing for a
// malformed or overlong one.
std::optional<char32_t> decode(const std::string &text, size_t i, size_t *n) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = b(i);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    *n = 1;
    if (length == 0 || i + length > text.size())
        return std::nullopt;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    *n = length;
    return c;
}

}  // namespace

std::string ansi_to_utf8(const std::string &ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi)
        append_utf8(out, code_point(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> utf8_to_ansi(const std::string &utf8, std::string *bad) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        std::optional<char32_t> c = decode(utf8, i, &n);
        std::optional<unsigned char> byte = c ? ansi_byte(*c) : std::nullopt;
        if (!byte) {
            if (bad)
                *bad = utf8.substr(i, n);
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        i += n;
    }
    return out;
}

}  // namespace tess::cli
