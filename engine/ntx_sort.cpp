// The key side of the external sort: memory blocks sized from what the
// machine has, items added one per record, full blocks sorted and spilled
// in pairs.  The merging is in ntx_sort_merge.cpp.
#include "engine/ntx_sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <numeric>

#include "platform/byte_order.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace tess::engine {
namespace {

// What the rest of the program keeps when the sort takes its blocks: the
// sort has at most four blocks of B bytes (two blocks, the output buffer
// and the read buffer), each with its 22-byte header.
constexpr uint64_t kKeptForOthers = 102400;
constexpr uint64_t kBlockHeader = 22;

using platform::get32;
using platform::put32;

bool allocate(std::vector<unsigned char> &block, size_t bytes) {
    try {
        block.resize(bytes);
        return true;
    } catch (const std::bad_alloc &) {
        block.clear();
        block.shrink_to_fit();
        return false;
    }
}

}  // namespace

size_t sort_block_bytes() {
    int setting = platform::profile_int("Tessary", "SortBlockSize", kDefaultSortBlockBytes);
    uint64_t cap = setting > 0 ? static_cast<uint64_t>(setting) : static_cast<uint64_t>(kDefaultSortBlockBytes);
    uint64_t available = platform::available_memory();
    // Without an estimate the setting alone decides.
    if (available == 0)
        return static_cast<size_t>(cap);
    if (available <= kKeptForOthers + 4 * kBlockHeader)
        return 0;
    uint64_t share = (available - kKeptForOthers) / 4 - kBlockHeader;
    return static_cast<size_t>(std::min(cap, share));
}

// ---- temporary files and the progress window ------------------------------

RunFile::RunFile(RunFile &&other) noexcept : fd(other.fd), name(std::move(other.name)) {
    other.fd = -1;
    other.name.clear();
}

RunFile &RunFile::operator=(RunFile &&other) noexcept {
    if (this != &other) {
        remove();
        fd = other.fd;
        name = std::move(other.name);
        other.fd = -1;
        other.name.clear();
    }
    return *this;
}

RunFile::~RunFile() { remove(); }

void RunFile::remove() {
    if (fd >= 0)
        platform::file_close(fd);
    fd = -1;
    if (!name.empty())
        platform::file_remove(name);
    name.clear();
}

int16_t create_run_file(RunFile *f) {
    f->remove();
    std::string name;
    int fd = platform::temp_file("", name);
    if (fd < 0) {
        msg().I = "$TXXXXXX";
        return kErrIndexCreate;
    }
    f->fd = fd;
    f->name = name;
    return 0;
}

// ---- items and blocks -----------------------------------------------------

int compare_items(const unsigned char *a, const unsigned char *b, int key_size) {
    int c = std::memcmp(a + kSortItemHead, b + kSortItemHead, static_cast<size_t>(key_size));
    if (c)
        return c;
    uint32_t ra = get32(a + 4);
    uint32_t rb = get32(b + 4);
    return ra < rb ? -1 : ra > rb ? 1 : 0;
}

namespace {

// What the in-memory sort orders: the first sixteen key bytes as two
// big-endian numbers (zero-padded), so that a comparison of keys of up to
// sixteen bytes (a numeric key is ten, or eleven plus its decimals) is two
// integer comparisons on the array itself rather than a call on two items
// elsewhere in the block.
struct SortEntry {
    uint64_t high;
    uint64_t low;
    uint32_t record;
    uint32_t at;  // the item's place in the block
};

constexpr int kPrefixBytes = 8;

uint64_t key_prefix(const unsigned char *key, int key_size) {
    uint64_t p = 0;
    int n = std::clamp(key_size, 0, kPrefixBytes);
    for (int i = 0; i < n; ++i)
        p |= static_cast<uint64_t>(key[i]) << (56 - 8 * i);
    return p;
}

// Orders entries of keys of at most sixteen bytes, added in ascending
// record order, by their two prefixes: a least-significant-byte radix
// sort, stable, so that equal keys keep their records in order.  Byte
// positions that every key shares take no pass.  False, with the order
// untouched, when the second array it needs cannot be had.
bool radix_order(std::vector<SortEntry> &order, int key_size) {
    constexpr int kBuckets = 256;
    const size_t n = order.size();
    auto byte_of = [](const SortEntry &e, int position) {
        const uint64_t word = position < kPrefixBytes ? e.high : e.low;
        return static_cast<size_t>((word >> (56 - 8 * (position % kPrefixBytes))) & 0xFF);
    };
    std::vector<std::array<size_t, kBuckets>> counts(static_cast<size_t>(key_size));
    for (auto &c : counts)
        c.fill(0);
    for (const SortEntry &e : order)
        for (int position = 0; position < key_size; ++position)
            ++counts[static_cast<size_t>(position)][byte_of(e, position)];
    std::vector<SortEntry> other;
    try {
        other.resize(n);
    } catch (const std::bad_alloc &) {
        return false;  // the comparison sort needs no second array
    }
    for (int position = key_size - 1; position >= 0; --position) {
        std::array<size_t, kBuckets> &c = counts[static_cast<size_t>(position)];
        if (std::find(c.begin(), c.end(), n) != c.end())
            continue;  // every key has the same byte here
        size_t at = 0;
        for (size_t &bucket : c) {
            const size_t here = bucket;
            bucket = at;
            at += here;
        }
        for (const SortEntry &e : order)
            other[c[byte_of(e, position)]++] = e;
        order.swap(other);
    }
    return true;
}

}  // namespace

void sort_block(KeySort *s, int b) {
    size_t n = s->filled[b];
    size_t item = static_cast<size_t>(s->item_size);
    const unsigned char *base = s->block[b].data();
    int key_size = s->key_size;
    std::vector<SortEntry> order(n);
    bool records_ascending = true;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char *key = base + i * item + kSortItemHead;
        order[i] = SortEntry{key_prefix(key, key_size), key_prefix(key + kPrefixBytes, key_size - kPrefixBytes),
                             get32(base + i * item + 4), static_cast<uint32_t>(i)};
        records_ascending = records_ascending && (i == 0 || order[i - 1].record < order[i].record);
    }
    // Keys within the two prefixes, in record order as a build adds them,
    // are sorted by their bytes; otherwise by comparison, where beyond the
    // first sixteen bytes the rest of the keys decide, then the record
    // numbers, as compare_items orders them.
    constexpr int kPrefixed = 2 * kPrefixBytes;
    if (key_size > kPrefixed || !records_ascending || !radix_order(order, key_size)) {
        size_t rest = key_size > kPrefixed ? static_cast<size_t>(key_size - kPrefixed) : 0;
        std::sort(order.begin(), order.end(), [base, item, rest](const SortEntry &x, const SortEntry &y) {
            if (x.high != y.high)
                return x.high < y.high;
            if (x.low != y.low)
                return x.low < y.low;
            if (rest) {
                int c = std::memcmp(base + x.at * item + kSortItemHead + kPrefixed,
                                    base + y.at * item + kSortItemHead + kPrefixed, rest);
                if (c)
                    return c < 0;
            }
            return x.record < y.record;
        });
    }
    // The output buffer is free between merges: the block is gathered into
    // it in order and the two change places.
    unsigned char *out = s->output.data();
    for (size_t i = 0; i < n; ++i)
        std::memcpy(out + i * item, base + static_cast<size_t>(order[i].at) * item, item);
    std::swap(s->block[b], s->output);
}

int16_t sort_start(KeySort *s, Instance *in, const SortSetup &setup) {
    s->in = in;
    s->key_size = setup.key_size;
    s->item_size = setup.key_size + kSortItemHead;
    s->capacity = setup.block_bytes / static_cast<size_t>(s->item_size);
    // A block never needs more than the items to come, and one more so that
    // the last item does not fill it and call for a second: what a small
    // table costs then follows its size, not the block size.
    if (setup.total > 0 && s->capacity > static_cast<size_t>(setup.total))
        s->capacity = static_cast<size_t>(setup.total) + 1;
    s->run_items = 2 * static_cast<uint64_t>(s->capacity);
    s->total = setup.total;
    s->progress.open(in, setup.total, setup.source, setup.target, "Generating Keys...");
    size_t bytes = s->capacity * static_cast<size_t>(s->item_size);
    if (s->capacity == 0 || !allocate(s->block[0], bytes) || !allocate(s->output, bytes))
        return kErrNoMemory;
    s->blocks = 1;
    return 0;
}

int16_t sort_add(KeySort *s, uint32_t record, const unsigned char *key) {
    int c = s->current;
    unsigned char *item = s->block[c].data() + s->filled[c] * static_cast<size_t>(s->item_size);
    put32(item, 0);
    put32(item + 4, record);
    std::memcpy(item + kSortItemHead, key, static_cast<size_t>(s->key_size));
    ++s->filled[c];
    ++s->items;
    s->progress.tick();
    if (s->filled[c] < s->capacity)
        return 0;
    sort_block(s, c);
    if (c == 0) {
        if (s->blocks < 2) {
            // Only one block fits: the table needs more than memory has.
            if (!allocate(s->block[1], s->block[0].size()))
                return kErrNoMemory;
            s->blocks = 2;
        }
        s->current = 1;
        return 0;
    }
    return spill_blocks(s);
}

int16_t sort_finish(KeySort *s) {
    int c = s->current;
    if (s->filled[c] > 0 && s->filled[c] < s->capacity)
        sort_block(s, c);
    int16_t rc = 0;
    if (s->spilled > 0 && s->filled[0] + s->filled[1] > 0)
        rc = spill_blocks(s);
    s->progress.end();
    if (rc)
        return rc;
    return merge_passes(s);
}

void sort_end(KeySort *s) {
    s->progress.destroy();
    s->runs.remove();
}

}  // namespace tess::engine
