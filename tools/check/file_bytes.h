// A file opened for reading only and read at offsets.  The checker never
// writes, so it opens nothing for writing and takes no lock: it can judge
// a table that another program has open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tess::check {

class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // Opens path for reading; false (with the system's reason in error())
    // when it cannot.
    bool open(const std::string &path);
    bool is_open() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }
    const std::string &error() const { return error_; }

    // Reads n bytes at offset into out: false when the file ends first or
    // the read fails.
    bool read(uint64_t offset, void *out, size_t n) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string error_;
};

// The bytes shown in a message: printable characters as they are, any
// other byte as \xNN, so that a damaged key or field stays readable on
// one line.
std::string shown(const unsigned char *bytes, size_t n);
std::string shown(const std::string &bytes);

}  // namespace tess::check
