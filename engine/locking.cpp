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
    std::string text = std::string(string_text(kStrInfiniteLock)) + name.substr(0, 64);
    platform::message_box(in->owner_window, text.c_str(), in->caption, TESS_MB_OK);
}

// Between refusals another program is given a moment to finish: the
// 10002 attempts of an index or memo lock span about two seconds.
void pause_after(int refusals) {
    if (refusals > 100)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

platform::LockResult lock_table(Instance *in, Area *a) {
    for (int refusals = 0;; ++refusals) {
        int fd = use_file(in, &a->file);
        if (fd < 0)
            return platform::LockResult::Failed;
        platform::LockResult got = platform::file_lock(fd, kLockBase, 1);
        if (got == platform::LockResult::Granted)
            ++a->record_locks;
        if (got != platform::LockResult::Refused)
            return got;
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

platform::LockResult lock_with_attempts(Instance *in, int fd, const std::string &name) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        platform::LockResult got = platform::file_lock(fd, kLockBase, 1);
        if (got != platform::LockResult::Refused)
            return got;
        pause_after(attempt);
    }
    tell_infinity_lock(in, name);
    return platform::LockResult::Refused;
}

namespace {

bool on_a_record(const Area *a) { return a->record_number >= 1 && a->record_number <= a->record_count; }

}  // namespace

int64_t record_lock_offset(uint32_t record) { return kLockBase + static_cast<int64_t>(record); }

int16_t lock_record(Instance *in, Area *a) {
    if (!in->shared || !on_a_record(a))
        return 0;
    int fd = use_file(in, &a->file);
    // A table that another program took while the least-recently-used
    // list had it closed: that is no record lock of theirs.
    if (int16_t refused = fd < 0 ? file_failure(&a->file, 0) : 0)
        return refused;
    msg().D = table_name_for_message(a);
    platform::LockResult got =
        fd < 0 ? platform::LockResult::Failed : platform::file_lock(fd, record_lock_offset(a->record_number), 1);
    // The lock service cannot lock the table: an error of the table, not
    // another program's lock.
    if (got == platform::LockResult::Failed)
        return kErrWrite;
    if (got == platform::LockResult::Refused) {
        // Locked by another program: the caller decides, no report; the
        // buffer stays as it was.
        in->result = kErrRecordLocked;
        return kErrRecordLocked;
    }
    ++a->record_locks;
    // A record appended in shared use is in the file, but its keys wait
    // for its first write: write it now, or the reread below would drop
    // them and the index would never hold the record.
    int16_t rc = a->new_record ? flush(in, a) : 0;
    if (!rc)
        rc = read_record(in, a, a->record_number, true);
    if (!rc) {
        a->eof = a->bof = false;
        rc = reposition_order(in, a);
    }
    return rc;
}

int16_t unlock_record(Instance *in, Area *a) {
    if (!in->shared)
        return 0;
    int16_t rc = flush(in, a);
    if (on_a_record(a)) {
        int fd = use_file(in, &a->file);
        if (fd >= 0 && platform::file_unlock(fd, record_lock_offset(a->record_number), 1) && a->record_locks > 0)
            --a->record_locks;
    }
    return rc;
}

}  // namespace tess::engine

using namespace tess::engine;

extern "C" {

TESS_API int16_t DBLOCKDLL(uint16_t engine) {
    return enter_result(engine, {kFnLock, Needs::Area}, [](Call &c) -> int16_t {
        int16_t rc = lock_record(c.in, c.a);
        // Locked by another program: the caller decides, no report.
        return rc == kErrRecordLocked ? c.fail_quietly(rc) : rc;
    });
}

TESS_API int16_t DBUNLOCKDLL(uint16_t engine) {
    return enter_result(engine, {kFnUnlock, Needs::Area}, [](Call &c) { return unlock_record(c.in, c.a); });
}

}  // extern "C"
