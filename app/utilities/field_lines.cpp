/*
 * Turns a field into a tabbed list line and back, and joins such lines into one description.
 * field_line and parse_field_line share one column layout, so a change to a width or separator in
 * one has to be made in the other. check_field stands apart: none of the others calls it, so a
 * field has to be checked before its line is built.
 */
#include "app/utilities/field_lines.h"

#include <cctype>
#include <cstdio>

namespace tess::app {
namespace {

constexpr int kMaxWidth = 255;
constexpr size_t kLengthDigits = 3;
constexpr size_t kDecimalDigits = 2;
constexpr char kNoDecimals[] = "    ";

char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool typed_width(char type) { return type == 'C' || type == 'N' || type == 'c' || type == 'n'; }

// digits is a minimum: 30 in 3 gives " 30", but a longer number is written whole and would shift
// the columns after it.
std::string padded_number(int value, size_t digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%*d", int(digits), value);
    return text;
}

// Blanks and other non-digits are skipped, so " 30" gives 30, and a column that is blank or past
// the end of the line gives 0.
int number_at(std::string_view line, size_t at, size_t digits) {
    int value = 0;
    for (size_t i = at; i < line.size() && i < at + digits; ++i)
        if (std::isdigit(static_cast<unsigned char>(line[i])))
            value = value * 10 + (line[i] - '0');
    return value;
}

}  // namespace

int fixed_width(char type) {
    switch (std::toupper(static_cast<unsigned char>(type))) {
    case 'D':
    case 'R': return 8;
    case 'L': return 1;
    case 'M': return 10;
    default: return 0;
    }
}

std::string field_line(const FieldDef &field) {
    std::string line;
    for (char c : field.name)
        line += lower(c);
    if (line.size() < kFieldNameLength)
        line.append(kFieldNameLength - line.size(), ' ');
    line += '\t';
    line += lower(field.type);
    line += '\t';
    if (typed_width(field.type))
        line += padded_number(field.length, kLengthDigits) + '\t';
    // Both endings close with a blank. structure_description puts nothing between lines, so this
    // blank is what keeps one field's last word apart from the next field's name.
    if (lower(field.type) == 'n')
        line += padded_number(field.decimals, kDecimalDigits) + ' ';
    else
        line += kNoDecimals;
    return line;
}

// The positions count from the first tab. For "amount" it is at 10, the type at 11, the length at
// 13 to 15 and the decimals at 17, which is 13 + 3 + 1.
std::optional<FieldDef> parse_field_line(std::string_view line) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab + 1 >= line.size())
        return std::nullopt;
    FieldDef f;
    std::string_view name = line.substr(0, tab);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    f.name = std::string(name);
    // The type comes back in upper case and the name stays as the line has it, so a field typed as
    // "Amount" does not compare equal after a round trip.
    f.type = char(std::toupper(static_cast<unsigned char>(line[tab + 1])));
    const size_t length_at = tab + 3;
    if (typed_width(f.type))
        f.length = number_at(line, length_at, kLengthDigits);
    else
        f.length = fixed_width(f.type);
    if (f.type == 'N')
        f.decimals = number_at(line, length_at + kLengthDigits + 1, kDecimalDigits);
    return f;
}

// The first failure found is the one returned, in the order name, type, width, decimals.
FieldCheck check_field(const FieldDef &field) {
    if (field.name.empty())
        return FieldCheck::NoName;
    // Beyond ten characters the engine would read the rest of the name as
    // the field's type: such a name is refused as any other invalid one.
    if (field.name.size() > kFieldNameLength)
        return FieldCheck::InvalidName;
    for (char c : field.name) {
        const char l = lower(c);
        if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_'))
            return FieldCheck::InvalidName;
    }
    if (field.type == 0)
        return FieldCheck::NoType;
    if (field.length <= 0 || field.length > kMaxWidth)
        return FieldCheck::InvalidWidth;
    // One place is kept for a whole digit: width 10 takes up to 9 decimals, width 1 takes none.
    if ((field.type == 'N' || field.type == 'n') && (field.decimals < 0 || field.decimals > field.length - 1))
        return FieldCheck::InvalidWidth;
    return FieldCheck::Ok;
}

std::string structure_description(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) {
        if (!parse_field_line(line))
            continue;
        for (char c : line)
            text += c == '\t' ? ' ' : c;
    }
    return text;
}

}  // namespace tess::app
