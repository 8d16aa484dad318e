// Memo files: texts of any length in 512-byte blocks beside the table.
//
//   offset   size  content
//   0        4     next free block number
//   4        508   zero, unused
//   512 * n  ...   a text starting at block n, ended by one 0x1A
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/frame.h"

namespace tess::engine {

constexpr int kMemoBlock = 512;

// The block number a memo field holds; 0 for a blank field.
uint32_t memo_block(const Area *a, const Field &f);

// Reads the memo text of field f of the current record into out (at most
// size - 1 characters, NUL-terminated).  Returns the characters delivered.
long read_memo_text(Instance *in, Area *a, const Field &f, char *out, size_t size);

}  // namespace tess::engine
