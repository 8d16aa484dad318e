// Table files: the dBASE III layout, opening a table into an area,
// closing it, and reading and writing records.
//
//   offset  size  content
//   0       1     version: 0x03, 0x83 with memo fields; accepted when the
//                 low four bits are 3
//   1       3     creation date: year % 100, month, day
//   4       4     record count
//   8       2     header length = 32 * fields + 33
//   10      2     record length = 1 + sum of the field lengths
//   12      20    zero
//   32      32*n  field descriptors:
//                   0  11  name, NUL-padded     16  1  length
//                   11  1  type                 17  1  decimals
//   32+32n  1     0x0D
//   header length: the records, each a deletion flag (" " or "*") and the
//   fields without separators.
#pragma once

#include <cstdint>

#include "engine/boundary.h"
#include "engine/frame.h"

namespace tess::engine {

// The layout above by name.
constexpr int kTableHeaderSize = 32;  // the fixed part, and the offset of the first descriptor
constexpr int kFieldDescriptorSize = 32;
constexpr int kRecordCountAt = 4;
constexpr unsigned char kTableVersion = 0x03;
constexpr unsigned char kTableVersionWithMemo = 0x83;
constexpr unsigned char kDescriptorsEnd = 0x0D;
constexpr unsigned char kTableEnd = 0x1A;  // after the last record

// How much of a table the whole-table rewrites (pack, restructure, text
// export and import) hold in memory at once.
constexpr size_t kRecordBufferBytes = 60000;

// Frees the table of area n: relations cleared, pending record written,
// indexes detached, header count written, files closed.  With detach the
// block is handed back to the caller (buffers, field table and index list
// kept) instead of freed.  Returns 0 or the first error.
int16_t close_area(Instance *in, int n, std::unique_ptr<Area> *detached = nullptr);

// Reads record n of area a into its record buffer.  explicit_goto: the
// relations are updated whatever the record's deletion flag.  Returns 0 or
// 36 (the report is the caller's).
int16_t read_record(Instance *in, Area *a, uint32_t n, bool explicit_goto);

// Writes the record buffer as record record_number.  Returns 0 or 37.
int16_t write_record(Instance *in, Area *a);

// Writes the header's record count when it changed (recomputing it from
// the file size first in shared use).  Returns 0 or 37.
int16_t update_header(Instance *in, Area *a);

// Recomputes the record count from the file size (shared use).
void recompute_count(Instance *in, Area *a);

// Numeric fields of the record buffer between the stored form and the
// local form, when the instance's local numbers setting asks for it.
void record_to_local(Instance *in, Area *a);
void record_to_stored(Instance *in, Area *a);

// Fills the record buffer and the saved record with blanks.
void blank_buffers(Area *a);

// The memo file beside a table: the extension after the last "." becomes
// ".dbt".
std::string memo_file_name(const std::string &table);

// Opens the memo file of area a with the table's open mode and reads its
// next free block.  Returns 0 or 208 (with %D set).
int16_t open_memo(Instance *in, Area *a);

// The table's name for messages (%D), at most 64 characters.
std::string table_name_for_message(const Area *a);

}  // namespace tess::engine
