// Dates and times between stored and local form under each iDate order,
// year width and clock form, and the day-number arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/convert.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/scoped_profile.h"
#include "tessdb.h"

namespace {

using tess::test::IntlProfile;

// Returns all eight bytes that STRTODATE leaves in the buffer. The '?' fill makes a byte it does
// not write show up in the comparison, and the explicit length is needed because the stored form
// carries no terminator.
std::string stored_date(const char *text) {
    char out[8];
    std::memset(out, '?', sizeof out);
    STRTODATE(text, out);
    return std::string(out, 8);
}

// Into a buffer of exactly the size the interface promises, so that a
// longer write is caught by the sanitizer build.
std::string local_date(const char *date8) {
    // Ten characters of a date such as 12/25/1993 and the terminator make 11 bytes.
    char *out = new char[11];
    std::memset(out, '?', 11);
    DATETOSTR(date8, out);
    // strnlen keeps the read inside the buffer when no terminator was written. The string then has
    // the full 11 characters and the check below fails, instead of the test reading past the end.
    std::string s(out, strnlen(out, 11));
    EXPECT_LT(s.size(), 11u);
    delete[] out;
    return s;
}

std::string days_to_date(int32_t n) {
    char out[8];
    DAYSTODATE(n, out);
    return std::string(out, 8);
}

// Works like stored_date, for the eight digits of hours, minutes, seconds and hundredths.
std::string stored_time(const char *text) {
    char out[8];
    std::memset(out, '?', sizeof out);
    STRTOTIME(text, out);
    return std::string(out, 8);
}

std::string local_time(const char *time8) {
    // The longest text expected below is 11 characters of time and a suffix of seven, 19 bytes
    // with the terminator. As in local_date, a text that fills the whole buffer counts as
    // unterminated.
    char *out = new char[20];
    std::memset(out, '?', 20);
    TIMETOSTR(time8, out);
    std::string s(out, strnlen(out, 20));
    EXPECT_LT(s.size(), 20u);
    delete[] out;
    return s;
}

// The digit in each name is the year width, which comes from sShortDate: kMDY2 and kMDY4 differ in
// nothing else, yet 12/25/93 is read as year 1993 under the first and as year 93 under the second.
const char *kMDY2 = "iDate=0\nsShortDate=M/d/yy\n";
const char *kDMY2 = "iDate=1\nsShortDate=dd/MM/yy\n";
const char *kYMD2 = "iDate=2\nsShortDate=yy/MM/dd\n";
const char *kMDY4 = "iDate=0\nsShortDate=MM/dd/yyyy\n";
const char *kDMY4 = "iDate=1\nsShortDate=dd.MM.yyyy\nsDate=.\n";
const char *kYMD4 = "iDate=2\nsShortDate=yyyy-MM-dd\nsDate=-\n";

}  // namespace

// With two-digit years a short year is counted from 1900, so 1/2/3 becomes 19030102, while a year
// written in full, as in 12/25/2024, is kept. Text whose parts are all zero or missing gives eight
// blanks, not zeros.
TEST(ConvertDates, LocalToStoredInEachOrder) {
    struct Case {
        const char *settings;
        const char *text;
        const char *stored;
    } cases[] = {
        {kMDY2, "12/25/93", "19931225"},
        {kDMY2, "25/12/93", "19931225"},
        {kYMD2, "93/12/25", "19931225"},
        {kMDY4, "12/25/1993", "19931225"},
        {kDMY4, "25.12.1993", "19931225"},
        {kYMD4, "1993-12-25", "19931225"},
        // Four-digit years take a two-digit year as it stands.
        {kMDY4, "12/25/93", "00931225"},
        {kYMD4, "0005-01-02", "00050102"},
        {kMDY2, "1/2/3", "19030102"},
        {kMDY2, "12/25/2024", "20241225"},
        // Any character separates; a missing part is 0.
        {kMDY2, "12-25-93", "19931225"},
        {kMDY4, "7/4", "00000704"},
        {kMDY2, "", "        "},
        {kMDY2, "0/0/0", "        "},
        {kDMY4, "  .  .    ", "        "},
        // Each part is read from at most four characters.
        {kYMD4, "123456-1-1", "12340101"},
    };
    for (const Case &c : cases) {
        // The profile lives for one pass of the loop, so no case sees the settings of the one
        // before, and the check after the loop runs with none in force.
        IntlProfile p(c.settings);
        EXPECT_EQ(stored_date(c.text), c.stored) << c.settings << c.text;
    }
    // Without a profile: month-day-year, "/" and two-digit years.
    EXPECT_EQ(stored_date("12/25/93"), "19931225");
}

// An empty stored date, whether blanks or zeros, must give empty text. Blanks inside a date count
// as zeros, so "1993 2 5" is shown as 02/05/1993.
TEST(ConvertDates, StoredToLocalInEachOrder) {
    struct Case {
        const char *settings;
        const char *stored;
        const char *text;
    } cases[] = {
        {kMDY2, "19931225", "12/25/93"},   {kDMY2, "19931225", "25/12/93"},   {kYMD2, "19931225", "93/12/25"},
        {kMDY4, "19931225", "12/25/1993"}, {kDMY4, "19931225", "25.12.1993"}, {kYMD4, "19931225", "1993-12-25"},
        {kDMY2, "20000101", "01/01/00"},   {kMDY4, "00050102", "01/02/05"},   {kYMD4, "99991231", "9999-12-31"},
        {kMDY2, "        ", ""},           {kMDY4, "00000000", ""},           {kMDY4, "1993 2 5", "02/05/1993"},
    };
    for (const Case &c : cases) {
        IntlProfile p(c.settings);
        EXPECT_EQ(local_date(c.stored), c.text) << c.settings << c.stored;
        // strcmp is nonzero for different strings, so the way back is tried only for dates that
        // are none of the three named. Some cannot return unchanged: 20000101 is shown as
        // 01/01/00, which has lost its century, and "1993 2 5" would come back with zeros for its
        // blanks. Empty text is left out because zeros would come back as blanks.
        if (*c.text && std::strcmp(c.stored, "20000101") && std::strcmp(c.stored, "00050102") &&
            std::strcmp(c.stored, "1993 2 5")) {
            EXPECT_EQ(stored_date(c.text), c.stored) << "back: " << c.settings << c.text;
        }
    }
}

// 1900 counts as a leap year here, unlike in the Gregorian calendar. Year 0 is not valid, and the
// order of the parts matters: 12/31/93 fails under day-month-year because 31 is taken as the
// month.
TEST(ConvertDates, IsDateUsesEveryFourthYearAsLeap) {
    struct Case {
        const char *settings;
        const char *text;
        int16_t valid;
    } cases[] = {
        {kMDY4, "02/29/1996", 1}, {kMDY4, "02/29/1900", 1}, {kMDY4, "02/29/1999", 0}, {kMDY4, "02/28/1999", 1},
        {kMDY4, "02/30/2000", 0}, {kMDY4, "13/01/2000", 0}, {kMDY4, "04/31/2000", 0}, {kMDY4, "04/30/2000", 1},
        {kMDY4, "12/31/9999", 1}, {kMDY4, "00/10/2000", 0}, {kMDY4, "10/00/2000", 0}, {kMDY4, "01/01/0", 0},
        {kMDY4, "", 0},           {kMDY2, "02/29/00", 1},   {kMDY2, "02/29/01", 0},   {kDMY2, "31/12/93", 1},
        {kDMY2, "12/31/93", 0},   {kYMD4, "2024-02-29", 1},
    };
    for (const Case &c : cases) {
        IntlProfile p(c.settings);
        EXPECT_EQ(ISDATE(c.text), c.valid) << c.settings << c.text;
    }
}

// Day 1 is 1 January of year 1. The first four years hold 4 * 365 + 1 = 1461 days, so the last day
// of year 4 has number 1461 and year 5 begins at 1462.
TEST(ConvertDates, DayNumbers) {
    EXPECT_EQ(DATETODAYS("00010101"), 1);
    EXPECT_EQ(DATETODAYS("00041231"), 1461);
    EXPECT_EQ(DATETODAYS("00050101"), 1462);
    EXPECT_EQ(days_to_date(1), "00010101");
    EXPECT_EQ(days_to_date(1461), "00041231");
    EXPECT_EQ(days_to_date(1462), "00050101");
    // 1900 is a leap year in this count, so 1 March 1900 is two days
    // after 28 February.
    EXPECT_EQ(DATETODAYS("19000301") - DATETODAYS("19000228"), 2);
    EXPECT_EQ(days_to_date(DATETODAYS("19000228") + 1), "19000229");
}

// Walks the calendar in order with expected as a running day number, so a gap or a repeated number
// anywhere shows up as a mismatch from that day on. Both directions are checked for each date.
TEST(ConvertDates, DayNumbersRoundTripOverEveryDayOfYearsOneTo9999) {
    // Indexed by month number from 1; entry 0 is just a filler. February's extra day is added in
    // the loop.
    static const int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int32_t expected = 1;
    long mismatches = 0;
    for (int year = 1; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const int last = kDays[month] + (month == 2 && year % 4 == 0 ? 1 : 0);
            for (int day = 1; day <= last; ++day, ++expected) {
                char date[48];
                std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
                const int32_t n = DATETODAYS(date);
                char back[8];
                DAYSTODATE(n, back);
                // back has no terminator, so exactly eight bytes are compared.
                if (n != expected || std::memcmp(back, date, 8) != 0) {
                    // Only the first five mismatches are printed, since one wrong day can shift
                    // millions of later ones; the total is still checked at the end.
                    if (++mismatches <= 5)
                        ADD_FAILURE() << date << " -> " << n << " (expected " << expected << ") -> "
                                      << std::string(back, 8);
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // expected has moved one past the last day. Integer division gives 2499 leap days, so the last
    // number is 3649635 + 2499 = 3652134.
    EXPECT_EQ(expected - 1, 9999 * 365 + 9999 / 4);
}

TEST(ConvertDates, CurrentDateIsTodaysDate) {
    auto today = [] {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char s[48];
        // tm_year counts from 1900 and tm_mon from 0.
        std::snprintf(s, sizeof s, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        return std::string(s);
    };
    // The date is taken on both sides of the call, so a run that crosses midnight in between still
    // passes with either day.
    const std::string before = today();
    char out[8];
    CURRENTDATE(out);
    const std::string now(out, 8);
    const std::string after = today();
    EXPECT_TRUE(now == before || now == after) << now;
}

// The 12-hour form shows the hour modulo 12, so noon is 00:00:00.00PM and not 12. A stored time of
// only zeros and blanks counts as no time and gives empty text, while one hundredth past midnight
// is shown.
TEST(ConvertTimes, StoredToLocal) {
    const char *k12 = "iTime=0\ns1159=AM\ns2359=PM\n";
    struct Case {
        const char *settings;
        const char *stored;
        const char *text;
    } cases[] = {
        {k12, "13050000", "01:05:00.00PM"},
        {k12, "09300012", "09:30:00.12AM"},
        {k12, "12000000", "00:00:00.00PM"},
        {k12, "00000001", "00:00:00.01AM"},
        {"iTime=0\n", "23595999", "11:59:59.99"},
        {"", "13050000", "13:05:00.00"},
        {"iTime=1\ns2359=PM\n", "13050000", "13:05:00.00"},
        {"sTime=.\n", "13050000", "13.05.00.00"},
        {k12, "00000000", ""},
        {k12, "        ", ""},
        {k12, "00 0 000", ""},
        // Suffixes keep seven characters, which still fit the 20 bytes.
        {"iTime=0\ns2359=AFTERNOON\n", "23595999", "11:59:59.99AFTERNO"},
    };
    for (const Case &c : cases) {
        IntlProfile p(c.settings);
        EXPECT_EQ(local_time(c.stored), c.text) << c.settings << c.stored;
    }
    IntlProfile p("");
    // A zero byte among the digits counts as empty too. The array is exactly eight bytes without a
    // terminator, so the conversion must go by the fixed length.
    const char with_nul[8] = {'0', '0', '\0', '0', '0', '0', '0', '0'};
    EXPECT_EQ(local_time(with_nul), "");
}

// In the 12-hour form the PM suffix adds 12 to the hour, in either letter case and with or without
// a space before it: 10:30:00 PM becomes 22300000. Missing parts are 0, and a single digit after
// the point is a count of hundredths, so .4 is stored as 04 and not 40.
TEST(ConvertTimes, LocalToStored) {
    const char *k12 = "iTime=0\ns1159=AM\ns2359=PM\n";
    struct Case {
        const char *settings;
        const char *text;
        const char *stored;
    } cases[] = {
        {k12, "10:30:00 PM", "22300000"},
        {k12, "10:30:00 pm", "22300000"},
        {k12, "10:30:00.50PM", "22300050"},
        {k12, "10:30:00 AM", "10300000"},
        {k12, "10:30:00", "10300000"},
        {"", "10:30:00 PM", "10300000"},
        {"", "1:2:3.4", "01020304"},
        {"", "23:59:59.99", "23595999"},
        {"", "8", "08000000"},
        {"", "8:15", "08150000"},
        {"sTime=.\n", "23.59.59.99", "23595999"},
        {"", "", "        "},
        {"", "00:00:00.00", "        "},
    };
    for (const Case &c : cases) {
        IntlProfile p(c.settings);
        EXPECT_EQ(stored_time(c.text), c.stored) << c.settings << c.text;
    }
}

// Noon is the delicate hour: it is shown as 00 with the PM suffix, and reading must add 12 to get
// it back. In the third setting morning times have no suffix, so only the PM one tells the two
// halves of the day apart.
TEST(ConvertTimes, LocalFormRoundTripsInBothClockForms) {
    for (const char *settings :
         {"iTime=0\ns1159=am\ns2359=pm\n", "iTime=1\n", "iTime=0\ns1159=\ns2359=PM\nsTime=.\n"}) {
        IntlProfile p(settings);
        for (int h = 0; h < 24; ++h) {
            for (int m = 0; m < 60; m += 7) {
                char stored[48];
                // Seconds and hundredths are derived from hour and minute so that they vary too:
                // 13:07 gives (91 + 7) % 60 = 38 and 20, stored as 13073820.
                std::snprintf(stored, sizeof stored, "%02d%02d%02d%02d", h, m, (h * 7 + m) % 60, (h + m) % 100);
                // Exact midnight cannot make the round trip: it is shown as empty text, which is
                // read back as blanks.
                if (std::strcmp(stored, "00000000") == 0)
                    continue;
                const std::string text = local_time(stored);
                EXPECT_EQ(stored_time(text.c_str()), stored) << settings << text;
            }
        }
    }
}

TEST(ConvertTimes, CurrentTimeIsNow) {
    char out[8];
    // The same clock as the engine's: time() reads a coarser one, which may
    // still show the second before.
    auto now = [] {
        std::timespec ts{};
        std::timespec_get(&ts, TIME_UTC);
        return ts.tv_sec;
    };
    std::time_t before = now();
    CURRENTTIME(out);
    std::time_t after = now();
    for (char c : out)
        EXPECT_TRUE(c >= '0' && c <= '9') << std::string(out, 8);
    // The fields stand side by side without separators, so each is read with a length of two. The
    // hundredths at offset 6 are left out, as the clock readings are compared in whole seconds.
    const int seconds = STRTOINT(out, 2) * 3600 + STRTOINT(out + 2, 2) * 60 + STRTOINT(out + 4, 2);
    auto of_day = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    };
    // If before is 23:59:59 and after is 00:00:00, lo is 86399 and hi is 0, and a time is accepted
    // on either side of midnight.
    const int lo = of_day(before), hi = of_day(after);
    // Across midnight the window wraps.
    if (lo <= hi)
        EXPECT_TRUE(seconds >= lo && seconds <= hi) << std::string(out, 8);
    else
        EXPECT_TRUE(seconds >= lo || seconds <= hi) << std::string(out, 8);
}
