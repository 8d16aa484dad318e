// The walk of an index file: the header first, then the tree from the
// root (depth first, in key order), then the free list, then every page
// of the file accounted for.
#include "tools/check/ntx_verify.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/byte_order.h"
#include "tools/check/file_bytes.h"

namespace tess::check {
namespace {

using platform::get16;
using platform::get32;

// The header's fields by offset (the drawing in engine/ntx_pages.cpp).
constexpr int kCounterAt = 2;
constexpr int kRootAt = 4;
constexpr int kFreeAt = 8;
constexpr int kItemSizeAt = 12;
constexpr int kKeySizeAt = 14;
constexpr int kDecimalsAt = 16;
constexpr int kMaxAt = 18;
constexpr int kHalfAt = 20;
constexpr int kExpressionAt = 22;
constexpr int kExpressionSize = 256;
// The count of unfinished updates: its tag, then the count.
constexpr int kUnfinishedAt = 1016;
constexpr unsigned char kUnfinishedTag[2] = {'T', 'U'};
// An item: child page offset, record number, key.
constexpr int kItemRecordAt = 4;
constexpr int kItemKeyAt = 8;

// Takes an unsigned 64-bit value so that counts, offsets and file sizes share one helper. A
// negative value would print as a huge number.
std::string number(uint64_t n) { return std::to_string(n); }

// The header's sizes: false (with the problem added) when the pages
// cannot be laid out from them.
bool sizes_agree(NtxCheck &out, int item, const NtxRules &rules) {
    // Adds the problem and returns false in one statement. The first mismatch ends the checks,
    // since the later ones compute with the sizes tested before them.
    auto bad = [&](const std::string &what) {
        out.problems.push_back("header: " + what);
        return false;
    };
    if (out.key_size < 1 || out.key_size > kNtxMaxKeySize)
        return bad("key size " + number(out.key_size) + " outside 1 to " + number(kNtxMaxKeySize));
    // The 8 bytes are the child offset and the record number ahead of the key, so key size 10
    // needs item size 18. The walk computes item sizes from the key size, which is only right when
    // the two agree.
    if (item != out.key_size + 8)
        return bad("item size " + number(item) + ", but key size " + number(out.key_size) + " needs " +
                   number(out.key_size + 8));
    if (rules.exact_maximum) {
        int max = ntx_max_keys(out.key_size);
        if (out.max != max)
            return bad("maximum of " + number(out.max) + " keys per page, but key size " + number(out.key_size) +
                       " gives " + number(max));
        if (out.half != max / 2)
            return bad("half of " + number(out.half) + ", but the maximum " + number(max) + " gives " +
                       number(max / 2));
        return true;
    }
    // A page holds a 2-byte count, max + 1 offsets of 2 bytes and max + 1 items, one more than the
    // keys because the rightmost child needs an item too. For key size 10 and a maximum of 48 that
    // is 49 * 18 + 2 * 50 = 982 bytes, within the 1024.
    if (out.max < 2 || (out.max + 1) * item + 2 * (out.max + 2) > kNtxPage)
        return bad("maximum of " + number(out.max) + " keys per page does not fit a page of key size " +
                   number(out.key_size));
    if (out.half < 1 || out.half > out.max / 2)
        return bad("half of " + number(out.half) + " outside 1 to " + number(out.max / 2));
    return true;
}

// The depth-first walk and the state its recursion shares. visit, judge and descend call one
// another: judge reads a page and hands each child to descend, which refuses bad pointers and
// passes the rest to visit. The last entry and the leaf depth carry over from page to page, so
// order and balance are checked across the whole tree. The object is built by position in
// verify_ntx, so a new or moved field must be matched there.
struct Walker {
    const FileBytes &file;
    NtxCheck &out;
    uint64_t pages_in_file;      // whole pages, the header included
    std::set<uint32_t> seen;     // pages of the tree reached so far
    std::vector<uint32_t> path;  // the pages from the root down to the current one
    int leaf_depth = -1;
    bool have_last = false;
    NtxEntry last;
    bool sound = true;  // no problem found in the tree

    void problem(uint32_t page, const std::string &what) {
        sound = false;
        out.problems.push_back(page_name(page) + ": " + what);
    }

    // A page of the file other than the header.
    bool is_page(uint32_t offset) const {
        // The division drops a partial last page: in a file of 2500 bytes pages_in_file is 2, so
        // offset 1024 is accepted and 2048 is not.
        return offset != 0 && offset % kNtxPage == 0 && offset / kNtxPage < pages_in_file;
    }

    // The child at a position of parent, reached from there.
    void descend(uint32_t parent, int position, uint32_t child, int level) {
        if (!is_page(child)) {
            problem(parent, "child at position " + number(position) + " points to offset " + number(child) +
                                ", not a page of the file");
            return;
        }
        // This has to come before the test of seen. A page on the current path is in seen as well,
        // and would otherwise be reported as reached twice rather than as a cycle.
        if (std::find(path.begin(), path.end(), child) != path.end()) {
            problem(parent,
                    "child at position " + number(position) + " leads back to " + page_name(child) + ": a cycle");
            return;
        }
        if (seen.count(child)) {
            problem(child, "reached twice (again from " + page_name(parent) + ")");
            return;
        }
        // The root is level 0, so levels 0 to 15 are visited. This also bounds the recursion,
        // where each call of judge keeps a whole page on the stack.
        if (level >= kNtxMaxDepth) {
            problem(parent, "tree deeper than " + number(kNtxMaxDepth) + " levels");
            return;
        }
        visit(child, level);
    }

    // Marks the page before judging it, so that a pointer back to it from below is caught. Every
    // return from judge comes back here, which keeps path matched to the recursion.
    void visit(uint32_t offset, int level) {
        seen.insert(offset);
        path.push_back(offset);
        ++out.tree_pages;
        judge(offset, level);
        path.pop_back();
    }

    // Checks one page and walks its subtree. Faults that make the items unreadable end the page at
    // once. Others, such as too few keys, are noted and the walk goes on, so one run reports as
    // much as it can.
    void judge(uint32_t offset, int level) {
        unsigned char page[kNtxPage];
        if (!file.read(offset, page, sizeof page)) {
            problem(offset, "cannot be read");
            return;
        }
        const int n = get16(page);
        const int max = out.max;
        const int item = out.key_size + 8;
        const bool root = offset == out.root;
        if (n > max) {
            problem(offset, "holds " + number(n) + " keys, more than the maximum " + number(max));
            return;
        }
        // The root may hold fewer keys than half, even none when it is a leaf.
        if (!root && n < out.half)
            problem(offset, "holds " + number(n) + " keys, fewer than the least fill " + number(out.half));
        // The offset table must be a permutation of the slots: anything
        // else would let two positions share an item or lead outside.
        const int base = 2 * (max + 2);
        // One slot offset per item position, filled for all max + 1 positions and not just the n +
        // 1 in use. As n is at most max, the lookups below stay inside the vector.
        std::vector<int> at(static_cast<size_t>(max) + 1);
        std::set<int> slots;
        for (int i = 0; i <= max; ++i) {
            int off = get16(page + 2 + 2 * i);
            // An offset must lie on the item grid that starts after the table, end inside the page
            // and not have been used by an earlier position. With key size 10 and a maximum of 48
            // the grid starts at 100 and runs 100, 118, 136; an offset of 110 is refused.
            if (off < base || (off - base) % item != 0 || off + item > kNtxPage || !slots.insert(off).second) {
                problem(offset, "item offset table is not a permutation of the slots (position " + number(i) + ")");
                return;
            }
            at[static_cast<size_t>(i)] = off;
        }
        auto child = [&](int i) { return get32(page + at[static_cast<size_t>(i)]); };
        auto record = [&](int i) { return get32(page + at[static_cast<size_t>(i)] + kItemRecordAt); };
        // The first child decides what the page is, and the loop below holds the other positions
        // up to n to the same answer.
        const bool leaf = child(0) == 0;
        for (int i = 0; i <= n; ++i)
            if ((child(i) == 0) != leaf) {
                problem(offset, "mixes leaf and inner items (position " + number(i) + ")");
                return;
            }
        // Readers of the format take a record number in the rightmost
        // item for an entry.
        if (record(n) != 0)
            problem(offset, "record number " + number(record(n)) + " in the rightmost item");
        if (root && n == 0 && !leaf) {
            problem(offset, "root without keys has a child");
            return;
        }
        if (leaf) {
            // The first leaf reached sets the depth that later leaves are compared with.
            if (leaf_depth < 0)
                leaf_depth = level;
            else if (leaf_depth != level)
                problem(offset,
                        "leaf at depth " + number(level + 1) + ", other leaves at depth " + number(leaf_depth + 1));
        }
        // In-order walk: the child at position i holds the keys before entry i, so it is visited
        // first. Position n has a child but no entry, hence the break after descend.
        for (int i = 0; i <= n; ++i) {
            if (!leaf)
                descend(offset, i, child(i), level + 1);
            if (i == n)
                break;
            NtxEntry e;
            e.record = record(i);
            e.key.assign(reinterpret_cast<const char *>(page + at[static_cast<size_t>(i)] + kItemKeyAt),
                         static_cast<size_t>(out.key_size));
            e.page = offset;
            if (e.record == 0)
                problem(offset, "entry at position " + number(i) + " has record number 0");
            if (have_last) {
                // The key bytes compare as unsigned values, and equal keys must have rising record
                // numbers: record 3 after record 5 under the same key is a problem. The last entry
                // may come from another page, so this also checks separators against their
                // subtrees.
                int c = std::memcmp(last.key.data(), e.key.data(), e.key.size());
                if (c > 0 || (c == 0 && last.record >= e.record))
                    problem(offset, "key out of order: '" + shown(e.key) + "' (record " + number(e.record) +
                                        ") after '" + shown(last.key) + "' (record " + number(last.record) + ")");
            }
            // Taken even when the entry was out of order, so the next one is compared with its
            // direct neighbour. The copies into last and root_keys must come before the move into
            // entries, which empties the key.
            last = e;
            have_last = true;
            if (root)
                out.root_keys.push_back(e.key);
            out.entries.push_back(std::move(e));
        }
    }
};

}  // namespace

// Each key costs its item of key size + 8 bytes and a 2-byte offset. One item is taken off for the
// rightmost child, and clearing the low bit makes the result even, so that half is exact. Key size
// 10 gives 1016 / 20 = 50, then 49, then 48; key size 256 gives 3, then 2.
int ntx_max_keys(int key_size) { return (1016 / (key_size + 10) - 1) & ~1; }

std::string page_name(uint32_t offset) {
    if (offset % kNtxPage == 0)
        return "page " + number(offset / kNtxPage);
    return "offset " + number(offset);
}

NtxCheck verify_ntx(const std::string &path, const NtxRules &rules) {
    NtxCheck out;
    FileBytes file;
    if (!file.open(path)) {
        out.problems.push_back("cannot be opened: " + file.error());
        return out;
    }
    unsigned char h[kNtxPage];
    // Nothing can be judged without a header and one more page for the root, so this ends the
    // check. A ragged file size further on is only noted.
    if (file.size() < 2 * kNtxPage || !file.read(0, h, sizeof h)) {
        out.problems.push_back("file of " + number(file.size()) + " bytes is too short for a header and a root page");
        return out;
    }
    if (file.size() % kNtxPage != 0)
        out.problems.push_back("file of " + number(file.size()) + " bytes is not whole pages");
    out.counter = get16(h + kCounterAt);
    // Without the tag the two bytes after it are not taken as a count, and unfinished stays 0.
    if (h[kUnfinishedAt] == kUnfinishedTag[0] && h[kUnfinishedAt + 1] == kUnfinishedTag[1])
        out.unfinished = get16(h + kUnfinishedAt + 2);
    out.root = get32(h + kRootAt);
    const uint32_t free = get32(h + kFreeAt);
    const int item = get16(h + kItemSizeAt);
    out.key_size = get16(h + kKeySizeAt);
    out.decimals = get16(h + kDecimalsAt);
    out.max = get16(h + kMaxAt);
    out.half = get16(h + kHalfAt);
    const char *text = reinterpret_cast<const char *>(h + kExpressionAt);
    size_t length = strnlen(text, kExpressionSize);
    out.expression.assign(text, length);
    if (length == kExpressionSize)
        out.problems.push_back("header: key expression not ended by a NUL");
    else if (length == 0)
        out.problems.push_back("header: no key expression");
    if (!sizes_agree(out, item, rules))
        return out;

    // The initialisers follow the order of Walker's fields: empty seen and path, no leaf depth
    // yet, no last entry, and a tree taken as sound until a problem is found.
    Walker w{file, out, file.size() / kNtxPage, {}, {}, -1, false, {}, true};
    if (!w.is_page(out.root)) {
        out.problems.push_back("header: root offset " + number(out.root) + " is not a page of the file");
        return out;
    }
    out.walked = true;
    w.visit(out.root, 0);
    // Gives 0 when the walk reached no leaf, as leaf_depth is then still -1.
    out.depth = w.leaf_depth + 1;

    std::set<uint32_t> freed;
    uint32_t from = 0;  // the header
    for (uint32_t f = free; f != 0;) {
        std::string where = from ? page_name(from) : std::string("header");
        if (!w.is_page(f)) {
            // Cleared by hand, because problem() names a page and this link may start in the
            // header. A broken free list also turns off the search for lost pages below, which
            // would otherwise name each page behind the break.
            w.sound = false;
            out.problems.push_back(where + ": free list leads to offset " + number(f) + ", not a page of the file");
            break;
        }
        // The tree walk has to be finished by now, since seen must hold all the pages it could
        // reach.
        if (w.seen.count(f)) {
            w.problem(f, "on the free list (after " + where + ") and in the tree");
            break;
        }
        if (!freed.insert(f).second) {
            w.problem(f, "on the free list twice (again after " + where + "): a cycle");
            break;
        }
        ++out.free_pages;
        unsigned char page[kNtxPage];
        if (!file.read(f, page, sizeof page)) {
            w.problem(f, "cannot be read");
            break;
        }
        // The next free page is the child pointer of item position 0.
        int first = get16(page + 2);
        // The offset comes from the file, so it is checked before the 4-byte pointer is read
        // through it.
        if (first + 4 > kNtxPage) {
            w.problem(f, "free page whose first item lies outside it");
            break;
        }
        from = f;
        f = get32(page + first);
    }
    // Pages neither in the tree nor free are lost space; only worth naming
    // when the tree itself is sound, since a damaged tree loses its
    // subtrees anyway.
    if (w.sound)
        for (uint32_t p = 1; p < w.pages_in_file; ++p) {
            uint32_t offset = p * kNtxPage;
            if (!w.seen.count(offset) && !freed.count(offset))
                out.problems.push_back(page_name(offset) + ": neither in the tree nor on the free list");
        }
    return out;
}

// Keeps pointers into index.entries, so the index must outlive the matcher and its entries must
// not change meanwhile. Entries with record number 0 are left out, as the walk has already
// reported them.
EntryMatcher::EntryMatcher(const NtxCheck &index, uint32_t records) : records_(records) {
    for (const NtxEntry &e : index.entries)
        if (e.record != 0)
            by_record_.push_back(&e);
    // Stable: a record's entries stay in the order the walk met them.
    std::stable_sort(by_record_.begin(), by_record_.end(),
                     [](const NtxEntry *a, const NtxEntry *b) { return a->record < b->record; });
}

// A single forward pass: next_ never moves back, so a record asked for out of order finds nothing.
// Entries passed over on the way are dropped without a report.
std::vector<const NtxEntry *> EntryMatcher::take(uint32_t record) {
    while (next_ < by_record_.size() && by_record_[next_]->record < record)
        ++next_;
    std::vector<const NtxEntry *> out;
    while (next_ < by_record_.size() && by_record_[next_]->record == record)
        out.push_back(by_record_[next_++]);
    return out;
}

void EntryMatcher::expect(uint32_t record, const std::string &key, std::vector<std::string> &problems) {
    std::vector<const NtxEntry *> found = take(record);
    if (found.empty()) {
        problems.push_back("record " + number(record) + " has no entry (its key '" + shown(key) + "')");
        return;
    }
    // Only the first entry's key is compared. Further ones are reported as extra entries whatever
    // key they hold.
    if (found[0]->key != key)
        problems.push_back(page_name(found[0]->page) + ": entry for record " + number(record) + " holds key '" +
                           shown(found[0]->key) + "', the record's key is '" + shown(key) + "'");
    for (size_t i = 1; i < found.size(); ++i)
        problems.push_back(page_name(found[i]->page) + ": a second entry for record " + number(record) +
                           " (the first on " + page_name(found[0]->page) + ")");
}

// Consumes the record's entries unjudged.
void EntryMatcher::skip(uint32_t record) { take(record); }

void EntryMatcher::finish(std::vector<std::string> &problems) {
    // Entries up to the last record belong to records within the table, so they are passed over
    // and what remains points beyond it.
    while (next_ < by_record_.size() && by_record_[next_]->record <= records_)
        ++next_;
    for (; next_ < by_record_.size(); ++next_)
        problems.push_back(page_name(by_record_[next_]->page) + ": entry for record " +
                           number(by_record_[next_]->record) + ", beyond the table's " + number(records_) + " records");
}

}  // namespace tess::check
