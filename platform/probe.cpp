// The spare-handle probe: the engine keeps one descriptor in reserve so
// that a memo or temporary file can still be opened when the process is
// at its limit.  Opening the null device shows whether one is left.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace tess::platform {

bool spare_handle_available() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return !(errno == EMFILE || errno == ENFILE);
    ::close(fd);
    return true;
}

}  // namespace tess::platform
