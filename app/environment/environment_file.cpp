// Saving and loading environment files.
//
// Loading reads and checks the whole file before anything of the running
// environment is touched: a file that is not ours or that ends early is
// refused as a whole, and the environment, the run and the current file
// name stay as they were.  Saving writes the new file beside the old one
// and renames it into place only once it is complete, so that a disk that
// fills up in the middle leaves the old file intact instead of half of it.
//
// Names are written the DOS way in stored environments and by users
// ("\" between directories, any case), so every name goes through
// os_name() before it reaches the file system.

#include "app/environment/environment_file.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/environment/environment_records.h"
#include "platform/platform.h"
#include "tessdb.h"

namespace tess::app {
namespace {

namespace platform = tess::platform;

constexpr char kDefaultExtension[] = ".TPR";

bool is_separator(char c) { return c == '\\' || c == '/'; }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The name as Linux knows it: "\" separates directories, and a component
// that does not exist as spelled is found without regard to case (files
// copied from DOS media are upper case, and a name that got the default
// extension is lower case).
std::string os_name(std::string_view name) { return platform::native_name(name); }

bool exists(const std::string &native) { return platform::file_exists(native); }

bool is_directory(const std::string &name) { return platform::is_directory(name); }

// The absolute form of a name, as the file system spells it.
std::string qualified(std::string_view name) { return platform::qualified_name(os_name(name)); }

// The name and extension after the last separator.
std::string file_part(std::string_view name) { return std::string(name.substr(platform::base_name_start(name))); }

std::string directory_of(const std::string &native) {
    size_t start = platform::base_name_start(native);
    if (start == 0)
        return ".";
    return start == 1 ? native.substr(0, 1) : native.substr(0, start - 1);
}

// A directory that is gone leaves the current one as it is; the tables
// are then looked for where the user already is.
void change_directory(const std::string &name) { platform::set_current_directory(name); }

int ask(const EnvironmentFileHost &host, int number, const std::string &name, unsigned style) {
    if (host.message)
        return host.message(number, name, style);
    // Nobody to ask: go on where that is possible, but never retry for
    // ever.
    switch (style & 0x0F) {
    case TESS_MB_YESNO:
    case TESS_MB_YESNOCANCEL: return TESS_IDYES;
    case TESS_MB_RETRYCANCEL: return TESS_IDCANCEL;
    default: return TESS_IDOK;
    }
}

void tell(const EnvironmentFileHost &host, int number, const std::string &name) {
    ask(host, number, name, TESS_MB_OK | TESS_MB_ICONASTERISK);
}

// The hourglass for the length of a scope.
struct Hourglass {
    const EnvironmentFileHost &host;
    explicit Hourglass(const EnvironmentFileHost &h) : host(h) {
        if (host.hourglass)
            host.hourglass(true);
    }
    ~Hourglass() {
        if (host.hourglass)
            host.hourglass(false);
    }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

// Writes all of bytes, or fails.
bool write_all(int fd, const std::vector<uint8_t> &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const long n = platform::file_write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new file beside target, named from "$TXXXXXX", for the complete new
// contents; it gets the old file's permissions, or the usual ones.
int create_beside(const std::string &target, std::string &temp) {
    int fd = platform::temp_file(directory_of(target), temp);
    if (fd < 0)
        return -1;
    platform::copy_permissions(fd, target);
    return fd;
}

}  // namespace

EnvironmentFileName default_extension_name(std::string_view typed, std::string_view extension) {
    EnvironmentFileName out{std::string(typed), false};
    std::string &name = out.name;
    if (name.empty())
        return out;
    const std::string pattern_files = "*" + std::string(extension);
    const bool ends_in_separator = is_separator(name.back());
    const bool directory = !ends_in_separator && is_directory(name);
    if (!ends_in_separator && !directory && file_part(name).find('.') == std::string::npos) {
        name += extension;
        for (char &c : name)
            c = lower_ascii(c);
    }
    if (name == "..") {
        name += "\\";
        name += pattern_files;
    } else if (ends_in_separator) {
        name += pattern_files;
    } else if (directory) {
        name += "\\";
        name += pattern_files;
    }
    out.pattern = name.find_first_of("*?") != std::string::npos;
    return out;
}

EnvironmentFileName environment_file_name(std::string_view typed) {
    return default_extension_name(typed, kDefaultExtension);
}

int save_environment(const Environment &env, EnvironmentFileState &state, const EnvironmentFileHost &host,
                     std::string_view typed, bool overwrite, const std::string *full_path) {
    Hourglass busy(host);
    const EnvironmentFileName fn = environment_file_name(typed);
    std::string name = fn.name;
    std::string path;
    if (full_path) {
        path = *full_path;
    } else {
        path = qualified(fn.name);
        name = file_part(fn.name);
    }
    const std::string target = os_name(path);

    if (!overwrite && exists(target) &&
        ask(host, kMsgOverwrite, name, TESS_MB_YESNO | TESS_MB_ICONEXCLAMATION) != TESS_IDYES)
        return 0;

    std::vector<uint8_t> bytes;
    try {
        if (!envfile::encode_environment(env, bytes)) {
            // Too much for the file's counts and lengths: nothing is written.
            tell(host, kMsgWriteError, name);
            return 0;
        }
    } catch (const std::bad_alloc &) {
        tell(host, kMsgLowMemory, name);
        return 0;
    }

    // A pattern or a directory can never become the file.
    std::string temp;
    int fd = -1;
    for (;;) {
        if (!fn.pattern && !is_directory(target))
            fd = create_beside(target, temp);
        if (fd >= 0)
            break;
        if (ask(host, kMsgCreateError, name, TESS_MB_RETRYCANCEL | TESS_MB_ICONEXCLAMATION) != TESS_IDRETRY)
            return 0;
    }

    bool written = write_all(fd, bytes) && platform::file_commit(fd);
    platform::file_close(fd);
    if (!written || !platform::file_rename(temp, target)) {
        platform::file_remove(temp);
        tell(host, kMsgWriteError, name);
        return 0;
    }

    state.name = std::move(name);
    state.path = std::move(path);
    state.dirty = false;
    if (host.file_changed)
        host.file_changed(true);
    return 1;
}

int load_environment(Environment &env, EnvironmentFileState &state, const EnvironmentFileHost &host,
                     std::string_view typed) {
    const EnvironmentFileName fn = environment_file_name(typed);
    Hourglass busy(host);
    const std::string path = qualified(fn.name);
    const std::string name = file_part(fn.name);
    const std::string native = os_name(path);
    change_directory(directory_of(native));

    // Directories and other things that are no files are refused by the
    // opener itself.
    int fd = fn.pattern || fn.name.empty() ? -1 : platform::file_open(native, TESS_OF_READ | TESS_OF_SHARE_DENY_NONE);
    if (fd < 0) {
        tell(host, kMsgFileNotFound, name);
        return 0;
    }

    Environment loaded;
    envfile::DecodeResult result;
    try {
        envfile::ByteSource source{[fd](uint8_t *buf, size_t n) -> long { return platform::file_read(fd, buf, n); },
                                   static_cast<uint64_t>(std::max<int64_t>(platform::file_size(fd), 0))};
        result = envfile::decode_environment(source, loaded);
    } catch (const std::bad_alloc &) {
        platform::file_close(fd);
        tell(host, kMsgLowMemory, name);
        return 0;
    }
    platform::file_close(fd);
    if (result != envfile::DecodeResult::kOk) {
        tell(host, kMsgNotTessary, name);
        return 0;
    }

    if (host.close_run)
        host.close_run();
    discard_environment(env);
    if (host.discarded)
        host.discarded();
    env = std::move(loaded);
    change_directory(env.home.str());

    state.name = name;
    state.path = path;
    state.dirty = false;
    if (host.file_changed)
        host.file_changed(false);
    return 1;
}

}  // namespace tess::app
