// Attaching index files to an area and detaching them, the index list and
// its questions (count, names, expressions, key sizes), order selection
// and building the controlling order's key for a caller's record image.
#include <cstdio>
#include <cstring>

#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/ntx.h"
#include "engine/relations.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {

Index *controlling(Area *a) {
    if (!a || !a->order_active || a->order >= a->indexes.size())
        return nullptr;
    return a->indexes[a->order].get();
}

bool in_range(const Index *x, const unsigned char *key) {
    size_t m = x->range_length;
    if (m == 0)
        return true;
    return std::memcmp(key, x->low.data(), m) >= 0 && std::memcmp(key, x->high.data(), m) <= 0;
}

namespace {

// Two descriptors of one file in this instance each cache pages of their
// own: like programs sharing the file, each must write its changes at
// once and read again what the other changed.
void mark_coshared(Instance *in, Index *x) {
    for (auto &area : in->areas) {
        if (!area)
            continue;
        for (auto &other : area->indexes)
            if (other && other.get() != x && other->file.name == x->file.name) {
                // What the other one holds changed must be in the file
                // before this one reads it.
                if (!other->coshared)
                    flush_index(in, other.get());
                other->coshared = x->coshared = true;
            }
    }
}

}  // namespace

int16_t open_index(Instance *in, Area *a, const std::string &name, IndexPtr *out) {
    IndexPtr x(new Index);
    x->engine = in->handle;
    unsigned mode = TESS_OF_READWRITE;
    if (in->exclusive)
        mode |= TESS_OF_SHARE_EXCLUSIVE;
    else if (in->shared)
        mode |= TESS_OF_SHARE_DENY_NONE;
    x->file.open_mode = static_cast<uint16_t>(mode);
    x->exclusive_at_open = in->exclusive != 0;
    std::string qualified;
    int fd = share_open(in, name, mode, nullptr, &qualified);
    if (fd < 0) {
        msg().I = name.substr(0, 64);
        return kErrIndexOpen;
    }
    x->file.fd = fd;
    x->file.name = qualified.empty() ? name : qualified;
    stamp(in, &x->file);
    // From here on the descriptor owns the file: leaving early closes it.
    if (!read_at(in, &x->file, 0, x->header, kNtxPageSize)) {
        msg().D = index_name_for_message(x.get());
        return kErrRead;
    }
    int16_t rc = decode_header(x.get());
    if (!rc)
        rc = compile_key(in, a, x.get());
    if (rc)
        return rc;
    int64_t size = platform::file_size(use_file(in, &x->file));
    if (size < 0)
        size = 0;
    if (header_root(x.get()) + static_cast<int64_t>(kNtxPageSize) > size) {
        msg().D = index_name_for_message(x.get());
        return kErrRead;
    }
    // A file whose length is not a whole number of pages still gets its
    // new pages on page boundaries.
    x->next_page = static_cast<uint32_t>((size + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize);
    if (x->next_page < 2 * kNtxPageSize)
        x->next_page = 2 * kNtxPageSize;
    mark_coshared(in, x.get());
    *out = std::move(x);
    return 0;
}

int16_t close_index(Instance *in, Index *x) {
    int16_t rc = flush_index(in, x);
    // Its pages and header are in the file: it no longer lags on our
    // account.  A close that could not write them leaves the count.
    if (!rc)
        rc = end_unfinished(in, x);
    forget_pages(in, x);
    close_file(&x->file);
    x->depth = 0;
    return rc;
}

int16_t detach_indexes(Instance *in, Area *a) {
    release_from_parent(in, a);
    int16_t rc = flush(in, a);
    for (auto &x : a->indexes) {
        int16_t cc = x ? close_index(in, x.get()) : 0;
        if (!rc)
            rc = cc;
    }
    a->indexes.clear();
    a->indexes_open = false;
    a->order_active = false;
    a->order = 0;
    return rc;
}

int16_t reopen_indexes(Instance *in, Area *a) {
    for (auto &x : a->indexes) {
        IndexPtr old = std::move(x);
        IndexPtr fresh;
        int16_t rc = open_index(in, a, old->file.name, &fresh);
        if (rc) {
            // The list cannot be trusted in part: the area goes on in
            // natural order.
            detach_indexes(in, a);
            return rc;
        }
        fresh->range_length = old->range_length;
        fresh->low = std::move(old->low);
        fresh->high = std::move(old->high);
        x = std::move(fresh);
    }
    return 0;
}

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

namespace {

// The index names of a list: blank-separated, each cut to 63 characters,
// with the default extension and the name-to-path list applied.
std::vector<std::string> index_names(uint16_t engine, const char *list) {
    std::vector<std::string> names;
    if (!list)
        return names;
    const char *p = list;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char *start = p;
        while (*p && *p != ' ')
            ++p;
        if (p == start)
            continue;
        std::string name(start, static_cast<size_t>(std::min<ptrdiff_t>(p - start, 63)));
        std::string lookup = platform::with_default_extension(name, ".ntx");
        if (lookup.size() <= 64) {
            char buf[65];
            std::snprintf(buf, sizeof buf, "%s", lookup.c_str());
            if (DBGETPATHDLL(engine, buf))
                lookup = buf;
        }
        names.push_back(lookup);
    }
    return names;
}

Index *index_at(Area *a, int16_t n) {
    if (!a || n < 0 || static_cast<size_t>(n) >= a->indexes.size())
        return nullptr;
    return a->indexes[static_cast<size_t>(n)].get();
}

void copy_out(char *out, const std::string &text, size_t max) {
    if (!out)
        return;
    size_t n = std::min(text.size(), max);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

extern "C" {

TESS_API int16_t DBUSEINDEXDLL(uint16_t engine, const char *list) {
    return enter_result(engine, {kFnUseIndex, Needs::Area}, [&](Call &c) -> int16_t {
        Instance *in = c.in;
        Area *a = c.a;
        if (int16_t rc = detach_indexes(in, a))
            return rc;
        std::vector<std::string> names = index_names(engine, list);
        if (!names.empty()) {
            a->indexes_open = true;
            a->order_active = true;
            a->order = 0;
            for (const std::string &name : names) {
                IndexPtr x;
                if (int16_t rc = open_index(in, a, name, &x)) {
                    detach_indexes(in, a);
                    return rc;
                }
                a->indexes.push_back(std::move(x));
            }
        }
        return go_top(in, a);
    });
}

TESS_API int16_t DBINDEXCOUNTDLL(uint16_t engine) {
    return enter<int16_t>(engine, kInquiry, -1, [](Call &c) -> int16_t {
        Area *a = current_area(c.in);
        return a ? static_cast<int16_t>(a->indexes.size()) : -1;
    });
}

TESS_API int16_t DBINDEXNAMEDLL(uint16_t engine, int16_t index, char *name65) {
    return enter<int16_t>(engine, {kNoFunction, Needs::Nothing, false}, 0, [&](Call &c) -> int16_t {
        Index *x = index_at(current_area(c.in), index);
        copy_out(name65, x ? x->file.name : std::string(), 64);
        return 0;
    });
}

TESS_API int16_t DBINDEXEXPRDLL(uint16_t engine, int16_t index, char *expr257) {
    return enter<int16_t>(engine, {kNoFunction, Needs::Nothing, false}, 0, [&](Call &c) -> int16_t {
        Index *x = index_at(current_area(c.in), index);
        std::string text;
        if (x) {
            const char *p = reinterpret_cast<const char *>(x->header + 22);
            text.assign(p, strnlen(p, kNtxExprSize));
        }
        copy_out(expr257, text, 256);
        return 0;
    });
}

TESS_API int16_t DBKEYSIZEDLL(uint16_t engine, int16_t index) {
    return enter<int16_t>(engine, kInquiry, -1, [&](Call &c) -> int16_t {
        Area *a = current_area(c.in);
        if (!a)
            return -1;
        Index *x = index_at(a, index);
        return x ? static_cast<int16_t>(x->key_size) : 0;
    });
}

TESS_API int16_t DBSETORDERDLL(uint16_t engine, int16_t index) {
    return enter<int16_t>(engine, {kFnSetOrder, Needs::Area}, -1, [&](Call &c) -> int16_t {
        Instance *in = c.in;
        Area *a = c.a;
        int16_t previous = a->order_active ? static_cast<int16_t>(a->order) : -1;
        if (int16_t rc = flush(in, a))
            return c.fail(rc, previous);
        if (index == -1) {
            a->order_active = false;
        } else if (index < 0 || static_cast<size_t>(index) >= a->indexes.size()) {
            msg().L = index;
            msg().D = table_name_for_message(a);
            return c.fail(kErrOrderNumber, previous);
        } else {
            a->order_active = true;
            a->order = static_cast<uint8_t>(index);
        }
        if (int16_t rc = go_top(in, a))
            c.fail(rc);
        return previous;
    });
}

TESS_API int16_t DBGETORDERDLL(uint16_t engine) {
    // -2: no table in the current area (or no instance).
    return enter<int16_t>(engine, kInquiry, -2, [](Call &c) -> int16_t {
        Area *a = current_area(c.in);
        if (!a)
            return -2;
        return a->order_active ? static_cast<int16_t>(a->order) : -1;
    });
}

TESS_API int16_t DBBUILDKEYDLL(uint16_t engine, const char *image, int16_t terminated, char *out) {
    return enter<int16_t>(engine, {kFnBuildKey, Needs::Area}, 0, [&](Call &c) -> int16_t {
        Index *x = controlling(c.a);
        if (!x) {
            msg().D = table_name_for_message(c.a);
            return c.fail(kErrNotIndexed, int16_t{0});
        }
        if (!image || !out)
            return 0;
        unsigned char key[kNtxMaxKeySize];
        if (int16_t rc = build_key(c.in, c.a, x, image, terminated != 0, key))
            return c.fail(rc, int16_t{0});
        std::memcpy(out, key, x->key_size);
        out[x->key_size] = '\0';
        return static_cast<int16_t>(x->key_size);
    });
}

}  // extern "C"
