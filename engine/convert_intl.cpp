// The local format settings of section [intl], read once on first use.
//
//   key         default  kept
//   sDecimal    "."      first character
//   sThousand   ","      first character, may be empty (no grouping)
//   sDate       "/"      first character
//   sTime       ":"      first character
//   s1159       ""       up to 7 characters
//   s2359       ""       up to 7 characters
//   iDate       0        0 month-day-year, 1 day-month-year, 2 year-month-day
//   iTime       1        0 = 12-hour form, otherwise 24-hour
//   sShortDate  "YY"     up to 31 characters; exactly two "y"/"Y" = two-digit years
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/convert.h"
#include "platform/platform.h"

namespace tess::engine {

namespace {

IntlSettings g_intl;
bool g_loaded = false;

// A separator that must exist: an empty value would leave the date or
// number without one, so it keeps the default instead.
char first_char(const std::string &value, char def) { return value.empty() ? def : value[0]; }

void copy_suffix(const std::string &value, char (&out)[8]) {
    size_t n = std::min<size_t>(value.size(), sizeof out - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

void load() {
    using platform::profile_int;
    using platform::profile_string;
    IntlSettings s;
    s.decimal = first_char(profile_string("intl", "sDecimal", "."), '.');
    std::string thousand = profile_string("intl", "sThousand", ",");
    s.thousand = thousand.empty() ? '\0' : thousand[0];
    s.date_sep = first_char(profile_string("intl", "sDate", "/"), '/');
    s.time_sep = first_char(profile_string("intl", "sTime", ":"), ':');
    copy_suffix(profile_string("intl", "s1159", ""), s.s1159);
    copy_suffix(profile_string("intl", "s2359", ""), s.s2359);
    int order = profile_int("intl", "iDate", 0);
    s.date_order = (order == kDayMonthYear || order == kYearMonthDay) ? order : kMonthDayYear;
    s.hour12 = profile_int("intl", "iTime", 1) == 0;
    std::string short_date = profile_string("intl", "sShortDate", "YY").substr(0, 31);
    s.two_digit_year =
        std::count_if(short_date.begin(), short_date.end(), [](char c) { return c == 'y' || c == 'Y'; }) == 2;
    g_intl = s;
    g_loaded = true;
}

}  // namespace

const IntlSettings &intl() {
    if (!g_loaded)
        load();
    return g_intl;
}

void intl_reload() { g_loaded = false; }

}  // namespace tess::engine
