// Keys computed by the language itself: the compiled key expression run
// on the record image, for fields, computed numbers and texts.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

struct LanguageKeys : ::testing::Test {
    TempDir dir;
    Engine engine;
    uint16_t h = engine.h;
    void SetUp() override {
        write_table(dir.file("T.DBF"), {{"NAME", 'C', 8}, {"N", 'N', 6, 1}}, {});
        ASSERT_EQ(DBUSEDLL(h, dir.file("T.DBF").c_str()), 0);
    }
    std::string index(const std::string &name, const std::string &expression, int size, int decimals = 0) {
        std::string path = dir.file(name + ".ntx");
        write_empty_ntx(path, expression, size, decimals);
        return path;
    }
    void append(const char *name, const char *n) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, name), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 1, n), 0);
    }
};

TEST_F(LanguageKeys, FieldsAndComputedNumbers) {
    struct Case {
        const char *expression;
        int size, decimals;
        std::vector<int32_t> order;  // records in key order
    };
    const Case cases[] = {
        {"NAME", 8, 0, {3, 1, 2}},
        {"N", 6, 1, {2, 3, 1}},
        {"N*2", 12, 1, {2, 3, 1}},  // a computed number with decimals: decimals + 11
        {"NAME+NAME", 16, 0, {3, 1, 2}},
    };
    std::string list;
    for (size_t i = 0; i < std::size(cases); ++i)
        list += index("K" + std::to_string(i), cases[i].expression, cases[i].size, cases[i].decimals) + " ";
    ASSERT_EQ(DBUSEINDEXDLL(h, list.c_str()), 0);
    append("JONES", "  12.5");
    append("SMITH", "  -3.0");
    append("ADAMS", "   0.5");
    ASSERT_EQ(DBSKIPDLL(h, 0), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        DBSETORDERDLL(h, static_cast<int16_t>(i));
        EXPECT_EQ(DBKEYSIZEDLL(h, static_cast<int16_t>(i)), cases[i].size) << cases[i].expression;
        std::vector<int32_t> order;
        for (DBTOPDLL(h); !DBEOFDLL(h); DBSKIPDLL(h, 1))
            order.push_back(DBRECNODLL(h));
        EXPECT_EQ(order, cases[i].order) << cases[i].expression;
    }
    DBSETORDERDLL(h, 2);
    ASSERT_EQ(DBFLOATSEEKDLL(h, 25.0), 0);
    EXPECT_EQ(DBRECNODLL(h), 1);
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(check_ntx(dir.file("K" + std::to_string(i) + ".ntx")).error, "") << cases[i].expression;
}

TEST_F(LanguageKeys, KeysThatCannotBeIndexKeys) {
    // The header's key size must be the key's; an expression that does
    // not compile in index mode is the compiler's error.
    EXPECT_EQ(DBUSEINDEXDLL(h, index("A", "NAME", 9).c_str()), 20);
    EXPECT_NE(DBUSEINDEXDLL(h, index("B", "NAME NAME", 8).c_str()), 0);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 0);
}

}  // namespace
