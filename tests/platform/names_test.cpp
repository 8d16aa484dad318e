/*
 * Checks how DOS-style names become names that a case-sensitive file system can open. The tests
 * build a small upper-case tree in a temporary directory and pass it names with backslashes and
 * other letter case, first to native_name alone and then through the file calls that must find the
 * same files. Relative names are tried in a child process, because they depend on the current
 * directory. The extension, base name and absolute name helpers are checked as pure text, apart
 * from the current directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::platform {
namespace {

using tess::test::run_child;
using tess::test::TempDir;
using tess::test::write_file;

// A directory as it arrives from DOS media.
struct DosTree {
    TempDir dir;
    DosTree() {
        mkdir(dir.file("DATA").c_str(), 0755);
        write_file(dir.file("DATA/CUSTOMER.DBF"), "customers");
        write_file(dir.file("DATA/Mixed.dbf"), "mixed");
        // This name differs from the one above in case alone, so the tree needs a file system that
        // tells the two apart.
        write_file(dir.file("DATA/MIXED.DBF"), "MIXED");
    }
    std::string root() const { return dir.path(); }
};

TEST(NativeName, MatchesEachComponentWithoutCase) {
    DosTree t;
    const std::string r = t.root();
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {r + "\\data\\customer.dbf", r + "/DATA/CUSTOMER.DBF"},
        {r + "/Data/Customer.Dbf", r + "/DATA/CUSTOMER.DBF"},
        {r + "\\DATA\\CUSTOMER.DBF", r + "/DATA/CUSTOMER.DBF"},
        // A new file keeps its spelling inside the directory that exists.
        {r + "\\data\\new.dbf", r + "/DATA/new.dbf"},
        // Nothing matches from a missing directory on.
        {r + "\\nodir\\customer.dbf", r + "/nodir/customer.dbf"},
        // The exact spelling wins; of several others the smallest name.
        {r + "/DATA/Mixed.dbf", r + "/DATA/Mixed.dbf"},
        {r + "/data/mixed.DBF", r + "/DATA/MIXED.DBF"},
        {r + "\\data\\..\\data\\customer.dbf", r + "/DATA/../DATA/CUSTOMER.DBF"},
        {r + "\\data\\", r + "/DATA/"},
        {r + "\\data\\customer.dbf\\x", r + "/DATA/CUSTOMER.DBF/x"},
        {"", ""},
    };
    // For "/data/mixed.DBF" neither file has that exact spelling, so the smaller name in byte
    // order is expected: "MIXED.DBF" sorts before "Mixed.dbf" because 'I' comes before 'i'.
    for (const auto &c : cases)
        EXPECT_EQ(native_name(c.given), c.expected) << c.given;
}

TEST(NativeName, FileOpenFindsTheUpperCaseTable) {
    DosTree t;
    int fd = file_open(t.root() + "\\data\\customer.dbf", TESS_OF_READ | TESS_OF_SHARE_DENY_NONE);
    ASSERT_GE(fd, 0);
    char buf[9];
    EXPECT_EQ(file_read(fd, buf, sizeof buf), 9);
    EXPECT_EQ(std::string(buf, 9), "customers");
    file_close(fd);

    // Creating through a lower-case directory name lands in DATA.
    fd = file_create_new(t.root() + "\\data\\fresh.ntx", TESS_OF_READWRITE | TESS_OF_SHARE_EXCLUSIVE);
    ASSERT_GE(fd, 0);
    file_close(fd);
    EXPECT_TRUE(std::filesystem::exists(t.dir.file("DATA/fresh.ntx")));
    // The same name in another case is the same file.
    EXPECT_EQ(file_create_new(t.root() + "/DATA/FRESH.NTX", TESS_OF_READWRITE), -kErrFileExists);
}

TEST(NativeName, RelativeNamesStartInTheCurrentDirectory) {
    DosTree t;
    // The current directory is reported with symbolic links resolved, so the expected absolute
    // name must start from the canonical path and not from the path TempDir gives.
    const std::string canonical = std::filesystem::canonical(t.root()).string();
    // The chdir stays inside the child, so the other tests keep their current directory. Each
    // failing step has its own return code, which shows up in rc.
    int rc = run_child([&] {
        if (chdir(t.root().c_str()) != 0)
            return 1;
        if (native_name("data\\customer.dbf") != "DATA/CUSTOMER.DBF")
            return 2;
        if (native_name(".\\Data\\Customer.dbf") != "./DATA/CUSTOMER.DBF")
            return 3;
        // Here ".." is folded away as well as the case matched, whereas native_name keeps the ".."
        // component.
        if (qualified_name("data\\..\\data\\customer.dbf") != canonical + "/DATA/CUSTOMER.DBF")
            return 4;
        int fd = file_open("data\\customer.dbf", TESS_OF_READ);
        if (fd < 0)
            return 5;
        file_close(fd);
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(Names, ExtensionsAndBaseNames) {
    const struct {
        const char *name;
        bool hasExtension;
        size_t baseStart;
    } cases[] = {
        {"CUSTOMER", false, 0},  {"CUSTOMER.DBF", true, 0}, {"DIR.X\\CUSTOMER", false, 6},
        {"C:FILE.DBF", true, 2}, {"a/b.c/d", false, 6},     {"C:\\A\\B.DBF", true, 5},
        {".\\x", false, 2},      {"dir/", false, 4},        {"", false, 0},
    };
    // A dot counts as an extension when it lies in the last component: "DIR.X\CUSTOMER" has none,
    // and its base starts at 6, just after the backslash. A drive colon ends the directory part
    // too, so "C:FILE.DBF" starts at 2.
    for (const auto &c : cases) {
        EXPECT_EQ(has_extension(c.name), c.hasExtension) << c.name;
        EXPECT_EQ(base_name_start(c.name), c.baseStart) << c.name;
    }
    EXPECT_EQ(with_default_extension("X", ".dbf"), "X.dbf");
    EXPECT_EQ(with_default_extension("X.TXT", ".dbf"), "X.TXT");
    EXPECT_EQ(with_default_extension("D.1\\X", ".ntx"), "D.1\\X.ntx");
}

TEST(Names, QualifiedNamesAreAbsoluteAndLexical) {
    EXPECT_EQ(qualified_name("/a/./b/../c"), "/a/c");
    EXPECT_EQ(qualified_name("\\a\\b\\..\\c.dbf"), "/a/c.dbf");
    const std::string q = qualified_name("x.dbf");
    EXPECT_EQ(q.front(), '/');
    EXPECT_EQ(q, (std::filesystem::current_path() / "x.dbf").lexically_normal().string());
}

}  // namespace
}  // namespace tess::platform
