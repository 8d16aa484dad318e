// Memo files: texts of any length in 512-byte blocks beside the table.
//
//   offset   size  content
//   0        4     next free block number
//   4        508   zero, unused
//   512 * n  ...   a text starting at block n, ended by one 0x1A
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/errors.h"
#include "engine/frame.h"

namespace tess::engine {

constexpr int kMemoBlock = 512;

// The block number a memo field holds; 0 for a blank field.
uint32_t memo_block(const Area *a, const Field &f);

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

// Writes a text into the memo file: at block target, or appended at the
// next free block when target is 0 (which then moves on).  In shared use
// the memo lock is held around the write.  An empty text gives block 0.
// Returns 0 with *written set, or 39 / 998 with %D set.
int16_t write_memo_text(Instance *in, Area *a, uint32_t target, const char *text, size_t length, uint32_t *written);

}  // namespace tess::engine
