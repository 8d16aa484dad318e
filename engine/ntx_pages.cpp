// Index files: the NTX layout, the page cache and the bracket of every
// index operation.
//
// An index file is a B-tree of 1024-byte pages; integers are little-endian.
//
// Header (page at offset 0):
//
//   offset  size  content
//   0       2     signature, written as 6; not checked when opening
//   2       2     change counter: 1 when created, +1 by every key insertion
//                 and deletion
//   4       4     file offset of the root page
//   8       4     file offset of the first free page, 0 when none
//   12      2     item size = key size + 8
//   14      2     key size, 1 to 256
//   16      2     decimals of a numeric key
//   18      2     maximum keys per page:
//                 1016 / (key size + 10) - 1, rounded down to even
//   20      2     half of the maximum, the least fill of a page that is
//                 not the root
//   22      256   key expression, NUL-terminated
//   278     738   zero
//   1016    2     "TU" when the next two bytes count unfinished updates
//   1018    2     unfinished updates: programs that wrote a record before
//                 its keys, or left changed pages in their cache, and have
//                 not yet finished (written every page and the header)
//   1020    4     zero
//
// Page (at a multiple of 1024):
//
//   offset            size                 content
//   0                 2                    number of keys n
//   2                 2 * (max + 1)        item offset table: entry i is
//                                          the offset in the page of the
//                                          item at position i
//   2 * (max + 2)     (max + 1) * item     item slots
//
// Item: child page offset (4; 0 in a leaf), record number (4), key (key
// size bytes).  Positions 0 to n - 1 hold the keys in ascending order
// (key bytes unsigned, then record number); position n holds only the
// child pointer of the rightmost subtree; the child of position i leads
// to keys below key i.  Keys are reordered by permuting the offset table;
// item bytes stay where they are.  Free pages form a list through the
// child pointer of their item 0.
//
// Bytes 2 to 11 of the header are what other programs change; in shared
// use they are read again before and written at once after every change.
//
// The count of unfinished updates lies in bytes the format leaves zero and
// other readers pass over.  A program adds one before its first change
// that lets the index lag its table and takes it back once the index has
// caught up; a program killed in between leaves it above zero, which
// tells the next opener and `tess check` that the index may lack keys of
// records in the table.  A build writes it as zero.  Bytes without the
// tag count nothing, whatever they hold.  The engine acts on nobody's
// count but its own: in shared use a count above zero is also another
// program at work, so an index that lags is left for `tess check` to
// name and a reindex to repair.
//
// Page writes are ordered so that a kill between two of them never makes
// a key unreachable that was in the file before: a change of the tree's
// shape writes new pages first, then each page that gains entries before
// the page they came from, and the header's root only once the new root
// is written.  A kill may then leave an entry twice, never none.
//
// Every page is checked when it is read from the file: a count within the
// maximum, an offset table that is a permutation of the slots, children
// either all present or all absent.  After that no position within the
// count, nor any slot, can lead a read outside the page.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/files.h"
#include "engine/locking.h"
#include "engine/ntx.h"
#include "platform/byte_order.h"
#include "platform/platform.h"

namespace tess::engine {

namespace {

constexpr int kCounterAt = 2;
constexpr int kRootAt = 4;
constexpr int kFreeAt = 8;
constexpr int kItemSizeAt = 12;
constexpr int kKeySizeAt = 14;
constexpr int kDecimalsAt = 16;
constexpr int kMaxAt = 18;
constexpr int kHalfAt = 20;
constexpr int kUnfinishedAt = 1016;
constexpr int kUnfinishedSize = 4;
constexpr unsigned char kUnfinishedTag[2] = {'T', 'U'};

using platform::get16;
using platform::get32;
using platform::put16;
using platform::put32;

}  // namespace

// One slot of the instance's page cache.
struct Slot {
    // The index's change counter when the page was read, less the changes
    // of our own made to the index since it was opened (Index::own_changes):
    // adding those back gives the counter under which the page is still
    // current, so our own changes need not visit every slot.
    uint16_t counter = 0;
    uint32_t offset = 0;     // file offset of the page
    Index *owner = nullptr;  // descriptor the page belongs to; null: free slot
    bool changed = false;    // must be written before the slot is reused
    int pins = 0;            // page references alive
    Slot *older = nullptr;   // the use list: the slot used just before this one
    Slot *newer = nullptr;   // and just after it
    unsigned char bytes[kNtxPageSize] = {};
};

namespace {

// The map from page to slot: open addressing with linear probing over a
// power-of-two table at most half full, the key kept in the entry so that
// a lookup reads one entry, not the slot.
struct PageMap {
    struct Entry {
        const Index *owner = nullptr;  // null: empty
        uint32_t offset = 0;
        Slot *slot = nullptr;
    };
    std::vector<Entry> entries;
    size_t used = 0;

    size_t mask() const { return entries.size() - 1; }
    size_t home(const Index *owner, uint32_t offset) const {
        uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner)) >> 4) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(offset / kNtxPageSize) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29)) & mask();
    }
    Slot *find(const Index *owner, uint32_t offset) const {
        if (entries.empty())
            return nullptr;
        for (size_t i = home(owner, offset);; i = (i + 1) & mask()) {
            const Entry &e = entries[i];
            if (!e.owner)
                return nullptr;
            if (e.owner == owner && e.offset == offset)
                return e.slot;
        }
    }
    void insert(const Index *owner, uint32_t offset, Slot *slot) {
        if (2 * (used + 1) > entries.size())
            grow();
        size_t i = home(owner, offset);
        while (entries[i].owner)
            i = (i + 1) & mask();
        entries[i] = Entry{owner, offset, slot};
        ++used;
    }
    void erase(const Index *owner, uint32_t offset) {
        if (entries.empty())
            return;
        size_t i = home(owner, offset);
        while (entries[i].owner && !(entries[i].owner == owner && entries[i].offset == offset))
            i = (i + 1) & mask();
        if (!entries[i].owner)
            return;
        // Moves back the entries after the hole that probing would no
        // longer reach.
        for (size_t j = (i + 1) & mask(); entries[j].owner; j = (j + 1) & mask()) {
            size_t k = home(entries[j].owner, entries[j].offset);
            bool reachable = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!reachable) {
                entries[i] = entries[j];
                i = j;
            }
        }
        entries[i] = Entry{};
        --used;
    }
    void grow() {
        std::vector<Entry> old = std::move(entries);
        entries.assign(std::max<size_t>(16, 2 * old.size()), Entry{});
        used = 0;
        for (const Entry &e : old)
            if (e.owner)
                insert(e.owner, e.offset, e.slot);
    }
};

// The slots, a map from page to slot and the slots in order of use, so
// that finding a page and choosing a slot to reuse cost the same whatever
// the number of slots.  Free slots stand at the oldest end.
struct PageCache {
    size_t capacity = 1;  // slots to keep; more only while every one is held
    std::vector<std::unique_ptr<Slot>> slots;
    PageMap where;
    std::vector<unsigned char> run_buffer;  // pages written together (write_run)
    Slot *oldest = nullptr;
    Slot *newest = nullptr;
};

void unlink(PageCache *cache, Slot *s) {
    (s->older ? s->older->newer : cache->oldest) = s->newer;
    (s->newer ? s->newer->older : cache->newest) = s->older;
    s->older = s->newer = nullptr;
}

// Marks s as the most recently used slot.
void touch(PageCache *cache, Slot *s) {
    if (cache->newest == s)
        return;
    unlink(cache, s);
    s->older = cache->newest;
    (cache->newest ? cache->newest->newer : cache->oldest) = s;
    cache->newest = s;
}

// Frees s (its page is gone or cannot be trusted) and puts it first in
// line for reuse.
void release(PageCache *cache, Slot *s) {
    if (s->owner)
        cache->where.erase(s->owner, s->offset);
    s->owner = nullptr;
    s->changed = false;
    unlink(cache, s);
    s->newer = cache->oldest;
    (cache->oldest ? cache->oldest->older : cache->newest) = s;
    cache->oldest = s;
}

Slot *add_slot(PageCache *cache) {
    cache->slots.push_back(std::make_unique<Slot>());
    Slot *s = cache->slots.back().get();
    release(cache, s);
    return s;
}

PageCache *cache_of(Instance *in) {
    if (!in->page_cache) {
        // Slots are made as pages come, up to the capacity: a large cache
        // costs nothing until it fills.
        auto cache = std::make_shared<PageCache>();
        cache->capacity = static_cast<size_t>(std::max<int16_t>(in->cache_pages, 1));
        in->page_cache = cache;
    }
    return static_cast<PageCache *>(in->page_cache.get());
}

int16_t write_slot(Instance *in, Slot *s) {
    if (!write_at(in, &s->owner->file, s->offset, s->bytes, kNtxPageSize)) {
        msg().I = index_name_for_message(s->owner);
        return file_failure(&s->owner->file, kErrIndexWrite);
    }
    s->changed = false;
    return 0;
}

// Writes s and, in the same write, the changed pages that follow it in the
// file while they are cached and no operation holds them.  A changed page
// that nothing holds loses nothing whenever it is written (the order of
// a change of shape is kept by the pages it holds until they are
// written), so pages that a build or a run of insertions left next to
// each other leave the cache in one system call.
int16_t write_run(Instance *in, PageCache *cache, Slot *s) {
    constexpr size_t kRunPages = 32;
    Slot *run[kRunPages] = {s};
    size_t n = 1;
    while (n < kRunPages) {
        Slot *next = cache->where.find(s->owner, s->offset + static_cast<uint32_t>(n * kNtxPageSize));
        if (!next || !next->changed || next->pins)
            break;
        run[n++] = next;
    }
    if (n == 1)
        return write_slot(in, s);
    cache->run_buffer.resize(kRunPages * kNtxPageSize);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(cache->run_buffer.data() + i * kNtxPageSize, run[i]->bytes, kNtxPageSize);
    if (!write_at(in, &s->owner->file, s->offset, cache->run_buffer.data(), n * kNtxPageSize)) {
        msg().I = index_name_for_message(s->owner);
        return file_failure(&s->owner->file, kErrIndexWrite);
    }
    for (size_t i = 0; i < n; ++i)
        run[i]->changed = false;
    return 0;
}

// A free slot; else a new one while the cache is below its capacity;
// else the least recently used slot that no reference holds, written
// first when it is changed; a new slot when every one is held.  The slot is
// free when it comes back.
int16_t take_slot(Instance *in, PageCache *cache, Slot **out) {
    Slot *best = cache->oldest;
    if (best && best->owner && cache->slots.size() < cache->capacity)
        best = nullptr;  // no free slot, and room for another
    while (best && best->pins)
        best = best->newer;
    if (!best)
        best = add_slot(cache);
    if (best->owner && best->changed) {
        int16_t rc = write_run(in, cache, best);
        if (rc)
            return rc;
    }
    release(cache, best);
    *out = best;
    return 0;
}

// The effective change counter of a cached page.
uint16_t slot_counter(const Slot *s, const Index *x) { return static_cast<uint16_t>(s->counter + x->own_changes); }
void set_slot_counter(Slot *s, const Index *x) {
    s->counter = static_cast<uint16_t>(header_counter(x) - x->own_changes);
}

// Whether others may change the file between our operations: other
// programs in shared use, or another descriptor of this instance on the
// same file.  Then every change is written at once and what others may
// have changed is read again.
bool others_write(const Instance *in, const Index *x) { return in->shared || x->coshared; }

int16_t damaged(const Index *x) {
    msg().D = index_name_for_message(x);
    return file_failure(&x->file, kErrRead);
}

uint16_t table_entry(const Index *, const unsigned char *b, int i) { return get16(b + 2 + 2 * i); }

// Whether a page image read from the file can be used without leaving it.
bool sound_page(const Index *x, const unsigned char *b, bool tree_page) {
    int max = x->max_keys;
    int n = get16(b);
    if (n > max || x->slot_at.size() != kNtxPageSize)
        return false;
    // Every entry of the offset table names the start of a slot, and no
    // slot twice.
    uint8_t used[kNoSlot + 1] = {};
    for (int i = 0; i <= max; ++i) {
        int off = table_entry(x, b, i);
        uint8_t slot = off < kNtxPageSize ? x->slot_at[static_cast<size_t>(off)] : kNoSlot;
        if (slot == kNoSlot || used[slot])
            return false;
        used[slot] = 1;
    }
    if (!tree_page)
        return true;
    bool leaf = get32(b + table_entry(x, b, 0)) == 0;
    for (int i = 0; i <= n; ++i) {
        uint32_t child = get32(b + table_entry(x, b, i));
        if ((child == 0) != leaf || child % kNtxPageSize != 0)
            return false;
    }
    return true;
}

void init_page(const Index *x, unsigned char *b) {
    std::memset(b, 0, kNtxPageSize);
    int base = 2 * (x->max_keys + 2);
    for (int i = 0; i <= x->max_keys; ++i)
        put16(b + 2 + 2 * i, static_cast<uint16_t>(base + i * x->item_size));
}

// The slot of page offset for x: cached, or read (read == true) or
// initialised empty.  Pins it into *out.
int16_t load(Instance *in, Index *x, uint32_t offset, bool read, bool tree_page, PageRef *out) {
    if (offset == 0 || offset % kNtxPageSize != 0)
        return damaged(x);
    PageCache *cache = cache_of(in);
    Slot *found = cache->where.find(x, offset);
    // Another program changed the index since this page was read.
    if (found && read && others_write(in, x) && slot_counter(found, x) != header_counter(x) && !found->changed) {
        if (!read_at(in, &x->file, offset, found->bytes, kNtxPageSize) || !sound_page(x, found->bytes, tree_page)) {
            release(cache, found);
            return damaged(x);
        }
        set_slot_counter(found, x);
    }
    if (!found) {
        int16_t rc = take_slot(in, cache, &found);
        if (rc)
            return rc;
        if (read) {
            if (!read_at(in, &x->file, offset, found->bytes, kNtxPageSize) || !sound_page(x, found->bytes, tree_page))
                return damaged(x);
        } else {
            init_page(x, found->bytes);
        }
        found->owner = x;
        found->offset = offset;
        set_slot_counter(found, x);
        found->changed = false;
        cache->where.insert(x, offset, found);
    } else if (!read) {
        init_page(x, found->bytes);
    }
    touch(cache, found);
    *out = PageRef();
    out->slot = found;
    out->index = x;
    ++found->pins;
    return 0;
}

}  // namespace

// ---- header -------------------------------------------------------------

uint16_t header_counter(const Index *x) { return get16(x->header + kCounterAt); }
uint32_t header_root(const Index *x) { return get32(x->header + kRootAt); }
uint32_t header_free(const Index *x) { return get32(x->header + kFreeAt); }

uint16_t max_keys_for(int key_size) {
    int max = 1016 / (key_size + 10) - 1;
    return static_cast<uint16_t>(max & ~1);
}

int16_t decode_header(Index *x) {
    const unsigned char *h = x->header;
    int key_size = get16(h + kKeySizeAt);
    if (key_size == 0 || key_size > kNtxMaxKeySize) {
        msg().I = index_name_for_message(x);
        return kErrKeySize;
    }
    int item = get16(h + kItemSizeAt);
    int max = get16(h + kMaxAt);
    int half = get16(h + kHalfAt);
    // Other writers may choose another maximum; any that fits the page
    // and leaves room for the split and merge rules will do.
    if (item != key_size + 8 || max < 2 || (max + 1) * item + 2 * (max + 2) > kNtxPageSize || half < 1 ||
        half > max / 2)
        return damaged(x);
    uint32_t root = get32(h + kRootAt);
    uint32_t free = get32(h + kFreeAt);
    if (root == 0 || root % kNtxPageSize != 0 || free % kNtxPageSize != 0)
        return damaged(x);
    x->key_size = static_cast<uint16_t>(key_size);
    x->item_size = static_cast<uint16_t>(item);
    x->max_keys = static_cast<uint16_t>(max);
    x->half = static_cast<uint16_t>(half);
    x->decimals = get16(h + kDecimalsAt);
    x->slot_at.assign(kNtxPageSize, kNoSlot);
    const int base = 2 * (max + 2);
    for (int slot = 0; slot <= max; ++slot)
        x->slot_at[static_cast<size_t>(base + slot * item)] = static_cast<uint8_t>(slot);
    return 0;
}

int16_t reread_header(Instance *in, Index *x) {
    if (!read_at(in, &x->file, kCounterAt, x->header + kCounterAt, 10))
        return damaged(x);
    uint32_t root = header_root(x);
    if (root == 0 || root % kNtxPageSize != 0 || header_free(x) % kNtxPageSize != 0)
        return damaged(x);
    return 0;
}

int16_t write_header_fields(Instance *in, Index *x) {
    if (!write_at(in, &x->file, kCounterAt, x->header + kCounterAt, 10)) {
        msg().I = index_name_for_message(x);
        return file_failure(&x->file, kErrIndexWrite);
    }
    // These ten bytes are all that changes in a header after it was
    // created; once they are in the file the image holds nothing more to
    // write.  Left marked, the close would write the whole image back,
    // outside the index lock, and put back a root, free list and counter
    // that other programs have moved on from since.
    x->header_changed = false;
    return 0;
}

int16_t write_header(Instance *in, Index *x) {
    // Everything but the count of unfinished updates, which only its own
    // read-and-write changes: another program may have moved it on since
    // the image was read.
    constexpr int kAfterUnfinished = kUnfinishedAt + kUnfinishedSize;
    if (!write_at(in, &x->file, 0, x->header, kUnfinishedAt) ||
        !write_at(in, &x->file, kAfterUnfinished, x->header + kAfterUnfinished, kNtxPageSize - kAfterUnfinished)) {
        msg().I = index_name_for_message(x);
        return file_failure(&x->file, kErrIndexWrite);
    }
    x->header_changed = false;
    return 0;
}

void init_new_header(Index *x, const std::string &expression, int key_size, int decimals) {
    unsigned char *h = x->header;
    std::memset(h, 0, kNtxPageSize);
    uint16_t max = max_keys_for(key_size);
    put16(h + 0, 6);  // signature
    put16(h + kCounterAt, 1);
    put32(h + kRootAt, kNtxPageSize);  // the first page after the header
    put32(h + kFreeAt, 0);
    put16(h + kItemSizeAt, static_cast<uint16_t>(key_size + 8));
    put16(h + kKeySizeAt, static_cast<uint16_t>(key_size));
    put16(h + kDecimalsAt, static_cast<uint16_t>(decimals));
    put16(h + kMaxAt, max);
    put16(h + kHalfAt, static_cast<uint16_t>(max / 2));
    std::memcpy(h + 22, expression.data(), std::min<size_t>(expression.size(), kNtxExprSize - 1));
}

void set_header_root(Index *x, uint32_t root) {
    put32(x->header + kRootAt, root);
    x->header_changed = true;
}

std::string index_name_for_message(const Index *x) { return x->file.name.substr(0, 64); }

// ---- page references ----------------------------------------------------

PageRef::PageRef(PageRef &&other) noexcept : slot(other.slot), index(other.index) { other.slot = nullptr; }

PageRef &PageRef::operator=(PageRef &&other) noexcept {
    if (this != &other) {
        if (slot)
            --slot->pins;
        slot = other.slot;
        index = other.index;
        other.slot = nullptr;
    }
    return *this;
}

PageRef::~PageRef() {
    if (slot)
        --slot->pins;
}

uint32_t PageRef::offset() const { return slot->offset; }
uint16_t PageRef::count() const { return get16(slot->bytes); }
void PageRef::set_count(uint16_t n) { put16(slot->bytes, n); }

namespace {
unsigned char *item_at(const PageRef &p, int i) { return p.slot->bytes + table_entry(p.index, p.slot->bytes, i); }
}  // namespace

uint32_t PageRef::child(int i) const { return get32(item_at(*this, i)); }
uint32_t PageRef::record(int i) const { return get32(item_at(*this, i) + 4); }
const unsigned char *PageRef::key(int i) const { return item_at(*this, i) + 8; }
void PageRef::set_child(int i, uint32_t child) { put32(item_at(*this, i), child); }

void PageRef::set_entry(int i, uint32_t record, const unsigned char *key) {
    unsigned char *item = item_at(*this, i);
    put32(item + 4, record);
    std::memmove(item + 8, key, index->key_size);
}

void PageRef::insert(int i, uint32_t child, uint32_t record, const unsigned char *key) {
    unsigned char *b = slot->bytes;
    int n = count();
    // The free slot after the rightmost position takes the new item.
    uint16_t free = table_entry(index, b, n + 1);
    std::memmove(b + 2 + 2 * (i + 1), b + 2 + 2 * i, static_cast<size_t>(2 * (n + 1 - i)));
    put16(b + 2 + 2 * i, free);
    set_count(static_cast<uint16_t>(n + 1));
    unsigned char *item = b + free;
    put32(item, child);
    put32(item + 4, record);
    std::memmove(item + 8, key, index->key_size);
}

void PageRef::remove(int i) {
    unsigned char *b = slot->bytes;
    int n = count();
    uint16_t gone = table_entry(index, b, i);
    std::memmove(b + 2 + 2 * i, b + 2 + 2 * (i + 1), static_cast<size_t>(2 * (n - i)));
    put16(b + 2 + 2 * n, gone);
    set_count(static_cast<uint16_t>(n - 1));
}

void PageRef::move_slot(int from, int to) {
    unsigned char *b = slot->bytes;
    uint16_t moving = table_entry(index, b, from);
    if (from < to)
        std::memmove(b + 2 + 2 * from, b + 2 + 2 * (from + 1), static_cast<size_t>(2 * (to - from)));
    else if (from > to)
        std::memmove(b + 2 + 2 * (to + 1), b + 2 + 2 * to, static_cast<size_t>(2 * (from - to)));
    put16(b + 2 + 2 * to, moving);
}

Entry entry_of(const PageRef &page, int i) {
    Entry e;
    e.child = page.child(i);
    e.record = page.record(i);
    std::memcpy(e.key, page.key(i), page.index->key_size);
    return e;
}

// ---- the cache ------------------------------------------------------------

int16_t fetch_page(Instance *in, Index *x, uint32_t offset, PageRef *out) {
    return load(in, x, offset, true, true, out);
}

void mark_staged(Instance *in, Index *x, PageRef &page) {
    // The rightmost position holds only a child pointer.  Its slot may
    // have held an entry before; readers that take a record number there
    // for an entry of an inner page must find 0.
    unsigned char *right = item_at(page, page.count());
    std::memset(right + 4, 0, static_cast<size_t>(x->item_size - 4));
    touch(cache_of(in), page.slot);
    page.slot->changed = true;
}

int16_t mark_changed(Instance *in, Index *x, PageRef &page) {
    mark_staged(in, x, page);
    if (others_write(in, x))
        return write_slot(in, page.slot);
    return 0;
}

int16_t mark_written(Instance *in, Index *x, PageRef &page) {
    mark_staged(in, x, page);
    return write_slot(in, page.slot);
}

int16_t new_page(Instance *in, Index *x, PageRef *out) {
    uint32_t offset = header_free(x);
    if (offset) {
        PageRef taken;
        int16_t rc = load(in, x, offset, true, false, &taken);
        if (rc)
            return rc;
        uint32_t next = taken.child(0);
        if (next % kNtxPageSize != 0 || next == offset)
            return damaged(x);
        put32(x->header + kFreeAt, next);
        x->header_changed = true;
        // Off the list in the file before it is written as a tree page, so
        // that a kill between the two leaves a lost page, not a free list
        // that leads into the tree.
        if ((rc = write_header_fields(in, x)) != 0)
            return rc;
        init_page(x, taken.slot->bytes);
        *out = std::move(taken);
    } else {
        if (others_write(in, x)) {
            int fd = use_file(in, &x->file);
            int64_t size = fd >= 0 ? platform::file_size(fd) : -1;
            if (size < 0)
                return damaged(x);
            offset = static_cast<uint32_t>((size + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize);
        } else {
            offset = x->next_page;
            x->next_page += kNtxPageSize;
        }
        int16_t rc = load(in, x, offset, false, false, out);
        if (rc)
            return rc;
    }
    // A page at the end of the file must reach it before another is
    // placed after it.
    return mark_changed(in, x, *out);
}

int16_t free_page(Instance *in, Index *x, PageRef *page) {
    // The page is written with its link before the header's list leads to
    // it: the other order would let a kill leave a list through a page
    // that still holds keys.
    page->set_child(0, header_free(x));
    int16_t rc = mark_written(in, x, *page);
    if (rc)
        return rc;
    put32(x->header + kFreeAt, page->offset());
    x->header_changed = true;
    *page = PageRef();
    return write_header_fields(in, x);
}

int16_t flush_index(Instance *in, Index *x) {
    if (in->page_cache) {
        PageCache *cache = cache_of(in);
        for (auto &slot : cache->slots)
            if (slot->owner == x && slot->changed) {
                int16_t rc = slot->pins ? write_slot(in, slot.get()) : write_run(in, cache, slot.get());
                if (rc)
                    return rc;
            }
    }
    if (x->header_changed)
        return write_header(in, x);
    return 0;
}

void forget_pages(Instance *in, const Index *x) {
    if (!in || !in->page_cache)
        return;
    PageCache *cache = cache_of(in);
    for (auto &slot : cache->slots)
        if (slot->owner == x)
            release(cache, slot.get());
}

// ---- unfinished updates ---------------------------------------------------

namespace {

// The count in the four bytes of a header at kUnfinishedAt.
uint16_t unfinished_in(const unsigned char *word) {
    if (word[0] != kUnfinishedTag[0] || word[1] != kUnfinishedTag[1])
        return 0;
    return get16(word + 2);
}

// Adds delta (+1 or -1) to the count in the file, read again first: other
// programs change it too.  The image follows.
int16_t count_unfinished(Instance *in, Index *x, int delta) {
    unsigned char word[kUnfinishedSize];
    if (!read_at(in, &x->file, kUnfinishedAt, word, sizeof word))
        return damaged(x);
    int n = std::clamp(unfinished_in(word) + delta, 0, 0xFFFF);
    std::memset(word, 0, sizeof word);
    if (n > 0) {
        word[0] = kUnfinishedTag[0];
        word[1] = kUnfinishedTag[1];
        put16(word + 2, static_cast<uint16_t>(n));
    }
    if (!write_at(in, &x->file, kUnfinishedAt, word, sizeof word)) {
        msg().I = index_name_for_message(x);
        return file_failure(&x->file, kErrIndexWrite);
    }
    std::memcpy(x->header + kUnfinishedAt, word, sizeof word);
    return 0;
}

}  // namespace

int16_t begin_unfinished(Instance *in, Index *x) {
    if (x->unfinished)
        return 0;
    IndexOp op(in, x);
    int16_t rc = op.start();
    if (!rc)
        rc = count_unfinished(in, x, +1);
    if (!rc)
        x->unfinished = true;
    return rc;
}

int16_t end_unfinished_in_op(Instance *in, Index *x) {
    if (!x->unfinished)
        return 0;
    int16_t rc = count_unfinished(in, x, -1);
    if (!rc)
        x->unfinished = false;
    return rc;
}

int16_t end_unfinished(Instance *in, Index *x) {
    if (!x->unfinished)
        return 0;
    IndexOp op(in, x);
    int16_t rc = op.start();
    return rc ? rc : end_unfinished_in_op(in, x);
}

// ---- the bracket of an operation ------------------------------------------

int16_t IndexOp::start() {
    cache_of(in);
    int fd = use_file(in, &x->file);
    if (fd < 0) {
        msg().I = index_name_for_message(x);
        return file_failure(&x->file, kErrIndexOpen);
    }
    if (in->shared) {
        platform::LockResult got = lock_with_attempts(in, fd, x->file.name);
        locked = got == platform::LockResult::Granted;
        if (locked)
            ++x->locks;
        else if (got == platform::LockResult::Failed) {
            // The lock service cannot lock the index: no other program
            // to wait for, and no safe way on.
            msg().I = index_name_for_message(x);
            return kErrIndexWrite;
        } else {
            msg().D = index_name_for_message(x);
            in->result = kErrIndexLockRefused;
        }
    }
    return others_write(in, x) ? reread_header(in, x) : 0;
}

IndexOp::~IndexOp() {
    if (!locked)
        return;
    --x->locks;
    int fd = use_file(in, &x->file);
    if (fd >= 0)
        platform::file_unlock(fd, kLockBase, 1);
}

// ---- the update protocol --------------------------------------------------

int16_t begin_update(Instance *in, Index *x) {
    // Pages read under the old counter stay valid under the new one: the
    // change is ours (see Slot::counter).
    (void)in;
    ++x->own_changes;
    put16(x->header + kCounterAt, static_cast<uint16_t>(header_counter(x) + 1));
    x->header_changed = true;
    return 0;
}

int16_t end_update(Instance *in, Index *x) {
    if (others_write(in, x))
        return write_header_fields(in, x);
    return 0;
}

}  // namespace tess::engine
