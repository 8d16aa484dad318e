// What the expression language may ask of the tables.  The language reads
// and writes fields, memo texts and the message parameters of its errors
// through these functions only, by engine handle, area number and field
// number; the engine's own blocks stay out of its sight, so either side
// can change inside without the other.
//
// The text rules at the end are the engine's own (record_access.cpp
// forwards to them): names, aliases and keys compare in one case, and
// numbers and dates have one stored and one local form, whichever side
// reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/errors.h"

namespace tess::engine::access {

// Function numbers that the language's error reports name.
constexpr int kReportCompile = 94;  // "DBParserCompile"
constexpr int kReportExecute = 95;  // "DBParserExecute"

// ---- the library's boundary, for the language's exports -------------------

// An export that never reports.
constexpr int kNoReport = -1;

// How an export of the language enters the library (the engine's boundary,
// engine/boundary.h: instance, result code, exceptions, one report).
struct ExportEntry {
    int fn = kReportExecute;          // function number the report names, or kNoReport
    bool report_missing = false;      // without an environment: 64 reported without an instance
    bool reset = true;                // the result code starts at 0
    bool inside_armed_point = false;  // errors go on to the compile or run that armed its point
};

// The body of an export as the boundary runs it: 0 or a code to report.
// A plain function and its context, so that passing it allocates nothing.
struct ExportBody {
    int16_t (*call)(void *context);
    void *context;
};

// Runs body for an export of the language on the engine of a parser
// environment (has_env false: there is none).  Returns 0 when the body ran
// through, or the failure: the code the body returned, the code of what it
// threw (an error of the language its own, std::bad_alloc and anything
// else 47), or 64 without an environment.  The failure is reported once.
// Inside an armed point (entry.inside_armed_point) an exception goes on
// to it; only the unwind of a report answered No leaves otherwise.
int16_t enter_export(uint16_t engine, bool has_env, const ExportEntry &entry, ExportBody body);

// ---- the instance and its areas ---------------------------------------

bool has_instance(uint16_t engine);
// Work areas of the instance, 0 without one.
int area_count(uint16_t engine);
// The number of the current area (open or empty), -1 without an instance.
int current_area(uint16_t engine);
// Area n holds an open table.
bool area_open(uint16_t engine, int area);
// The area whose alias is alias (ignoring case), or -1.
int area_of_alias(uint16_t engine, const char *alias);

// ---- fields -------------------------------------------------------------

struct FieldDesc {
    char name[11] = {};   // NUL-terminated, upper case as stored
    char type = 0;        // C N D L M R
    uint16_t length = 0;  // bytes in the record
    uint16_t decimals = 0;
};

// Fields of the table in area, 0 when the area is empty or out of range.
int field_count(uint16_t engine, int area);
// The field of that name (ignoring case), or -1.
int find_field(uint16_t engine, int area, const char *name);
// Fills *out and returns true when the field exists.
bool describe_field(uint16_t engine, int area, int field, FieldDesc *out);

// What a field item needs, found with one look-up: the description, where
// the bytes are (in image when it is given, as field_place below), which
// table the area holds (a number no other table opened in this process
// has had) and which area is current.
struct FieldView {
    char *data = nullptr;
    char type = 0;
    uint16_t length = 0;
    uint16_t decimals = 0;
    uint64_t table = 0;
    int current_area = -1;
};
enum class FieldFound : uint8_t {
    Yes,
    AreaRange,  // no such area (or no instance)
    NoTable,    // the area is empty
    NoField,    // the table has no field of that number
};
FieldFound view_field(uint16_t engine, int area, int field, char *image, bool terminated, FieldView *out);

// Where a field's bytes are: in the area's record buffer (image null), or
// in a caller's record image of the area's layout (terminated: a NUL after
// every field).  to_end counts the bytes from the field to the end of that
// record.  data is null when the area or the field does not exist.
struct FieldPlace {
    char *data = nullptr;
    size_t to_end = 0;
};
FieldPlace field_place(uint16_t engine, int area, int field, char *image = nullptr, bool terminated = false);

// Stores the field's length bytes into the area's record buffer when it
// is on a record (not past either end), then lets the engine take the
// change (DBUPDATEBUFFERDLL, with area selected for the call): the record
// is written at the next move, its keys replaced, and without a current
// record the engine reports the error.
void write_field(uint16_t engine, int area, int field, const char *bytes);

// ---- memo texts -----------------------------------------------------------

// The error of a memo file that cannot be read; its name is in the
// message parameters when the calls below give -1.
constexpr int16_t kMemoUnreadable = kErrRead;

// The length of the field's memo text on the current record; 0 without a
// memo file or for a blank field, -1 when the memo file cannot be read.
long memo_length(uint16_t engine, int area, int field);
// Reads that text into out (at most size - 1 characters, NUL-terminated);
// returns the characters delivered, 0 without a memo file, -1 when the
// memo file cannot be read.
long read_memo(uint16_t engine, int area, int field, char *out, size_t size);
// Writes a text into the field's memo (DBSETMEMFIELDDLL, with area
// selected); the engine reports its errors.
void write_memo(uint16_t engine, int area, int field, const char *text, size_t length);

// ---- numbers as this instance keeps them ----------------------------------

// A numeric field's text as a number: in the local form when the instance
// converts numeric fields on every read and write (local numbers), else in
// the stored form.
double read_field_number(uint16_t engine, const char *text, int count);
// A number into a numeric field's width and decimals, in the same form.
void write_field_number(uint16_t engine, double value, char *buf, int width, int decimals);

// ---- errors ---------------------------------------------------------------

// The message parameters of the next report (%D %F %I %L %W).
void set_message_D(const std::string &text);
void set_message_F(const std::string &text);
void set_message_I(const std::string &text);
void set_message_L(int16_t value);
void set_message_W(uint16_t value);
// %D = the name of the table in area, as every table message gives it.
void set_message_table(uint16_t engine, int area);
// The instance's result code back to 0 (a call that succeeded).
void clear_result(uint16_t engine);
// The start of an execution with one look-up: the result code back to 0
// when clear is set, and the number of the current area (-1 without an
// instance).
int start_execution(uint16_t engine, bool clear);
// Sets the result code and reports it as function fn (see the engine's
// error report: shown, answered, perhaps unwound to the recovery point).
void report(uint16_t engine, int16_t code, int fn);
// The same for a call that has no instance: code 64, always shown.
void report_without_instance(int fn);
// The text of string n of the engine's string table, or null.
const char *string_text(int n);

// ---- text rules shared with the tables --------------------------------------

// Upper and lower case of code page 1252.
unsigned char upper(unsigned char c);
unsigned char lower(unsigned char c);
void upper_in_place(char *s);
// Whole numbers in at most count characters of text.
int16_t read_int(const char *text, int count);
// Day numbers of stored dates (YYYYMMDD) and back.
int32_t date_to_days(const char *date8);
void days_to_date(int32_t days, char *date8);

}  // namespace tess::engine::access
