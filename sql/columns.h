// The columns of a table as SQL sees them: the SQL type of each field
// type, a field's stored bytes as an SQL value, and an SQL value as the
// bytes a field stores.  Pure rules, without SQLite and without a table (the
// library's number conversions aside), so that the virtual table and the
// export share one reading of the fields.
//
//   field   SQL type  value read                     value stored
//   C n     TEXT      trailing blanks cut, UTF-8     text, at most n characters
//   N n 0   INTEGER   integer, NULL when blank       number, rounded to n places
//   N n d   REAL      real, NULL when blank          number in n with d decimals
//   D       TEXT      ISO "YYYY-MM-DD", NULL blank   ISO date text, NULL blank
//   L       INTEGER   1 T/Y, 0 F/N, NULL else        0/1, T F Y N text, NULL blank
//   R       REAL      the stored real                number
//   M       TEXT      the memo's text, UTF-8         text
//
// Texts are code page 1252 in the table and UTF-8 in SQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tess::sql {

struct FieldDesc {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

struct SqlValue {
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;  // UTF-8

    static SqlValue null() { return {}; }
    static SqlValue of(int64_t v) { return {Kind::Integer, v, 0, {}}; }
    static SqlValue of_real(double v) { return {Kind::Real, 0, v, {}}; }
    static SqlValue of(std::string v) { return {Kind::Text, 0, 0, std::move(v)}; }
};

// "TEXT", "INTEGER" or "REAL".
const char *sql_type(const FieldDesc &f);

// The value of a field's stored bytes (f.length of them); for a memo
// field, bytes is the memo's text.
SqlValue read_field(const FieldDesc &f, const std::string &bytes);

// The bytes the field stores for value (a memo field: its text), or
// nothing with the reason in *why ("is longer than its 6 characters").
std::optional<std::string> store_field(const FieldDesc &f, const SqlValue &value, std::string *why);

// An ISO date "YYYY-MM-DD" as the stored "YYYYMMDD"; nothing when it is
// not a valid date of that form.
std::optional<std::string> stored_date(const std::string &iso);

}  // namespace tess::sql
