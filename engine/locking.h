// The byte locks that coordinate programs sharing a file: one byte at
// offset 1,000,000,000 (table lock for appends, index lock, memo lock),
// and 1,000,000,000 + record number for a record lock.
#pragma once

#include <cstdint>

#include "engine/frame.h"

namespace tess::engine {

constexpr int64_t kLockBase = 1000000000;
constexpr int kLockAttempts = 10002;

// Takes the table lock of an append, trying until it is granted; from the
// 10002nd refusal on every refusal tells the user.  False only when the
// table file cannot be used at all.
bool lock_table(Instance *in, Area *a);
void unlock_table(Instance *in, Area *a);

// Takes a lock on fd at the lock offset with up to 10002 attempts; when
// every one is refused, tells the user once (string 2000 and name) and
// returns false.
bool lock_with_attempts(Instance *in, int fd, const std::string &name);

}  // namespace tess::engine
