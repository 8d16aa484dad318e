// Attaching indexes, order selection, navigation in key order and the
// seek family.
#include <cstring>

#include "engine/ntx.h"
#include "engine/ntx_fixture.h"
#include "engine/table.h"
#include "support/scoped_profile.h"

using namespace tess::test;

namespace {

const std::vector<FieldSpec> kFields = {{"NAME", 'C', 10}, {"N", 'N', 8, 2}, {"D", 'D', 8}};

struct Names : LanguageNtxTest {
    std::string by_name, by_number;
    // NAME for records 1 to 9; SMITH three times, as 3, 7 and 9.
    void SetUp() override {
        open_table(kFields);
        by_name = make_index("NAME", "NAME", 10);
        by_number = make_index("NUM", "N", 8, 2);
        ASSERT_EQ(DBUSEINDEXDLL(h, (by_name + " " + by_number).c_str()), 0);
        const char *names[] = {"JONES", "BROWN", "SMITH", "ADAMS", "MILLER", "BAKER", "SMITH", "YOUNG", "SMITH"};
        const char *numbers[] = {"  -12.50", "    3.00", "   12.50", "  100.00", "    0.05",
                                 "   -3.00", "   12.40", " 9999.99", "    7.00"};
        for (int i = 0; i < 9; ++i)
            append({names[i], numbers[i], "19931225"});
        ASSERT_EQ(DBRESETDLL(h), 0);
    }
    // The name field without its padding.
    std::string name() {
        std::string s = field_text(h, 0);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

TEST_F(Names, ListingTheIndexes) {
    char buf[300];
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 2);
    EXPECT_EQ(DBINDEXNAMEDLL(h, 1, buf), 0);
    EXPECT_EQ(std::string(buf), by_number);
    EXPECT_EQ(DBINDEXEXPRDLL(h, 0, buf), 0);
    EXPECT_EQ(std::string(buf), "NAME");
    DBINDEXEXPRDLL(h, 2, buf);
    EXPECT_EQ(std::string(buf), "");
    EXPECT_EQ(DBKEYSIZEDLL(h, 1), 8);
    EXPECT_EQ(DBKEYSIZEDLL(h, 2), 0);
    EXPECT_EQ(DBGETORDERDLL(h), 0);
    // An order that does not exist is refused and the old one stays.
    EXPECT_EQ(DBSETORDERDLL(h, 2), 0);
    EXPECT_EQ(DBGETRESULTDLL(h), 78);
    EXPECT_EQ(DBGETORDERDLL(h), 0);
    EXPECT_EQ(DBSETORDERDLL(h, -1), 0);
    EXPECT_EQ(DBGETORDERDLL(h), -1);
    EXPECT_EQ(DBSETORDERDLL(h, 1), -1);
    DBSELECTDLL(h, 5);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), -1);
    EXPECT_EQ(DBGETORDERDLL(h), -2);
    EXPECT_EQ(DBKEYSIZEDLL(h, 0), -1);
}

TEST_F(Names, KeyOrderNavigation) {
    EXPECT_EQ(key_order(), (std::vector<int32_t>{4, 6, 2, 1, 5, 3, 7, 9, 8}));
    ASSERT_EQ(DBBOTTOMDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 8);
    ASSERT_EQ(DBSKIPDLL(h, -2), 0);
    EXPECT_EQ(DBRECNODLL(h), 7);
    ASSERT_EQ(DBTOPDLL(h), 0);
    ASSERT_EQ(DBSKIPDLL(h, -1), 0);
    EXPECT_TRUE(DBBOFDLL(h));
    // The position is used up at either end: a further skip finds nothing.
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    ASSERT_EQ(DBSETORDERDLL(h, 1), 0);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{1, 6, 5, 2, 9, 7, 3, 4, 8}));
}

TEST_F(Names, SkipDeletedAndFilterInKeyOrder) {
    ASSERT_EQ(DBGOTODLL(h, 7), 0);
    ASSERT_EQ(DBDELETEDLL(h, 1), 0);
    DBSETDLL(h, TESS_SET_SKIP_DELETED, 1);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{4, 6, 2, 1, 5, 3, 9, 8}));
    ASSERT_EQ(DBSEEKDLL(h, "SMITH"), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 9);
    // Go-to applies neither.
    ASSERT_EQ(DBGOTODLL(h, 7), 0);
    EXPECT_EQ(DBRECNODLL(h), 7);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 9);
}

// Nothing visible in key order: top sets end of file only, since the
// table has records; bottom sets both flags, as in natural order.
TEST_F(Names, TopAndBottomWithNothingVisibleInKeyOrder) {
    for (int32_t n = 1; n <= 9; ++n) {
        ASSERT_EQ(DBGOTODLL(h, n), 0);
        ASSERT_EQ(DBDELETEDLL(h, 1), 0);
    }
    DBSETDLL(h, TESS_SET_SKIP_DELETED, 1);
    ASSERT_EQ(DBTOPDLL(h), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    EXPECT_FALSE(DBBOFDLL(h));
    ASSERT_EQ(DBBOTTOMDLL(h), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    EXPECT_TRUE(DBBOFDLL(h));
}

TEST_F(Names, DuplicatesInRecordOrder) {
    ASSERT_EQ(DBSEEKDLL(h, "SMITH"), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 7);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 9);
    // An equal key appended later goes after them all.
    append({"SMITH"});
    ASSERT_EQ(DBSEEKDLL(h, "SMITH"), 0);
    ASSERT_EQ(DBSKIPDLL(h, 3), 0);
    EXPECT_EQ(DBRECNODLL(h), 10);
}

TEST_F(Names, Seeks) {
    struct Case {
        const char *what;
        int16_t (*seek)(uint16_t, const char *, int16_t);
        std::string key;
        int32_t record;  // 0: end of file
        bool bof;
    };
    const Case cases[] = {
        {"exact", DBMEMSEEKDLL, "SMI", 3, false},
        {"exact, missing", DBMEMSEEKDLL, "SMIX", 0, false},
        {"exact, longer than the key", DBMEMSEEKDLL, "SMITH     TOO LONG", 3, false},
        {"exact, whole key", DBMEMSEEKDLL, "MILLER    ", 5, false},
        {"greater or equal", DBMEMGTESEEKDLL, "C", 1, false},
        {"greater or equal, above all", DBMEMGTESEEKDLL, "ZZ", 0, false},
        {"greater or equal, below all", DBMEMGTESEEKDLL, "A", 4, false},
        {"less or equal", DBMEMLTESEEKDLL, "C", 2, false},
        {"less or equal, on duplicates", DBMEMLTESEEKDLL, "SMITH", 9, false},
        {"less or equal, above all", DBMEMLTESEEKDLL, "ZZ", 8, false},
        {"less or equal, below all", DBMEMLTESEEKDLL, "AA", 0, true},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.seek(h, c.key.data(), static_cast<int16_t>(c.key.size())), 0) << c.what;
        if (c.record) {
            EXPECT_FALSE(DBEOFDLL(h)) << c.what;
            EXPECT_EQ(DBRECNODLL(h), c.record) << c.what;
        } else {
            EXPECT_TRUE(DBEOFDLL(h)) << c.what;
            EXPECT_EQ(DBBOFDLL(h), c.bof) << c.what;
            EXPECT_EQ(name(), "") << c.what;  // the buffer is blank
        }
    }
    ASSERT_EQ(DBSEEKDLL(h, "BROWN"), 0);
    EXPECT_EQ(DBRECNODLL(h), 2);
    ASSERT_EQ(DBGTESEEKDLL(h, "N"), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBLTESEEKDLL(h, "N"), 0);
    EXPECT_EQ(DBRECNODLL(h), 5);
}

TEST_F(Names, NumericSeeks) {
    ASSERT_EQ(DBSETORDERDLL(h, 1), 0);
    char key[20];
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, key), 8);
    EXPECT_STREQ(key, "00012.50");
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, key);
    EXPECT_STREQ(key, ",,,+*.',");
    ASSERT_EQ(DBFLOATSEEKDLL(h, 12.5), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBFLOATSEEKDLL(h, 12.45), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    ASSERT_EQ(DBFLOATGTESEEKDLL(h, 12.45), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBFLOATLTESEEKDLL(h, 12.45), 0);
    EXPECT_EQ(DBRECNODLL(h), 7);
    ASSERT_EQ(DBFLOATSEEKDLL(h, -3), 0);
    EXPECT_EQ(DBRECNODLL(h), 6);
    // A numeric seek needs a numeric key.
    ASSERT_EQ(DBSETORDERDLL(h, 0), 1);
    EXPECT_EQ(DBFLOATSEEKDLL(h, 12.5), 507);
    EXPECT_TRUE(DBEOFDLL(h) && DBBOFDLL(h));
}

TEST_F(Names, WorkBufferSeeks) {
    ASSERT_EQ(DBWRKBLANKDLL(h), 0);
    std::memcpy(DBWRKADLL(h, 0), "MILLER", 6);
    ASSERT_EQ(DBWRKSEEKDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 5);
    std::memcpy(DBWRKADLL(h, 0), "N     ", 6);
    ASSERT_EQ(DBWRKGTESEEKDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBWRKLTESEEKDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 5);
    // In the terminated-fields layout each field ends at its NUL.
    DBSETDLL(h, TESS_SET_TERMINATED, 1);
    ASSERT_EQ(DBWRKBLANKDLL(h), 0);
    std::strcpy(DBWRKADLL(h, 0), "YOUNG");
    ASSERT_EQ(DBWRKSEEKDLL(h), 0);
    EXPECT_FALSE(DBEOFDLL(h));
    EXPECT_EQ(DBRECNODLL(h), 8);
}

TEST_F(Names, SearchKeyLeavesTheRecordAlone) {
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    ASSERT_EQ(DBSEEKDLL(h, "JONES"), 0);
    EXPECT_EQ(DBSEARCHKEYDLL(h, 1, "00012.50", 8), 3);
    EXPECT_EQ(DBSEARCHKEYDLL(h, 0, "SMITH", 5), 3);
    EXPECT_EQ(DBSEARCHKEYDLL(h, 0, "SMITHS", 6), 0);
    EXPECT_EQ(DBSEARCHKEYDLL(h, 2, "SMITH", 5), 0);
    EXPECT_EQ(DBRECNODLL(h), 1);
    // The controlling order goes on from where it was.
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 5);
    // With skip deleted, deleted records are passed over.
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBDELETEDLL(h, 1), 0);
    ASSERT_EQ(DBSKIPDLL(h, 0), 0);  // the flag is read from the file
    DBSETDLL(h, TESS_SET_SKIP_DELETED, 1);
    EXPECT_EQ(DBSEARCHKEYDLL(h, 0, "SMITH", 5), 7);
}

TEST_F(Names, KeyChangeKeepsTheRecordCurrent) {
    ASSERT_EQ(DBSEEKDLL(h, "BAKER"), 0);
    ASSERT_EQ(DBRECNODLL(h), 6);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "NASH"), 0);
    // A field outside every key changes nothing in the indexes.
    ASSERT_EQ(DBREPLACEDLL(h, 2, "19940101"), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);  // after NASH comes SMITH
    ASSERT_EQ(DBSKIPDLL(h, -1), 0);
    EXPECT_EQ(DBRECNODLL(h), 6);
    EXPECT_EQ(name(), "NASH");
    ASSERT_EQ(DBRESETDLL(h), 0);
    NtxCheck c = check_ntx(by_name);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 9u);
}

TEST_F(Names, WithoutOrder) {
    ASSERT_EQ(DBSETORDERDLL(h, -1), 0);
    EXPECT_EQ(DBSEEKDLL(h, "SMITH"), 82);
    EXPECT_TRUE(DBEOFDLL(h));
    char key[20];
    EXPECT_EQ(DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, key), 0);
    EXPECT_EQ(DBGETRESULTDLL(h), 82);
    // Natural order again.
    EXPECT_EQ(key_order(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Names, RangeOnTheControllingIndex) {
    tess::engine::Index *x = tess::engine::current_area(tess::engine::instance_of(h))->indexes[0].get();
    x->range_length = 1;
    x->low.assign(10, 'S');
    x->high.assign(10, 'S');
    EXPECT_EQ(key_order(), (std::vector<int32_t>{3, 7, 9}));
    ASSERT_EQ(DBBOTTOMDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 9);
    ASSERT_EQ(DBSEEKDLL(h, "B"), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    ASSERT_EQ(DBGTESEEKDLL(h, "B"), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
}

TEST_F(Names, GoToARecordTheIndexLacks) {
    // A key taken out behind the engine's back: the index is damaged.
    auto *in = tess::engine::instance_of(h);
    tess::engine::Index *x = tess::engine::current_area(in)->indexes[0].get();
    ASSERT_EQ(tess::engine::delete_key(in, x, reinterpret_cast<const unsigned char *>("BROWN     "), 2), 0);
    EXPECT_EQ(DBGOTODLL(h, 2), 80);
    EXPECT_EQ(DBRECNODLL(h), 2);  // current all the same
    EXPECT_EQ(name(), "BROWN");
    EXPECT_EQ(DBGOTODLL(h, 10), 36);
}

TEST_F(Names, PushAndPopKeepOrderAndRecord) {
    ASSERT_EQ(DBSEEKDLL(h, "MILLER"), 0);
    uint16_t block = DBPUSHDLL(h);
    ASSERT_NE(block, 0);
    write_table(dir.file("OTHER.DBF"), kFields, {});
    ASSERT_EQ(DBUSEDLL(h, dir.file("OTHER.DBF").c_str()), 0);
    ASSERT_EQ(DBPOPDLL(h, block), 0);
    EXPECT_EQ(DBRECNODLL(h), 5);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 2);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
}

TEST_F(Names, DetachingWritesTheIndex) {
    append({"ZED"});
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 0);
    EXPECT_EQ(DBGETORDERDLL(h), -1);
    NtxCheck c = check_ntx(by_name);
    ASSERT_EQ(c.error, "");
    ASSERT_EQ(c.entries.size(), 10u);
    EXPECT_EQ(c.entries.back().record, 10u);
    EXPECT_EQ(DBUSEINDEXDLL(h, dir.file("MISSING").c_str()), 12);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 0);
}

// Key sizes as the format computes them.
TEST(NtxHeader, MaximumAndHalf) {
    struct Case {
        int key_size, max;
    };
    for (Case c : {Case{10, 48}, Case{8, 54}, Case{256, 2}, Case{1, 90}}) {
        EXPECT_EQ(tess::engine::max_keys_for(c.key_size), c.max) << c.key_size;
        EXPECT_EQ(ntx_max_keys(c.key_size), c.max) << c.key_size;
    }
    std::string header = ntx_header("D", 8, 1024);
    EXPECT_EQ(static_cast<unsigned char>(header[18]), 54);
    EXPECT_EQ(static_cast<unsigned char>(header[20]), 27);
}

// Two programs sharing one index: each reads what the other changed.
TEST_F(LanguageNtxTest, SharedUseRereadsChangedPages) {
    Engine second(16, 1);
    DBSETDLL(h, TESS_SET_SHARED, 1);
    open_table(kFields);
    std::string index = make_index("NAME", "NAME", 10);
    ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
    ASSERT_EQ(DBUSEDLL(second.h, dir.file("T.DBF").c_str()), 0);
    ASSERT_EQ(DBUSEINDEXDLL(second.h, index.c_str()), 0);
    for (int i = 0; i < 120; ++i) {
        uint16_t e = i % 2 ? h : second.h;
        ASSERT_EQ(DBAPPENDDLL(e), 0);
        ASSERT_EQ(DBREPLACEDLL(e, 0, ("N" + std::to_string(1000 + i)).c_str()), 0);
    }
    for (uint16_t e : {h, second.h}) {
        ASSERT_EQ(DBSEEKDLL(e, "N1077"), 0);
        EXPECT_EQ(DBRECNODLL(e), 78);
        ASSERT_EQ(DBSEEKDLL(e, "N1000"), 0);
        EXPECT_EQ(DBRECNODLL(e), 1);
    }
    // One program stands on a key while the other fills the tree around
    // it: the walk goes on from where it stood, in the tree as it is now.
    ASSERT_EQ(DBSEEKDLL(h, "N1050"), 0);
    ASSERT_EQ(DBRECNODLL(h), 51);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(DBAPPENDDLL(second.h), 0);
        char name[16];
        std::snprintf(name, sizeof name, "N10%dA%02d", i < 30 ? 49 : 50, i % 30);
        ASSERT_EQ(DBREPLACEDLL(second.h, 0, name), 0);
    }
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 151);
    int after = 1;
    while (DBSKIPDLL(h, 1) == 0 && !DBEOFDLL(h))
        ++after;
    EXPECT_EQ(DBGETRESULTDLL(h), 0);
    EXPECT_EQ(after, 30 + 69);
    NtxCheck c = check_ntx(index);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 180u);
}

}  // namespace

namespace {

// Two areas of one program on the same table and index: each descriptor
// caches pages of its own, and neither may write over what the other
// changed.
TEST_F(LanguageNtxTest, TwoAreasOnOneIndex) {
    open_table(kFields);
    std::string index = make_index("NAME", "NAME", 10);
    ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
    for (int i = 0; i < 300; ++i)
        append({"N" + std::to_string(1000 + i)});
    ASSERT_EQ(DBRESETDLL(h), 0);  // the count in the header, for the second area
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBUSEDLL(h, dir.file("T.DBF").c_str()), 0);
    ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
    // Both areas move keys about in turn, splitting and merging pages the
    // other one has cached.
    for (int i = 0; i < 300; ++i) {
        DBSELECTDLL(h, static_cast<int16_t>(i % 2));
        ASSERT_EQ(DBGOTODLL(h, 300 - i), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, ("M" + std::to_string(1000 + i)).c_str()), 0);
        ASSERT_EQ(DBSKIPDLL(h, 0), 0);
    }
    for (int16_t area : {0, 1}) {
        DBSELECTDLL(h, area);
        ASSERT_EQ(DBSEEKDLL(h, "M1201"), 0);
        EXPECT_EQ(DBRECNODLL(h), 99) << area;
        ASSERT_EQ(DBSEEKDLL(h, "M1000"), 0);
        EXPECT_EQ(DBRECNODLL(h), 300) << area;
        ASSERT_EQ(DBSEEKDLL(h, "N"), 0);
        EXPECT_TRUE(DBEOFDLL(h)) << area;
    }
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    NtxCheck c = check_ntx(index);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 300u);
}

}  // namespace

namespace {

// The key of every type, as DBBUILDKEYDLL gives it for one record.
TEST_F(LanguageNtxTest, KeyFormsOfEveryType) {
    open_table({{"NAME", 'C', 6}, {"N", 'N', 8, 2}, {"D", 'D', 8}, {"L", 'L', 1}, {"W", 'C', 2}});
    struct Case {
        const char *expression;
        int size, decimals;
        std::string key;
    };
    const Case cases[] = {
        {"NAME", 6, 0, "AB    "},        {"NAME+W", 8, 0, "AB    xy"}, {"N", 8, 2, ",,,+*.',"},
        {"N*1", 13, 2, ",,,,,,,,+*.',"}, {"D", 8, 0, "19931225"},      {"L", 1, 0, "T"},
    };
    std::string list;
    for (size_t i = 0; i < std::size(cases); ++i)
        list += make_index("K" + std::to_string(i), cases[i].expression, cases[i].size, cases[i].decimals) + " ";
    ASSERT_EQ(DBUSEINDEXDLL(h, list.c_str()), 0);
    append({"AB", "  -12.50", "19931225", "T", "xy"});
    ASSERT_EQ(DBSKIPDLL(h, 0), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        DBSETORDERDLL(h, static_cast<int16_t>(i));
        char key[300];
        ASSERT_EQ(DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, key), cases[i].size) << cases[i].expression;
        EXPECT_EQ(std::string(key), cases[i].key) << cases[i].expression;
        // The seek finds the record by that key.
        ASSERT_EQ(DBSEEKDLL(h, key), 0);
        EXPECT_EQ(DBRECNODLL(h), 1) << cases[i].expression;
    }
    // Numeric seeks work on computed keys as on numeric fields.
    ASSERT_EQ(DBSETORDERDLL(h, 3), static_cast<int16_t>(std::size(cases) - 1));
    ASSERT_EQ(DBFLOATSEEKDLL(h, -12.5), 0);
    EXPECT_FALSE(DBEOFDLL(h));
    // A key size in the header unlike the key's is refused.
    std::string wrong = make_index("WRONG", "N*1", 10, 2);
    EXPECT_EQ(DBUSEINDEXDLL(h, wrong.c_str()), 20);
}

}  // namespace

namespace {

// With local numbers the record buffer holds numbers in the local form;
// their keys are the same sortable text as in the stored form, so that an
// index serves whatever the user's formats are.
TEST_F(LanguageNtxTest, NumericKeysWithLocalNumbers) {
    IntlProfile intl("sDecimal=,\nsThousand=.\n");
    DBSETDLL(h, TESS_SET_LOCAL_NUMBERS, 1);
    open_table({{"N", 'N', 10, 2}}, {{{"1234.50"}}, {{"-3.25"}}, {{"99.00"}}});
    std::string index = make_index("N", "N", 10, 2);
    ASSERT_EQ(DBUSEINDEXDLL(h, index.c_str()), 0);
    // The three records are not in the empty index yet: written again as
    // new records, their keys go in.
    ASSERT_EQ(DBSETORDERDLL(h, -1), 0);
    for (int32_t r = 1; r <= 3; ++r) {
        ASSERT_EQ(DBGOTODLL(h, r), 0);
        tess::engine::current_area(tess::engine::instance_of(h))->new_record = true;
        ASSERT_EQ(DBUPDATEBUFFERDLL(h), 0);
        ASSERT_EQ(DBSKIPDLL(h, 0), 0);
    }
    ASSERT_EQ(DBSETORDERDLL(h, 0), -1);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(field_text(h, 0), "  1.234,50");
    char key[20];
    ASSERT_EQ(DBBUILDKEYDLL(h, DBBUFFERADLL(h), 0, key), 10);
    EXPECT_STREQ(key, "0001234.50");
    ASSERT_EQ(DBFLOATSEEKDLL(h, 1234.5), 0);
    EXPECT_EQ(DBRECNODLL(h), 1);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{2, 3, 1}));
}

}  // namespace
