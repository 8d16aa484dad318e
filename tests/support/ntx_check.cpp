#include "support/ntx_check.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "support/fixtures.h"
#include "support/string_bytes.h"

namespace tess::test {
namespace {

constexpr int kPage = 1024;

struct Walker {
    const std::string &file;
    NtxCheck &out;
    std::set<uint32_t> seen;
    int leaf_depth = -1;
    bool have_last = false;
    NtxEntry last;

    bool fail(const std::string &what) {
        if (out.error.empty())
            out.error = what;
        return false;
    }

    bool page_ok(uint32_t offset) {
        if (offset == 0 || offset % kPage != 0 || offset + kPage > file.size())
            return fail("page offset " + std::to_string(offset) + " outside the file or not on a page");
        return true;
    }

    bool visit(uint32_t offset, int level) {
        if (!page_ok(offset))
            return false;
        if (level >= 16)
            return fail("tree deeper than 16 levels");
        if (!seen.insert(offset).second)
            return fail("page " + std::to_string(offset) + " reached twice");
        ++out.tree_pages;
        const std::string page = file.substr(offset, kPage);
        int n = u16(page, 0);
        int max = out.max;
        int item = out.key_size + 8;
        if (n > max)
            return fail("page " + std::to_string(offset) + " holds " + std::to_string(n) + " keys");
        bool root = offset == out.root;
        if (!root && n < out.half)
            return fail("page " + std::to_string(offset) + " below half: " + std::to_string(n));
        int base = 2 * (max + 2);
        std::set<int> slots;
        std::vector<int> at(static_cast<size_t>(max) + 1);
        for (int i = 0; i <= max; ++i) {
            int off = u16(page, static_cast<size_t>(2 + 2 * i));
            if (off < base || (off - base) % item != 0 || off + item > kPage || !slots.insert(off).second)
                return fail("page " + std::to_string(offset) + " has a bad offset table");
            at[static_cast<size_t>(i)] = off;
        }
        auto child = [&](int i) { return u32(page, static_cast<size_t>(at[static_cast<size_t>(i)])); };
        bool leaf = child(0) == 0;
        for (int i = 0; i <= n; ++i)
            if ((child(i) == 0) != leaf)
                return fail("page " + std::to_string(offset) + " mixes leaf and inner items");
        // Readers of the format take a record number in the rightmost
        // item of an inner page for an entry.
        if (u32(page, static_cast<size_t>(at[static_cast<size_t>(n)]) + 4) != 0)
            return fail("page " + std::to_string(offset) + " has a record number in its rightmost item");
        if (root && n == 0 && !leaf)
            return fail("root without keys has a child");
        if (leaf) {
            if (leaf_depth < 0)
                leaf_depth = level;
            else if (leaf_depth != level)
                return fail("leaves at different depths");
        }
        for (int i = 0; i <= n; ++i) {
            if (!leaf && !visit(child(i), level + 1))
                return false;
            if (i == n)
                break;
            NtxEntry e;
            size_t p = static_cast<size_t>(at[static_cast<size_t>(i)]);
            e.record = u32(page, p + 4);
            e.key = page.substr(p + 8, static_cast<size_t>(out.key_size));
            if (e.record == 0)
                return fail("entry with record number 0");
            if (have_last) {
                int c = std::memcmp(last.key.data(), e.key.data(), e.key.size());
                if (c > 0 || (c == 0 && last.record >= e.record))
                    return fail("entries out of order at record " + std::to_string(e.record));
            }
            last = e;
            have_last = true;
            if (root)
                out.root_keys.push_back(e.key);
            out.entries.push_back(e);
        }
        return true;
    }
};

}  // namespace

int ntx_max_keys(int key_size) { return (1016 / (key_size + 10) - 1) & ~1; }

NtxCheck check_ntx(const std::string &path) {
    NtxCheck out;
    std::string file = read_file(path);
    if (file.size() < 2 * kPage || file.size() % kPage != 0) {
        out.error = "file of " + std::to_string(file.size()) + " bytes is not whole pages";
        return out;
    }
    out.counter = u16(file, 2);
    out.root = u32(file, 4);
    uint32_t free = u32(file, 8);
    int item = u16(file, 12);
    out.key_size = u16(file, 14);
    out.max = u16(file, 18);
    out.half = u16(file, 20);
    out.expression = std::string(file.c_str() + 22, strnlen(file.c_str() + 22, 256));
    if (out.key_size < 1 || out.key_size > 256 || item != out.key_size + 8 || out.max != ntx_max_keys(out.key_size) ||
        out.half != out.max / 2) {
        out.error = "header sizes disagree";
        return out;
    }
    Walker w{file, out, {}, -1, false, {}};
    if (!w.visit(out.root, 0))
        return out;
    out.depth = w.leaf_depth + 1;
    std::set<uint32_t> freed;
    for (uint32_t f = free; f != 0;) {
        if (!w.page_ok(f))
            return out;
        if (w.seen.count(f) || !freed.insert(f).second) {
            out.error = "free page " + std::to_string(f) + " in the tree or listed twice";
            return out;
        }
        ++out.free_pages;
        std::string page = file.substr(f, kPage);
        f = u32(page, u16(page, 2));
    }
    int pages = static_cast<int>(file.size() / kPage) - 1;
    if (out.tree_pages + out.free_pages != pages)
        out.error = "pages lost: " + std::to_string(pages) + " in the file, " + std::to_string(out.tree_pages) +
                    " in the tree, " + std::to_string(out.free_pages) + " free";
    return out;
}

std::string ntx_header(const std::string &expression, int key_size, uint32_t root, uint32_t free, int decimals) {
    std::string h(kPage, '\0');
    int max = ntx_max_keys(key_size);
    put16(h, 0, 6);
    put16(h, 2, 1);
    put32(h, 4, root);
    put32(h, 8, free);
    put16(h, 12, static_cast<uint32_t>(key_size + 8));
    put16(h, 14, static_cast<uint32_t>(key_size));
    put16(h, 16, static_cast<uint32_t>(decimals));
    put16(h, 18, static_cast<uint32_t>(max));
    put16(h, 20, static_cast<uint32_t>(max / 2));
    std::memcpy(&h[22], expression.data(), std::min<size_t>(expression.size(), 255));
    return h;
}

std::string ntx_page(int key_size, const std::vector<NtxItem> &items, uint32_t rightmost) {
    std::string p(kPage, '\0');
    int max = ntx_max_keys(key_size);
    int item = key_size + 8;
    int base = 2 * (max + 2);
    put16(p, 0, static_cast<uint32_t>(items.size()));
    for (int i = 0; i <= max; ++i)
        put16(p, static_cast<size_t>(2 + 2 * i), static_cast<uint32_t>(base + i * item));
    for (size_t i = 0; i <= items.size() && i <= static_cast<size_t>(max); ++i) {
        size_t at = static_cast<size_t>(base) + i * static_cast<size_t>(item);
        if (i == items.size()) {
            put32(p, at, rightmost);
            break;
        }
        put32(p, at, items[i].child);
        put32(p, at + 4, items[i].record);
        std::string key = items[i].key;
        key.resize(static_cast<size_t>(key_size), ' ');
        std::memcpy(&p[at + 8], key.data(), key.size());
    }
    return p;
}

void write_empty_ntx(const std::string &path, const std::string &expression, int key_size, int decimals) {
    write_file(path, ntx_header(expression, key_size, kPage, 0, decimals) + ntx_page(key_size, {}));
}

}  // namespace tess::test
