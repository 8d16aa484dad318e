// Temporary files named from the pattern "$TXXXXXX": "$T" and six digits
// or upper-case letters, the way such names looked on DOS media.  The file
// is created exclusively, so two programs that draw the same name cannot
// both get it; the loser draws again.

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tess::platform {
namespace {

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kNameChars = 6;
// Enough draws that only a directory filled with such names, or a broken
// random source, runs out of them.
constexpr int kAttempts = 1000;

std::string draw_name() {
    // Fresh bytes from the kernel for every name, not a seeded engine:
    // forked children must not draw the same sequence as their parent.
    unsigned char bytes[kNameChars];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's source the clock and the process id still
        // differ between two programs; collisions are retried anyway.
        static std::atomic<uint64_t> counter{0};
        uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<uint64_t>(getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
        for (unsigned char &b : bytes) {
            b = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
            mix *= 0xBF58476D1CE4E5B9ull;
        }
    }
    std::string name = "$T";
    for (unsigned char b : bytes)
        name += kAlphabet[b % (sizeof kAlphabet - 1)];
    return name;
}

}  // namespace

int temp_file(const std::string &dir, std::string &out, const char *extension) {
    std::string prefix;
    if (!dir.empty()) {
        prefix = native_name(dir);
        if (prefix.back() != '/')
            prefix += '/';
    }
    std::string suffix;
    if (extension && *extension) {
        if (*extension != '.')
            suffix = ".";
        suffix += extension;
    }
    int err = kErrFileExists;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = prefix + draw_name() + suffix;
        int fd = file_create_new(name, TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE);
        if (fd >= 0) {
            out = name;
            return fd;
        }
        err = -fd;
        if (err != kErrFileExists)
            break;
    }
    return -err;
}

}  // namespace tess::platform
