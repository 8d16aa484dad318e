#include "platform/qt/lock_probe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tess::platform::qt {

LockProbe classify_lock_failure(int error) {
    // ENOSYS: no such call; EINVAL: a kernel that does not know the
    // open-file-description locks the engine's sharing is built on.
    return error == ENOSYS || error == EINVAL ? LockProbe::Missing : LockProbe::OtherFailure;
}

LockProbe probe_byte_range_locking() {
    struct flock fl {};
    fl.l_type = F_RDLCK;  // standard input is often open for reading only
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 10;
    if (::fcntl(STDIN_FILENO, F_OFD_SETLK, &fl) != 0)
        return classify_lock_failure(errno);
    fl.l_type = F_UNLCK;
    ::fcntl(STDIN_FILENO, F_OFD_SETLK, &fl);
    return LockProbe::Available;
}

}  // namespace tess::platform::qt
