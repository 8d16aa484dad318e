// The command-line front end, run as users run it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"

using namespace tess::test;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome tess(const std::string &args) {
    Outcome r;
    // A command that never ends shows as status 124, not as a hung suite.
    FILE *p = popen(("timeout 30 " + std::string(TESS_CLI) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct TessCli : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("PEOPLE.DBF");
    void SetUp() override {
        write_table(table, {{"NAME", 'C', 6}, {"AGE", 'N', 3}},
                    {{{"Cy", "30"}}, {{"Ann", "41"}, true}, {{"Bob", "25"}}});
    }
};

TEST_F(TessCli, DumpsATable) {
    Outcome r = tess("dump " + table);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("NAME C   6 \nAGE N   3   0 \n3 records\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("      2*Ann   | 41"), std::string::npos) << r.out;
}

// Every walk over records stops on an error: a header that counts more
// records than the file holds, and an empty table name, end with status 1.
TEST_F(TessCli, DumpEndsWithAnErrorOnAShortTableOrNoName) {
    std::string bytes = read_file(table);
    bytes[4] = 5;  // the header's record count: 5 of the 3 records there
    std::string shorter = dir.file("SHORT.DBF");
    write_file(shorter, bytes);
    Outcome r = tess("dump " + shorter);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("      3 Bob   | 25"), std::string::npos) << r.out;
    EXPECT_EQ(tess("dump \"\"").status, 1);
}

TEST_F(TessCli, EvaluatesExpressionsAndScripts) {
    struct Case {
        std::string args, out;
    } cases[] = {
        {"eval \"1 + 2.5\"", "R 3.5\n"},
        {"eval \"{X := 'ab'; X + 'cd'}\"", "C abcd\n"},
        {"eval \"UPPER(NAME) + STR(AGE + 1, 4)\" " + table, "C CY      31\n"},
    };
    for (const Case &c : cases) {
        Outcome r = tess(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    EXPECT_EQ(tess("eval \"1 +\"").status, 1);
    EXPECT_EQ(tess("eval \"1\" " + dir.file("NONE.DBF")).status, 1);
    EXPECT_EQ(tess("").status, 2);
}

TEST_F(TessCli, BuildsAnIndex) {
    std::string ntx = dir.file("NAMES.NTX");
    Outcome r = tess("index " + table + " " + ntx + " \"UPPER(NAME)\"");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3 records indexed on UPPER(NAME)"), std::string::npos) << r.out;
    std::string bytes = read_file(ntx);
    ASSERT_EQ(bytes.size(), 2048u);  // the header and the root, a leaf of three keys
    EXPECT_EQ(bytes[1024], 3);
    EXPECT_EQ(tess("index " + table + " " + ntx + " \"NAME +\"").status, 1);
}

}  // namespace
