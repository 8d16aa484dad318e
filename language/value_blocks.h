// The blocks that hold the values of variables, array elements and long
// temporaries.  Each is known by a 16-bit handle, since handles are what
// variable records, elements and value items carry.  A block never moves,
// so "locking" one only counts users; freeing releases every lock first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessdb.h"

namespace tess::lang {

struct ValueBlock {
    bool array = false;
    std::vector<char> bytes;              // a plain value's bytes
    std::vector<TessElement> elements;    // an array's element records
    int locks = 0;
};

// A new block of n bytes (zeroed), or of n element records (empty
// character values).  Out of memory or handles raises error 47.
uint16_t block_new(size_t n);
uint16_t block_new_array(size_t n);
// The block behind h, or null for 0 or a handle that names no block.
ValueBlock *block_of(uint16_t h);
// First byte of the block's value (element records for an array), or null.
char *block_data(uint16_t h);
char *block_lock(uint16_t h);
void block_unlock(uint16_t h);
void block_unlock_all(uint16_t h);
// Frees the block, and for an array every element's block first.
void block_free(uint16_t h);

// A new block holding a copy of the value, deep for arrays; the source is
// the block memory when that is not 0, else data.  0 for a value of no
// bytes or an array of no elements.
uint16_t value_dup(char type, long length, const char *data, uint16_t memory);

}  // namespace tess::lang
