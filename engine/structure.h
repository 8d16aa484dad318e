// Structure maintenance inside the engine: the structure description
// parser, writing a new table's header, the empty memo file, and the
// field conversion that restructuring applies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame.h"

namespace tess::engine {

// One field of a structure description.
struct FieldDef {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // C D L M N R
    uint16_t length = 0;
    uint16_t decimals = 0;
};

// A parsed description, or the error that stopped the parse with the
// message parameter it sets (%F for 49, %T for 50, %L for 52; 48 has %D,
// the caller's file name).
struct ParsedStructure {
    std::vector<FieldDef> fields;
    int16_t error = 0;
    std::string name;    // 49: the lone name
    char type = ' ';     // 50: the unknown type character
    int32_t number = 0;  // 52: the offending length or decimal count
};

// Parses a structure description: fields separated by blanks (a line
// feed may follow each definition), each a name of up to 10 characters,
// a type letter and, for C and N, a length and for N optional decimals.
ParsedStructure parse_structure(const char *text);

// Puts the parse error's parameters into the message parameters.
void set_parse_message(const ParsedStructure &p);

// The header image of a new table with these fields: the 32-byte header
// (version, today's date, count 0, lengths), the descriptors and 0x0D.
std::vector<unsigned char> new_table_header(const std::vector<FieldDef> &fields);

// Writes the empty memo file's bytes at the start of fd and commits them.
bool write_empty_memo(int fd);

// Creates an empty memo file at name: block 0 with next free block 1,
// then one 0x1A.  Returns 0, 206 (cannot create) or 37 (short write).
int16_t create_empty_memo(Instance *in, const std::string &name);

// Writes the whole file behind fd to disk and renames it from over to,
// replacing to at once.  False when either fails.
bool commit_and_rename(int fd, const std::string &from, const std::string &to);

// How restructuring fills one field of the new record from the old one.
enum class Conversion : uint8_t {
    None,          // the new field stays blank
    Copy,          // bytes copied (count in FieldPlan::copy)
    RealToText,    // 8-byte real formatted in the new length and decimals
    TextToNumber,  // text read as a number, written in the new length and decimals
    TextToReal,    // text read as a number, stored as an 8-byte real
};

struct FieldPlan {
    uint16_t old_offset = 0;
    uint16_t new_offset = 0;
    uint16_t old_length = 0;
    uint16_t copy = 0;
    uint16_t new_length = 0;
    uint16_t new_decimals = 0;
    Conversion conversion = Conversion::None;
};

// The conversion for a new field from the old field of the same name
// (null when the old structure has none).
Conversion choose_conversion(const FieldDef &to, const FieldDef *from);

// Applies one plan from the old record image into the new one.
void convert_field(const FieldPlan &plan, const char *old_record, char *new_record);

}  // namespace tess::engine
