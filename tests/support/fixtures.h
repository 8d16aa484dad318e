// Shared helpers of the test programs: a scratch directory that cleans up
// after itself, and running a piece of a test in a real second process.
#pragma once

#include <functional>
#include <string>

namespace tess::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in
// it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

private:
    std::string path_;
};

// Forks; the child runs body and exits with its return value (a thrown
// exception exits with 99).  Returns the child's exit status, or -1 when
// it did not exit normally.
int run_child(const std::function<int()> &body);

// Writes bytes to a file, replacing it.
void write_file(const std::string &name, const std::string &bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::string &name);

}  // namespace tess::test
