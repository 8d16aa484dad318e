// The byte locks that coordinate programs sharing a file: one byte at
// offset 1,000,000,000 (table lock for appends, index lock, memo lock),
// and 1,000,000,000 + record number for a record lock.
#pragma once

#include <cstdint>

#include "engine/frame.h"
#include "platform/platform.h"

namespace tess::engine {

constexpr int64_t kLockBase = 1000000000;
constexpr int kLockAttempts = 10002;

// Takes the table lock of an append, trying again after every refusal by
// another program; from the 10002nd refusal on every refusal tells the
// user.  Failed at once when the table file cannot be used or the lock
// service cannot lock it: waiting would never end.
platform::LockResult lock_table(Instance *in, Area *a);
void unlock_table(Instance *in, Area *a);

// Takes a lock on fd at the lock offset with up to 10002 attempts; when
// every one is refused, tells the user once (string 2000 and name) and
// gives Refused.  A failure of the lock service ends the attempts at once
// with Failed and tells nobody: the caller reports it as an error.
platform::LockResult lock_with_attempts(Instance *in, int fd, const std::string &name);

// The byte a record lock takes: above the table lock, one per record.
int64_t record_lock_offset(uint32_t record);

// The record lock of the current record in shared use (nothing outside
// it, or off the records): 0 with the record read again and the
// controlling order on it, 42 when another program holds it (result set,
// nothing reported, buffer unchanged), 37 (%D) when the lock service
// cannot lock the table, or the error of the reread.
int16_t lock_record(Instance *in, Area *a);
// Writes a pending record and releases the current record's lock (shared
// use only).  0 or the error of the write, unreported.
int16_t unlock_record(Instance *in, Area *a);

}  // namespace tess::engine
