// Times between the stored form HHMMSSCC (hours, minutes, seconds,
// hundredths; 8 blanks when empty) and the local form
// "HH:MM:SS.CC" with sTime as separator and, in 12-hour form, the s1159
// or s2359 suffix.
#include <cstring>
#include <ctime>

#include "engine/boundary.h"
#include "engine/charset.h"
#include "engine/convert.h"
#include "tessdb.h"

namespace tess::engine {

namespace {

// Turns times into local text and back, and reads the clock into the stored form; the exports at
// the end pass straight to these routines. Both conversions follow the settings from intl():
// writing takes the separator and suffix from there, while reading steps over any single character
// between digit runs and needs only the s2359 suffix. A time that is zero throughout counts as
// empty in both directions, so exact midnight is not told apart from no time.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char *skip_digits(const char *p) {
    while (is_digit(*p))
        ++p;
    return p;
}

// Compares at most n characters ignoring case; 0 when equal.
int compare_ignoring_case(const char *a, const char *b, int n) {
    // Stops at n characters or where both strings end together, so neither needs n bytes when it
    // is shorter and NUL-terminated.
    for (int i = 0; i < n; ++i) {
        const unsigned char x = ansi_upper(static_cast<unsigned char>(a[i]));
        const unsigned char y = ansi_upper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
        if (!x)
            break;
    }
    return 0;
}

}  // namespace

void time_to_local(const char *time8, char *out) {
    if (!out)
        return;
    out[0] = '\0';
    if (!time8)
        return;
    // Zeros, blanks and NULs all count as empty, so "00000000" gives an empty string while
    // "00000001" is shown. All 8 bytes must be readable.
    bool empty = true;
    for (int i = 0; i < 8 && empty; ++i)
        empty = time8[i] == '0' || time8[i] == ' ' || time8[i] == '\0';
    if (empty)
        return;
    const IntlSettings &s = intl();
    // 11 characters and a suffix of at most 7: the 20 bytes the caller
    // gives are always enough.
    char *p = out;
    *p++ = time8[0];
    *p++ = time8[1];
    *p++ = s.time_sep;
    *p++ = time8[2];
    *p++ = time8[3];
    *p++ = s.time_sep;
    *p++ = time8[4];
    *p++ = time8[5];
    *p++ = '.';
    *p++ = time8[6];
    *p++ = time8[7];
    *p = '\0';
    if (s.hour12) {
        const int hours = read_int(time8, 2);
        if (hours < 12) {
            std::strcat(out, s.s1159);
        } else {
            // Overwrites the two hour digits already in out: 14 becomes 02, and 12 becomes 00,
            // which time_to_stored turns back into 12.
            write_zeroed(hours - 12, out, 2);
            std::strcat(out, s.s2359);
        }
    }
}

void time_to_stored(const char *text, char *time8) {
    if (!time8)
        return;
    const IntlSettings &s = intl();
    const char *p = text ? text : "";
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
    hours = read_int(p, 2);
    p = skip_digits(p);
    if (*p) {
        // Whatever character ended the digits is taken as the separator, so "14.30" reads like
        // "14:30". Parts that are absent stay 0.
        ++p;
        minutes = read_int(p, 2);
        p = skip_digits(p);
        if (*p) {
            ++p;
            seconds = read_int(p, 4);
            p = skip_digits(p);
            if (*p) {
                ++p;
                hundredths = read_int(p, 3);
                while (is_digit(*p) || *p == ' ')
                    ++p;
            }
            // Reached only when the text has a seconds part. With s2359 "pm", "02:15:00.00pm"
            // gives hour 14; the other suffix needs no change.
            if (s.hour12 && *p && compare_ignoring_case(p, s.s2359, 8) == 0)
                hours += 12;
        }
    }
    // Tested after the 12 hours are added, so "00:00:00.00pm" is kept as noon and not stored as
    // blanks.
    if (hours == 0 && minutes == 0 && seconds == 0 && hundredths == 0) {
        std::memset(time8, ' ', 8);
        return;
    }
    write_zeroed(hours, time8, 2);
    write_zeroed(minutes, time8 + 2, 2);
    write_zeroed(seconds, time8 + 4, 2);
    write_zeroed(hundredths, time8 + 6, 2);
}

void current_time(char *time8) {
    if (!time8)
        return;
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    write_zeroed(tm.tm_hour, time8, 2);
    write_zeroed(tm.tm_min, time8 + 2, 2);
    write_zeroed(tm.tm_sec, time8 + 4, 2);
    // Cuts nanoseconds down to hundredths, 0 to 99, without rounding: 987654321 gives 98. They
    // come from the same clock reading as the seconds, so the parts agree.
    write_zeroed(static_cast<int32_t>(ts.tv_nsec / 10000000), time8 + 6, 2);
}

}  // namespace tess::engine

// ---------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------
using namespace tess::engine;

extern "C" {

void CURRENTTIME(char *time8) {
    unreported_void([&] { current_time(time8); });
}

void TIMETOSTR(const char *time8, char *text) {
    unreported_void([&] { time_to_local(time8, text); });
}

void STRTOTIME(const char *text, char *time8) {
    unreported_void([&] { time_to_stored(text, time8); });
}

}  // extern "C"
