// Key maintenance on the B-tree: rotation into a sibling before a split,
// borrowing and merging on deletion, the root growing and shrinking, the
// free list, and a long random run over several indexes checked against
// an independent reading of every file.
#include <algorithm>
#include <random>

#include "engine/ntx.h"
#include "engine/ntx_fixture.h"

using namespace tess::test;

namespace {

std::string padded(const std::string &s, size_t n) {
    std::string out = s;
    out.resize(n, ' ');
    return out;
}

// Key size 256 gives pages of at most 2 keys (half 1), so that a handful
// of keys shows every move of the tree.  These drive the tree operations
// directly, one key at a time.
struct SmallPages : LanguageNtxTest {
    std::string index;
    tess::engine::Instance *in = nullptr;
    tess::engine::Index *x = nullptr;
    void SetUp() override {
        open_table({{"K", 'C', 255}, {"K2", 'C', 1}});
        index = make_index("BIG", "K+K2", 256);
        ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
        in = tess::engine::instance_of(h);
        x = tess::engine::current_area(in)->indexes[0].get();
    }
    static std::string key(const std::string &k) { return padded(k, 256); }
    int16_t ins(const std::string &k, uint32_t record) {
        return tess::engine::insert_key(in, x, reinterpret_cast<const unsigned char *>(key(k).data()), record);
    }
    int16_t del(const std::string &k, uint32_t record) {
        return tess::engine::delete_key(in, x, reinterpret_cast<const unsigned char *>(key(k).data()), record);
    }
    NtxCheck check() {
        EXPECT_EQ(tess::engine::flush_index(in, x), 0);
        return check_ntx(index);
    }
    static std::vector<std::string> letters(const std::vector<std::string> &keys) {
        std::vector<std::string> out;
        for (const auto &k : keys)
            out.push_back(k.substr(0, k.find(' ')));
        return out;
    }
    using Keys = std::vector<std::string>;
    // Root C over the leaves A B and D E.
    void five() {
        uint32_t r = 1;
        for (const char *k : {"A", "B", "C", "D", "E"})
            ASSERT_EQ(ins(k, r++), 0);
        NtxCheck c = check();
        ASSERT_EQ(c.error, "");
        ASSERT_EQ(letters(c.root_keys), Keys{"C"});
        ASSERT_EQ(c.tree_pages, 3);
    }
};

TEST_F(SmallPages, HeaderOfKeySize256) {
    NtxCheck c = check();
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.max, 2);
    EXPECT_EQ(c.half, 1);
    EXPECT_EQ(DBKEYSIZEDLL(h, 0), 256);
}

TEST_F(SmallPages, FullRootSplitsAndTheTreeGrows) {
    for (uint32_t r = 1; r <= 3; ++r)
        ASSERT_EQ(ins(std::string(1, static_cast<char>('A' + r - 1)), r), 0);
    NtxCheck c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.depth, 2);
    EXPECT_EQ(letters(c.root_keys), Keys{"B"});
    EXPECT_EQ(ins("B", 2), 2);  // the same entry again
}

TEST_F(SmallPages, RotationIntoLeftSiblingBeforeSplit) {
    // B over A | C D; E comes to the full right leaf, whose left sibling
    // has room: B goes down, C goes up, and no page is added.
    five();
}

TEST_F(SmallPages, RotationIntoRightSibling) {
    uint32_t r = 1;
    for (const char *k : {"M", "N", "O", "B"})
        ASSERT_EQ(ins(k, r++), 0);
    // N over B M | O; A comes to the full first leaf: M goes up and N
    // down to the front of the right leaf.
    ASSERT_EQ(ins("A", r), 0);
    NtxCheck c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.tree_pages, 3);
    EXPECT_EQ(letters(c.root_keys), Keys{"M"});
    EXPECT_EQ(letters(keys_of(c)), (Keys{"A", "B", "M", "N", "O"}));
}

TEST_F(SmallPages, RightmostLeafBorrowsThenMerges) {
    five();
    ASSERT_EQ(del("D", 4), 0);
    ASSERT_EQ(del("E", 5), 0);  // the right leaf empties: B goes up, C down
    NtxCheck c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(letters(c.root_keys), Keys{"B"});
    EXPECT_EQ(c.tree_pages, 3);
    ASSERT_EQ(del("C", 3), 0);  // nothing to spare: merge, and the root gives way
    c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.depth, 1);
    EXPECT_EQ(c.tree_pages, 1);
    EXPECT_EQ(c.free_pages, 2);
    EXPECT_EQ(letters(keys_of(c)), (Keys{"A", "B"}));
}

TEST_F(SmallPages, FirstLeafBorrowsThenMerges) {
    five();
    ASSERT_EQ(del("A", 1), 0);
    ASSERT_EQ(del("B", 2), 0);  // C comes down, D goes up
    NtxCheck c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(letters(c.root_keys), Keys{"D"});
    ASSERT_EQ(del("C", 3), 0);
    c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.tree_pages, 1);
    EXPECT_EQ(letters(keys_of(c)), (Keys{"D", "E"}));
}

TEST_F(SmallPages, InnerKeyGivesWayToItsPredecessor) {
    five();
    ASSERT_EQ(del("C", 3), 0);
    NtxCheck c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(letters(c.root_keys), Keys{"B"});
    EXPECT_EQ(letters(keys_of(c)), (Keys{"A", "B", "D", "E"}));
    EXPECT_EQ(del("C", 3), 4);  // gone already
}

TEST_F(SmallPages, FreedPagesAreUsedAgain) {
    five();
    for (const char *k : {"D", "E", "C"})
        ASSERT_EQ(del(k, static_cast<uint32_t>(*k - 'A' + 1)), 0);
    ASSERT_EQ(check().free_pages, 2);
    uint32_t r = 10;
    for (const char *k : {"F", "G", "H"})
        ASSERT_EQ(ins(k, r++), 0);
    NtxCheck c = check();
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.free_pages, 0);
    EXPECT_EQ(read_file(index).size(), 4u * 1024);  // header and the 3 pages it had
}

// ---- the long run -------------------------------------------------------

// Keys with many duplicates, in key sizes from 1 to 256, kept in several
// indexes at once through appends, key changes, deletions and recalls.
TEST_F(LanguageNtxTest, LongRandomRunKeepsEveryIndexSound) {
    open_table({{"A", 'C', 1}, {"B", 'C', 10}, {"C", 'C', 255}, {"N", 'N', 8, 2}, {"D", 'D', 8}});
    struct IndexDef {
        std::string name, expression;
        int size;
    };
    const std::vector<IndexDef> defs = {{"IA", "A", 1}, {"IB", "B", 10}, {"IC", "C", 255},  {"IAC", "C+A", 256},
                                        {"IN", "N", 8}, {"ID", "D", 8},  {"IBA", "B+A", 11}};
    std::string list;
    std::vector<std::string> paths;
    for (const auto &s : defs) {
        paths.push_back(make_index(s.name, s.expression, s.size, s.name == "IN" ? 2 : 0));
        list += paths.back() + " ";
    }
    ASSERT_EQ(DBUSEINDEXDLL(h, list.c_str()), 0);
    ASSERT_EQ(DBINDEXCOUNTDLL(h), static_cast<int16_t>(defs.size()));

    std::mt19937 rng(20261222);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Few distinct values, so that most keys have duplicates.  The values
    // drift with the phase, so that whole regions of every index empty out
    // (merges, a shrinking root, free pages) while others fill up.
    int phase = 0;
    auto value = [&](int field) -> std::string {
        switch (field) {
        case 0: return std::string(1, static_cast<char>('A' + 4 * phase + pick(4)));
        case 1: return "K" + std::to_string(30 * phase + pick(30));
        case 2: return std::string(static_cast<size_t>(1 + pick(3)), static_cast<char>('a' + 5 * phase + pick(5)));
        case 3: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%8.2f", (pick(40) - 20 + 40 * phase) * 1.25);
            return buf;
        }
        default: return std::to_string(1993 + phase) + std::to_string(10 + pick(3)) + std::to_string(10 + pick(18));
        }
    };
    int32_t count = 0;
    for (int op = 0; op < 6000; ++op) {
        phase = (op / 1500) % 2;
        // Appends slow down once there is a table to change.
        int what = count < 20 ? 0 : pick(count < 600 ? 10 : 30);
        what = what < 4 ? what : 4 + (what - 4) % 6;
        if (what <= 3) {
            std::vector<std::string> values;
            for (int f = 0; f < 5; ++f)
                values.push_back(value(f));
            append(values);
            ++count;
        } else if (what <= 7) {
            ASSERT_EQ(DBGOTODLL(h, 1 + pick(count)), 0);
            int changes = 1 + pick(3);
            for (int i = 0; i < changes; ++i) {
                int f = pick(5);
                ASSERT_EQ(DBREPLACEDLL(h, static_cast<int16_t>(f), value(f).c_str()), 0);
            }
        } else if (what == 8) {
            ASSERT_EQ(DBGOTODLL(h, 1 + pick(count)), 0);
            ASSERT_EQ(DBDELETEDLL(h, 1 + pick(3)), 0);
        } else {
            ASSERT_EQ(DBGOTODLL(h, 1 + pick(count)), 0);
            ASSERT_EQ(DBRECALLDLL(h, 1), 0);
        }
        if (op % 1000 == 999) {
            ASSERT_EQ(DBRESETDLL(h), 0);
            for (const auto &p : paths)
                ASSERT_EQ(check_ntx(p).error, "") << p << " after operation " << op;
        }
    }
    ASSERT_EQ(DBRESETDLL(h), 0);
    ASSERT_EQ(DBRECCOUNTDLL(h), count);

    // Every index holds exactly one entry per record, with the record's
    // current key, and an exact seek finds every record.
    for (size_t i = 0; i < defs.size(); ++i) {
        NtxCheck c = check_ntx(paths[i]);
        ASSERT_EQ(c.error, "") << paths[i];
        ASSERT_EQ(c.entries.size(), static_cast<size_t>(count)) << paths[i];
        std::map<uint32_t, std::string> by_record;
        for (const auto &e : c.entries)
            ASSERT_TRUE(by_record.emplace(e.record, e.key).second) << "record twice in " << paths[i];
        ASSERT_EQ(DBSETORDERDLL(h, static_cast<int16_t>(i)), i == 0 ? 0 : static_cast<int16_t>(i - 1));
        for (int32_t r = 1; r <= count; ++r) {
            char key[300];
            ASSERT_EQ(DBGOTODLL(h, r), 0);
            ASSERT_EQ(DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, key), defs[i].size);
            ASSERT_EQ(by_record[static_cast<uint32_t>(r)], std::string(key, static_cast<size_t>(defs[i].size)))
                << paths[i] << " record " << r;
            ASSERT_EQ(DBMEMSEEKDLL(h, key, static_cast<int16_t>(defs[i].size)), 0);
            ASSERT_FALSE(DBEOFDLL(h));
            // The seek lands on the first of the equal keys; the record is
            // among those that follow.
            bool found = false;
            while (!DBEOFDLL(h) && !found) {
                char here[300];
                DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, here);
                if (std::string(here, static_cast<size_t>(defs[i].size)) !=
                    std::string(key, static_cast<size_t>(defs[i].size)))
                    break;
                found = DBRECNODLL(h) == r;
                if (!found)
                    DBSKIPDLL(h, 1);
            }
            ASSERT_TRUE(found) << paths[i] << " record " << r;
        }
    }
}

}  // namespace

namespace {

// A cache of one page: every operation holds several pages at once, so
// slots are added while they are held, and changed pages are written
// whenever their slot is taken for another.
TEST(NtxCache, OnePageCacheKeepsTheTreeSound) {
    TempDir dir;
    uint16_t h = 0;
    ASSERT_EQ(DBINITDLL(4, 0, 0, 0, 1, 0, 0, &h), 0);
    write_table(dir.file("T.DBF"), {{"K", 'C', 200}}, {});
    ASSERT_EQ(DBUSEDLL(h, dir.file("T.DBF").c_str()), 0);
    std::string index = dir.file("K.ntx");
    write_empty_ntx(index, "K", 200);
    ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, std::to_string(rng() % 100).c_str()), 0);
    }
    for (int i = 0; i < 400; ++i) {
        ASSERT_EQ(DBGOTODLL(h, 1 + static_cast<int32_t>(rng() % 400)), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, std::to_string(rng() % 100).c_str()), 0);
    }
    ASSERT_EQ(DBRESETDLL(h), 0);
    NtxCheck c = check_ntx(index);
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 400u);
    EXPECT_GE(c.depth, 4);
    DBTHEENDDLL(&h);
}

}  // namespace
