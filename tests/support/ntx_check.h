// An index file read and judged on its own, without the engine's code:
// the tests use it to prove that what the engine wrote is a sound NTX
// B-tree, and to make index files for the engine to open.  The judging is
// the checker's of `tess check` (tools/check/ntx_verify.h), so that the
// tests and the tool hold the engine to one reading of the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/ntx_verify.h"

namespace tess::test {

using check::NtxEntry;

struct NtxCheck : check::NtxCheck {
    // Empty when every invariant holds; else the first problem found.
    std::string error;
};

// The checker's walk with the format's own maximum keys per page: a sound
// tree, every page of the file in it or free (see verify_ntx).
NtxCheck check_ntx(const std::string &path);

using check::ntx_max_keys;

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
