// The 16-bit handles of the exported interface.  A handle is only a name
// for an object owned elsewhere; the table remembers what kind of object
// it names so that a handle of one kind passed where another is expected
// is refused instead of being cast to the wrong type.
//
// Fresh numbers are handed out first and released ones only when the
// 65535 numbers are used up, oldest release first: a caller that keeps a
// stale handle then finds nothing (or a different kind) for as long as
// possible instead of somebody else's new object.

#include <array>
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/platform.h"

namespace tess::platform {
namespace {

constexpr uint32_t kMaxHandles = 65535;

// A slot's fields are atomic so that a lookup can read them while another
// thread registers or releases a handle; the table's sequence number tells
// the lookup whether what it read belongs together.
struct HandleSlot {
    std::atomic<void *> object{nullptr};  // the registered object; null when free
    std::atomic<HandleKind> kind{};       // what the object is
    std::atomic<bool> live{false};        // registered and not yet released
};

// Changes take the lock and make the sequence number odd while they run;
// a lookup takes no lock: it reads the slot between two readings of the
// same even sequence number, and reads again otherwise.  Every export
// looks its engine handle up, so the lookup is on every call's path.
struct HandleTable {
    std::mutex lock;
    std::atomic<uint32_t> sequence{0};
    // slots[h - 1] describes handle h; used counts the slots handed out.
    std::array<HandleSlot, kMaxHandles> slots;
    std::atomic<uint32_t> used{0};
    // Released numbers, oldest first, waiting to be reused.
    std::deque<uint16_t> released;
};

HandleTable &table() {
    static HandleTable t;
    return t;
}

// The bracket of a change to the table, under its lock.
struct Change {
    HandleTable &t;
    std::lock_guard<std::mutex> guard;
    explicit Change(HandleTable &table) : t(table), guard(table.lock) {
        t.sequence.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    ~Change() { t.sequence.fetch_add(1, std::memory_order_release); }
    Change(const Change &) = delete;
    Change &operator=(const Change &) = delete;
};

void set_slot(HandleSlot &slot, void *object, HandleKind kind, bool live) {
    slot.object.store(object, std::memory_order_relaxed);
    slot.kind.store(kind, std::memory_order_relaxed);
    slot.live.store(live, std::memory_order_relaxed);
}

}  // namespace

uint16_t handle_new(HandleKind kind, void *p) {
    HandleTable &t = table();
    Change change(t);
    uint16_t h = 0;
    uint32_t used = t.used.load(std::memory_order_relaxed);
    if (used < kMaxHandles) {
        h = static_cast<uint16_t>(used + 1);
        t.used.store(used + 1, std::memory_order_relaxed);
    } else if (!t.released.empty()) {
        h = t.released.front();
        t.released.pop_front();
    } else {
        return 0;
    }
    set_slot(t.slots[h - 1], p, kind, true);
    return h;
}

void *handle_get(uint16_t h, HandleKind kind) {
    HandleTable &t = table();
    for (;;) {
        uint32_t before = t.sequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;  // a change is being made
        void *object = nullptr;
        bool match = false;
        if (h != 0 && h <= t.used.load(std::memory_order_relaxed)) {
            const HandleSlot &slot = t.slots[h - 1];
            object = slot.object.load(std::memory_order_relaxed);
            match = slot.live.load(std::memory_order_relaxed) && slot.kind.load(std::memory_order_relaxed) == kind;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (t.sequence.load(std::memory_order_relaxed) == before)
            return match ? object : nullptr;
    }
}

void handle_release(uint16_t h) {
    HandleTable &t = table();
    Change change(t);
    if (h == 0 || h > t.used.load(std::memory_order_relaxed))
        return;
    HandleSlot &slot = t.slots[h - 1];
    // Releasing twice must not put the number in the queue twice, or two
    // later objects would share it.
    if (!slot.live.load(std::memory_order_relaxed))
        return;
    set_slot(slot, nullptr, HandleKind{}, false);
    t.released.push_back(h);
}

}  // namespace tess::platform
