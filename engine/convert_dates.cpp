// Dates between the stored form (YYYYMMDD, 8 blanks when empty), the local
// form of the [intl] settings and day numbers.
//
// Day numbers count from day 1 = 1 January of year 1 with every fourth
// year a leap year and no century rule.  Tables keep their dates as text,
// so the count only has to agree with itself: DAYSTODATE inverts
// DATETODAYS exactly over years 1 to 9999, and stored files never hold a
// day number.
#include <cstring>
#include <ctime>

#include "engine/boundary.h"
#include "engine/convert.h"
#include "tessdb.h"

namespace tess::engine {

namespace {

const int kDaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before month m; index 0 stands for a month outside 1 to 12.
const int kBeforeCommon[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int kBeforeLeap[13] = {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    bool empty = true;  // all three numbers were 0
};

// Local-form text into year, month and day: up to three numbers of up to
// four characters, each ended by any one character, taken in iDate order.
DateParts parse_local_date(const char *text) {
    int n[3] = {0, 0, 0};
    const char *p = text ? text : "";
    for (int k = 0; k < 3; ++k) {
        n[k] = read_int(p, 4);
        while (is_digit(*p))
            ++p;
        if (k < 2) {
            if (!*p)
                break;
            ++p;
        }
    }
    DateParts d;
    if (n[0] == 0 && n[1] == 0 && n[2] == 0)
        return d;
    d.empty = false;
    const IntlSettings &s = intl();
    switch (s.date_order) {
    case kDayMonthYear: d.day = n[0], d.month = n[1], d.year = n[2]; break;
    case kYearMonthDay: d.year = n[0], d.month = n[1], d.day = n[2]; break;
    default: d.month = n[0], d.day = n[1], d.year = n[2]; break;
    }
    if (d.year < 100 && s.two_digit_year)
        d.year += 1900;
    return d;
}

}  // namespace

void date_to_stored(const char *text, char *date8) {
    if (!date8)
        return;
    DateParts d = parse_local_date(text);
    if (d.empty) {
        std::memset(date8, ' ', 8);
        return;
    }
    write_zeroed(d.year, date8, 4);
    write_zeroed(d.month, date8 + 4, 2);
    write_zeroed(d.day, date8 + 6, 2);
}

void date_to_local(const char *date8, char *out) {
    if (!out)
        return;
    out[0] = '\0';
    if (!date8)
        return;
    const IntlSettings &s = intl();
    int year = read_int(date8, 4);
    const int month = read_int(date8 + 4, 2);
    const int day = read_int(date8 + 6, 2);
    if (s.two_digit_year)
        year %= 100;
    if (year == 0 && month == 0 && day == 0)
        return;
    int parts[3];
    switch (s.date_order) {
    case kDayMonthYear: parts[0] = day, parts[1] = month, parts[2] = year; break;
    case kYearMonthDay: parts[0] = year, parts[1] = month, parts[2] = day; break;
    default: parts[0] = month, parts[1] = day, parts[2] = year; break;
    }
    // At most 4 + 1 + 2 + 1 + 2 characters: month and day come from two
    // stored characters, so only the year can need four.
    char *p = out;
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            *p++ = s.date_sep;
        const int width = parts[k] < 100 ? 2 : 4;
        write_zeroed(parts[k], p, width);
        p += width;
    }
    *p = '\0';
}

bool is_date(const char *text) {
    DateParts d = parse_local_date(text);
    if (d.year <= 0 || d.month <= 0 || d.day <= 0)
        return false;
    if (d.month == 2)
        return d.day < (d.year % 4 == 0 ? 30 : 29);
    return d.month <= 12 && d.day <= kDaysInMonth[d.month];
}

int32_t date_to_days(const char *date8) {
    if (!date8)
        return 0;
    const int32_t y = read_int(date8, 4);
    int32_t m = read_int(date8 + 4, 2);
    const int32_t d = read_int(date8 + 6, 2);
    if (m < 0 || m > 12)
        m = 0;
    int32_t days = (y - 1) * 365 + (y - 1) / 4 + kBeforeCommon[m] + d;
    if (m > 2 && y % 4 == 0)
        ++days;
    return days;
}

void days_to_date(int32_t n, char *date8) {
    if (!date8)
        return;
    // Each 1461-day cycle ends on 31 December of its leap year; taking one
    // day off per finished cycle makes every year 365 days long, and c
    // puts back the one day that the last day of a cycle loses.
    const int32_t c = n % 1461 == 0 ? 1 : 0;
    const int32_t m = n + n / -1461 - 1;
    const int32_t y = m / 365;
    const int32_t r = m - 365 * y;
    const int32_t year = y + 1;
    const int *before = year % 4 == 0 ? kBeforeLeap : kBeforeCommon;
    int month = 1;
    for (int k = 12; k >= 2; --k) {
        if (before[k] <= r) {
            month = k;
            break;
        }
    }
    const int32_t day = r - before[month] + c + 1;
    write_zeroed(year, date8, 4);
    write_zeroed(month, date8 + 4, 2);
    write_zeroed(day, date8 + 6, 2);
}

void current_date(char *date8) {
    if (!date8)
        return;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    write_zeroed(tm.tm_year + 1900, date8, 4);
    write_zeroed(tm.tm_mon + 1, date8 + 4, 2);
    write_zeroed(tm.tm_mday, date8 + 6, 2);
}

}  // namespace tess::engine

// ---------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------
using namespace tess::engine;

extern "C" {

void STRTODATE(const char *text, char *date8) {
    unreported_void([&] { date_to_stored(text, date8); });
}

void DATETOSTR(const char *date8, char *text) {
    unreported_void([&] { date_to_local(date8, text); });
}

int16_t ISDATE(const char *text) {
    return unreported(int16_t{0}, [&]() -> int16_t { return is_date(text) ? 1 : 0; });
}

int32_t DATETODAYS(const char *date8) {
    return unreported(int32_t{0}, [&] { return date_to_days(date8); });
}

void DAYSTODATE(int32_t days, char *date8) {
    unreported_void([&] { days_to_date(days, date8); });
}

void CURRENTDATE(char *date8) {
    unreported_void([&] { current_date(date8); });
}

}  // extern "C"
