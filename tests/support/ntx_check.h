// An index file read and judged on its own, without the engine's code:
// the tests use it to prove that what the engine wrote is a sound NTX
// B-tree, and to make index files for the engine to open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess::test {

struct NtxEntry {
    std::string key;
    uint32_t record = 0;
};

struct NtxCheck {
    // Empty when every invariant holds; else what was wrong first.
    std::string error;
    // Every entry in key order (key bytes, then record number).
    std::vector<NtxEntry> entries;
    int key_size = 0;
    int max = 0;
    int half = 0;
    int depth = 0;       // levels from the root to the leaves
    int tree_pages = 0;  // pages reachable from the root
    int free_pages = 0;  // pages on the free list
    uint32_t root = 0;
    std::vector<std::string> root_keys;
    uint16_t counter = 0;
    std::string expression;
};

// Walks the whole file at path and checks: a header whose sizes agree
// (item size, maximum and half as the format computes them); every page
// with a count within its bounds (half to maximum, the root excepted)
// and an offset table that is a permutation of its slots; all leaves at
// one depth; no page reached twice; keys in strictly ascending order of
// key bytes and then record number; a free list of distinct pages outside
// the tree; and every page of the file either in the tree or free.
NtxCheck check_ntx(const std::string &path);

// The maximum keys per page of the format for a key size.
int ntx_max_keys(int key_size);

// Writes an index with no keys: the header and an empty root page at 1024.
void write_empty_ntx(const std::string &path, const std::string &expression, int key_size, int decimals = 0);

// Page images for making damaged or unusual files by hand: a page of the
// layout for key_size with the given entries (child, record, key) and
// rightmost child.
struct NtxItem {
    uint32_t child = 0;
    uint32_t record = 0;
    std::string key;
};
std::string ntx_page(int key_size, const std::vector<NtxItem> &items, uint32_t rightmost = 0);
// A header image; root and free offsets as given.
std::string ntx_header(const std::string &expression, int key_size, uint32_t root, uint32_t free = 0, int decimals = 0);

}  // namespace tess::test
