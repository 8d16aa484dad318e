// Key insertion: down to the leaf where the entry belongs, then into the
// first page on the way back up that has room.  A full page first passes
// one entry through its parent into a sibling with room (a rotation);
// only when neither sibling it may use has room does it split, sending its
// middle entry up.  A split of the root makes the tree one level deeper.
//
// A change of the tree's shape is written as it is made, in an order that
// keeps every key reachable in the file after a kill between two writes:
// the new page of a split first (nothing refers to it yet), then the page
// where the insertion ends (a rotation's sibling, then the parent, then
// the page that gave up an entry; or the new root and the header), and
// last the pages that gave their upper halves away, from the top down.
// A plain insertion into a leaf with room waits in the cache outside
// shared use; it loses nothing whenever it is written.  So does the page
// that gave up an entry to a rotation when nothing else waits to be
// written after it: the entry it gave is in the file at its new place
// already, and until the page is written the file holds it twice.
#include <cstring>
#include <vector>

#include "engine/ntx.h"

namespace tess::engine {
namespace {

// Position of the first entry above (key, record) in a page; -1 when the
// page holds that entry already.
int position_above(const PageRef &page, const unsigned char *key, uint32_t record, int key_size) {
    int lo = 0;
    int hi = page.count() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare_entry(page.key(mid), page.record(mid), key, key_size, record);
        if (c == 0)
            return -1;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
}

// Writes the pages in the order given; the last, which only gave up an
// entry, waits in the cache (outside shared use) when last_may_wait.
int16_t written(Instance *in, Index *x, PageRef &a, PageRef &b, PageRef &c, bool last_may_wait) {
    int16_t rc = mark_written(in, x, a);
    if (!rc)
        rc = mark_written(in, x, b);
    if (!rc)
        rc = last_may_wait ? mark_changed(in, x, c) : mark_written(in, x, c);
    return rc;
}

// The full page is not its parent's first child (q > 0): the separator
// before it goes down to the end of the left sibling, and the smallest
// entry of the page (or e itself when it is the smallest) takes its place.
void rotate_left(Index *x, PageRef &parent, int q, PageRef &sibling, PageRef &page, int p, const Entry &e) {
    Entry separator = entry_of(parent, q - 1);
    int ns = sibling.count();
    sibling.insert(ns, sibling.child(ns), separator.record, separator.key);
    uint32_t new_right;
    if (p > 0) {
        Entry first = entry_of(page, 0);
        parent.set_entry(q - 1, first.record, first.key);
        new_right = first.child;
        page.move_slot(0, p - 1);
        page.set_child(p - 1, e.child);
        page.set_entry(p - 1, e.record, e.key);
    } else {
        parent.set_entry(q - 1, e.record, e.key);
        new_right = e.child;
    }
    sibling.set_child(ns + 1, new_right);
    (void)x;
}

// The full page is its parent's first child: the first separator goes
// down to the front of the right sibling, and the largest entry of the
// page (or e itself when it is the largest) takes its place.
void rotate_right(PageRef &parent, PageRef &sibling, PageRef &page, int p, const Entry &e) {
    Entry separator = entry_of(parent, 0);
    int n = page.count();
    sibling.insert(0, page.child(n), separator.record, separator.key);
    if (p < n) {
        Entry last = entry_of(page, n - 1);
        parent.set_entry(0, last.record, last.key);
        // The slot of the entry that went up is now the rightmost one, and
        // already holds its child.
        page.set_count(static_cast<uint16_t>(n - 1));
        page.insert(p, e.child, e.record, e.key);
    } else {
        parent.set_entry(0, e.record, e.key);
        page.set_child(n, e.child);
    }
}

// Splits the full page with e going in at p: the lower half stays, the
// upper half goes to the new page, and the middle entry is returned to go
// up into the parent.
Entry split(Index *x, PageRef &page, PageRef &fresh, int p, const Entry &e) {
    int max = x->max_keys;
    int h = x->half;
    std::vector<Entry> items(static_cast<size_t>(max) + 1);
    for (int i = 0, j = 0; i <= max; ++i)
        items[static_cast<size_t>(i)] = i == p ? e : entry_of(page, j++);
    uint32_t old_right = page.child(max);
    Entry up = items[static_cast<size_t>(h)];
    int j = 0;
    for (int i = h + 1; i <= max; ++i, ++j) {
        const Entry &item = items[static_cast<size_t>(i)];
        fresh.insert(j, item.child, item.record, item.key);
    }
    fresh.set_child(j, old_right);
    // The old page keeps the lower half.  Its rightmost position ends on
    // the slot of the entry going up (whose child it keeps) or on a slot
    // that takes e's child.
    if (p < h) {
        page.set_count(static_cast<uint16_t>(h - 1));
        page.insert(p, e.child, e.record, e.key);
    } else {
        page.set_count(static_cast<uint16_t>(h));
        if (p == h)
            page.set_child(h, e.child);
    }
    up.child = page.offset();
    return up;
}

int16_t insert_entry(Instance *in, Index *x, const unsigned char *key, uint32_t record) {
    PathLevel stack[kNtxPathLevels];
    int depth = 0;
    uint32_t offset = header_root(x);
    for (;;) {
        if (depth == kNtxPathLevels) {
            msg().D = index_name_for_message(x);
            return kErrRead;
        }
        PageRef page;
        int16_t rc = fetch_page(in, x, offset, &page);
        if (rc)
            return rc;
        int p = position_above(page, key, record, x->key_size);
        if (p < 0) {
            msg().I = index_name_for_message(x);
            return kErrKeyExists;
        }
        stack[depth].page = offset;
        stack[depth].pos = static_cast<int16_t>(p);
        ++depth;
        offset = page.child(p);
        if (offset == 0)
            break;
    }
    // A tree as deep as the path can grow no further: refused before any
    // page changes, when every page down to the leaf is full.
    if (depth == kNtxPathLevels) {
        bool all_full = true;
        for (int lvl = 0; lvl < depth && all_full; ++lvl) {
            PageRef page;
            int16_t rc = fetch_page(in, x, stack[lvl].page, &page);
            if (rc)
                return rc;
            all_full = page.count() >= x->max_keys;
        }
        if (all_full) {
            msg().I = index_name_for_message(x);
            return kErrKeyInsert;
        }
    }

    Entry e;
    e.record = record;
    std::memcpy(e.key, key, x->key_size);
    int lvl = depth - 1;
    int p = stack[lvl].pos;
    // The pages split on the way up, the leaf first: each still holds in
    // the file the upper half that went to its new page, until the level
    // above refers to that page.  They stay pinned until they are written.
    std::vector<PageRef> split_pages;
    auto finish = [&](int16_t rc) {
        for (auto it = split_pages.rbegin(); !rc && it != split_pages.rend(); ++it)
            rc = mark_written(in, x, *it);
        return rc;
    };
    for (;;) {
        PageRef page;
        int16_t rc = fetch_page(in, x, stack[lvl].page, &page);
        if (rc)
            return rc;
        int n = page.count();
        if (n < x->max_keys) {
            page.insert(p, e.child, e.record, e.key);
            if (split_pages.empty())
                return mark_changed(in, x, page);
            return finish(mark_written(in, x, page));
        }
        PageRef parent;
        int q = 0;
        if (lvl > 0) {
            if ((rc = fetch_page(in, x, stack[lvl - 1].page, &parent)) != 0)
                return rc;
            q = stack[lvl - 1].pos;
            PageRef sibling;
            if (q > 0) {
                if ((rc = fetch_page(in, x, parent.child(q - 1), &sibling)) != 0)
                    return rc;
                if (sibling.count() < x->max_keys) {
                    rotate_left(x, parent, q, sibling, page, p, e);
                    return finish(written(in, x, sibling, parent, page, split_pages.empty()));
                }
            } else if (parent.count() > 0) {
                if ((rc = fetch_page(in, x, parent.child(1), &sibling)) != 0)
                    return rc;
                if (sibling.count() < x->max_keys) {
                    rotate_right(parent, sibling, page, p, e);
                    return finish(written(in, x, sibling, parent, page, split_pages.empty()));
                }
            }
        }
        PageRef fresh;
        if ((rc = new_page(in, x, &fresh)) != 0)
            return rc;
        Entry up = split(x, page, fresh, p, e);
        mark_staged(in, x, page);
        if ((rc = mark_written(in, x, fresh)) != 0)
            return rc;
        split_pages.push_back(std::move(page));
        if (lvl == 0) {
            PageRef root;
            if ((rc = new_page(in, x, &root)) != 0)
                return rc;
            root.insert(0, up.child, up.record, up.key);
            root.set_child(1, fresh.offset());
            if ((rc = mark_written(in, x, root)) != 0)
                return rc;
            set_header_root(x, root.offset());
            return finish(write_header_fields(in, x));
        }
        // The parent's position that led here now leads to the upper half;
        // the entry going up, pointing to the lower half, goes in before it.
        // The parent is written at the next level, with that entry.
        parent.set_child(q, fresh.offset());
        mark_staged(in, x, parent);
        e = up;
        p = q;
        --lvl;
    }
}

}  // namespace

int16_t insert_key(Instance *in, Index *x, const unsigned char *key, uint32_t record, bool finishes) {
    IndexOp op(in, x);
    int16_t rc = op.start();
    if (rc)
        return rc;
    begin_update(in, x);
    rc = insert_entry(in, x, key, record);
    int16_t wc = end_update(in, x);
    if (!rc && !wc && finishes)
        wc = end_unfinished_in_op(in, x);
    // Whatever the insertion did, no path of this index is valid now.
    x->depth = 0;
    return rc ? rc : wc;
}

}  // namespace tess::engine
