// Directories: whether a name is one, and the current directory.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace tess::platform {

bool is_directory(std::string_view name) {
    struct stat st {};
    return !name.empty() && ::stat(native_name(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool set_current_directory(std::string_view name) { return !name.empty() && ::chdir(native_name(name).c_str()) == 0; }

void copy_permissions(int fd, const std::string &from) {
    struct stat st {};
    mode_t mode;
    if (::stat(native_name(from).c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A file whose mode cannot be set is still ours to write.
    (void)::fchmod(fd, mode);
}

}  // namespace tess::platform
