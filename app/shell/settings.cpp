#include "app/shell/settings.h"

#include "platform/platform.h"
#include "platform/qt/charset.h"
#include "platform/qt/string_table.h"

namespace tess::app {
namespace {

using platform::qt::from_ansi;
using platform::qt::load_string;
using platform::qt::to_ansi;

// The keys' names, from the string table.
constexpr int kStrLibraryKey = 166;
constexpr int kStrSkipDeletedKey = 168;
constexpr int kStrStatusFontKey = 178;
constexpr int kStrStatusPointSizeKey = 179;
constexpr int kStrOdometerKey = 180;

// What the profile's fields can hold.
constexpr size_t kLibraryNameMax = 63;
constexpr int kStatusFontFaceMax = 31;
// A count beyond any real list of libraries is a slip in the profile; the
// names are not read past it.
constexpr int kLibraryCountMax = 999;

constexpr const char *kDefaultStatusFont = "Helv";
constexpr int kDefaultStatusPointSize = 10;

std::string key(int n) { return to_ansi(load_string(n)); }

}  // namespace

ProfileSettings read_profile_settings(const QString &section_name, int engine_odometer) {
    const std::string section = to_ansi(section_name);
    ProfileSettings s;
    s.skip_deleted = platform::profile_int(section, key(kStrSkipDeletedKey), 0) != 0;
    s.odometer = platform::profile_int(section, key(kStrOdometerKey), engine_odometer);
    const std::string library = key(kStrLibraryKey);
    const int count = platform::profile_int(section, library, 0);
    for (int i = 1; i <= count && i <= kLibraryCountMax; ++i)
        s.libraries.push_back(
            platform::profile_string(section, library + std::to_string(i), "").substr(0, kLibraryNameMax));
    s.status_font_face = from_ansi(platform::profile_string(section, key(kStrStatusFontKey), kDefaultStatusFont))
                             .left(kStatusFontFaceMax);
    s.status_point_size = platform::profile_int(section, key(kStrStatusPointSizeKey), kDefaultStatusPointSize);
    return s;
}

}  // namespace tess::app
