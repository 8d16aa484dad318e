// The system profile (WIN.INI): one INI file, read once and kept, never
// written.  Where it lives: $TESSARY_PROFILE, else
// $XDG_CONFIG_HOME/tessary/win.ini, else ~/.config/tessary/win.ini.
//
// Values come back exactly as written between the blanks around them.
// WIN.INI values hold commas ("sThousand=,"), backslashes ("C:\DATA"),
// semicolons ("sList=;") and leading blanks on key lines, so Debian's
// inih is told (through the settings its build exposes) to see no inline
// comments, to read an indented line as a key of its own rather than the
// continuation of the previous value, and to take lines of any length.
// A line that starts with ";" or "#" is a comment.
//
// As GetProfileString does, the first occurrence of a key wins, and
// sections and keys are compared without regard to case.

#include <ini.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tess::platform {
namespace {

// Long enough for any path list a user writes on one line.
constexpr int kMaxLine = 64 * 1024;

using Section = std::map<std::string, std::string>;
using Profile = std::map<std::string, Section>;

// One cache for the whole process: this file is built into the shared
// platform object only, which the library and the program both use, so a
// reload by either is seen by both.
struct ProfileCache {
    std::mutex lock;
    std::optional<Profile> profile;  // empty until first read
};

ProfileCache &cache() {
    static ProfileCache c;
    return c;
}

// Lower case and without surrounding blanks: the form names are kept in.
std::string key_form(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    std::string out(s.substr(b, e - b));
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string profile_path() {
    if (const char *p = std::getenv("TESSARY_PROFILE"); p && *p)
        return p;
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (const char *x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return std::string(x) + "/tessary/win.ini";
    std::string home;
    if (const char *h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    if (home.empty())
        return {};
    return home + "/.config/tessary/win.ini";
}

int on_entry(void *user, const char *section, const char *key, const char *value) {
    auto *profile = static_cast<Profile *>(user);
    if (!key)
        return 1;
    Section &s = (*profile)[key_form(section ? section : "")];
    s.emplace(key_form(key), value ? value : "");  // keeps the first
    return 1;
}

Profile read_profile() {
    Profile profile;
    const std::string path = profile_path();
    if (path.empty())
        return profile;
    ini_allow_inline_comments = false;
    ini_allow_multiline = false;
    ini_use_stack = false;
    ini_allow_realloc = true;
    ini_max_line = kMaxLine;
    ini_stop_on_first_error = false;
    // A missing file is an empty profile; a malformed line is skipped and
    // the rest still read, as Windows does.
    ini_parse(path.c_str(), on_entry, &profile);
    return profile;
}

const Profile &loaded(ProfileCache &c) {
    if (!c.profile)
        c.profile = read_profile();
    return *c.profile;
}

std::optional<std::string> lookup(std::string_view section, std::string_view key) {
    ProfileCache &c = cache();
    std::lock_guard guard(c.lock);
    const Profile &p = loaded(c);
    auto s = p.find(key_form(section));
    if (s == p.end())
        return std::nullopt;
    auto k = s->second.find(key_form(key));
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

}  // namespace

std::string profile_string(std::string_view section, std::string_view key, std::string_view def) {
    std::optional<std::string> value = lookup(section, key);
    return value ? *value : std::string(def);
}

int profile_int(std::string_view section, std::string_view key, int def) {
    std::optional<std::string> found = lookup(section, key);
    if (!found)
        return def;
    const std::string &text = *found;
    // Like GetProfileInt: the leading integer, blanks and sign allowed,
    // whatever follows ignored.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return def;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate, no overflow
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void profile_reload() {
    ProfileCache &c = cache();
    std::lock_guard guard(c.lock);
    c.profile.reset();
}

}  // namespace tess::platform
