// The index operations: the page cache, key building, the search and the
// walks over the saved path, key insertion and deletion, attaching and
// detaching index files, and the key-order positioning that navigation,
// record writes and the seeks share.  Every function here returns 0 or a
// result code and leaves the message parameters filled; reporting is the
// export's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/index.h"

namespace tess::engine {

// ---- ntx_pages.cpp: header, pages and the cache ----------------------

// Header fields, read from and written to the header image.
uint16_t header_counter(const Index *x);
uint32_t header_root(const Index *x);
uint32_t header_free(const Index *x);
// The header image of a new index: signature 6, change counter 1, the
// root at the first page after the header, no free pages, the sizes of
// the key and the expression text.
void init_new_header(Index *x, const std::string &expression, int key_size, int decimals);
// A new root (the tree grew or shrank); the header is marked changed.
void set_header_root(Index *x, uint32_t root);

// Maximum keys per page for a key size, as every writer of the format
// computes it; half of it is the least fill of a page other than the root.
uint16_t max_keys_for(int key_size);

// Checks the header image of x and takes key size, decimals, item size,
// maximum and half from it.  0, 20 (key size) or 36 (damaged header).
int16_t decode_header(Index *x);

// A page of the cache, pinned while the reference lives so that fetching
// further pages never reuses its slot.
struct Slot;
struct PageRef {
    Slot *slot = nullptr;
    const Index *index = nullptr;

    PageRef() = default;
    PageRef(const PageRef &) = delete;
    PageRef &operator=(const PageRef &) = delete;
    PageRef(PageRef &&other) noexcept;
    PageRef &operator=(PageRef &&other) noexcept;
    ~PageRef();

    uint32_t offset() const;
    uint16_t count() const;
    void set_count(uint16_t n);
    // Item position i (0 to maximum): child offset, record number, key.
    uint32_t child(int i) const;
    uint32_t record(int i) const;
    const unsigned char *key(int i) const;
    void set_child(int i, uint32_t child);
    void set_entry(int i, uint32_t record, const unsigned char *key);  // child kept
    // Inserts an item at position i (the page has room), or removes one.
    void insert(int i, uint32_t child, uint32_t record, const unsigned char *key);
    void remove(int i);
    // Moves the item of position from to position to, the positions
    // between shifting by one; no item bytes move.
    void move_slot(int from, int to);
    bool leaf() const { return child(0) == 0; }
};

// An entry copied out of a page.
struct Entry {
    uint32_t child = 0;
    uint32_t record = 0;
    unsigned char key[kNtxMaxKeySize] = {};
};
Entry entry_of(const PageRef &page, int i);

// The page at offset for x, read through the cache (error 36 with %D =
// the index name when it cannot be read or does not hold a sound page).
int16_t fetch_page(Instance *in, Index *x, uint32_t offset, PageRef *out);
// A new empty page, from the free list or at the end of the file.
int16_t new_page(Instance *in, Index *x, PageRef *out);
// Puts a page on the free list (the reference is released).
int16_t free_page(Instance *in, Index *x, PageRef *page);
// Marks a page changed; in shared use it is written at once.
int16_t mark_changed(Instance *in, Index *x, PageRef &page);
// Marks a page changed and writes it at once, whatever the mode: the
// ordered writes of a change of the tree's shape (see ntx_pages.cpp).
int16_t mark_written(Instance *in, Index *x, PageRef &page);
// Marks a page changed and leaves its write to the caller, who writes it
// with mark_written once the pages it must follow are in the file.
void mark_staged(Instance *in, Index *x, PageRef &page);

// Writes every changed page of x and its header when changed (error 38).
int16_t flush_index(Instance *in, Index *x);
// Drops every cached page of x without writing it.
void forget_pages(Instance *in, const Index *x);
// Header bytes 2 to 11 (counter, root, free list): reread, and written at
// once, as shared use needs.
int16_t reread_header(Instance *in, Index *x);
int16_t write_header_fields(Instance *in, Index *x);
int16_t write_header(Instance *in, Index *x);

// This descriptor's share of the header's count of unfinished updates
// (programs that let the index lag its table and did not finish; see
// ntx_pages.cpp): begun before the first change that may let the index
// lag (once until it ends), ended when every key and page of it is in the
// file.  Each takes the index lock in shared use.
int16_t begin_unfinished(Instance *in, Index *x);
int16_t end_unfinished(Instance *in, Index *x);
// end_unfinished inside an operation of x already bracketed by IndexOp.
int16_t end_unfinished_in_op(Instance *in, Index *x);

// The bracket of every index operation: the cache allocated, the file
// open, and in shared use the index lock taken and the header's changing
// fields read again.  A lock that cannot be had is told to the user and
// sets error 999, but the operation goes on.
struct IndexOp {
    Instance *in;
    Index *x;
    bool locked = false;
    IndexOp(Instance *instance, Index *index) : in(instance), x(index) {}
    IndexOp(const IndexOp &) = delete;
    IndexOp &operator=(const IndexOp &) = delete;
    int16_t start();
    ~IndexOp();
};

// The index name for messages (%I and %D), at most 64 characters.
std::string index_name_for_message(const Index *x);

// ---- ntx_keys.cpp: keys -----------------------------------------------

// The value a key expression yields for a record image.
struct KeyValue {
    char type = 'C';    // C N R D L
    std::string bytes;  // the value's bytes; for R unused
    double number = 0;  // for R
    int decimals = 0;
};

// How a key expression is evaluated on a record image of area a.  The
// engine's own evaluator runs the compiled key through the language; a
// caller that computes keys itself may put another in its place (null
// restores the engine's).  Returns the previous one.
using KeyEvaluator = int16_t (*)(Instance *in, Area *a, Index *x, const char *image, bool terminated, KeyValue *out);
KeyEvaluator set_key_evaluator(KeyEvaluator evaluator);

// Compiles the header's key expression for area a and finds the key's
// type, size and decimals from its value on a blank record.  Nothing is
// checked against the header: a new index takes them into it.  0, 20
// (size 0 or above 256), 47, 104 or the language's code.
int16_t compile_key_shape(Instance *in, Area *a, Index *x, char *type, int *size, int *decimals);
// compile_key_shape for an index that exists: the key must fit the
// header's key size and decimals (error 20).
int16_t compile_key(Instance *in, Area *a, Index *x);
// The key of a record image, key size bytes.
int16_t build_key(Instance *in, Area *a, Index *x, const char *image, bool terminated, unsigned char *key);

// Compares the first m bytes of a key with k (unsigned), then record
// numbers.
int compare_entry(const unsigned char *key, uint32_t record, const unsigned char *k, int m, uint32_t r);

// ---- ntx_search.cpp: search and walks over the saved path ------------

// Finds the first entry not below (k over m bytes, r) and leaves the path
// on it.  *record gets its record number (0: none), key its key.
int16_t search(Instance *in, Index *x, const unsigned char *k, int m, uint32_t r, uint32_t *record, unsigned char *key);
int16_t walk_first(Instance *in, Index *x, uint32_t *record, unsigned char *key);
int16_t walk_last(Instance *in, Index *x, uint32_t *record, unsigned char *key);
int16_t walk_next(Instance *in, Index *x, uint32_t *record, unsigned char *key);
int16_t walk_previous(Instance *in, Index *x, uint32_t *record, unsigned char *key);
// Positions x on (key, record); error 80 (%I, %D) when that entry is not
// there.
int16_t position_on(Instance *in, Area *a, Index *x, const unsigned char *key, uint32_t record);

// ---- ntx_insert.cpp and ntx_delete.cpp: key maintenance --------------

// Inserts (key, record) into x (error 2 when the entry is there already).
// finishes: the insertion completes a record's write in shared use, and
// once it is in, x's share of the unfinished updates is taken back under
// the same lock.
int16_t insert_key(Instance *in, Index *x, const unsigned char *key, uint32_t record, bool finishes = false);
// Deletes (key, record) from x (error 4 when it is not there).
int16_t delete_key(Instance *in, Index *x, const unsigned char *key, uint32_t record);
// The update protocol around one insertion or deletion: the counter
// advanced, the header marked, its fields written at once in shared use.
int16_t begin_update(Instance *in, Index *x);
int16_t end_update(Instance *in, Index *x);

// ---- ntx_open.cpp: attaching and detaching ---------------------------

// Opens the index file name for area a (the current area).
int16_t open_index(Instance *in, Area *a, const std::string &name, IndexPtr *out);
// Writes the index's changed pages and header and closes its file; the
// descriptor stays.  Error 38 or 24.
int16_t close_index(Instance *in, Index *x);
// Detaches every index of a: pending record written, files closed,
// descriptors and ranges freed.
int16_t detach_indexes(Instance *in, Area *a);
// Opens again, by name, every index of a detached area (after DBPOPDLL),
// keeping each one's range.
int16_t reopen_indexes(Instance *in, Area *a);

// The controlling index of a, or null in natural order.
Index *controlling(Area *a);
// Whether a key lies within the range of x.
bool in_range(const Index *x, const unsigned char *key);

// ---- ntx_seek.cpp: seeks ---------------------------------------------

enum class SeekKind { Exact, GreaterOrEqual, LessOrEqual };
// A seek through the controlling index for the first length bytes of key
// (cut to the key size), within its range: 0 whether found or not (end of
// file says), 82 without an order.
int16_t seek(Instance *in, Area *a, const unsigned char *key, int length, SeekKind kind);

// ---- navigation.cpp ---------------------------------------------------

// A move or seek ended outside the records: buffers blanked, relations
// updated.
void blank_at_boundary(Instance *in, Area *a);

}  // namespace tess::engine
