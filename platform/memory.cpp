// Available memory, as Linux estimates it.  MemAvailable counts the page
// cache that can be given back, which the free page count alone misses on
// a machine that has been up for a while.
#include "platform/memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tess::platform {

uint64_t available_memory() {
    if (FILE *f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kb = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found)
            return static_cast<uint64_t>(kb) * 1024u;
    }
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
}

}  // namespace tess::platform
