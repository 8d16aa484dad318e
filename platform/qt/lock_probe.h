// Whether the system can lock byte ranges of files, which sharing tables
// with other programs depends on.  The program refuses to start without.
#pragma once

namespace tess::platform::qt {

enum class LockProbe {
    Available,     // a lock was placed and released
    Missing,       // the system has no such function
    OtherFailure,  // any other failure (a closed handle, a held region): not the probe's business
};

// Places a non-blocking lock on 10 bytes of the standard input and
// releases it again.
LockProbe probe_byte_range_locking();

// How a failure with that errno reads: Missing for a system without the
// call, OtherFailure for everything else.
LockProbe classify_lock_failure(int error);

}  // namespace tess::platform::qt
