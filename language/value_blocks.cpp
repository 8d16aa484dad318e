#include "language/value_blocks.h"

#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>

#include "language/recovery.h"
#include "platform/platform.h"

namespace tess::lang {

namespace {

// Other parts of the library register blocks of their own under the same
// handle kind; a handle a host passes in is taken for a value block only
// when it was made here.
// Both sets live as long as the process: an environment freed by an
// exit handler still finds its blocks after static objects are gone.
std::unordered_set<uint16_t> &value_handles() {
    static auto *handles = new std::unordered_set<uint16_t>;
    return *handles;
}

// Blocks freed by their owner while value items still refer to them.
std::unordered_set<uint16_t> &orphans() {
    static auto *handles = new std::unordered_set<uint16_t>;
    return *handles;
}

void destroy(uint16_t h, ValueBlock *b) {
    value_handles().erase(h);
    orphans().erase(h);
    platform::handle_release(h);
    std::vector<TessElement> elements = std::move(b->elements);
    delete b;
    // The elements go after their array, so that an element that is still
    // referred to is orphaned on its own.
    for (TessElement &e : elements)
        block_free(e.memory);
}

uint16_t register_block(std::unique_ptr<ValueBlock> b) {
    value_handles().reserve(value_handles().size() + 1);
    uint16_t h = platform::handle_new(platform::HandleKind::Block, b.get());
    if (!h)
        raise(engine::kErrNoMemory);
    value_handles().insert(h);
    b.release();
    return h;
}

}  // namespace

uint16_t block_new(size_t n) {
    try {
        auto b = std::make_unique<ValueBlock>();
        b->bytes.assign(n, 0);
        return register_block(std::move(b));
    } catch (const std::bad_alloc &) {
        raise(engine::kErrNoMemory);
    }
}

uint16_t block_new_array(size_t n) {
    try {
        auto b = std::make_unique<ValueBlock>();
        b->array = true;
        b->elements.assign(n, TessElement{'C', nullptr, 0, 0, 0});
        return register_block(std::move(b));
    } catch (const std::bad_alloc &) {
        raise(engine::kErrNoMemory);
    }
}

ValueBlock *block_of(uint16_t h) {
    if (!h || !value_handles().count(h))
        return nullptr;
    return platform::handle_as<ValueBlock>(h, platform::HandleKind::Block);
}

char *block_data(uint16_t h) {
    ValueBlock *b = block_of(h);
    if (!b)
        return nullptr;
    if (b->array)
        return reinterpret_cast<char *>(b->elements.data());
    return b->bytes.data();
}

char *block_lock(uint16_t h) {
    ValueBlock *b = block_of(h);
    if (!b)
        return nullptr;
    ++b->locks;
    return block_data(h);
}

void block_unlock(uint16_t h) {
    if (ValueBlock *b = block_of(h); b && b->locks > 0)
        --b->locks;
}

void block_free(uint16_t h) {
    ValueBlock *b = block_of(h);
    if (!b || b->orphan)
        return;
    b->locks = 0;
    if (b->refs > 0) {
        // Its elements stay with it: an item may still index into it.
        b->orphan = true;
        orphans().insert(h);
        return;
    }
    destroy(h, b);
}

void block_add_ref(uint16_t h) {
    if (ValueBlock *b = block_of(h))
        ++b->refs;
}

void block_release_ref(uint16_t h) {
    ValueBlock *b = block_of(h);
    if (!b || b->refs <= 0)
        return;
    if (--b->refs == 0 && b->orphan)
        destroy(h, b);
}

void block_release_all(uint16_t h) {
    ValueBlock *b = block_of(h);
    if (!b)
        return;
    b->locks = 0;
    b->refs = 0;
    for (TessElement &e : b->elements)
        block_release_all(e.memory);
}

void purge_orphans() {
    while (!orphans().empty()) {
        uint16_t h = *orphans().begin();
        ValueBlock *b = block_of(h);
        if (!b) {
            orphans().erase(h);
            continue;
        }
        b->refs = 0;
        destroy(h, b);
    }
}

uint16_t value_dup(char type, long length, const char *data, uint16_t memory) {
    if (length <= 0)
        return 0;
    if (type != 'V') {
        const char *src = memory ? block_data(memory) : data;
        uint16_t h = block_new(static_cast<size_t>(length));
        if (src)
            std::memcpy(block_data(h), src, static_cast<size_t>(length));
        return h;
    }
    const TessElement *src = memory ? reinterpret_cast<const TessElement *>(block_data(memory))
                                    : reinterpret_cast<const TessElement *>(data);
    uint16_t h = block_new_array(static_cast<size_t>(length));
    if (!src)
        return h;
    try {
        for (long i = 0; i < length; ++i) {
            // Re-read the destination each time: a nested copy may run out
            // of memory, and the half-built array must then be freed whole.
            TessElement copy = src[i];
            copy.memory = value_dup(src[i].type, src[i].length, src[i].data, src[i].memory);
            copy.data = block_data(copy.memory);
            block_of(h)->elements[static_cast<size_t>(i)] = copy;
        }
    } catch (...) {
        block_free(h);
        throw;
    }
    return h;
}

}  // namespace tess::lang
