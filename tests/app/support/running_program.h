// A started program with one database defined and a run going on, for the
// tests of what recovery after an engine error leaves behind.
#pragma once

#include <gtest/gtest.h>

#include "support/program_driver.h"
#include "tessdb.h"

namespace tess::test {

struct RunningProgram : ::testing::Test {
    ProgramDriver p;
    int closed = 0;  // how often the run was closed

    void SetUp() override {
        ASSERT_TRUE(p.started());
        p.app().env.databases.emplace_back();
        p.app().env.databases.back().alias.set("CUSTOMER");
        p.app().parts.close_run = [this](app::AppState &a) {
            ++closed;
            a.running = 0;
        };
        p.app().running = 1;
        p.app().busy = 2;
    }

    // What the recovery steps leave: the run closed, the environment kept,
    // the engine as the program set it up.
    void expect_recovered(int closes) {
        EXPECT_EQ(closed, closes);
        EXPECT_EQ(p.app().running, 0);
        EXPECT_EQ(p.app().busy, 0);
        ASSERT_EQ(p.app().env.databases.size(), 1u);
        EXPECT_EQ(p.app().env.databases[0].alias.str(), "CUSTOMER");
        EXPECT_EQ(DBGETCATCHDLL(p.app().engine), p.app().recovery);
        EXPECT_EQ(DBGETDLL(p.app().engine, TESS_SET_SHOW_ERRORS), 1);
    }
};

}  // namespace tess::test
