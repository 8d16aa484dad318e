// Value conversions and string helpers, as the rest of the engine calls
// them.  The exported routines (STRTODATE, FLOATTOSTR, ...) are thin
// wrappers over these; the engine calls these directly so that record
// reads and writes, index keys and the language share one implementation.
//
// Forms:
//   stored  - what a table field holds: numbers right-aligned with "." and
//             no grouping, dates YYYYMMDD, times HHMMSSCC, blanks = empty
//   local   - what the user types and sees, under the [intl] settings
//   sortable- numeric index keys that compare bytewise in numeric order
#pragma once

#include <cstdint>

namespace tess::engine {

// ---------------------------------------------------------------------
// Local format settings, from section "intl" of the profile.  They are
// read on the first conversion that needs them and kept for the life of
// the library, as the user's formats must not change under open data.
// ---------------------------------------------------------------------
struct IntlSettings {
    char decimal = '.';          // sDecimal: decimal separator
    char thousand = ',';         // sThousand: group separator, 0 when none
    char date_sep = '/';         // sDate
    char time_sep = ':';         // sTime
    char s1159[8] = {};          // suffix of morning times, 12-hour form
    char s2359[8] = {};          // suffix of afternoon times, 12-hour form
    int date_order = 0;          // iDate: 0 month-day-year, 1 day-month-year, 2 year-month-day
    bool hour12 = false;         // iTime 0
    bool two_digit_year = true;  // sShortDate holds exactly two "y"
};

enum DateOrder : int { kMonthDayYear = 0, kDayMonthYear = 1, kYearMonthDay = 2 };

// The settings in force, read from the profile on first use.
const IntlSettings &intl();
// Makes the next conversion read the profile again.  For tests, which
// point the profile at a file of their own; the program never calls it.
void intl_reload();

// ---------------------------------------------------------------------
// Numbers.  count limits how many characters are looked at; width is
// the exact number of characters written (no NUL).  Negative counts and
// widths count as 0.
// ---------------------------------------------------------------------
int16_t read_int(const char *text, int count);
int32_t read_long(const char *text, int count);
void write_int(int32_t value, char *buf, int width);
// write_int with the blanks turned into "0", as dates and times store parts.
void write_zeroed(int32_t value, char *buf, int width);

// Reads a real in local form (local == true) or stored form; returns the
// value and stores the number of fraction digits read.
double read_real(const char *text, int count, bool local, int *decimals);
// Writes a real right-aligned in width characters with decimals places,
// "*" throughout when it does not fit.
void write_real(double value, char *buf, int width, int decimals, bool local);

// A numeric field between stored and local form, in place.
void stored_to_local(char *buf, int width);
void local_to_stored(char *buf, int width);
bool is_numeric(const char *text);

// Local-form numeric text of width characters into the sortable key form,
// in place.
void sortable_key(char *buf, int width);
// write_real in local form, then sortable_key.
void write_sortable(double value, char *buf, int width, int decimals);

// ---------------------------------------------------------------------
// Dates and times.  Stored dates and times are 8 characters, no NUL.
// ---------------------------------------------------------------------
void date_to_stored(const char *text, char *date8);
// The local form, NUL-terminated; out needs 11 bytes.
void date_to_local(const char *date8, char *out);
bool is_date(const char *text);
int32_t date_to_days(const char *date8);
void days_to_date(int32_t days, char *date8);
void current_date(char *date8);
void current_time(char *time8);
// The local form, NUL-terminated; out needs 20 bytes.
void time_to_local(const char *time8, char *out);
void time_to_stored(const char *text, char *time8);

}  // namespace tess::engine
