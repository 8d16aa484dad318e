// The process's limit on open files.  The engine keeps a table's share
// mode and locks on its descriptors, so it may not close every file to
// stay under the limit: the more descriptors the process may hold, the
// less often the least-recently-used list has to close one.
#include <sys/resource.h>

#include "platform/platform.h"

namespace tess::platform {

bool raise_file_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace tess::platform
