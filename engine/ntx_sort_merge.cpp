// The merge side of the external sort: runs spilled from the memory
// blocks, merge passes of fan-in two through a fresh temporary file each,
// and the final merge that hands the items to the tree builder.
//
// Every run is read through one memory block, a block's worth of items at
// a time, so a merge needs the two blocks and the output buffer and no
// more, whatever the length of the runs.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/ntx_sort.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace tess::engine {
namespace {

// One run being read: what a block's header keeps about its run.
struct Reader {
    KeySort *s = nullptr;
    unsigned char *buffer = nullptr;  // the block the run is read into
    uint64_t left = 0;                // items of the run still in the file
    int64_t next = 0;                 // file offset of the run's next chunk
    size_t at = 0;                    // current item in the buffer
    size_t count = 0;                 // items in the buffer
};

const unsigned char *head(const Reader &r) {
    return r.at < r.count ? r.buffer + r.at * static_cast<size_t>(r.s->item_size) : nullptr;
}

int16_t refill(Reader &r) {
    r.at = 0;
    r.count = 0;
    if (r.left == 0)
        return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(r.left, r.s->capacity));
    size_t bytes = n * static_cast<size_t>(r.s->item_size);
    int fd = r.s->runs.fd;
    if (platform::file_seek(fd, r.next, SEEK_SET) != r.next ||
        platform::file_read(fd, r.buffer, bytes) != static_cast<long>(bytes)) {
        msg().D = r.s->runs.name;
        return kErrRead;
    }
    r.next += static_cast<int64_t>(bytes);
    r.left -= n;
    r.count = n;
    return 0;
}

int16_t advance(Reader &r) {
    if (++r.at < r.count)
        return 0;
    return refill(r);
}

// A sorted block in memory read as a run.
Reader memory_reader(KeySort *s, int b) {
    Reader r;
    r.s = s;
    r.buffer = s->block[b].data();
    r.count = b < s->blocks ? s->filled[b] : 0;
    return r;
}

// Run j of the temporary file, read through block b.
int16_t file_reader(KeySort *s, int b, uint64_t j, uint64_t runs, Reader *out) {
    Reader r;
    r.s = s;
    r.buffer = s->block[b].data();
    if (j < runs) {
        uint64_t first = j * s->run_items;
        r.left = std::min(s->run_items, s->spilled - first);
        r.next = static_cast<int64_t>(first * static_cast<uint64_t>(s->item_size));
    }
    *out = r;
    return refill(*out);
}

// Items gathered in the output buffer and appended to a run file a
// buffer at a time.
struct Writer {
    KeySort *s = nullptr;
    RunFile *file = nullptr;
    size_t count = 0;
};

int16_t flush(Writer &w) {
    size_t bytes = w.count * static_cast<size_t>(w.s->item_size);
    w.count = 0;
    if (bytes && platform::file_write(w.file->fd, w.s->output.data(), bytes) != static_cast<long>(bytes)) {
        msg().I = w.file->name;
        return kErrIndexWrite;
    }
    return 0;
}

int16_t put(Writer &w, const unsigned char *item) {
    size_t size = static_cast<size_t>(w.s->item_size);
    std::memcpy(w.s->output.data() + w.count * size, item, size);
    if (++w.count < w.s->capacity)
        return 0;
    return flush(w);
}

// The smaller head each time until both runs are used up.
template <typename Sink>
int16_t merge(Reader &a, Reader &b, Sink &&sink) {
    int key_size = a.s->key_size;
    for (;;) {
        const unsigned char *x = head(a);
        const unsigned char *y = head(b);
        if (!x && !y)
            return 0;
        Reader &taken = !y || (x && compare_items(x, y, key_size) < 0) ? a : b;
        int16_t rc = sink(head(taken));
        if (!rc)
            rc = advance(taken);
        if (rc)
            return rc;
    }
}

uint64_t run_count(const KeySort *s) { return (s->spilled + s->run_items - 1) / s->run_items; }

// Passes a merge of fan-in two needs to bring p runs down to two.
int passes_for(uint64_t p) {
    int k = 0;
    while ((uint64_t{1} << k) < p)
        ++k;
    return k - 1;
}

void make_room_for_reading(KeySort *s) {
    // A second block exists whenever runs were spilled; a sort started
    // over runs without one still reads each run through a block.
    if (s->blocks < 2) {
        s->block[1].assign(s->block[0].size(), 0);
        s->blocks = 2;
    }
}

}  // namespace

int16_t spill_blocks(KeySort *s) {
    if (s->runs.fd < 0) {
        int16_t rc = create_run_file(&s->runs);
        if (rc)
            return rc;
    }
    Reader a = memory_reader(s, 0);
    Reader b = memory_reader(s, 1);
    Writer w{s, &s->runs, 0};
    uint64_t n = s->filled[0] + (s->blocks > 1 ? s->filled[1] : 0);
    int16_t rc = merge(a, b, [&w](const unsigned char *item) { return put(w, item); });
    if (!rc)
        rc = flush(w);
    if (rc)
        return rc;
    s->spilled += n;
    s->filled[0] = s->filled[1] = 0;
    s->current = 0;
    return 0;
}

int16_t merge_passes(KeySort *s) {
    uint64_t p = s->spilled ? run_count(s) : 0;
    if (p <= 2)
        return 0;
    make_room_for_reading(s);
    int announced = passes_for(p);
    for (int step = 1; p > 2; ++step) {
        RunFile next;
        int16_t rc = create_run_file(&next);
        if (rc)
            return rc;
        char message[64];
        std::snprintf(message, sizeof message, "Merging Blocks, step %d of %d", step, announced);
        s->progress.reset(static_cast<int32_t>(s->total), message);
        Writer w{s, &next, 0};
        auto sink = [&w, s](const unsigned char *item) {
            s->progress.tick();
            return put(w, item);
        };
        for (uint64_t j = 0; j < p && !rc; j += 2) {
            Reader a, b;
            rc = file_reader(s, 0, j, p, &a);
            if (!rc)
                rc = file_reader(s, 1, j + 1, p, &b);
            if (!rc)
                rc = merge(a, b, sink);
        }
        if (!rc)
            rc = flush(w);
        if (rc)
            return rc;
        // The old file goes as the new one takes its place.
        s->runs = std::move(next);
        s->run_items *= 2;
        p = (p + 1) / 2;
        ++s->passes;
    }
    return 0;
}

int16_t sort_deliver(KeySort *s, const ItemSink &sink) {
    s->progress.reset(static_cast<int32_t>(s->total), "Building Index...");
    auto counted = [&sink, s](const unsigned char *item) {
        s->progress.tick();
        return sink(item);
    };
    Reader a, b;
    if (s->spilled == 0) {
        a = memory_reader(s, 0);
        b = memory_reader(s, 1);
    } else {
        make_room_for_reading(s);
        uint64_t p = run_count(s);
        int16_t rc = file_reader(s, 0, 0, p, &a);
        if (!rc)
            rc = file_reader(s, 1, 1, p, &b);
        if (rc)
            return rc;
    }
    return merge(a, b, counted);
}

}  // namespace tess::engine
