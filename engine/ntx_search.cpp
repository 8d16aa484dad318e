// Finding a position in an index and walking from it.  The search leaves
// its path in the descriptor (the page and position of every level it
// went through), and the walks move along that path, so that navigation
// in key order never searches again.  The path holds 16 levels: a tree
// that is deeper (or a damaged one whose children lead round in a loop)
// is refused as damaged instead of overflowing it.
#include <cstring>

#include "engine/ntx.h"
#include "engine/table.h"

namespace tess::engine {
namespace {

// The tree is deeper than the path, or not a tree at all.
int16_t too_deep(Index *x) {
    x->depth = 0;
    msg().D = index_name_for_message(x);
    return kErrRead;
}

int16_t push(Index *x, uint32_t page, int pos) {
    if (x->depth >= kNtxPathLevels)
        return too_deep(x);
    x->path[x->depth].page = page;
    x->path[x->depth].pos = static_cast<int16_t>(pos);
    ++x->depth;
    return 0;
}

// The entry at pos is where the path now stands: remembered, so that a
// walk can find its place again when others changed the tree meanwhile.
void remember(Index *x, uint32_t record, const unsigned char *key) {
    x->last_record = record;
    std::memcpy(x->last_key, key, x->key_size);
    x->path_counter = header_counter(x);
}

void take(Index *x, const PageRef &page, int pos, uint32_t *record, unsigned char *key) {
    *record = page.record(pos);
    if (key)
        std::memcpy(key, page.key(pos), x->key_size);
    remember(x, *record, page.key(pos));
}

// Fetches the page of path level lvl; a failure leaves no position.
int16_t fetch_level(Instance *in, Index *x, int lvl, PageRef *page) {
    int16_t rc = fetch_page(in, x, x->path[lvl].page, page);
    if (rc)
        x->depth = 0;
    return rc;
}

}  // namespace

int16_t search(Instance *in, Index *x, const unsigned char *k, int m, uint32_t r, uint32_t *record,
               unsigned char *key) {
    *record = 0;
    x->depth = 0;
    int candidate_level = -1;
    uint32_t candidate = 0;
    unsigned char candidate_key[kNtxMaxKeySize];
    uint32_t offset = header_root(x);
    for (;;) {
        PageRef page;
        int16_t rc = fetch_page(in, x, offset, &page);
        if (rc) {
            x->depth = 0;
            return rc;
        }
        int lo = 0;
        int hi = page.count() - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = compare_entry(page.key(mid), page.record(mid), k, m, r);
            if (c == 0) {
                if ((rc = push(x, offset, mid)) != 0)
                    return rc;
                take(x, page, mid, record, key);
                return 0;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        if ((rc = push(x, offset, lo)) != 0)
            return rc;
        if (lo < page.count()) {
            candidate_level = x->depth - 1;
            candidate = page.record(lo);
            std::memcpy(candidate_key, page.key(lo), x->key_size);
        }
        offset = page.child(lo);
        if (offset == 0)
            break;
    }
    if (candidate_level < 0) {
        x->depth = 0;
        return 0;
    }
    x->depth = static_cast<uint16_t>(candidate_level + 1);
    *record = candidate;
    if (key)
        std::memcpy(key, candidate_key, x->key_size);
    remember(x, candidate, candidate_key);
    return 0;
}

namespace {

// Descends along the leftmost (first) or rightmost (last) children to the
// leaf at that edge and takes its first or last entry; the path is saved
// for the walks.  An empty tree gives record 0 and an empty path.
int16_t walk_edge(Instance *in, Index *x, bool first, uint32_t *record, unsigned char *key) {
    *record = 0;
    x->depth = 0;
    uint32_t offset = header_root(x);
    for (;;) {
        PageRef page;
        int16_t rc = fetch_page(in, x, offset, &page);
        if (rc)
            return rc;
        int n = page.count();
        if (!page.leaf()) {
            int position = first ? 0 : n;
            if ((rc = push(x, offset, position)) != 0)
                return rc;
            offset = page.child(position);
            continue;
        }
        if (n == 0) {
            x->depth = 0;
            return 0;
        }
        int position = first ? 0 : n - 1;
        if ((rc = push(x, offset, position)) != 0)
            return rc;
        take(x, page, position, record, key);
        return 0;
    }
}

}  // namespace

int16_t walk_first(Instance *in, Index *x, uint32_t *record, unsigned char *key) {
    return walk_edge(in, x, true, record, key);
}

int16_t walk_last(Instance *in, Index *x, uint32_t *record, unsigned char *key) {
    return walk_edge(in, x, false, record, key);
}

namespace {

int16_t step_next(Instance *in, Index *x, uint32_t *record, unsigned char *key) {
    *record = 0;
    if (x->depth == 0)
        return 0;
    int lvl = x->depth - 1;
    PageRef page;
    int16_t rc = fetch_level(in, x, lvl, &page);
    if (rc)
        return rc;
    int pos = x->path[lvl].pos + 1;
    x->path[lvl].pos = static_cast<int16_t>(pos);
    int n = page.count();
    if (pos > n || (pos == n && page.leaf())) {
        // Up to the first level whose position descended through has a
        // key of its own.
        for (;;) {
            --x->depth;
            if (x->depth == 0)
                return 0;
            lvl = x->depth - 1;
            if ((rc = fetch_level(in, x, lvl, &page)) != 0)
                return rc;
            pos = x->path[lvl].pos;
            if (pos < page.count()) {
                take(x, page, pos, record, key);
                return 0;
            }
        }
    }
    if (page.leaf()) {
        take(x, page, pos, record, key);
        return 0;
    }
    // Down the leftmost children of the next subtree.
    uint32_t offset = page.child(pos);
    for (;;) {
        PageRef down;
        if ((rc = fetch_page(in, x, offset, &down)) != 0) {
            x->depth = 0;
            return rc;
        }
        if ((rc = push(x, offset, 0)) != 0)
            return rc;
        if (down.leaf()) {
            if (down.count() == 0)
                return too_deep(x);
            take(x, down, 0, record, key);
            return 0;
        }
        offset = down.child(0);
    }
}

int16_t step_previous(Instance *in, Index *x, uint32_t *record, unsigned char *key) {
    *record = 0;
    if (x->depth == 0)
        return 0;
    int lvl = x->depth - 1;
    PageRef page;
    int16_t rc = fetch_level(in, x, lvl, &page);
    if (rc)
        return rc;
    int pos = x->path[lvl].pos;
    if (pos > page.count()) {
        pos = page.count();
        x->path[lvl].pos = static_cast<int16_t>(pos);
    }
    if (!page.leaf()) {
        // Down the rightmost children of the subtree before the entry.
        uint32_t offset = page.child(pos);
        for (;;) {
            PageRef down;
            if ((rc = fetch_page(in, x, offset, &down)) != 0) {
                x->depth = 0;
                return rc;
            }
            int n = down.count();
            if ((rc = push(x, offset, n)) != 0)
                return rc;
            if (down.leaf()) {
                page = std::move(down);
                break;
            }
            offset = down.child(n);
        }
    }
    for (;;) {
        lvl = x->depth - 1;
        pos = x->path[lvl].pos - 1;
        x->path[lvl].pos = static_cast<int16_t>(pos);
        if (pos >= 0) {
            if ((rc = fetch_level(in, x, lvl, &page)) != 0)
                return rc;
            if (pos >= page.count()) {
                x->depth = 0;
                return too_deep(x);
            }
            take(x, page, pos, record, key);
            return 0;
        }
        --x->depth;
        if (x->depth == 0)
            return 0;
    }
}

// Entries are distinct and ordered, so a walk that does not move strictly
// onwards is going round a damaged tree (a page reached twice), and would
// never end.  When others changed the tree since the path was made, its
// pages may hold other entries now: the walk first finds again the entry
// it stands on, or the first one after it when that is gone.
int16_t checked_step(Instance *in, Index *x, uint32_t *record, unsigned char *key, bool forward) {
    *record = 0;
    if (x->depth == 0)
        return 0;
    uint32_t from_record = x->last_record;
    unsigned char from_key[kNtxMaxKeySize];
    std::memcpy(from_key, x->last_key, x->key_size);
    unsigned char found[kNtxMaxKeySize];
    int16_t rc = 0;
    bool stepped = false;
    if (header_counter(x) != x->path_counter) {
        rc = search(in, x, from_key, x->key_size, from_record, record, found);
        if (rc)
            return rc;
        bool same = *record == from_record && std::memcmp(found, from_key, x->key_size) == 0;
        if (*record == 0) {
            if (forward)
                return 0;
            rc = walk_last(in, x, record, found);
            stepped = true;
        } else if (!same) {
            // Standing on the first entry after the one that went: that is
            // the next one, and the one before it is the previous one.
            stepped = forward;
        }
    }
    if (!rc && !stepped)
        rc = forward ? step_next(in, x, record, found) : step_previous(in, x, record, found);
    if (rc || *record == 0)
        return rc;
    int c = compare_entry(found, *record, from_key, x->key_size, from_record);
    if (forward ? c <= 0 : c >= 0) {
        *record = 0;
        return too_deep(x);
    }
    if (key)
        std::memcpy(key, found, x->key_size);
    return 0;
}

}  // namespace

int16_t walk_next(Instance *in, Index *x, uint32_t *record, unsigned char *key) {
    return checked_step(in, x, record, key, true);
}

int16_t walk_previous(Instance *in, Index *x, uint32_t *record, unsigned char *key) {
    return checked_step(in, x, record, key, false);
}

int16_t position_on(Instance *in, Area *a, Index *x, const unsigned char *key, uint32_t record) {
    uint32_t found = 0;
    unsigned char found_key[kNtxMaxKeySize];
    int16_t rc = search(in, x, key, x->key_size, record, &found, found_key);
    if (rc)
        return rc;
    if (found != record || std::memcmp(found_key, key, x->key_size) != 0) {
        msg().I = index_name_for_message(x);
        msg().D = table_name_for_message(a);
        return kErrKeyNotFound;
    }
    return 0;
}

}  // namespace tess::engine
