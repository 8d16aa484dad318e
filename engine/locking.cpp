// Locks for shared use.  Every lock is one byte far beyond any real file
// size, taken without waiting; the platform's locks belong to the open
// description, so two areas on one table lock independently.
#include "engine/locking.h"

#include <chrono>
#include <string>
#include <thread>

#include "engine/files.h"
#include "engine/navigation.h"
#include "engine/table.h"
#include "platform/platform.h"

namespace tess::engine {
namespace {

void tell_infinity_lock(Instance *in, const std::string &name) {
    std::string text = std::string(string_text(2000)) + name.substr(0, 64);
    platform::message_box(in->owner_window, text.c_str(), in->caption, TESS_MB_OK);
}

// Between refusals another program is given a moment to finish.
void pause_after(int refusals) {
    if (refusals > 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

bool lock_table(Instance *in, Area *a) {
    for (int refusals = 0;; ++refusals) {
        int fd = use_file(in, &a->file);
        if (fd < 0)
            return false;
        if (platform::file_lock(fd, kLockBase, 1)) {
            ++a->record_locks;
            return true;
        }
        if (refusals + 1 >= kLockAttempts)
            tell_infinity_lock(in, a->file.name);
        pause_after(refusals);
    }
}

void unlock_table(Instance *in, Area *a) {
    int fd = use_file(in, &a->file);
    if (fd >= 0)
        platform::file_unlock(fd, kLockBase, 1);
    if (a->record_locks > 0)
        --a->record_locks;
}

bool lock_with_attempts(Instance *in, int fd, const std::string &name) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (platform::file_lock(fd, kLockBase, 1))
            return true;
        pause_after(attempt);
    }
    tell_infinity_lock(in, name);
    return false;
}

}  // namespace tess::engine

using namespace tess::engine;
namespace platform = tess::platform;

extern "C" {

TESS_API int16_t DBLOCKDLL(uint16_t engine) {
    return enter_result(engine, {kFnLock, Needs::Area}, [](Call &c) -> int16_t {
        Instance *in = c.in;
        Area *a = c.a;
        if (!in->shared || a->record_number < 1 || a->record_number > a->record_count)
            return kOk;
        int fd = use_file(in, &a->file);
        if (fd < 0 || !platform::file_lock(fd, kLockBase + a->record_number, 1)) {
            // Locked by another program: the caller decides, no report.
            msg().D = table_name_for_message(a);
            return c.fail_quietly(kErrRecordLocked);
        }
        ++a->record_locks;
        int16_t rc = read_record(in, a, a->record_number, true);
        if (!rc) {
            a->eof = a->bof = false;
            rc = reposition_order(in, a);
        }
        return rc;
    });
}

TESS_API int16_t DBUNLOCKDLL(uint16_t engine) {
    return enter_result(engine, {kFnUnlock, Needs::Area}, [](Call &c) -> int16_t {
        Instance *in = c.in;
        Area *a = c.a;
        if (!in->shared)
            return kOk;
        int16_t rc = flush(in, a);
        if (a->record_number >= 1 && a->record_number <= a->record_count) {
            int fd = use_file(in, &a->file);
            if (fd >= 0 && platform::file_unlock(fd, kLockBase + a->record_number, 1) && a->record_locks > 0)
                --a->record_locks;
        }
        return rc;
    });
}

}  // extern "C"
