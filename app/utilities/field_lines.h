// The field list of "CREATE" as pure rules: a field as its list line, a
// line read back, the check of a field typed in, and the lines turned into
// the structure description the engine creates and restructures from.
//
// A line, lower case (the name padded to 10 characters):
//
//   name      \tc\t 30\t          C: the length in 3 characters, 4 blanks
//   amount    \tn\t 10\t 2        N: the length, the decimals in 2 and a blank
//   born      \td\t               D, L, M, R: 4 blanks after the type
//
// With the tabs made blanks and the lines put together, they are the
// description "name c 30 amount n 10 2 born d" the engine reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tess::app {

struct FieldDef {
    std::string name;  // as typed; the line holds it in lower case
    char type = 'C';   // C N D L M R, either case
    int length = 0;
    int decimals = 0;
    bool operator==(const FieldDef &) const = default;
};

// The longest field name a table holds.
constexpr size_t kFieldNameLength = 10;

// The width a type has whatever is typed: 8 for D and R, 1 for L, 10 for
// M; 0 for C and N, whose width is typed.
int fixed_width(char type);

// The list line of a field.
std::string field_line(const FieldDef &field);

// A field line read back; none for the blank insertion line.
std::optional<FieldDef> parse_field_line(std::string_view line);

enum class FieldCheck {
    Ok,
    NoName,        // nothing to store
    InvalidName,   // "Field '%s' is invalid"
    NoType,        // "Invalid Information"
    InvalidWidth,  // "Invalid Information", the width gets the focus
};

// A field as typed into the dialog: name trimmed, type 0 when none is
// checked, width and decimals as read (the fixed width for D, L, M, R).
// A name holds letters, digits and "_" only, and at most 10 of them; the
// width is 1 to 255, and an N field's decimals at most its width - 1.
FieldCheck check_field(const FieldDef &field);

// The structure description of the field lines (the blank line left out).
std::string structure_description(const std::vector<std::string> &lines);

}  // namespace tess::app
