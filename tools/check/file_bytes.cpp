/*
 * Reads a regular file at given offsets and turns raw bytes into text for messages. open must
 * succeed first: it keeps the descriptor and the size, and every later read is held to that size.
 */
#include "tools/check/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tess::check {

FileBytes::~FileBytes() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileBytes::open(const std::string &path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISREG(st.st_mode) ? std::strerror(errno) : "not a regular file";
        ::close(fd_);
        // Marks the object as closed, so the destructor does not close the descriptor again.
        fd_ = -1;
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FileBytes::read(uint64_t offset, void *out, size_t n) const {
    // Subtracting after offset is known to be within the file avoids offset + n, which could
    // overflow.
    if (fd_ < 0 || offset > size_ || n > size_ - offset)
        return false;
    auto *p = static_cast<char *>(out);
    while (n > 0) {
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped.
        ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

std::string shown(const unsigned char *bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = bytes[i];
        // The backslash is escaped too, as \x5C, so a literal \x41 in the data cannot pass for an
        // escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string shown(const std::string &bytes) {
    return shown(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

}  // namespace tess::check
