// The sample environment: made again by its maker it comes out byte for
// byte as committed, and run it opens related browse windows at once.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/browse/browse_window.h"
#include "run_fixture.h"

namespace tess::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(TESS_SOURCE_DIR) / "samples";

std::set<std::string> files_in(const fs::path &dir) {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file())
            names.insert(e.path().filename().string());
    return names;
}

// The maker is built beside the program: build/app/, and this test runs
// from build/tests/app/.
fs::path maker() {
    return fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path() / "app/make_samples";
}

TEST(Samples, TheMakerWritesWhatIsCommitted) {
    TempDir out;
    ASSERT_TRUE(fs::exists(maker())) << maker();
    const std::string command = maker().string() + " " + out.path();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    const std::set<std::string> made = files_in(out.path());
    EXPECT_EQ(made, files_in(kSamples));
    for (const std::string &name : made) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_file(out.file(name)) == read_file((kSamples / name).string()));
    }
}

class SampleRun : public RunFixture {};

TEST_F(SampleRun, RunsWithRelatedWindows) {
    // A copy, so that the committed files stay as they are.
    for (const std::string &name : files_in(kSamples))
        fs::copy_file(kSamples / name, fs::path(dir.path()) / name);
    start({dir.file("SAMPLE.TPR")});
    EXPECT_TRUE(p->boxes().empty());
    ASSERT_EQ(app().env.databases.size(), 3u);
    EXPECT_EQ(app().running, 3);
    EXPECT_EQ(windows_made, (std::vector<int>{2, 1, 0}));
    // The first order, by its index, moved its customer and its product.
    DBSELECTDLL(engine(), area_of("ORDERS"));
    EXPECT_EQ(DBRECNODLL(engine()), 1);
    EXPECT_EQ(field("CUSTOMER", 1), "Abbott Hardware" + std::string(15, ' '));
    EXPECT_EQ(field("PRODUCTS", 0), field("ORDERS", 2));
    for (const app::DatabaseEntry &db : app().env.databases) {
        SCOPED_TRACE(db.alias.str());
        EXPECT_FALSE(db.columns.empty());
        EXPECT_NE(db.font_object, 0);
    }
    EXPECT_FALSE(app().dirty);
}

// With the program's own browse windows: every window shows rows at once,
// the related ones the customer and the product of the first order.
TEST(SampleWindows, EveryWindowShowsItsRecordsAtOnce) {
    TempDir dir;
    for (const std::string &name : files_in(kSamples))
        fs::copy_file(kSamples / name, fs::path(dir.path()) / name);
    const fs::path saved = fs::current_path();
    fs::current_path(dir.path());
    {
        ProgramDriver p({dir.file("SAMPLE.TPR")});
        ASSERT_TRUE(p.started());
        for (int i = 0; i < 10; ++i)
            p.pump();
        app::AppState &a = p.app();
        ASSERT_EQ(a.running, 3);
        for (app::DatabaseEntry &db : a.env.databases) {
            SCOPED_TRACE(db.alias.str());
            ASSERT_NE(app::browse_window_of(a, int(&db - a.env.databases.data())), nullptr);
            app::browse_window_of(a, int(&db - a.env.databases.data()))->viewport()->repaint();
            EXPECT_GT(db.rows_filled, 0);
        }
        EXPECT_TRUE(p.boxes().empty());
    }
    fs::current_path(saved);
}

}  // namespace
}  // namespace tess::test
