/*
 * Checks the creation of temporary files: the form of the generated name, the exclusive access to
 * the open file, the ways to give the directory and the failure when it is missing. temp_file
 * returns a descriptor, or a negated error code, and hands the name back through its second
 * argument. Child processes stand in for a second program and for a different current directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::platform {
namespace {

using tess::test::run_child;
using tess::test::TempDir;

// "$T" and six digits or upper-case letters, then the extension.
bool follows_pattern(const std::string &base, const std::string &extension) {
    // The size is compared first, so that the loop below can index characters 2 to 7 without
    // running past the end.
    if (base.size() != 8 + extension.size() || base.compare(0, 2, "$T") != 0)
        return false;
    for (size_t i = 2; i < 8; ++i) {
        char c = base[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
            return false;
    }
    return base.compare(8, std::string::npos, extension) == 0;
}

TEST(TempFile, NamesFollowThePatternAndAreCreatedExclusively) {
    TempDir dir;
    std::set<std::string> names;
    // No extension, one with its dot and one without: "ntx" must come out as ".ntx".
    for (const char *ext : {static_cast<const char *>(nullptr), ".$$$", "ntx"}) {
        std::string out;
        int fd = temp_file(dir.path(), out, ext);
        ASSERT_GE(fd, 0);
        const std::string expectedExt = !ext ? "" : (ext[0] == '.' ? ext : std::string(".") + ext);
        ASSERT_EQ(out.compare(0, dir.path().size() + 1, dir.path() + "/"), 0) << out;
        const std::string base = out.substr(dir.path().size() + 1);
        EXPECT_TRUE(follows_pattern(base, expectedExt)) << base;
        EXPECT_TRUE(std::filesystem::is_regular_file(out));
        EXPECT_EQ(file_size(fd), 0);
        // Read/write, and nobody else may open it meanwhile.
        EXPECT_EQ(file_write(fd, "x", 1), 1);
        // The open is tried from another process while fd is still held here. The child turns the
        // negative result into a positive code, and 0 would mean that the open succeeded.
        EXPECT_EQ(run_child([&] {
                      int other = file_open(out, TESS_OF_READ | TESS_OF_SHARE_DENY_NONE);
                      if (other >= 0)
                          file_close(other);
                      return other < 0 ? -other : 0;
                  }),
                  kErrSharing);
        file_close(fd);
        names.insert(out);
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST(TempFile, DirectoryGivenTheDosWayOrNotAtAll) {
    TempDir dir;
    std::string out;
    // A trailing separator in either style gives one "/".
    int fd = temp_file(dir.path() + "\\", out);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(out.rfind(dir.path() + "/$T", 0), 0u) << out;
    file_close(fd);

    int rc = run_child([&] {
        if (chdir(dir.path().c_str()) != 0)
            return 1;
        std::string here;
        // With an empty directory the name comes back without any directory part, so the pattern
        // is matched against the whole of it. The file itself must lie in the current directory.
        int f = temp_file("", here, ".$$$");
        if (f < 0)
            return 2;
        file_close(f);
        return (follows_pattern(here, ".$$$") && std::filesystem::exists(dir.path() + "/" + here)) ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
}

TEST(TempFile, MissingDirectoryFailsWithoutAName) {
    TempDir dir;
    std::string out = "unchanged";
    EXPECT_EQ(temp_file(dir.file("NODIR"), out), -kErrFileNotFound);
    EXPECT_EQ(out, "unchanged");
}

}  // namespace
}  // namespace tess::platform
