// The external sort of index building on its own: the same order of items
// for every block size, runs and merge passes that really happen (seen in
// the progress window's messages), and temporary files that never stay.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/ntx_sort.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace {

using namespace tess::engine;
using tess::test::Engine;
using tess::test::TempDir;

// The progress window's messages, in the order they were shown.
struct Shown {
    std::vector<std::string> messages;
    int opened = 0, closed = 0;
};
Shown g_shown;

void *open_window(uint16_t, const char *, const char *, const char *, const char *message, const char *) {
    ++g_shown.opened;
    g_shown.messages.push_back(message);
    return &g_shown;
}
int bar_width(void *) { return 179; }
void fill(void *, int, int) {}
void clear(void *) {}
void texts(void *, const char *message, const char *) { g_shown.messages.push_back(message); }
void close_window(void *) { ++g_shown.closed; }
int answer(uint16_t, const char *, const char *, unsigned) { return TESS_IDOK; }
const TessUiServices kRecorder = {answer, open_window, bar_width, fill, clear, texts, close_window, nullptr};

// Runs the test in a directory of its own, where the sort puts its
// temporary files.
struct InDirectory {
    std::string previous = std::filesystem::current_path().string();
    explicit InDirectory(const std::string &dir) { std::filesystem::current_path(dir); }
    ~InDirectory() { std::filesystem::current_path(previous); }
};

std::vector<std::string> temp_files(const std::string &dir) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("$T", 0) == 0)
            out.push_back(e.path().filename().string());
    return out;
}

struct Item {
    std::string key;
    uint32_t record;
    bool operator<(const Item &o) const {
        int c = std::memcmp(key.data(), o.key.data(), key.size());
        return c ? c < 0 : record < o.record;
    }
    bool operator==(const Item &o) const { return key == o.key && record == o.record; }
};

// Keys of a few letters, so that many are equal and record numbers
// decide; bytes above 0x7F check that keys compare unsigned.
std::vector<Item> generated(size_t n, int key_size, unsigned seed) {
    std::mt19937 rng(seed);
    const std::string letters = "AB\xC4\xE9 ";
    std::vector<Item> items;
    for (size_t i = 0; i < n; ++i) {
        std::string key(static_cast<size_t>(key_size), ' ');
        for (char &c : key)
            c = letters[rng() % letters.size()];
        items.push_back({key, static_cast<uint32_t>(i + 1)});
    }
    return items;
}

uint32_t record_of(const unsigned char *item) {
    return static_cast<uint32_t>(item[4]) | (static_cast<uint32_t>(item[5]) << 8) |
           (static_cast<uint32_t>(item[6]) << 16) | (static_cast<uint32_t>(item[7]) << 24);
}

struct SortTest : ::testing::Test {
    TempDir dir;
    InDirectory here{dir.path()};
    Engine engine;
    Instance *in = instance_of(engine.h);
    const TessUiServices *previous = nullptr;

    void SetUp() override {
        g_shown = Shown{};
        previous = TESSSETUIDLL(&kRecorder);
    }
    void TearDown() override { TESSSETUIDLL(previous); }

    // Sorts items with blocks of block_items items; the items as
    // delivered, or the error.
    int16_t sort(const std::vector<Item> &items, int key_size, size_t block_items, std::vector<Item> *out,
                 int *passes = nullptr) {
        KeySort s;
        SortSetup setup;
        setup.key_size = key_size;
        setup.block_bytes = block_items * static_cast<size_t>(key_size + 8);
        setup.total = static_cast<uint32_t>(items.size());
        setup.source = "T.DBF";
        setup.target = "T.NTX";
        int16_t rc = sort_start(&s, in, setup);
        for (size_t i = 0; !rc && i < items.size(); ++i)
            rc = sort_add(&s, items[i].record, reinterpret_cast<const unsigned char *>(items[i].key.data()));
        if (!rc)
            rc = sort_finish(&s);
        if (!rc)
            rc = sort_deliver(&s, [&](const unsigned char *item) -> int16_t {
                EXPECT_EQ(std::memcmp(item, "\0\0\0\0", 4), 0);  // child offset
                out->push_back({std::string(reinterpret_cast<const char *>(item) + 8, static_cast<size_t>(key_size)),
                                record_of(item)});
                return 0;
            });
        if (passes)
            *passes = s.passes;
        return rc;
    }
};

TEST_F(SortTest, EveryBlockSizeGivesTheSameOrder) {
    std::vector<Item> items = generated(1000, 6, 7);
    std::vector<Item> expected = items;
    std::sort(expected.begin(), expected.end());

    for (size_t block : {1u, 2u, 5u, 37u, 500u, 1000u, 5000u}) {
        SCOPED_TRACE(block);
        std::vector<Item> out;
        ASSERT_EQ(sort(items, 6, block, &out), 0);
        EXPECT_EQ(out, expected);
        EXPECT_TRUE(temp_files(dir.path()).empty());
    }
}

TEST_F(SortTest, SpillingShowsTheMergePassesItMakes) {
    // Blocks of 5 items: runs of 10, so 1000 items make 100 runs, and
    // 100 -> 50 -> 25 -> 13 -> 7 -> 4 -> 2 is six passes.
    std::vector<Item> out;
    int passes = 0;
    ASSERT_EQ(sort(generated(1000, 4, 3), 4, 5, &out, &passes), 0);
    EXPECT_EQ(passes, 6);
    std::vector<std::string> expected = {"Generating Keys..."};
    for (int i = 1; i <= 6; ++i)
        expected.push_back("Merging Blocks, step " + std::to_string(i) + " of 6");
    expected.push_back("Building Index...");
    EXPECT_EQ(g_shown.messages, expected);
    EXPECT_EQ(g_shown.closed, 1);
}

TEST_F(SortTest, WhatFitsInTwoBlocksIsNeitherSpilledNorMerged) {
    std::vector<Item> out;
    int passes = 0;
    ASSERT_EQ(sort(generated(100, 4, 5), 4, 50, &out, &passes), 0);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(g_shown.messages, (std::vector<std::string>{"Generating Keys...", "Building Index..."}));

    // Up to four runs need a single pass; two runs none.
    g_shown = Shown{};
    ASSERT_EQ(sort(generated(40, 4, 5), 4, 5, &out, &passes), 0);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(g_shown.messages[1], "Merging Blocks, step 1 of 1");
    ASSERT_EQ(sort(generated(20, 4, 5), 4, 5, &out, &passes), 0);
    EXPECT_EQ(passes, 0);
}

TEST_F(SortTest, RunsLiveInOneTemporaryFileThatGoesWithTheSort) {
    KeySort s;
    SortSetup setup;
    setup.key_size = 3;
    setup.block_bytes = 4 * 11;
    setup.total = 30;
    ASSERT_EQ(sort_start(&s, in, setup), 0);
    std::vector<Item> items = generated(30, 3, 11);
    for (const Item &item : items)
        ASSERT_EQ(sort_add(&s, item.record, reinterpret_cast<const unsigned char *>(item.key.data())), 0);
    std::vector<std::string> spilled = temp_files(dir.path());
    ASSERT_EQ(spilled.size(), 1u);
    EXPECT_EQ(spilled[0].size(), 8u);
    EXPECT_EQ(std::filesystem::file_size(dir.file(spilled[0])), 24u * 11u);  // three runs of 2 x 4 items
    ASSERT_EQ(sort_finish(&s), 0);
    EXPECT_EQ(temp_files(dir.path()).size(), 1u);  // the pass's new file replaced the old one
    EXPECT_NE(temp_files(dir.path())[0], spilled[0]);

    // A consumer that fails ends the merge with its code; the file still goes.
    int taken = 0;
    EXPECT_EQ(sort_deliver(&s, [&](const unsigned char *) -> int16_t { return ++taken == 5 ? 38 : 0; }), 38);
    EXPECT_EQ(taken, 5);
    sort_end(&s);
    EXPECT_TRUE(temp_files(dir.path()).empty());
    EXPECT_EQ(g_shown.closed, 1);
}

TEST_F(SortTest, ABlockThatHoldsNoItemIsNotEnoughMemory) {
    KeySort s;
    SortSetup setup;
    setup.key_size = 10;
    setup.block_bytes = 17;
    setup.total = 1;
    EXPECT_EQ(sort_start(&s, in, setup), 47);
}

TEST_F(SortTest, ATemporaryFileThatCannotBeMadeIsError16) {
    // The current directory is gone: nothing can be created in it.
    std::string gone = dir.file("gone");
    std::filesystem::create_directory(gone);
    InDirectory inside(gone);
    std::filesystem::remove(gone);
    std::vector<Item> out;
    EXPECT_EQ(sort(generated(30, 4, 1), 4, 5, &out), 16);
    EXPECT_EQ(msg().I, "$TXXXXXX");
}

TEST_F(SortTest, ATemporaryFileThatCannotBeWrittenIsError38) {
    // A file size limit makes the writes of the runs fail, in a child so
    // that the limit stays there.
    int status = tess::test::run_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<Item> out;
        int16_t rc = sort(generated(100, 4, 1), 4, 5, &out);
        if (rc != 38 || msg().I.rfind("$T", 0) != 0)
            return 1;
        return temp_files(dir.path()).empty() ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
