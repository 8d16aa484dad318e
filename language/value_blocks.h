// The blocks that hold the values of variables, array elements and long
// temporaries.  Each is known by a 16-bit handle, since handles are what
// variable records, elements and value items carry.  A block never moves,
// so "locking" one only counts users; freeing releases every lock first.
//
// A value item that refers to a variable or an element also holds a
// reference on its block.  The variable may be given a new value or be
// deleted while such an item is still on the stack (X + (X := "longer"),
// X + DELETEVAR("X")); its old block is then only orphaned, and goes when
// the last item that refers to it is freed, so that no item ever reads
// freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessdb.h"

namespace tess::lang {

struct ValueBlock {
    bool array = false;
    std::vector<char> bytes;            // a plain value's bytes
    std::vector<TessElement> elements;  // an array's element records
    int locks = 0;
    int refs = 0;         // value items that refer to it
    bool orphan = false;  // freed by its owner, kept for refs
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
// Frees the block, and for an array every element's block first.  A block
// that value items still refer to is orphaned instead (see above).
void block_free(uint16_t h);
// A value item takes or gives up its reference; the last one to go frees
// an orphaned block.
void block_add_ref(uint16_t h);
void block_release_ref(uint16_t h);
// Forgets every lock and reference on the block and, for an array, on its
// elements' blocks: no item refers to them any more.
void block_release_all(uint16_t h);
// Frees every orphaned block, whoever still refers to it: for the reset
// after a failed run, which abandons the items that held them.
void purge_orphans();

// A new block holding a copy of the value, deep for arrays; the source is
// the block memory when that is not 0, else data.  0 for a value of no
// bytes or an array of no elements.
uint16_t value_dup(char type, long length, const char *data, uint16_t memory);

}  // namespace tess::lang
