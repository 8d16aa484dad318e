// Memo files: texts of any length in 512-byte blocks beside the table.
//
//   offset   size  content
//   0        4     next free block number
//   4        508   zero, unused
//   512 * n  ...   a text starting at block n, ended by 0x1A 0x1A
//
// Reading stops at the first 0x1A or at the end of the file, so a text
// ended by a single 0x1A reads the same.  Texts are written with the pair,
// as dBASE III writes them: other dBASE readers look for both bytes and
// read on into the next text without the second.  A text of L characters
// written here therefore takes ceil((L + 2) / 512) blocks.  Block 0 is
// never a text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/errors.h"
#include "engine/frame.h"

namespace tess::engine {

constexpr int kMemoBlock = 512;
constexpr char kMemoEnd = 0x1A;
constexpr char kMemoTerminator[] = {kMemoEnd, kMemoEnd};

// The blocks a text of length characters takes with its terminator, as
// written here.
constexpr uint32_t memo_blocks_for(size_t length) {
    return static_cast<uint32_t>((length + sizeof kMemoTerminator + kMemoBlock - 1) / kMemoBlock);
}

// The blocks a text found in the file surely owns: a writer that ends its
// texts with one 0x1A may have kept no room for a second.
constexpr uint32_t memo_blocks_owned(size_t length) {
    return static_cast<uint32_t>((length + 1 + kMemoBlock - 1) / kMemoBlock);
}

// The block number a memo field holds; 0 for a blank field.
uint32_t memo_block(const Area *a, const Field &f);
// The same for the bytes of a memo field in any record image.
uint32_t memo_block_in(const char *field, uint16_t length);

// A memo file that cannot be read is error 36 with %D = its name.
constexpr int16_t kErrMemoUnreadable = kErrRead;

// Reads the memo text of field f of the current record into out (at most
// size - 1 characters, NUL-terminated).  Returns the characters delivered,
// or -1 (out empty, the instance's result kErrMemoUnreadable, %D set) when
// the memo file cannot be read.
long read_memo_text(Instance *in, Area *a, const Field &f, char *out, size_t size);

// The length of the memo text at block (0 for block 0); -1 with %D set
// when the memo file cannot be read.
long memo_text_length(Area *a, uint32_t block);

// Writes the memo text of field f of the current record to fd at its
// position.  Returns the bytes written, or -1 with the error (36 when the
// memo file cannot be read, 39 for a short write) in *error and %D set.
long copy_memo_to_file(Area *a, const Field &f, int fd, int16_t *error);

// Where the text of a memo write comes from: length bytes in memory, or up
// to length bytes read from fd at its position (fewer when it ends).
struct MemoSource {
    const char *text = nullptr;
    int fd = -1;
    size_t length = 0;
};

// Writes a text into the memo file: at block target, or appended at the
// next free block when target is 0 (which then moves on).  In shared use
// the memo lock is held around the write.  An empty text gives block 0.
// Returns 0 with *written set, or 39 / 998 with %D set.
int16_t write_memo_text(Instance *in, Area *a, uint32_t target, const MemoSource &source, uint32_t *written);

// Stores a text in memo field f of the current record: over the old text
// when the old blocks can hold it, else appended (the old blocks stay
// unused); an empty text blanks the field.  The field then holds the block
// number and the record is marked changed.  0 or the error, %D set.
int16_t set_memo_field(Instance *in, Area *a, const Field &f, const MemoSource &source);

// The record-change rules of record_changes.cpp that the memo exports
// follow too.  An active record: not at either end, within the count.
bool has_active_record(const Area *a);
// After a change: written at once in shared use or with commit after
// write, and the related areas follow in every case.
int16_t after_record_change(Instance *in, Area *a);

}  // namespace tess::engine
