/*
 * Gives tests a scratch directory, a forked child and whole-file reads and writes. A TempDir owns
 * its directory from construction to destruction, so paths from file() are of use only while it
 * lives.
 */
#include "support/fixtures.h"

#include "support/child_processes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tess::test {

TempDir::TempDir() {
    // An empty TMPDIR counts as unset; otherwise the directory would land in the root.
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessary-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string &name) const { return path_ + "/" + name; }

int run_child(const std::function<int()> &body) {
    pid_t pid = start_child(body);
    if (pid < 0)
        return -1;
    int status = 0;
    // This wait has no time limit, unlike wait_child: body must end by itself.
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const std::string &name, const std::string &bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tess::test
