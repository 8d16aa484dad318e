// An index file read and judged on its own, without the engine's code:
// `tess check` runs it on the indexes a user distrusts, and the tests run
// it on every index the engine writes.  The layout is the one drawn at the
// top of engine/ntx_pages.cpp; this reader follows the drawing, not the
// engine's reader, so that the two can disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tess::check {

struct NtxEntry {
    std::string key;
    uint32_t record = 0;
    uint32_t page = 0;  // the file offset of the page that holds it
};

struct NtxCheck {
    // Every problem found, one line each: "header: ...", "page 3: ...".
    // Empty when every invariant holds.
    std::vector<std::string> problems;
    // Every entry reached, in the order of the walk (key order when the
    // tree is sound).
    std::vector<NtxEntry> entries;
    int key_size = 0;
    int decimals = 0;
    int max = 0;
    int half = 0;
    int depth = 0;       // levels from the root to the leaves
    int tree_pages = 0;  // pages reachable from the root
    int free_pages = 0;  // pages on the free list
    uint32_t root = 0;
    std::vector<std::string> root_keys;
    uint16_t counter = 0;
    // Programs that began an update of the index which lets it lag its
    // table (a record written before its keys, pages left in a cache) and
    // did not finish it: above 0, the index may lack keys or hold an entry
    // twice until it is rebuilt.
    uint16_t unfinished = 0;
    std::string expression;
    // The header was sound enough to walk the tree.
    bool walked = false;
};

struct NtxRules {
    // The maximum keys per page exactly as the format computes it from the
    // key size, and half of it.  Off, any maximum that fits the page and
    // any half up to half of it is taken, as other writers of the format
    // may choose them.
    bool exact_maximum = true;
};

constexpr int kNtxPage = 1024;
// The search path of a reader holds 16 levels; a deeper tree cannot be used.
constexpr int kNtxMaxDepth = 16;
constexpr int kNtxMaxKeySize = 256;

// The maximum keys per page of the format for a key size.
int ntx_max_keys(int key_size);

// Walks the whole file at path and checks: a header whose sizes agree;
// every page with a count within its bounds (half to maximum, the root
// excepted) and an offset table that is a permutation of its slots; child
// pointers to pages of the file, children all present or all absent, no
// record number in the rightmost item; all leaves at one depth, no deeper
// than a reader's path; no page reached twice (a cycle is named as one);
// keys in strictly ascending order of key bytes and then record number; a
// free list of distinct pages outside the tree; and, when the tree is
// sound, every page of the file either in the tree or free.
NtxCheck verify_ntx(const std::string &path, const NtxRules &rules = {});

// Holds an index's entries against the table's records: exactly one entry
// per record, with that record's key.  Records are given in ascending
// order, each once (expect, or skip when its key is not known); problems
// are added as "record 17 has no entry ...", "page 3: ...".
class EntryMatcher {
public:
    EntryMatcher(const NtxCheck &index, uint32_t records);
    void expect(uint32_t record, const std::string &key, std::vector<std::string> &problems);
    void skip(uint32_t record);
    // Entries for records beyond the table.
    void finish(std::vector<std::string> &problems);

private:
    // The entries of one record, advancing over those of earlier records.
    std::vector<const NtxEntry *> take(uint32_t record);

    uint32_t records_;
    std::vector<const NtxEntry *> by_record_;
    size_t next_ = 0;
};

// "page 3" for the page at offset 3072; an offset off the page grid is
// named as an offset.
std::string page_name(uint32_t offset);

}  // namespace tess::check
