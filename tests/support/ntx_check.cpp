/*
 * Hands the judging of an index file to the checker and builds page images for index files made by
 * hand. A header image followed by page images makes a file, each one page long, so the child and
 * root offsets given by the caller must be multiples of the page size. write_empty_ntx is the
 * smallest such file.
 */
#include "support/ntx_check.h"

#include <algorithm>
#include <cstring>

#include "support/fixtures.h"
#include "support/string_bytes.h"

namespace tess::test {
namespace {

constexpr int kPage = check::kNtxPage;

}  // namespace

NtxCheck check_ntx(const std::string &path) {
    NtxCheck out;
    // Fills only the base part of out; error is then set from the first problem.
    static_cast<check::NtxCheck &>(out) = check::verify_ntx(path);
    if (!out.problems.empty())
        out.error = out.problems.front();
    return out;
}

std::string ntx_header(const std::string &expression, int key_size, uint32_t root, uint32_t free, int decimals) {
    std::string h(kPage, '\0');
    int max = ntx_max_keys(key_size);
    put16(h, 0, 6);
    put16(h, 2, 1);
    put32(h, 4, root);
    put32(h, 8, free);
    // An item is the key plus 8 bytes: child page and record number, 4 each.
    put16(h, 12, static_cast<uint32_t>(key_size + 8));
    put16(h, 14, static_cast<uint32_t>(key_size));
    put16(h, 16, static_cast<uint32_t>(decimals));
    put16(h, 18, static_cast<uint32_t>(max));
    put16(h, 20, static_cast<uint32_t>(max / 2));
    // At most 255 bytes are copied into the zeroed page, so a zero byte always follows the
    // expression.
    std::memcpy(&h[22], expression.data(), std::min<size_t>(expression.size(), 255));
    return h;
}

std::string ntx_page(int key_size, const std::vector<NtxItem> &items, uint32_t rightmost) {
    std::string p(kPage, '\0');
    int max = ntx_max_keys(key_size);
    int item = key_size + 8;
    // Items start after the 2-byte count and max + 1 offsets of 2 bytes: a max of 50 would put
    // them at 104.
    int base = 2 * (max + 2);
    put16(p, 0, static_cast<uint32_t>(items.size()));
    for (int i = 0; i <= max; ++i)
        put16(p, static_cast<size_t>(2 + 2 * i), static_cast<uint32_t>(base + i * item));
    // One slot more than the keys is used: the item after the last key carries only the rightmost
    // child. The bound on max stops at the last slot that has an offset.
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
