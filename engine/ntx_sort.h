// The external sort of index building.  Keys are generated into memory
// blocks, each full block is sorted, pairs of blocks are spilled as sorted
// runs into one temporary file when memory runs short, runs are merged two
// by two in passes, and the final merge hands every item in order to the
// tree builder.
//
// Sort item (the index item layout, so that items go into pages as they
// are):
//
//   offset  size      content
//   0       4         child page offset, always 0 here
//   4       4         record number, little-endian
//   8       key size  key bytes
//
// Items compare by key bytes (unsigned, over the key size), then by record
// number.  Record numbers are unique, so the order is total and the items
// come out the same whatever the block size; only the number of runs and
// merge passes differs.
//
// Memory: at most two blocks of L items and a third of the same size as
// the output buffer of merges.  A run written from memory holds 2 x L
// items (the last one fewer); every merge pass doubles the run length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/progress.h"

namespace tess::engine {

constexpr int kSortItemHead = 8;  // child offset and record number before the key

// The bytes of items a memory block holds, B: what the machine has to
// spare, bounded by the profile's [Tessary] SortBlockSize.
size_t sort_block_bytes();
// The setting's default.  Blocks of 60000 bytes were the limit of a 16-bit
// segment, not of the sort; blocks this size keep a build of a million
// short keys in memory.
constexpr int kDefaultSortBlockBytes = 16 * 1024 * 1024;

// A temporary file of sorted runs, closed and removed when it goes.
struct RunFile {
    int fd = -1;
    std::string name;

    RunFile() = default;
    RunFile(const RunFile &) = delete;
    RunFile &operator=(const RunFile &) = delete;
    RunFile(RunFile &&other) noexcept;
    RunFile &operator=(RunFile &&other) noexcept;
    ~RunFile();
    void remove();
};

struct SortSetup {
    int key_size = 0;        // 1 to 256
    size_t block_bytes = 0;  // B: bytes of items per memory block
    uint32_t total = 0;      // records to come, the progress window's total
    std::string source;      // the table, shown as "From:"
    std::string target;      // the index, shown as "Creating:"
};

struct KeySort {
    Instance *in = nullptr;  // owner window, odometer step, caption
    int key_size = 0;
    int item_size = 0;                    // key size + 8
    size_t capacity = 0;                  // L: items a block holds
    std::vector<unsigned char> block[2];  // the memory blocks, capacity items each
    size_t filled[2] = {0, 0};            // items in each block
    int blocks = 0;                       // blocks allocated
    int current = 0;                      // the block being filled
    std::vector<unsigned char> output;    // a block's worth: merge output, sort scratch
    RunFile runs;                         // the sorted runs, once memory ran short
    uint64_t run_items = 0;               // items per run in runs (the last fewer)
    uint64_t spilled = 0;                 // items in runs
    uint64_t items = 0;                   // items added
    uint32_t total = 0;
    int passes = 0;  // merge passes made
    Odometer progress;
};

// Creates the progress window ("Generating Keys...") and allocates the
// first block and the output buffer: 0 or 47.
int16_t sort_start(KeySort *s, Instance *in, const SortSetup &setup);
// Adds the item (0, record, key) and advances the progress window; a full
// block is sorted, and two full blocks are spilled as one run.  0, 16, 38
// or 47 (with %I set for the file errors).
int16_t sort_add(KeySort *s, uint32_t record, const unsigned char *key);
// After the last item: the last run written, then merge passes until at
// most two runs are left.  0, 16, 36 or 38.
int16_t sort_finish(KeySort *s);
// The final merge ("Building Index..."): every item in order to sink, which
// returns 0 to go on or a code that ends the merge with it.
using ItemSink = std::function<int16_t(const unsigned char *item)>;
int16_t sort_deliver(KeySort *s, const ItemSink &sink);
// Destroys the progress window and removes the temporary file (also done
// when the sort goes).
void sort_end(KeySort *s);

// Orders two items: negative, 0 or positive.
int compare_items(const unsigned char *a, const unsigned char *b, int key_size);

// ---- between ntx_sort.cpp and ntx_sort_merge.cpp ----------------------

// A new temporary file in the current directory: 0 or 16 (%I).
int16_t create_run_file(RunFile *f);
// Sorts the items of block b in place.
void sort_block(KeySort *s, int b);
// Merges the sorted blocks into one run appended to the temporary file
// (created on the first spill) and empties them.  0, 16 or 38.
int16_t spill_blocks(KeySort *s);
// Merge passes until at most two runs are left.  0, 16, 36 or 38.
int16_t merge_passes(KeySort *s);

}  // namespace tess::engine
