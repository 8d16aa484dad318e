// Key deletion: the entry is removed from its leaf, or, found in an inner
// page, replaced by the largest entry of its left subtree, which is
// removed from its leaf instead.  A page left below half borrows entries
// through the parent from a sibling that can spare them, or merges with
// it; a merge takes an entry from the parent, which may fall below half
// in its turn.  A root left without entries gives way to its only child.
//
// Each repair is written as it is made, the page that gains entries
// before the parent and the parent before the page that gave them up (or
// is freed), so that a kill between two writes leaves every other key
// reachable in the file.  The same holds for an entry of an inner page
// replaced by its predecessor: the inner page is written first.  A page
// that only gave entries up, with nothing to write after it (the leaf
// that gave its last entry to the inner page, the sibling that lent
// entries), waits in the cache outside shared use: what it gave is in the
// file at its new place, and the file holds it twice until the page is
// written.
#include "engine/ntx.h"

namespace tess::engine {
namespace {

int16_t damaged(Index *x) {
    msg().D = index_name_for_message(x);
    return kErrRead;
}

// Repairs the child at parent position c that fell below half.  *merged:
// the parent lost an entry.
int16_t repair(Instance *in, Index *x, uint32_t parent_offset, int c, bool *merged) {
    *merged = false;
    PageRef parent;
    int16_t rc = fetch_page(in, x, parent_offset, &parent);
    if (rc)
        return rc;
    int np = parent.count();
    if (c > np)
        return damaged(x);
    PageRef child;
    if ((rc = fetch_page(in, x, parent.child(c), &child)) != 0)
        return rc;
    int half = x->half;
    int nc = child.count();
    PageRef sibling;
    if (c == np) {
        // The rightmost child leans on its left sibling.
        if (c == 0)
            return damaged(x);
        if ((rc = fetch_page(in, x, parent.child(c - 1), &sibling)) != 0)
            return rc;
        int ns = sibling.count();
        Entry separator = entry_of(parent, c - 1);
        int m = (ns + 1 - half) / 2;
        if (m > 0) {
            child.insert(0, sibling.child(ns), separator.record, separator.key);
            for (int i = ns - 1; i > ns - m; --i) {
                Entry t = entry_of(sibling, i);
                child.insert(0, t.child, t.record, t.key);
            }
            // The entry before those goes up; its slot becomes the
            // sibling's rightmost and keeps its child there.
            Entry up = entry_of(sibling, ns - m);
            parent.set_entry(c - 1, up.record, up.key);
            sibling.set_count(static_cast<uint16_t>(ns - m));
            if ((rc = mark_written(in, x, child)) != 0 || (rc = mark_written(in, x, parent)) != 0)
                return rc;
            return mark_changed(in, x, sibling);
        }
        sibling.insert(ns, sibling.child(ns), separator.record, separator.key);
        for (int i = 0; i < nc; ++i) {
            Entry t = entry_of(child, i);
            sibling.insert(ns + 1 + i, t.child, t.record, t.key);
        }
        sibling.set_child(ns + 1 + nc, child.child(nc));
        parent.set_child(c, sibling.offset());
        parent.remove(c - 1);
        *merged = true;
        if ((rc = mark_written(in, x, sibling)) != 0 || (rc = mark_written(in, x, parent)) != 0)
            return rc;
        return free_page(in, x, &child);
    }
    // Any other child leans on its right sibling.
    if ((rc = fetch_page(in, x, parent.child(c + 1), &sibling)) != 0)
        return rc;
    int ns = sibling.count();
    Entry separator = entry_of(parent, c);
    child.insert(nc, child.child(nc), separator.record, separator.key);
    int t = (ns - half + 1) / 2;
    if (t > 0) {
        for (int i = 0; i < t - 1; ++i) {
            Entry e = entry_of(sibling, i);
            child.insert(nc + 1 + i, e.child, e.record, e.key);
        }
        Entry up = entry_of(sibling, t - 1);
        child.set_child(nc + t, up.child);
        parent.set_entry(c, up.record, up.key);
        for (int i = 0; i < t; ++i)
            sibling.remove(0);
        if ((rc = mark_written(in, x, child)) != 0 || (rc = mark_written(in, x, parent)) != 0)
            return rc;
        return mark_changed(in, x, sibling);
    }
    for (int i = 0; i < ns; ++i) {
        Entry e = entry_of(sibling, i);
        child.insert(nc + 1 + i, e.child, e.record, e.key);
    }
    child.set_child(nc + 1 + ns, sibling.child(ns));
    parent.set_child(c + 1, child.offset());
    parent.remove(c);
    *merged = true;
    if ((rc = mark_written(in, x, child)) != 0 || (rc = mark_written(in, x, parent)) != 0)
        return rc;
    return free_page(in, x, &sibling);
}

int16_t delete_entry(Instance *in, Index *x, const unsigned char *key, uint32_t record) {
    PathLevel stack[kNtxPathLevels];
    int depth = 0;
    int found = -1;
    uint32_t offset = header_root(x);
    while (found < 0) {
        if (depth == kNtxPathLevels)
            return damaged(x);
        PageRef page;
        int16_t rc = fetch_page(in, x, offset, &page);
        if (rc)
            return rc;
        int lo = 0;
        int hi = page.count() - 1;
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            int c = compare_entry(page.key(mid), page.record(mid), key, x->key_size, record);
            if (c == 0) {
                lo = mid;
                found = depth;
                break;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        stack[depth].page = offset;
        stack[depth].pos = static_cast<int16_t>(lo);
        ++depth;
        if (found >= 0)
            break;
        offset = page.child(lo);
        if (offset == 0) {
            msg().I = index_name_for_message(x);
            return kErrKeyToExcludeMissing;
        }
    }

    PageRef page;
    int16_t rc = fetch_page(in, x, stack[found].page, &page);
    if (rc)
        return rc;
    int pos = stack[found].pos;
    if (page.leaf()) {
        page.remove(pos);
        if ((rc = mark_changed(in, x, page)) != 0)
            return rc;
    } else {
        // The largest entry of the left subtree takes the place.
        offset = page.child(pos);
        PageRef leaf;
        for (;;) {
            if (depth == kNtxPathLevels)
                return damaged(x);
            if ((rc = fetch_page(in, x, offset, &leaf)) != 0)
                return rc;
            int n = leaf.count();
            stack[depth].page = offset;
            stack[depth].pos = static_cast<int16_t>(leaf.leaf() ? n - 1 : n);
            ++depth;
            if (leaf.leaf())
                break;
            offset = leaf.child(n);
        }
        int n = leaf.count();
        if (n == 0)
            return damaged(x);
        Entry last = entry_of(leaf, n - 1);
        leaf.remove(n - 1);
        page.set_entry(pos, last.record, last.key);
        if ((rc = mark_written(in, x, page)) != 0 || (rc = mark_changed(in, x, leaf)) != 0)
            return rc;
    }
    page = PageRef();

    for (int lvl = depth - 1; lvl > 0; --lvl) {
        PageRef at;
        if ((rc = fetch_page(in, x, stack[lvl].page, &at)) != 0)
            return rc;
        if (at.count() >= x->half)
            break;
        at = PageRef();
        bool merged = false;
        if ((rc = repair(in, x, stack[lvl - 1].page, stack[lvl - 1].pos, &merged)) != 0)
            return rc;
        if (!merged)
            break;
    }

    PageRef root;
    if ((rc = fetch_page(in, x, header_root(x), &root)) != 0)
        return rc;
    if (root.count() == 0 && !root.leaf()) {
        // The header leaves the old root before that page becomes free.
        set_header_root(x, root.child(0));
        if ((rc = write_header_fields(in, x)) != 0)
            return rc;
        return free_page(in, x, &root);
    }
    return 0;
}

}  // namespace

int16_t delete_key(Instance *in, Index *x, const unsigned char *key, uint32_t record) {
    IndexOp op(in, x);
    int16_t rc = op.start();
    if (rc)
        return rc;
    begin_update(in, x);
    rc = delete_entry(in, x, key, record);
    int16_t wc = end_update(in, x);
    x->depth = 0;
    return rc ? rc : wc;
}

}  // namespace tess::engine
