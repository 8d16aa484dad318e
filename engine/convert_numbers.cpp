// Numbers between binary values, the stored form of numeric fields, the
// local form the user sees and the sortable form of numeric index keys.
//
//   stored    "  -1234.50"   right-aligned, "." point, no grouping
//   local     " -1,234.50"   sDecimal point, sThousand after every third
//                            integer digit (default settings shown)
//   sortable  ",,,+*.',"     (-12.50 in width 8): blanks and "-" become "0",
//                            separators dropped, negatives mirrored around
//                            code 46 so that bytewise order is numeric order
//
// Text is never read past count characters or past a NUL, and nothing is
// ever written outside the width the caller gave.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/boundary.h"
#include "engine/convert.h"
#include "tessdb.h"

namespace tess::engine {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Integers are read without an overflow check: too many digits wrap
// around the type's width, and doing the sums unsigned keeps that wrap
// defined.
template <typename U>
U read_integer(const char *text, int count) {
    if (!text || count <= 0)
        return 0;
    int i = 0;
    while (i < count && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < count && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    U value = 0;
    for (; i < count && is_digit(text[i]); ++i)
        value = static_cast<U>(value * 10u + static_cast<U>(text[i] - '0'));
    return negative ? static_cast<U>(U(0) - value) : value;
}

void fill(char *buf, int width, char c) {
    if (buf && width > 0)
        std::memset(buf, c, static_cast<size_t>(width));
}

}  // namespace

int16_t read_int(const char *text, int count) { return static_cast<int16_t>(read_integer<uint16_t>(text, count)); }

int32_t read_long(const char *text, int count) { return static_cast<int32_t>(read_integer<uint32_t>(text, count)); }

void write_int(int32_t value, char *buf, int width) {
    if (!buf || width <= 0)
        return;
    int pos = width;
    if (value == 0) {
        buf[--pos] = '0';
    } else {
        // int64 so that the most negative value has a magnitude
        uint64_t magnitude =
            value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
        for (; magnitude && pos > 0; magnitude /= 10)
            buf[--pos] = static_cast<char>('0' + magnitude % 10);
        if (value < 0 && pos > 0)
            buf[--pos] = '-';
    }
    while (pos > 0)
        buf[--pos] = ' ';
}

void write_zeroed(int32_t value, char *buf, int width) {
    write_int(value, buf, width);
    for (int i = 0; i < width; ++i) {
        if (buf[i] == ' ')
            buf[i] = '0';
    }
}

namespace {

// The number of read_real below when it has at most 15 significant digits
// and 22 decimals: then the digits as one whole number and 10^decimals
// are both exact doubles, and their quotient, rounded once, is the double
// nearest to the text, as from_chars would give, with no text to build.
// False for anything longer, which read_real hands to from_chars.
bool read_short_real(const char *text, int count, char point, char group, double *value, int *decimals) {
    constexpr int kExactDigits = 15;
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMaxFraction = static_cast<int>(sizeof kPowers / sizeof kPowers[0]) - 1;
    int i = 0;
    while (i < count && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < count && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t whole = 0;
    int significant = 0;
    auto take = [&](char c) {
        if (c == '0' && significant == 0)
            return true;
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
        return ++significant <= kExactDigits;
    };
    for (; i < count; ++i) {
        if (is_digit(text[i])) {
            if (!take(text[i]))
                return false;
        } else if (!(group && text[i] == group)) {
            break;
        }
    }
    int fraction = 0;
    if (i < count && text[i] == point) {
        for (++i; i < count && is_digit(text[i]); ++i) {
            if (!take(text[i]) || ++fraction > kMaxFraction)
                return false;
        }
    }
    double v = static_cast<double>(whole) / kPowers[fraction];
    *value = negative ? -v : v;
    *decimals = fraction;
    return true;
}

}  // namespace

double read_real(const char *text, int count, bool local, int *decimals) {
    // The stored form needs no settings, so it does not read them.
    const char point = local ? intl().decimal : '.';
    const char group = local ? intl().thousand : ',';
    int fraction = 0;
    double value = 0;
    if (text && count > 0 && read_short_real(text, count, point, group, &value, &fraction)) {
        if (decimals)
            *decimals = fraction;
        return value;
    }
    if (text && count > 0) {
        int i = 0;
        while (i < count && text[i] == ' ')
            ++i;
        bool negative = false;
        if (i < count && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        std::string digits;
        for (; i < count; ++i) {
            if (is_digit(text[i]))
                digits += text[i];
            else if (!(group && text[i] == group))
                break;
        }
        size_t integer_digits = digits.size();
        if (i < count && text[i] == point) {
            for (++i; i < count && is_digit(text[i]); ++i) {
                digits += text[i];
                ++fraction;
            }
        }
        if (!digits.empty()) {
            // The digits as one number divided by 10^fraction, rounded once:
            // handing the decimal text to from_chars gives the nearest
            // double, which repeated multiplying and dividing would not.
            digits += "e-";
            digits += std::to_string(fraction);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            (void)end;
            if (ec == std::errc::result_out_of_range) {
                size_t lead = digits.find_first_not_of('0');
                bool huge = lead < integer_digits && integer_digits - lead > 300;
                value = huge ? HUGE_VAL : 0.0;
            } else if (ec != std::errc()) {
                value = 0;
            }
        }
        if (negative)
            value = -value;
    }
    if (decimals)
        *decimals = fraction;
    return value;
}

void write_real(double value, char *buf, int width, int decimals, bool local) {
    if (!buf || width <= 0)
        return;
    int d = decimals;
    if (d != 0 && d > width - 2)
        d = width - 2;
    // Fewer than no places (a width too narrow for its decimals, or a
    // caller's negative count) rounds to whole numbers.
    const int places = d > 0 ? d : 0;
    if (!std::isfinite(value)) {
        fill(buf, width, '*');
        return;
    }
    const char point = local ? intl().decimal : '.';
    const char group = local ? intl().thousand : '\0';
    const bool negative = std::signbit(value);

    // Round to the places and split into integer and fraction digits.
    // to_chars is exact and ignores the C locale, which the desktop
    // program sets to the user's.
    std::vector<char> text(static_cast<size_t>(places) + 320);
    auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), std::fabs(value), std::chars_format::fixed, places);
    if (ec != std::errc()) {
        fill(buf, width, '*');
        return;
    }
    const char *first = text.data();
    const char *dot = static_cast<const char *>(std::memchr(first, '.', static_cast<size_t>(end - first)));
    const char *int_end = dot ? dot : end;
    while (first < int_end && *first == '0')
        ++first;
    const char *frac = dot ? dot + 1 : end;
    const int int_count = static_cast<int>(int_end - first);
    bool any_digit = int_count > 0;
    for (const char *p = frac; p < end && !any_digit; ++p)
        any_digit = *p != '0';

    // A value that is zero at this precision: "0", or "0." and the
    // places' zeros, at the right.
    if (!any_digit) {
        fill(buf, width, ' ');
        if (d <= 0) {
            buf[width - 1] = '0';
        } else {
            std::memset(buf + width - d, '0', static_cast<size_t>(d));
            buf[width - d - 1] = point;
            buf[width - d - 2] = '0';
        }
        return;
    }

    // The digits, point, group separators and sign, written from the
    // right end, and blanks before them.  A group separator goes in only
    // where the remaining digits, and the sign of a negative value, still
    // leave room for it: a number that fits ungrouped is shown ungrouped
    // rather than as asterisks.
    int pos = width;
    auto put = [&](char c) {
        if (pos <= 0)
            return false;
        buf[--pos] = c;
        return true;
    };
    bool fits = true;
    for (const char *p = end; fits && p > frac;)
        fits = put(*--p);
    if (fits && places > 0) {
        fits = put(point);
        if (fits && int_count == 0)
            fits = put('0');
    }
    const int sign_room = negative ? 1 : 0;
    for (int k = 0; fits && k < int_count; ++k) {
        int remaining = int_count - k;
        if (group && k > 0 && k % 3 == 0 && pos > remaining + sign_room)
            put(group);
        fits = put(first[remaining - 1]);
    }
    if (fits && negative)
        fits = put('-');
    if (!fits) {
        fill(buf, width, '*');
        return;
    }
    while (pos > 0)
        buf[--pos] = ' ';
}

void stored_to_local(char *buf, int width) {
    if (!buf || width <= 0)
        return;
    const IntlSettings &s = intl();
    int point = width;
    for (int i = 0; i < width; ++i) {
        if (buf[i] == '.') {
            point = i;
            break;
        }
    }
    if (point < width)
        buf[point] = s.decimal;
    if (!s.thousand)
        return;
    const std::string saved(buf, static_cast<size_t>(width));
    int dst = point - 1;
    int digits = 0;
    bool fits = true;
    for (int src = point - 1; src >= 0; --src) {
        const char c = saved[static_cast<size_t>(src)];
        if (c == ' ')
            break;
        if (is_digit(c)) {
            if (digits > 0 && digits % 3 == 0) {
                if (dst < 0) {
                    fits = false;
                    break;
                }
                buf[dst--] = s.thousand;
            }
            ++digits;
        }
        if (dst < 0) {
            fits = false;
            break;
        }
        buf[dst--] = c;
        if (c == '-')
            break;
    }
    // Grouping that does not fit would cut off digits: keep the number
    // whole, ungrouped.
    if (!fits)
        std::memcpy(buf, saved.data(), saved.size());
}

void local_to_stored(char *buf, int width) {
    if (!buf || width <= 0)
        return;
    const IntlSettings &s = intl();
    int point = width;
    for (int i = 0; i < width; ++i) {
        if (buf[i] == s.decimal) {
            point = i;
            break;
        }
    }
    if (point < width)
        buf[point] = '.';
    // Right to left, so the write position never passes the read position.
    int dst = point - 1;
    for (int src = point - 1; src >= 0; --src) {
        const char c = buf[src];
        if (c == ' ')
            break;
        if (s.thousand && c == s.thousand)
            continue;
        buf[dst--] = c;
    }
    while (dst >= 0)
        buf[dst--] = ' ';
}

bool is_numeric(const char *text) {
    if (!text)
        return true;
    const IntlSettings &s = intl();
    for (; *text; ++text) {
        const char c = *text;
        if (!(is_digit(c) || c == s.decimal || c == '-' || c == ' ' || (s.thousand && c == s.thousand)))
            return false;
    }
    return true;
}

void sortable_key(char *buf, int width) {
    if (!buf || width <= 0)
        return;
    const IntlSettings &s = intl();
    bool negative = false;
    int dst = width - 1;
    for (int src = width - 1; src >= 0; --src) {
        char c = buf[src];
        if (c == s.decimal)
            c = '.';
        else if (s.thousand && c == s.thousand)
            continue;
        else if (c == ' ')
            c = '0';
        else if (c == '-') {
            c = '0';
            negative = true;
        }
        buf[dst--] = c;
    }
    while (dst >= 0)
        buf[dst--] = '0';
    // Mirroring every digit around 46 ("." itself) turns larger magnitudes
    // into smaller bytes, and puts every negative below "0".
    if (negative) {
        for (int i = 0; i < width; ++i) {
            if (buf[i] != '.')
                buf[i] = static_cast<char>(92 - static_cast<unsigned char>(buf[i]));
        }
    }
}

void write_sortable(double value, char *buf, int width, int decimals) {
    write_real(value, buf, width, decimals, true);
    sortable_key(buf, width);
}

}  // namespace tess::engine

// ---------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------
using namespace tess::engine;

// The conversions report nothing; a failure to read the local forms (no
// memory for the profile) leaves the value 0 or the buffer as it was.
extern "C" {

int16_t STRTOINT(const char *text, int16_t count) {
    return unreported(int16_t{0}, [&] { return read_int(text, count); });
}

int32_t STRTOLONG(const char *text, int16_t count) {
    return unreported(int32_t{0}, [&] { return read_long(text, count); });
}

void INTTOSTR(int16_t value, char *buf, int16_t width) {
    unreported_void([&] { write_int(value, buf, width); });
}

void LONGTOSTR(int32_t value, char *buf, int16_t width) {
    unreported_void([&] { write_int(value, buf, width); });
}

double STRTOFLOAT(const char *text, int16_t count) {
    return unreported(0.0, [&] { return read_real(text, count, true, nullptr); });
}

int16_t STRTOFLOATLP(const char *text, int16_t count, double *value) {
    return unreported(int16_t{0}, [&] {
        int decimals = 0;
        double v = read_real(text, count, true, &decimals);
        if (value)
            *value = v;
        return static_cast<int16_t>(decimals);
    });
}

double STRTOFLOATPOINT(const char *text, int16_t count, uint8_t *decimals) {
    return unreported(0.0, [&] {
        int n = 0;
        double v = read_real(text, count, false, &n);
        if (decimals)
            *decimals = static_cast<uint8_t>(n);
        return v;
    });
}

int16_t STRTOFLOATPOINTLP(const char *text, int16_t count, double *value, uint8_t *decimals) {
    return unreported(int16_t{0}, [&] {
        int n = 0;
        double v = read_real(text, count, false, &n);
        if (value)
            *value = v;
        if (decimals)
            *decimals = static_cast<uint8_t>(n);
        return static_cast<int16_t>(n);
    });
}

void FLOATTOSTR(double value, char *buf, int16_t width, int16_t decimals) {
    unreported_void([&] { write_real(value, buf, width, decimals, true); });
}

void FLOATPOINTTOSTR(double value, char *buf, int16_t width, int16_t decimals) {
    unreported_void([&] { write_real(value, buf, width, decimals, false); });
}

void FLOATTOSORTEDSTR(double value, char *buf, int16_t width, int16_t decimals) {
    unreported_void([&] { write_sortable(value, buf, width, decimals); });
}

void COMMAVALUE(char *buf, int16_t width) {
    unreported_void([&] { stored_to_local(buf, width); });
}

void POINTVALUE(char *buf, int16_t width) {
    unreported_void([&] { local_to_stored(buf, width); });
}

int16_t ISNUMERIC(const char *text) {
    return unreported(int16_t{0}, [&]() -> int16_t { return is_numeric(text) ? 1 : 0; });
}

}  // extern "C"
