// The 16-bit handles of the exported interface.  A handle is only a name
// for an object owned elsewhere; the table remembers what kind of object
// it names so that a handle of one kind passed where another is expected
// is refused instead of being cast to the wrong type.
//
// Fresh numbers are handed out first and released ones only when the
// 65535 numbers are used up, oldest release first: a caller that keeps a
// stale handle then finds nothing (or a different kind) for as long as
// possible instead of somebody else's new object.

#include <deque>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace tess::platform {
namespace {

constexpr uint32_t kMaxHandles = 65535;

struct HandleSlot {
    void *object = nullptr;  // the registered object; null when free
    HandleKind kind{};       // what the object is
    bool live = false;       // registered and not yet released
};

struct HandleTable {
    std::mutex lock;
    // slots[h - 1] describes handle h; it grows up to kMaxHandles.
    std::vector<HandleSlot> slots;
    // Released numbers, oldest first, waiting to be reused.
    std::deque<uint16_t> released;
};

HandleTable &table() {
    static HandleTable t;
    return t;
}

}  // namespace

uint16_t handle_new(HandleKind kind, void *p) {
    HandleTable &t = table();
    std::lock_guard guard(t.lock);
    uint16_t h = 0;
    if (t.slots.size() < kMaxHandles) {
        t.slots.emplace_back();
        h = static_cast<uint16_t>(t.slots.size());
    } else if (!t.released.empty()) {
        h = t.released.front();
        t.released.pop_front();
    } else {
        return 0;
    }
    HandleSlot &slot = t.slots[h - 1];
    slot.object = p;
    slot.kind = kind;
    slot.live = true;
    return h;
}

void *handle_get(uint16_t h, HandleKind kind) {
    HandleTable &t = table();
    std::lock_guard guard(t.lock);
    if (h == 0 || h > t.slots.size())
        return nullptr;
    const HandleSlot &slot = t.slots[h - 1];
    if (!slot.live || slot.kind != kind)
        return nullptr;
    return slot.object;
}

void handle_release(uint16_t h) {
    HandleTable &t = table();
    std::lock_guard guard(t.lock);
    if (h == 0 || h > t.slots.size())
        return;
    HandleSlot &slot = t.slots[h - 1];
    // Releasing twice must not put the number in the queue twice, or two
    // later objects would share it.
    if (!slot.live)
        return;
    slot = HandleSlot{};
    t.released.push_back(h);
}

}  // namespace tess::platform
