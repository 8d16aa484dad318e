// A table file read and judged on its own, without the engine's code.
//
//   offset  size  content
//   0       1     version: accepted when the low four bits are 3
//   1       3     creation date
//   4       4     record count
//   8       2     header length = 32 * fields + 33
//   10      2     record length = 1 + sum of the field lengths
//   12      20    zero
//   32      32*n  field descriptors:
//                   0  11  name, NUL-padded     16  1  length
//                   11  1  type                 17  1  decimals
//   32+32n  1     0x0D
//   header length: the records, each a deletion flag (" " or "*") and the
//   fields without separators; then one 0x1A, or nothing.
//
// Stored forms by type: C any text; N a number right-aligned (blanks,
// an optional sign, digits with at most one point) or blank; D eight
// digits of a date or blank; L one of T t F f Y y N n ? or blank; M a
// memo block number right-aligned in digits, or blank; R an 8-byte real.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess::check {

class FileBytes;

struct TableField {
    std::string name;
    char type = 0;
    int length = 0;
    int decimals = 0;
    int offset = 0;  // in the record, after the deletion flag
};

struct TableLayout {
    unsigned version = 0;
    uint32_t count = 0;  // the header's record count
    uint32_t header_length = 0;
    uint32_t record_length = 0;
    std::vector<TableField> fields;
    bool has_memo = false;
    // The fields lie in the records as the descriptors say, so records
    // can be read field by field.
    bool usable = false;
    // The records to judge: those the header counts that the file holds
    // whole.
    uint32_t records = 0;
};

// The header and descriptors, and the header's count against the file's
// size.  Problems are added as "header: ...", or "record N: cut short".
TableLayout verify_table_header(const FileBytes &file, std::vector<std::string> &problems);

// What is wrong with a field's stored bytes for its type; empty when
// they are well formed.
std::string judge_field(char type, const unsigned char *bytes, int length);

// Day, month and year form a date of the calendar (years 1 to 9999).
bool is_date(int year, int month, int day);

// Every record the layout names, in order: its deletion flag and its
// fields judged ("record 17: field BORN: ..."), then visit called with the
// record number and its bytes.
void verify_records(const FileBytes &file, const TableLayout &table, std::vector<std::string> &problems,
                    const std::function<void(uint32_t, const unsigned char *)> &visit);

}  // namespace tess::check
