// File names as DOS programs and their users write them, turned into the
// names Linux knows.
//
// Users and stored environments write "\" between directories, and
// tables copied from DOS media carry upper-case names while scripts spell
// them any way they like.  A name that exists as spelled is used as it
// is; otherwise each component that does not exist is looked up without
// regard to case in the directory reached so far.  From the first
// component that matches nothing on, the rest is kept as spelled, so that
// a new file is created under the name the user gave it, in the
// directory that does exist.
//
// Case is folded for ASCII letters only: that is the whole alphabet of
// DOS file names, and folding other bytes would need to know how the
// file system encodes them.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tess::platform {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool entry_exists(const std::string &path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals component without regard to case;
// the smallest such name when there are several, so that the choice does
// not depend on the order the directory lists them in.  Empty when none.
std::string find_ignoring_case(const std::string &dir, std::string_view component) {
    DIR *d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (const dirent *e = ::readdir(d)) {
        std::string_view entry(e->d_name);
        if (same_ignoring_case(entry, component) && (best.empty() || entry < best))
            best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

std::string join(const std::string &dir, std::string_view component) {
    if (dir.empty())
        return std::string(component);
    if (dir.back() == '/')
        return dir + std::string(component);
    return dir + "/" + std::string(component);
}

}  // namespace

std::string native_name(std::string_view name) {
    std::string spelled(name);
    for (char &c : spelled)
        if (c == '\\')
            c = '/';
    if (spelled.empty() || entry_exists(spelled))
        return spelled;

    // Walk the components; the leading "/" of an absolute name is the
    // first directory reached.
    std::string resolved;
    size_t pos = 0;
    if (spelled[0] == '/') {
        resolved = "/";
        while (pos < spelled.size() && spelled[pos] == '/')
            ++pos;
    }
    bool matching = true;
    while (pos <= spelled.size()) {
        size_t end = spelled.find('/', pos);
        if (end == std::string::npos)
            end = spelled.size();
        std::string_view component(spelled.data() + pos, end - pos);
        const bool last = end == spelled.size();
        if (component.empty()) {
            // A doubled or trailing "/": keep a trailing one, it says that
            // the name is a directory.
            if (last && !resolved.empty() && resolved.back() != '/')
                resolved += '/';
        } else if (matching && component != "." && component != ".." && !entry_exists(join(resolved, component))) {
            std::string found = find_ignoring_case(resolved, component);
            if (found.empty()) {
                matching = false;
                resolved = join(resolved, component);
            } else {
                resolved = join(resolved, found);
            }
        } else {
            resolved = join(resolved, component);
        }
        if (last)
            break;
        pos = end + 1;
    }
    return resolved;
}

size_t base_name_start(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i)
        if (is_separator(name[i]) || name[i] == ':')
            start = i + 1;
    return start;
}

bool has_extension(std::string_view name) { return name.find('.', base_name_start(name)) != std::string_view::npos; }

std::string with_default_extension(std::string_view name, std::string_view ext) {
    std::string out(name);
    if (!has_extension(name))
        out += ext;
    return out;
}

std::string qualified_name(std::string_view name) {
    std::filesystem::path p(native_name(name));
    if (p.is_relative()) {
        std::vector<char> buf(4096);
        while (!::getcwd(buf.data(), buf.size())) {
            if (errno != ERANGE)
                return p.lexically_normal().string();
            buf.resize(buf.size() * 2);
        }
        p = std::filesystem::path(buf.data()) / p;
    }
    return p.lexically_normal().string();
}

}  // namespace tess::platform
