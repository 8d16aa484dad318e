#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/platform.h"

namespace tess::platform {
namespace {

TEST(Handles, LookupChecksKindAndLiveness) {
    int a = 1, b = 2;
    uint16_t ha = handle_new(HandleKind::Engine, &a);
    uint16_t hb = handle_new(HandleKind::ParserEnv, &b);
    ASSERT_NE(ha, 0);
    ASSERT_NE(hb, 0);
    EXPECT_NE(ha, hb);

    EXPECT_EQ(handle_as<int>(ha, HandleKind::Engine), &a);
    EXPECT_EQ(handle_as<int>(hb, HandleKind::ParserEnv), &b);
    // The wrong kind, handle 0 and a number never handed out give nothing.
    EXPECT_EQ(handle_get(ha, HandleKind::ParserEnv), nullptr);
    EXPECT_EQ(handle_get(hb, HandleKind::Engine), nullptr);
    EXPECT_EQ(handle_get(0, HandleKind::Engine), nullptr);
    EXPECT_EQ(handle_get(65535, HandleKind::Block), nullptr);

    handle_release(ha);
    EXPECT_EQ(handle_get(ha, HandleKind::Engine), nullptr);
    // Releasing twice or releasing 0 is harmless.
    handle_release(ha);
    handle_release(0);
    EXPECT_EQ(handle_as<int>(hb, HandleKind::ParserEnv), &b);
    handle_release(hb);
}

TEST(Handles, AllNumbersAreUsedThenReleasedOnesComeBack) {
    int object = 0;
    std::vector<uint16_t> taken;
    for (;;) {
        uint16_t h = handle_new(HandleKind::Block, &object);
        if (h == 0)
            break;
        taken.push_back(h);
        ASSERT_LE(taken.size(), 65535u);
    }
    // Whatever other tests left registered, the table is now full: every
    // number 1..65535 is live, and ours are distinct.
    std::set<uint16_t> distinct(taken.begin(), taken.end());
    EXPECT_EQ(distinct.size(), taken.size());
    ASSERT_GE(taken.size(), 2u);

    // Released numbers are reused, oldest release first; a number
    // released twice is handed out once.
    uint16_t first = taken[taken.size() / 2];
    uint16_t second = taken[1];
    handle_release(first);
    handle_release(second);
    handle_release(first);
    int other = 0;
    EXPECT_EQ(handle_new(HandleKind::Recovery, &other), first);
    EXPECT_EQ(handle_as<int>(first, HandleKind::Recovery), &other);
    EXPECT_EQ(handle_get(first, HandleKind::Block), nullptr);
    EXPECT_EQ(handle_new(HandleKind::Recovery, &other), second);
    EXPECT_EQ(handle_new(HandleKind::Recovery, &other), 0);

    for (uint16_t h : taken)
        handle_release(h);
}

}  // namespace
}  // namespace tess::platform
