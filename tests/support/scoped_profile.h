// Points the profile at a file with the given contents for the life of
// the object, then back at what the test run gave; the profile and the
// engine's local formats are read again on both sides.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/convert.h"
#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::test {

class ScopedProfile {
public:
    explicit ScopedProfile(const std::string &contents) {
        const char *old = std::getenv("TESSARY_PROFILE");
        had_old_ = old != nullptr;
        if (old)
            old_ = old;
        write_file(dir_.file("win.ini"), contents);
        setenv("TESSARY_PROFILE", dir_.file("win.ini").c_str(), 1);
        tess::platform::profile_reload();
        tess::engine::intl_reload();
    }
    ~ScopedProfile() {
        if (had_old_)
            setenv("TESSARY_PROFILE", old_.c_str(), 1);
        else
            unsetenv("TESSARY_PROFILE");
        tess::platform::profile_reload();
        tess::engine::intl_reload();
    }
    ScopedProfile(const ScopedProfile &) = delete;
    ScopedProfile &operator=(const ScopedProfile &) = delete;

private:
    TempDir dir_;
    std::string old_;
    bool had_old_ = false;
};

// A profile whose [intl] section holds the given lines.
class IntlProfile : public ScopedProfile {
public:
    explicit IntlProfile(const std::string &lines) : ScopedProfile("[intl]\n" + lines) {}
};

}  // namespace tess::test
