// Arrays are copied whole (an element may itself be an array), so a short
// script can double a value at every step.  Such growth ends with error 47
// once the value blocks are used up, never with a hang or a crash, and the
// reset after the failure gives every block back: the same work runs again,
// and a value built from many copies survives being copied over and over.
#include <gtest/gtest.h>

#include <string>

#include "language/run_fixture.h"

namespace tess::test {
namespace {

using ArrayCopies = RunTest;

TEST_F(ArrayCopies, DoublingEndsWithError47AndTheResetFreesEveryBlock) {
    const std::string doubling = "{X := ARRAY(1); WHILE(.T.) X := ARRAY(X, X)}";
    for (int round = 0; round < 2; ++round) {
        Value v = run(doubling);
        EXPECT_EQ(v.code, 47) << "round " << round << ": " << v.message;
        EXPECT_EQ(env->stack_count, 0);
    }
    // Whatever the failed runs held is free again: a value of a few
    // thousand blocks can be made and copied many times.
    Value v =
        run("{Y := ARRAY(1); FOR(I := 0; I < 11; ++I) Y := ARRAY(Y, Y); "
            "FOR(I := 0; I < 50; ++I) Z := Y; LEN(Z[1][2][1])}");
    ASSERT_EQ(v.code, 0) << v.message;
    EXPECT_EQ(v.text, "2");
}

}  // namespace
}  // namespace tess::test
