// Points the profile at a file with the given [intl] lines for the life of
// the object, then back at what the test run gave; the engine's local
// formats are read again on both sides.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/convert.h"
#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::test {

class IntlProfile {
public:
    explicit IntlProfile(const std::string &lines) {
        const char *old = std::getenv("TESSARY_PROFILE");
        had_old_ = old != nullptr;
        if (old)
            old_ = old;
        write_file(dir_.file("win.ini"), "[intl]\n" + lines);
        setenv("TESSARY_PROFILE", dir_.file("win.ini").c_str(), 1);
        tess::platform::profile_reload();
        tess::engine::intl_reload();
    }
    ~IntlProfile() {
        if (had_old_)
            setenv("TESSARY_PROFILE", old_.c_str(), 1);
        else
            unsetenv("TESSARY_PROFILE");
        tess::platform::profile_reload();
        tess::engine::intl_reload();
    }
    IntlProfile(const IntlProfile &) = delete;
    IntlProfile &operator=(const IntlProfile &) = delete;

private:
    TempDir dir_;
    std::string old_;
    bool had_old_ = false;
};

}  // namespace tess::test
