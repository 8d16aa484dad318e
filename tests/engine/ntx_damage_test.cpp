// Damaged and impossible index files: every one gives an error, never a
// crash, a hang or an endless loop.
#include <random>

#include "engine/ntx_fixture.h"

using namespace tess::test;

namespace {

struct Damaged : LanguageNtxTest {
    void SetUp() override { open_table({{"NAME", 'C', 10}}, {{{"A"}}, {{"B"}}, {{"C"}}}); }
    std::string write(const std::string &bytes) {
        std::string path = dir.file("BAD.NTX");
        write_file(path, bytes);
        return path;
    }
    // Every operation that walks the damaged part of the tree, down the
    // first children, fails cleanly.
    void every_operation_fails(const std::string &what) {
        EXPECT_EQ(DBTOPDLL(h), 36) << what;
        EXPECT_EQ(DBSEEKDLL(h, "0"), 36) << what;
        EXPECT_EQ(DBSEARCHKEYDLL(h, 0, "0", 1), 0) << what;
        EXPECT_EQ(DBGETRESULTDLL(h), 36) << what;
        EXPECT_EQ(DBAPPENDDLL(h), 0) << what;
        EXPECT_EQ(DBREPLACEDLL(h, 0, "0"), 0) << what;
        EXPECT_EQ(DBSKIPDLL(h, 0), 36) << what;  // the key cannot go in
    }
};

TEST_F(Damaged, HeadersThatCannotBeUsed) {
    struct Case {
        const char *what;
        std::string bytes;
        int16_t error;
    };
    std::string page = ntx_page(10, {});
    std::string zero_key = ntx_header("NAME", 10, 1024);
    zero_key[14] = 0;
    std::string huge_key = ntx_header("NAME", 10, 1024);
    huge_key[14] = 0x2C;  // 300
    huge_key[15] = 0x01;
    std::string item_size = ntx_header("NAME", 10, 1024);
    item_size[12] = 17;
    std::string half = ntx_header("NAME", 10, 1024);
    half[20] = 30;
    std::string max = ntx_header("NAME", 10, 1024);
    max[18] = 60;
    const Case cases[] = {
        {"short header", ntx_header("NAME", 10, 1024).substr(0, 100), 36},
        {"key size 0", zero_key + page, 20},
        {"key size 300", huge_key + page, 20},
        {"item size", item_size + page, 36},
        {"half above half the maximum", half + page, 36},
        {"maximum beyond the page", max + page, 36},
        {"root off a page boundary", ntx_header("NAME", 10, 1000) + page, 36},
        {"root 0", ntx_header("NAME", 10, 0) + page, 36},
        {"root outside the file", ntx_header("NAME", 10, 8192) + page, 36},
        {"key size unlike the key's", ntx_header("NAME", 12, 1024) + ntx_page(12, {}), 20},
        {"expression not a key", ntx_header("NOSUCH", 10, 1024) + page, 0},
    };
    for (const Case &c : cases) {
        int16_t rc = DBUSEINDEXDLL(h, write(c.bytes).c_str());
        if (c.error) {
            EXPECT_EQ(rc, c.error) << c.what;
        } else {
            EXPECT_NE(rc, 0) << c.what;
        }
        EXPECT_EQ(DBINDEXCOUNTDLL(h), 0) << c.what;
    }
}

TEST_F(Damaged, PagesThatCannotBeUsed) {
    std::string header = ntx_header("NAME", 10, 1024);
    std::string leaf = ntx_page(10, {{0, 1, "A"}, {0, 2, "B"}});
    struct Case {
        const char *what;
        std::string root;
    };
    std::string count = leaf;
    count[0] = 60;  // above the maximum of 48
    std::string offset = leaf;
    offset[2] = static_cast<char>(0xF0);  // item 0 past the end of the page
    offset[3] = 0x03;
    std::string twice = leaf;
    twice[4] = twice[2];  // items 0 and 1 in one slot
    twice[5] = twice[3];
    const Case cases[] = {
        {"child outside the file", ntx_page(10, {{40960, 1, "A"}}, 2048) + leaf},
        {"child off a page boundary", ntx_page(10, {{2000, 1, "A"}}, 2048) + leaf},
        {"count above the maximum", count},
        {"offset outside the page", offset},
        {"two items in one slot", twice},
        {"leaf and inner items mixed", ntx_page(10, {{0, 1, "A"}}, 2048) + leaf},
        {"a page that is its own child", ntx_page(10, {{1024, 2, "B"}}, 1024)},
        {"a loop through two pages", ntx_page(10, {{2048, 2, "B"}}, 2048) + ntx_page(10, {{1024, 1, "A"}}, 1024)},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
        EXPECT_EQ(DBUSEINDEXDLL(h, write(header + c.root).c_str()), 36) << c.what;
        // Attached all the same: the header was sound.
        ASSERT_EQ(DBINDEXCOUNTDLL(h), 1) << c.what;
        every_operation_fails(c.what);
    }
}

// A chain of pages deeper than the 16 levels of the search path, and a
// tree as deep as the path that an insertion would have to deepen.
TEST_F(Damaged, TreesDeeperThanThePath) {
    auto chain = [](int levels) {
        std::string file = ntx_header("NAME", 10, 1024);
        for (int i = 0; i < levels; ++i) {
            uint32_t next = static_cast<uint32_t>(1024 * (i + 2));
            if (i == levels - 1)
                file += ntx_page(10, {{0, 1, "M"}, {0, 2, "N"}});
            else
                file += ntx_page(10, {{next, static_cast<uint32_t>(100 + i), "O"}}, next);
        }
        return file;
    };
    EXPECT_EQ(DBUSEINDEXDLL(h, write(chain(17)).c_str()), 36);
    every_operation_fails("17 levels");

    // 16 full levels (key size 256: two keys a page), every child of a
    // level leading to the one page below it: inserting the smallest key
    // would split all of them and need a 17th level.
    ASSERT_EQ(DBUSEDLL(h, nullptr), 0);
    open_table({{"K", 'C', 255}, {"K2", 'C', 1}}, {}, "BIG.DBF");
    std::string file = ntx_header("K+K2", 256, 1024);
    for (int i = 0; i < 16; ++i) {
        uint32_t next = i == 15 ? 0 : static_cast<uint32_t>(1024 * (i + 2));
        file += ntx_page(
            256, {{next, static_cast<uint32_t>(2 * i + 1), "M"}, {next, static_cast<uint32_t>(2 * i + 2), "N"}}, next);
    }
    std::string path = write(file);
    ASSERT_EQ(DBUSEINDEXDLL(h, path.c_str()), 0);
    EXPECT_EQ(DBSEEKDLL(h, "M"), 0);
    ASSERT_EQ(DBAPPENDDLL(h), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "A"), 0);
    EXPECT_EQ(DBSKIPDLL(h, 0), 90);
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
    std::string after = read_file(path);
    EXPECT_EQ(after.substr(1024), file.substr(1024));  // no page changed
}

// Random bytes over the pages of a sound index: whatever the engine reads
// it either uses or refuses, and every walk ends.
TEST_F(LanguageNtxTest, RandomDamageNeverHangsOrCrashes) {
    open_table({{"NAME", 'C', 10}});
    std::string index = make_index("NAME", "NAME", 10);
    ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
    for (int i = 0; i < 400; ++i)
        append({"K" + std::to_string((i * 7919) % 1000)});
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
    const std::string sound = read_file(index);
    ASSERT_EQ(check_ntx(index).error, "");
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        std::string bytes = sound;
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int f = 0; f < flips; ++f) {
            size_t at = 1024 + rng() % (bytes.size() - 1024);
            bytes[at] = static_cast<char>(rng());
        }
        write_file(index, bytes);
        if (DBUSEINDEXDLL(h, index.c_str()) != 0 && DBINDEXCOUNTDLL(h) == 0)
            continue;
        int steps = 0;
        DBTOPDLL(h);
        while (!DBEOFDLL(h) && DBGETRESULTDLL(h) == 0 && steps < 100000) {
            DBSKIPDLL(h, 1);
            ++steps;
        }
        // A walk moves strictly onwards, so it meets no entry twice.
        EXPECT_LE(steps, static_cast<int>(bytes.size() / 1024) * 48) << "round " << round;
        DBBOTTOMDLL(h);
        for (int i = 0; i < 50 && !DBBOFDLL(h) && DBGETRESULTDLL(h) == 0; ++i)
            DBSKIPDLL(h, -1);
        DBSEEKDLL(h, "K5");
        DBSKIPDLL(h, 1);
        DBAPPENDDLL(h);
        DBREPLACEDLL(h, 0, "K500");
        DBSKIPDLL(h, 0);
        DBUSEINDEXDLL(h, nullptr);
    }
}

}  // namespace
