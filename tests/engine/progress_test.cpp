// The odometer's counting: when the bar is drawn, how far, and that a step
// of 0 switches it off.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tessdb.h"

namespace {

// A UI table that records what the progress window was asked to draw.
struct Recorder {
    // Each entry is the from and to of one fill call, so the size tells how often the bar was
    // drawn.
    std::vector<std::pair<int, int>> fills;
    int opened = 0, cleared = 0, closed = 0;
    std::string total, message;
};
// Shared by the plain callback functions below and the tests; SetUp replaces it, so no counts
// carry over from one test to the next.
Recorder g;

void *open_window(uint16_t, const char *, const char *, const char *, const char *message, const char *total) {
    ++g.opened;
    g.message = message;
    g.total = total;
    // The address of g serves as the window handle; the callbacks ignore it and write to g
    // directly.
    return &g;
}
// The fill ends expected in the tests are worked out from this width, so changing it changes them
// too.
int bar_width(void *) { return 179; }
void fill(void *, int from, int to) { g.fills.emplace_back(from, to); }
void clear(void *) { ++g.cleared; }
void texts(void *, const char *message, const char *total) {
    g.message = message;
    g.total = total;
}
void close_window(void *) { ++g.closed; }
int answer(uint16_t, const char *, const char *, unsigned) { return TESS_IDOK; }

const TessUiServices kRecorder = {answer, open_window, bar_width, fill, clear, texts, close_window, nullptr};

struct ProgressTest : ::testing::Test {
    const TessUiServices *previous = nullptr;
    void SetUp() override {
        g = Recorder{};
        // The table that was set before is kept so that TearDown can put it back.
        previous = TESSSETUIDLL(&kRecorder);
    }
    void TearDown() override { TESSSETUIDLL(previous); }
};

TEST_F(ProgressTest, TwoHundredRecordsStepHundred) {
    uint16_t r = CREATERUNNING(0, 200, 100, "Indexing", "A.DBF", "A.NTX", "Creating Index");
    ASSERT_NE(r, 0);
    EXPECT_EQ(g.total, "200");
    EXPECT_EQ(g.message, "Creating Index");
    // One call short of the step of 100, so nothing may be drawn yet.
    for (int i = 0; i < 99; ++i)
        GORUNNING(r);
    EXPECT_TRUE(g.fills.empty());
    GORUNNING(r);
    ASSERT_EQ(g.fills.size(), 1u);
    EXPECT_EQ(g.fills[0], std::make_pair(0, 89));  // 100 x 0.895
    for (int i = 0; i < 100; ++i)
        GORUNNING(r);
    ASSERT_EQ(g.fills.size(), 2u);
    // Starts where the first fill ended, so the two leave no gap.
    EXPECT_EQ(g.fills[1], std::make_pair(89, 179));
    ENDRUNNING(r);
    EXPECT_EQ(g.fills.size(), 2u);  // already full
    DESTROYRUNNING(r);
    EXPECT_EQ(g.closed, 1);
}

TEST_F(ProgressTest, EndFillsTheRestAndResetStartsAgain) {
    uint16_t r = CREATERUNNING(0, 1000, 10, nullptr, "", "", "first");
    // With a step of 10, 25 calls draw at 10 and at 20; the last 5 draw nothing, and ENDRUNNING
    // covers what is left.
    for (int i = 0; i < 25; ++i)
        GORUNNING(r);
    ASSERT_EQ(g.fills.size(), 2u);
    ENDRUNNING(r);
    ASSERT_EQ(g.fills.size(), 3u);
    EXPECT_EQ(g.fills.back().second, 179);

    RESETRUNNING(r, 50, "second");
    EXPECT_EQ(g.cleared, 1);
    EXPECT_EQ(g.total, "50");
    EXPECT_EQ(g.message, "second");
    for (int i = 0; i < 10; ++i)
        GORUNNING(r);
    // The step of 10 still holds after the reset; 35.8 is cut to 35.
    EXPECT_EQ(g.fills.back(), std::make_pair(0, 35));  // 10 x 179 / 50, from an empty bar
    // Past the total the bar stops at its width.
    for (int i = 0; i < 100; ++i)
        GORUNNING(r);
    EXPECT_EQ(g.fills.back().second, 179);
    DESTROYRUNNING(r);
}

TEST_F(ProgressTest, StepZeroShowsNothingAndEveryCallIsHarmless) {
    uint16_t r = CREATERUNNING(0, 200, 0, "x", "a", "b", "c");
    EXPECT_EQ(r, 0);
    // The handle is 0 here, and these calls must accept it.
    GORUNNING(r);
    RESETRUNNING(r, 5, "m");
    ENDRUNNING(r);
    DESTROYRUNNING(r);
    EXPECT_EQ(g.opened, 0);
    EXPECT_TRUE(g.fills.empty());
}

TEST_F(ProgressTest, NoTotalCountsOneUnitPerItem) {
    uint16_t r = CREATERUNNING(0, 0, 1, nullptr, "", "", "");
    GORUNNING(r);
    GORUNNING(r);
    // The second item alone moves the bar from 1 to 2, with no scaling to the width of 179.
    EXPECT_EQ(g.fills.back(), std::make_pair(1, 2));
    DESTROYRUNNING(r);
    EXPECT_EQ(INDEXDIALOGFUNC(0, 0x0110, 0, 0), 1);
    EXPECT_EQ(INDEXDIALOGFUNC(0, 0x0111, 0, 0), 0);
}

}  // namespace
