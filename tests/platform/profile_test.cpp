/*
 * Checks the lookup of settings in an ini-style profile: how lines are parsed, how integers are
 * converted, when the file is read again and which environment variables lead to it. The fixture
 * saves those variables, and each test writes its own profile and points the variables at it.
 * Since the parsed profile is cached for the whole process, every change to a variable or to the
 * file must be followed by profile_reload before a lookup can see it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/fixtures.h"

namespace tess::platform {
namespace {

using tess::test::TempDir;
using tess::test::write_file;

// Sets the variables that locate the profile for one test and puts them
// back afterwards, so that later tests see the missing profile again.
class ProfileTest : public ::testing::Test {
protected:
    // An unset variable is kept as nullopt and not as an empty string, so that TearDown can unset
    // it again instead of leaving it defined but empty.
    void SetUp() override {
        for (const char *name : kVariables) {
            const char *v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        // The reload comes after the variables are restored; otherwise the cache would still hold
        // this test's profile when the next test starts.
        profile_reload();
    }
    void use_profile(const std::string &text) {
        write_file(dir_.file("win.ini"), text);
        setenv("TESSARY_PROFILE", dir_.file("win.ini").c_str(), 1);
        profile_reload();
    }

    static constexpr const char *kVariables[] = {"TESSARY_PROFILE", "XDG_CONFIG_HOME", "HOME"};
    // Runs parallel to kVariables: entry i is the earlier value of variable i.
    std::vector<std::optional<std::string>> saved_;
    TempDir dir_;
};

TEST_F(ProfileTest, ValuesComeBackAsWritten) {
    // Long enough to show that a value comes back whole and is not cut to a small fixed buffer.
    const std::string longValue(1000, 'y');
    use_profile(
        "; a comment line\n"
        "[intl]\n"
        "sThousand=,\n"
        "sDecimal = .\n"
        "sList=;\n"
        "sample=a;b\n"
        "spaced = a ; b\n"
        "  indented=yes\n"
        "empty=\n"
        "\n"
        "[Tessary]\n"
        "Library1=C:\\DATA\\X.DBF\n"
        "quoted=\"as is\"\n"
        "long=" +
        longValue +
        "\n"
        "twice=first\n"
        "twice=second\n"
        "not a key line\n"
        "after=still read\n");
    // A semicolon starts a comment at the beginning of a line but is data inside a value, as in
    // "a;b". Blanks around the key and value are dropped while those inside the value stay, and
    // quotes are kept. Of a repeated key the first value counts, and a line without "=" does not
    // stop the parsing.
    const struct {
        const char *section;
        const char *key;
        const char *expected;
    } cases[] = {
        {"intl", "sThousand", ","},
        {"intl", "sDecimal", "."},
        {"intl", "sList", ";"},
        {"intl", "sample", "a;b"},
        {"intl", "spaced", "a ; b"},
        {"intl", "indented", "yes"},
        {"intl", "empty", ""},
        {"Tessary", "Library1", "C:\\DATA\\X.DBF"},
        {"Tessary", "quoted", "\"as is\""},
        {"Tessary", "twice", "first"},
        {"Tessary", "after", "still read"},
        // Sections and keys ignore case.
        {"INTL", "STHOUSAND", ","},
        {"tessary", "library1", "C:\\DATA\\X.DBF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(profile_string(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(profile_string("Tessary", "long", ""), longValue);
    EXPECT_EQ(profile_string("intl", "missing", "default"), "default");
    EXPECT_EQ(profile_string("nosection", "sThousand", "dflt"), "dflt");
}

TEST_F(ProfileTest, IntegersLikeGetProfileInt) {
    use_profile(
        "[Tessary]\n"
        "Odometer=100\n"
        "neg= -7\n"
        "plus=+12\n"
        "trailing=12abc\n"
        "word=abc\n"
        "sign=-\n"
        "empty=\n"
        "huge=99999999999\n"
        "tiny=-99999999999\n");
    // The leading number counts and the rest is ignored, so "12abc" gives 12. Without any digit,
    // as in "abc", "-" or an empty value, the default 42 comes back. Values outside the range of
    // int are clamped to its limits.
    const struct {
        const char *key;
        int expected;
    } cases[] = {
        {"Odometer", 100}, {"neg", -7},   {"plus", 12},      {"trailing", 12},  {"word", 42},
        {"sign", 42},      {"empty", 42}, {"huge", INT_MAX}, {"tiny", INT_MIN}, {"missing", 42},
    };
    for (const auto &c : cases)
        EXPECT_EQ(profile_int("tessary", c.key, 42), c.expected) << c.key;
}

TEST_F(ProfileTest, ReadOnceUntilReloadAndNeverWritten) {
    use_profile("[Tessary]\nSkipDeleted=1\n");
    const std::string name = dir_.file("win.ini");
    EXPECT_EQ(profile_int("Tessary", "SkipDeleted", 0), 1);
    write_file(name, "[Tessary]\nSkipDeleted=0\n");
    // The file already says 0, but the cached 1 is returned. The default of 5 differs from both,
    // so a failed lookup could not pass for either value.
    EXPECT_EQ(profile_int("Tessary", "SkipDeleted", 5), 1);
    profile_reload();
    EXPECT_EQ(profile_int("Tessary", "SkipDeleted", 5), 0);
    // Lookups and reloads have left the file exactly as the test wrote it.
    EXPECT_EQ(tess::test::read_file(name), "[Tessary]\nSkipDeleted=0\n");

    // A profile that went missing gives every default.
    ASSERT_EQ(std::remove(name.c_str()), 0);
    profile_reload();
    EXPECT_EQ(profile_int("Tessary", "SkipDeleted", 5), 5);
    EXPECT_EQ(profile_string("Tessary", "SkipDeleted", "d"), "d");
}

TEST_F(ProfileTest, FoundThroughXdgConfigHomeThenHome) {
    // This variable has to be out of the way for the other two locations to be tried.
    unsetenv("TESSARY_PROFILE");
    const std::string xdg = dir_.file("xdg");
    const std::string home = dir_.file("home");
    ASSERT_EQ(mkdir(xdg.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((xdg + "/tessary").c_str(), 0755), 0);
    write_file(xdg + "/tessary/win.ini", "[windows]\ndevice=PDF,pdf,out.pdf\n");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home + "/.config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((home + "/.config/tessary").c_str(), 0755), 0);
    write_file(home + "/.config/tessary/win.ini", "[windows]\ndevice=home\n");

    // Both locations hold a profile with a different device value, so the value returned tells
    // which file was read.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    profile_reload();
    EXPECT_EQ(profile_string("windows", "device", ""), "PDF,pdf,out.pdf");

    // A relative XDG_CONFIG_HOME does not count.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    profile_reload();
    EXPECT_EQ(profile_string("windows", "device", ""), "home");
    unsetenv("XDG_CONFIG_HOME");
    profile_reload();
    EXPECT_EQ(profile_string("windows", "device", ""), "home");
}

}  // namespace
}  // namespace tess::platform
