/*
 * Converts field values between their stored bytes and SqlValue, with read_field and store_field
 * branching on the field's type letter. Reading reports no errors: a number or logical that does
 * not parse becomes NULL, and an odd date is passed on as text. Storing checks the value first and
 * hands back either the complete bytes or nothing plus a reason, which lets the virtual table
 * check a whole row before it writes. stored_date serves both stored dates and index bounds, so
 * the two have the same form. No state is kept between calls.
 */
#include "sql/columns.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tessdb.h"
#include "tools/tess/tess.h"

namespace tess::sql {
namespace {

constexpr size_t kDateLength = 8;  // YYYYMMDD
constexpr size_t kIsoDateLength = 10;

// Trailing NULs go along with trailing blanks. Leading blanks go only when left is set, so
// character fields keep their indentation. All-blank input ends with b == e and gives an empty
// string.
std::string trimmed(const std::string &bytes, bool left) {
    size_t b = 0, e = bytes.size();
    while (left && b < e && bytes[b] == ' ')
        ++b;
    while (e > b && (bytes[e - 1] == ' ' || bytes[e - 1] == '\0'))
        --e;
    return bytes.substr(b, e - b);
}

bool all_digits(const std::string &s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// A number as text: optional sign, digits, optional fraction.
bool plain_number(const std::string &v) {
    // Skips one sign at most; a lone "-" then fails because no digit follows.
    size_t i = v.empty() || (v[0] != '-' && v[0] != '+') ? 0 : 1;
    bool digits = false;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        digits = true;
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
            digits = true;
    // Reaching the end rules out forms strtod would accept, such as "1e5", "inf" or "0x10". Both
    // ".5" and "5." pass.
    return digits && i == v.size();
}

bool valid_date(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays, so the order of these tests matters.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // kDays gives February 29 days, so only the 29th still depends on the year: 2024 and 2000
    // pass, 2023 and 1900 do not.
    return month != 2 || day < 29 || leap;
}

SqlValue read_number(const FieldDesc &f, const std::string &bytes) {
    std::string v = trimmed(bytes, true);
    if (!plain_number(v))
        return SqlValue::null();
    if (f.decimals == 0 && v.find('.') == std::string::npos) {
        // strtoll reports overflow only through errno, which must be cleared first. Twenty nines
        // exceed 64 bits, so they fall through to strtod and come back as a real.
        errno = 0;
        long long n = std::strtoll(v.c_str(), nullptr, 10);
        if (errno == 0)
            return SqlValue::of(static_cast<int64_t>(n));
    }
    return SqlValue::of_real(std::strtod(v.c_str(), nullptr));
}

// The value as a number, or nothing when it is none.
std::optional<double> number_of(const SqlValue &value) {
    switch (value.kind) {
    case SqlValue::Kind::Integer: return static_cast<double>(value.integer);
    // Infinities and NaN count as no number, so storing refuses them.
    case SqlValue::Kind::Real: return std::isfinite(value.real) ? std::optional(value.real) : std::nullopt;
    case SqlValue::Kind::Text: {
        std::string v = trimmed(value.text, true);
        if (!plain_number(v))
            return std::nullopt;
        return std::strtod(v.c_str(), nullptr);
    }
    default: return std::nullopt;
    }
}

// The value as text, SQL's way for numbers.
std::string text_of(const SqlValue &value) {
    char buf[32];
    switch (value.kind) {
    case SqlValue::Kind::Integer: return std::to_string(value.integer);
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    case SqlValue::Kind::Real: std::snprintf(buf, sizeof buf, "%.15g", value.real); return buf;
    case SqlValue::Kind::Text: return value.text;
    default: return {};
    }
}

std::optional<std::string> store_number(const FieldDesc &f, const SqlValue &value, std::string *why) {
    std::string width(static_cast<size_t>(f.length), ' ');
    if (value.kind == SqlValue::Kind::Null)
        return width;
    std::optional<double> number = number_of(value);
    if (!number) {
        *why = "is not a number";
        return std::nullopt;
    }
    // A real is stored as the double's own bytes, the form read_field copies back; decimals play
    // no part.
    if (f.type == 'R') {
        std::string bytes(sizeof(double), '\0');
        std::memcpy(bytes.data(), &*number, sizeof(double));
        return bytes;
    }
    if (value.kind == SqlValue::Kind::Integer && f.decimals == 0) {
        // Whole numbers beyond a double's 53 bits stay exact.
        std::string digits = std::to_string(value.integer);
        // Right-aligns within the field: 42 in a length of 5 drops two of the five blanks and
        // gives "   42". Digits that do not fit go on to the error below and are never cut.
        if (digits.size() <= width.size())
            return width.substr(digits.size()) + digits;
    } else {
        FLOATPOINTTOSTR(*number, width.data(), static_cast<int16_t>(f.length), static_cast<int16_t>(f.decimals));
        // An asterisk in the result marks a number that did not fit.
        if (width.find('*') == std::string::npos)
            return width;
    }
    *why =
        "does not fit in " + std::to_string(f.length) + " characters with " + std::to_string(f.decimals) + " decimals";
    return std::nullopt;
}

std::optional<std::string> store_logical(const SqlValue &value, std::string *why) {
    if (value.kind == SqlValue::Kind::Null)
        return std::string(" ");
    if (value.kind == SqlValue::Kind::Text) {
        std::string v = trimmed(value.text, true);
        if (v.empty())
            return std::string(" ");
        // Only single letters are settled here. Text such as "1" or "0" goes on to number_of,
        // where any nonzero number means T, and a word like "true" is refused.
        if (v.size() == 1) {
            switch (v[0]) {
            case 'T':
            case 't':
            case 'Y':
            case 'y': return std::string("T");
            case 'F':
            case 'f':
            case 'N':
            case 'n': return std::string("F");
            default: break;
            }
        }
    }
    std::optional<double> number = number_of(value);
    if (!number) {
        *why = "is not a logical (0 or 1, T F Y N)";
        return std::nullopt;
    }
    return std::string(*number != 0 ? "T" : "F");
}

}  // namespace

const char *sql_type(const FieldDesc &f) {
    switch (f.type) {
    case 'N': return f.decimals == 0 ? "INTEGER" : "REAL";
    case 'R': return "REAL";
    case 'L': return "INTEGER";
    default: return "TEXT";
    }
}

std::optional<std::string> stored_date(const std::string &iso) {
    if (iso.size() != kIsoDateLength || iso[4] != '-' || iso[7] != '-')
        return std::nullopt;
    std::string date = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
    // all_digits runs first, so atoi never sees a sign or blank: "2024-+1-05" is refused here.
    if (!all_digits(date) || !valid_date(std::atoi(date.substr(0, 4).c_str()), std::atoi(date.substr(4, 2).c_str()),
                                         std::atoi(date.substr(6, 2).c_str())))
        return std::nullopt;
    return date;
}

SqlValue read_field(const FieldDesc &f, const std::string &bytes) {
    switch (f.type) {
    case 'N': return read_number(f, bytes);
    case 'R': {
        double v = 0;
        // Guards the copy against reading past short or empty bytes.
        if (bytes.size() < sizeof v)
            return SqlValue::null();
        std::memcpy(&v, bytes.data(), sizeof v);
        return SqlValue::of_real(v);
    }
    case 'D': {
        std::string v = trimmed(bytes, true);
        if (v.empty())
            return SqlValue::null();
        if (v.size() == kDateLength && all_digits(v))
            return SqlValue::of(v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2));
        return SqlValue::of(cli::ansi_to_utf8(v));  // not a date: shown as it is
    }
    case 'L':
        // Empty bytes count as a blank, which reads as NULL.
        switch (bytes.empty() ? ' ' : bytes[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return SqlValue::of(int64_t{1});
        case 'F':
        case 'f':
        case 'N':
        case 'n': return SqlValue::of(int64_t{0});
        default: return SqlValue::null();
        }
    case 'M': return SqlValue::of(cli::ansi_to_utf8(bytes));
    // Only the padding at the end is cut, as leading blanks belong to the text.
    default: return SqlValue::of(cli::ansi_to_utf8(trimmed(bytes, false)));
    }
}

std::optional<std::string> store_field(const FieldDesc &f, const SqlValue &value, std::string *why) {
    switch (f.type) {
    case 'N':
    case 'R': return store_number(f, value, why);
    case 'L': return store_logical(value, why);
    case 'D': {
        std::string v = trimmed(text_of(value), true);
        // NULL and blank text both become eight blanks, which read_field returns as NULL.
        if (v.empty())
            return std::string(kDateLength, ' ');
        std::optional<std::string> date = stored_date(v);
        if (!date)
            *why = "is not a date YYYY-MM-DD";
        return date;
    }
    default: {
        std::string bad;
        // Converting before the length check makes the limit count stored bytes: "é" takes two
        // bytes in UTF-8 but one in the table.
        std::optional<std::string> ansi = cli::utf8_to_ansi(text_of(value), &bad);
        if (!ansi) {
            *why = "holds \"" + bad + "\", which code page 1252 cannot hold";
            return std::nullopt;
        }
        if (f.type == 'M')
            return ansi;
        if (ansi->size() > static_cast<size_t>(f.length)) {
            *why = "is longer than its " + std::to_string(f.length) + " characters";
            return std::nullopt;
        }
        // Padding to the full length makes the caller's copy overwrite the whole field, leaving no
        // tail of a longer old value. NULL is stored as all blanks too, and reads back as empty
        // text.
        return *ansi + std::string(static_cast<size_t>(f.length) - ansi->size(), ' ');
    }
    }
}

}  // namespace tess::sql
