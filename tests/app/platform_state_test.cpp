// The program and the library reach the platform's services with state
// (the profile read from WIN.INI, the companion descriptors of the file
// services) through one copy of them: what the program does to that
// state, the library sees.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

// Error 47: the sort's block (the profile's [Tessary] SortBlockSize)
// cannot hold one record.
constexpr int16_t kNotEnoughMemory = 47;

TEST(PlatformState, AProfileReloadedByTheProgramIsTheLibrarysToo) {
    TempDir dir;
    write_rows(dir.file("T.dbf"), {{"NAME", 'C', 10}}, {{"ADAMS"}, {"BAKER"}, {"CLARK"}});
    write_file(dir.file("plain.ini"), "[Tessary]\n");
    write_file(dir.file("tiny.ini"), "[Tessary]\nSortBlockSize=4\n");

    setenv("TESSARY_PROFILE", dir.file("plain.ini").c_str(), 1);
    platform::profile_reload();
    Engine e;
    ASSERT_EQ(DBUSEDLL(e.h, dir.file("T.dbf").c_str()), 0);
    // The library reads the profile for the build: the ordinary block.
    EXPECT_EQ(DBINDEXDLL(e.h, dir.file("A.ntx").c_str(), "NAME"), 0);

    // The program turns to another profile and reads it again.
    setenv("TESSARY_PROFILE", dir.file("tiny.ini").c_str(), 1);
    platform::profile_reload();
    EXPECT_EQ(platform::profile_int("Tessary", "SortBlockSize", 0), 4);
    // The library's next build reads the same, newly read profile.
    EXPECT_EQ(DBINDEXDLL(e.h, dir.file("B.ntx").c_str(), "NAME"), kNotEnoughMemory);

    unsetenv("TESSARY_PROFILE");
    platform::profile_reload();
}

}  // namespace
}  // namespace tess::test
