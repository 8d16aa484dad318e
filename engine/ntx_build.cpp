// The bottom-up tree of a new index.  Sorted items are appended at the
// right edge: each level keeps its current page pinned in the cache, a
// full leaf is closed and a new one opened, and the key between them goes
// up to the level above.  Every page is finished once and written once.
//
// Items are appended to a page in the slot its offset table names for the
// next position, so a page that is only ever appended to keeps its items
// in slot order; and when a page gives up its last keys, the slot of the
// key that goes up keeps that key's child, which is exactly the rightmost
// child the shortened page needs.
//
// Leaves are split in one of two ways.  Fill mode keeps maximum - 1 keys
// in the full page and starts the new one with the item: pages nearly
// full, for all but the last items.  Even mode keeps half and moves the
// rest on, so that the pages at the end of each level, which get nothing
// after them, are still at least half full.  Pages above the leaves are
// always split evenly.
#include <cstring>

#include "engine/ntx_build.h"
#include "platform/byte_order.h"

namespace tess::engine {
namespace {

void append(PageRef &page, const Entry &e) {
    int n = page.count();
    page.set_entry(n, e.record, e.key);
    page.set_child(n, e.child);
    page.set_count(static_cast<uint16_t>(n + 1));
}

// Places e on the current page of level, splitting the page when it is
// full; the key that then goes up is placed on the level above, whose
// rightmost child becomes the new page.
int16_t place(TreeBuild *t, size_t level, const Entry &e, bool even) {
    Instance *in = t->in;
    Index *x = t->x;
    PageRef &page = t->levels[level];
    int n = page.count();
    if (n < x->max_keys) {
        append(page, e);
        return mark_changed(in, x, page);
    }
    bool root = level + 1 == t->levels.size();
    // A deeper tree than the search path can hold could never be read.
    if (root && t->levels.size() == static_cast<size_t>(kNtxPathLevels)) {
        msg().I = index_name_for_message(x);
        return kErrKeyInsert;
    }
    PageRef fresh;
    int16_t rc = new_page(in, x, &fresh);
    if (rc)
        return rc;
    Entry up;
    if (even) {
        int h = x->half;
        up = entry_of(page, h);
        for (int i = h + 1; i < n; ++i)
            append(fresh, entry_of(page, i));
        page.set_count(static_cast<uint16_t>(h));
    } else {
        up = entry_of(page, n - 1);
        page.set_count(static_cast<uint16_t>(n - 1));
    }
    append(fresh, e);
    up.child = page.offset();
    uint32_t fresh_offset = fresh.offset();
    if ((rc = mark_changed(in, x, page)) != 0 || (rc = mark_changed(in, x, fresh)) != 0)
        return rc;
    t->levels[level] = std::move(fresh);

    if (root) {
        PageRef top;
        if ((rc = new_page(in, x, &top)) != 0)
            return rc;
        append(top, up);
        top.set_child(1, fresh_offset);
        set_header_root(x, top.offset());
        if ((rc = mark_changed(in, x, top)) != 0)
            return rc;
        t->levels.push_back(std::move(top));
        return 0;
    }
    if ((rc = place(t, level + 1, up, true)) != 0)
        return rc;
    PageRef &parent = t->levels[level + 1];
    parent.set_child(parent.count(), fresh_offset);
    return mark_changed(in, x, parent);
}

}  // namespace

int64_t even_mode_from(uint32_t count, int half) {
    if (half <= 1)
        return 1;
    // k = ceil(log count / log half), counted exactly: the smallest power
    // of half that reaches count.
    int64_t k = 0;
    for (uint64_t power = 1; power < count; power *= static_cast<uint64_t>(half))
        ++k;
    if (k > 0)
        --k;
    return static_cast<int64_t>(count) - k * half;
}

int16_t tree_start(TreeBuild *t, Instance *in, Index *x, uint32_t count) {
    t->in = in;
    t->x = x;
    t->placed = 0;
    t->even_from = even_mode_from(count, x->half);
    t->levels.clear();
    PageRef leaf;
    int16_t rc = fetch_page(in, x, header_root(x), &leaf);
    if (rc)
        return rc;
    t->levels.push_back(std::move(leaf));
    return 0;
}

int16_t tree_add(TreeBuild *t, const unsigned char *item) {
    Entry e;
    e.child = 0;
    e.record = platform::get32(item + 4);
    std::memcpy(e.key, item + 8, t->x->key_size);
    ++t->placed;
    return place(t, 0, e, t->placed >= t->even_from);
}

int16_t tree_finish(TreeBuild *t) {
    int16_t rc = 0;
    for (PageRef &page : t->levels)
        if (page.slot && !rc)
            rc = mark_changed(t->in, t->x, page);
    t->levels.clear();
    t->x->depth = 0;
    return rc;
}

}  // namespace tess::engine
