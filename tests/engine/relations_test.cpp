// Relations: a child that follows its parent by record number or by key,
// and making, replacing and removing relations.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "ntx_fixture.h"

using namespace tess::test;

namespace {

struct Relations : LanguageNtxTest {
    // Area 0 the parent, area 1 the child (ADAMS 1, BAKER 2, BROWN 3,
    // BAKER 4).
    void SetUp() override {
        write_rows(dir.file("P.DBF"), {{"REC", 'N', 3}, {"CNAME", 'C', 8}},
                   {{"2", "BAKER"}, {"9", "BROWN"}, {"1", "NOBODY"}, {"0", "ADAMS"}});
        write_rows(dir.file("P2.DBF"), {{"REC", 'N', 3}, {"CNAME", 'C', 8}}, {{"3", "BROWN"}});
        write_rows(dir.file("C.DBF"), {{"NAME", 'C', 8}, {"CITY", 'C', 6}},
                   {{"ADAMS", "ROME"}, {"BAKER", "OSLO"}, {"BROWN", "BERN"}, {"BAKER", "LIMA"}});
        DBSELECTDLL(h, 1);
        ASSERT_EQ(DBUSEDLL(h, dir.file("C.DBF").c_str()), 0);
        DBSELECTDLL(h, 0);
        ASSERT_EQ(DBUSEDLL(h, dir.file("P.DBF").c_str()), 0);
    }
    void index_child() {
        DBSELECTDLL(h, 1);
        ASSERT_EQ(DBINDEXDLL(h, dir.file("CNAME.ntx").c_str(), "NAME"), 0);
        DBSELECTDLL(h, 0);
    }
    // Where the child stands, seen from area 1; area 0 is selected again.
    struct Child {
        int32_t record;
        bool eof, bof;
        std::string city;
    };
    Child child() {
        DBSELECTDLL(h, 1);
        Child c{DBRECNODLL(h), DBEOFDLL(h) != 0, DBBOFDLL(h) != 0, field_text(h, 1)};
        DBSELECTDLL(h, 0);
        return c;
    }
    int16_t child_range(std::string *low) {
        char lo[16], hi[16];
        DBSELECTDLL(h, 1);
        int16_t n = DBGETRANGEDLL(h, lo, hi);
        DBSELECTDLL(h, 0);
        *low = lo;
        return n;
    }
};

TEST_F(Relations, ChildFollowsByRecordNumber) {
    for (const char *expression : {"REC", "REC+0", "STR(REC,3)"}) {
        ASSERT_EQ(DBGOTODLL(h, 1), 0);
        ASSERT_EQ(DBRELATIONDLL(h, expression, 1), 0) << expression;
        // Made, the relation is evaluated at once.
        Child c = child();
        EXPECT_EQ(c.record, 2) << expression;
        EXPECT_EQ(c.city, "OSLO  ") << expression;

        // 9 and 0 lie outside the child: both ends at once, fields blank.
        for (int32_t parent : {2, 4}) {
            ASSERT_EQ(DBGOTODLL(h, parent), 0);
            c = child();
            EXPECT_TRUE(c.eof && c.bof) << expression << " " << parent;
            EXPECT_EQ(c.city, "      ") << expression << " " << parent;
        }
        ASSERT_EQ(DBGOTODLL(h, 3), 0);
        c = child();
        EXPECT_EQ(c.record, 1) << expression;
        EXPECT_FALSE(c.eof || c.bof) << expression;
        EXPECT_EQ(c.city, "ROME  ") << expression;
    }
    // Skips move the child as well.
    ASSERT_EQ(DBTOPDLL(h), 0);
    ASSERT_EQ(DBSKIPDLL(h, 2), 0);
    EXPECT_EQ(child().record, 1);
}

TEST_F(Relations, ChildFollowsByKeyWithinItsRange) {
    index_child();
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    EXPECT_EQ(child().record, 2);
    std::string low;
    EXPECT_EQ(child_range(&low), 8);
    EXPECT_EQ(low, "BAKER   ");
    // The child walks only the parent's matches.
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 4);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    DBSELECTDLL(h, 0);

    ASSERT_EQ(DBSKIPDLL(h, 1), 0);  // BROWN
    EXPECT_EQ(child().record, 3);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);  // NOBODY: nothing matches, and that is no error
    Child c = child();
    EXPECT_TRUE(c.eof);
    EXPECT_EQ(c.city, "      ");
    // A changed parent record moves the child too.
    ASSERT_EQ(DBREPLACEDLL(h, 1, "ADAMS"), 0);
    EXPECT_EQ(child().record, 1);
    // A child moved away comes back on request.
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBSETRANGEDLL(h, nullptr, nullptr, 0), 0);
    ASSERT_EQ(DBBOTTOMDLL(h), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBUPDATERELATIONDLL(h), 0);
    EXPECT_EQ(child().record, 1);
}

TEST_F(Relations, RelationToItselfOrToAnEmptyAreaChangesNothing) {
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    ASSERT_EQ(DBRELATIONDLL(h, "REC", 1), 0);
    EXPECT_EQ(DBRELATIONDLL(h, "REC", 0), 530);
    EXPECT_EQ(DBGETRESULTDLL(h), 530);
    EXPECT_EQ(DBRELATIONDLL(h, "REC", 5), 64);
    EXPECT_EQ(DBGETRESULTDLL(h), 64);
    for (int16_t outside : {int16_t{-1}, int16_t{16}, int16_t{9999}})
        EXPECT_EQ(DBRELATIONDLL(h, "REC", outside), 64) << outside;
    // The reports name the parent's table and the empty area.
    DBSETDLL(h, TESS_SET_SHOW_ERRORS, 1);
    char shown[512];
    TESSPUSHANSWERDLL(TESS_IDYES);
    EXPECT_EQ(DBRELATIONDLL(h, "REC", 0), 530);
    TESSLASTMESSAGEDLL(shown, sizeof shown);
    EXPECT_NE(std::string(shown).find("Invalid Relation to itself in file\n[" + dir.file("P.DBF")), std::string::npos)
        << shown;
    TESSPUSHANSWERDLL(TESS_IDYES);
    EXPECT_EQ(DBRELATIONDLL(h, "REC", 5), 64);
    TESSLASTMESSAGEDLL(shown, sizeof shown);
    EXPECT_NE(std::string(shown).find("[     5]"), std::string::npos) << shown;
    DBSETDLL(h, TESS_SET_SHOW_ERRORS, 0);
    // The relation made before still drives the child, the parent stays
    // selected and where it was.
    EXPECT_EQ(DBRECNODLL(h), 1);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(child().record, 1);
    // From an empty area there is no parent.
    DBSELECTDLL(h, 6);
    EXPECT_EQ(DBRELATIONDLL(h, "REC", 1), 64);
    EXPECT_EQ(DBUPDATERELATIONDLL(h), 64);
    EXPECT_EQ(DBCLEARRELATIONDLL(h), 64);
}

TEST_F(Relations, ExpressionThatDoesNotCompileMakesNoRelation) {
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_NE(DBRELATIONDLL(h, "REC +", 1), 0);
    EXPECT_EQ(child().record, 1);  // where the child was opened
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(child().record, 1);
}

// A child whose pending change cannot be written stays on its record
// with the change, rather than blanking a buffer that the next write
// would store.  The child process's file size limit keeps the appended
// record from reaching the file until the limit is raised again.
TEST_F(Relations, ChildWhoseChangeCannotBeWrittenKeepsIt) {
    const std::string parent = dir.file("P.DBF"), child_table = dir.file("C.DBF");
    const rlim_t size = read_file(child_table).size();
    int status = run_child([&] {
        Engine e;
        DBSELECTDLL(e.h, 1);
        if (DBUSEDLL(e.h, child_table.c_str()))
            return 10;
        DBSELECTDLL(e.h, 0);
        if (DBUSEDLL(e.h, parent.c_str()) || DBRELATIONDLL(e.h, "REC", 1))
            return 11;
        DBSELECTDLL(e.h, 1);
        if (DBAPPENDDLL(e.h) || DBREPLACEDLL(e.h, 0, "NEW"))
            return 12;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = size;
        setrlimit(RLIMIT_FSIZE, &limit);
        DBSELECTDLL(e.h, 0);
        DBGOTODLL(e.h, 2);  // REC 9: past the child's end, where the write fails
        DBSELECTDLL(e.h, 1);
        if (DBRECNODLL(e.h) != 5 || DBEOFDLL(e.h) || field_text(e.h, 0) != "NEW     ")
            return 13;
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        if (DBGOTODLL(e.h, 1) || DBGOTODLL(e.h, 5))
            return 14;
        return field_text(e.h, 0) == "NEW     " ? 0 : 15;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Relations, SecondParentTakesTheChildOver) {
    index_child();
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    DBSELECTDLL(h, 2);
    ASSERT_EQ(DBUSEDLL(h, dir.file("P2.DBF").c_str()), 0);
    // Removing a relation it does not have takes nothing from the first.
    ASSERT_EQ(DBRELATIONDLL(h, nullptr, 1), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    EXPECT_EQ(child().record, 3);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(child().record, 2);
    DBSELECTDLL(h, 2);
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    EXPECT_EQ(DBGETRESULTDLL(h), 0);
    DBSELECTDLL(h, 0);
    EXPECT_EQ(child().record, 3);  // BROWN, from the second parent
    // The first parent no longer moves the child.
    ASSERT_EQ(DBGOTODLL(h, 4), 0);
    EXPECT_EQ(child().record, 3);
    EXPECT_EQ(DBUPDATERELATIONDLL(h), 0);
    EXPECT_EQ(child().record, 3);
}

TEST_F(Relations, ClearingAndRemoving) {
    index_child();
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    ASSERT_EQ(DBCLEARRELATIONDLL(h), 0);
    // The child keeps the range of the last evaluation, and stays put.
    std::string low;
    EXPECT_EQ(child_range(&low), 8);
    EXPECT_EQ(low, "BAKER   ");
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(child().record, 2);

    // Removed with a null expression, the relation takes its range along.
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    EXPECT_TRUE(child().eof);  // NOBODY
    EXPECT_EQ(child_range(&low), 8);
    EXPECT_EQ(low, "NOBODY  ");
    ASSERT_EQ(DBRELATIONDLL(h, "", 1), 0);
    EXPECT_EQ(child_range(&low), 0);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    EXPECT_TRUE(child().eof);  // left where the last evaluation put it
}

// Pack keeps the relations of both sides and the child's range; a
// restructure reopens the table, and its relations are gone.
TEST_F(Relations, PackKeepsRelationsRestructureEndsThem) {
    index_child();
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);  // BROWN
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBPACKDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);  // the first record of the range
    DBSELECTDLL(h, 0);
    std::string low;
    EXPECT_EQ(child_range(&low), 8);
    EXPECT_EQ(low, "BROWN   ");
    ASSERT_EQ(DBPACKDLL(h), 0);  // the parent at its first record: BAKER
    EXPECT_EQ(child().record, 2);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    EXPECT_EQ(child().record, 3);

    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBMODIFYSTRUCTDLL(h, "NAME C 8 CITY C 6"), 0);
    DBSELECTDLL(h, 0);
    EXPECT_EQ(child_range(&low), 0);
    const int32_t left = child().record;
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(child().record, left);
}

TEST_F(Relations, ClosingEitherSideEndsTheRelation) {
    ASSERT_EQ(DBRELATIONDLL(h, "REC", 1), 0);
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBUSEDLL(h, nullptr), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(DBUPDATERELATIONDLL(h), 0);
    // A table opened later in the child's area is not driven.
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBUSEDLL(h, dir.file("C.DBF").c_str()), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(child().record, 1);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(child().record, 1);

    ASSERT_EQ(DBRELATIONDLL(h, "REC", 1), 0);
    EXPECT_EQ(child().record, 2);
    ASSERT_EQ(DBUSEDLL(h, nullptr), 0);
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
}

uint16_t g_engine = 0;
// Hides a record when the CITY of area arg reads OSLO: of the area itself,
// or of a child that the relation has already moved.
int16_t hide_oslo(int32_t arg) {
    return std::memcmp(DBSELADLL(g_engine, static_cast<int16_t>(arg), 1), "OSLO", 4) != 0;
}

TEST_F(Relations, FiltersSeeTheChildAfterItFollowed) {
    g_engine = h;
    index_child();
    // The child's own filter: the first visible record of the range.
    DBSELECTDLL(h, 1);
    DBSETFILTERDLL(h, hide_oslo);
    DBSETFILTERARGDLL(h, 1);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    EXPECT_EQ(child().record, 4);  // BAKER in LIMA; BAKER in OSLO is hidden
    DBSELECTDLL(h, 1);
    DBSETFILTERDLL(h, nullptr);
    DBSELECTDLL(h, 0);

    // The parent's filter reads the child's field: the child has followed
    // each record before the filter judges it.
    DBSETFILTERDLL(h, hide_oslo);
    DBSETFILTERARGDLL(h, 1);
    ASSERT_EQ(DBTOPDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 2);  // record 1 leads to OSLO
    EXPECT_EQ(child().city, "BERN  ");
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    EXPECT_TRUE(child().eof);
    ASSERT_EQ(DBSKIPDLL(h, -2), 0);
    EXPECT_TRUE(DBBOFDLL(h));
}

TEST_F(Relations, ParentsIndexBuiltFromTheChildsFields) {
    index_child();
    ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0);
    ASSERT_EQ(DBINDEXDLL(h, dir.file("PCITY.ntx").c_str(), "C->CITY"), 0);
    EXPECT_EQ(key_order(), (std::vector<int32_t>{3, 2, 1, 4}));  // blank, BERN, OSLO, ROME
}

TEST_F(Relations, DateAndLogicalKeysAsTheyAre) {
    write_rows(dir.file("D.DBF"), {{"DAY", 'D', 8}, {"OK", 'L', 1}}, {{"20240131", "F"}, {"20231224", "T"}});
    write_rows(dir.file("E.DBF"), {{"DAY", 'D', 8}, {"OK", 'L', 1}},
               {{"20231224", "F"}, {"20240131", "T"}, {"20231224", "T"}});
    struct Case {
        const char *key;
        std::vector<int32_t> first, second;  // the child's records for parent records 1 and 2
    };
    const Case cases[] = {{"DAY", {2}, {1, 3}}, {"OK", {1}, {2, 3}}};
    for (const Case &c : cases) {
        DBSELECTDLL(h, 5);
        ASSERT_EQ(DBUSEDLL(h, dir.file("E.DBF").c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(h, dir.file("E.ntx").c_str(), c.key), 0) << c.key;
        DBSELECTDLL(h, 4);
        ASSERT_EQ(DBUSEDLL(h, dir.file("D.DBF").c_str()), 0);
        ASSERT_EQ(DBRELATIONDLL(h, c.key, 5), 0) << c.key;
        for (int32_t parent : {1, 2}) {
            ASSERT_EQ(DBGOTODLL(h, parent), 0);
            std::vector<int32_t> got;
            DBSELECTDLL(h, 5);
            for (; !DBEOFDLL(h); DBSKIPDLL(h, 1))
                got.push_back(DBRECNODLL(h));
            DBSELECTDLL(h, 4);
            EXPECT_EQ(got, parent == 1 ? c.first : c.second) << c.key << " " << parent;
        }
        ASSERT_EQ(DBUSEDLL(h, nullptr), 0);
    }
}

TEST_F(Relations, DetachingTheChildsIndexesRemovesOnlyItsRelation) {
    struct Case {
        const char *what, *ntx;
        int16_t (*detach)(uint16_t, const std::string &);
    };
    const Case cases[] = {
        {"attach again", "CNAME.ntx", [](uint16_t e, const std::string &ntx) { return DBUSEINDEXDLL(e, ntx.c_str()); }},
        {"build another", "CCITY.ntx",
         [](uint16_t e, const std::string &ntx) { return DBINDEXDLL(e, ntx.c_str(), "CITY"); }},
    };
    // A second child, area 3, follows the same parent by record number.
    DBSELECTDLL(h, 3);
    ASSERT_EQ(DBUSEDLL(h, dir.file("C.DBF").c_str()), 0);
    DBSELECTDLL(h, 0);
    for (const Case &c : cases) {
        index_child();
        ASSERT_EQ(DBGOTODLL(h, 1), 0);
        ASSERT_EQ(DBRELATIONDLL(h, "CNAME", 1), 0) << c.what;
        ASSERT_EQ(DBRELATIONDLL(h, "REC", 3), 0) << c.what;
        DBSELECTDLL(h, 1);
        ASSERT_EQ(c.detach(h, dir.file(c.ntx)), 0) << c.what;
        int32_t left = DBRECNODLL(h);
        DBSELECTDLL(h, 0);
        std::string low;
        EXPECT_EQ(child_range(&low), 0) << c.what;
        // The parent no longer moves the first child, and still moves the
        // second.
        ASSERT_EQ(DBGOTODLL(h, 3), 0);
        EXPECT_EQ(child().record, left) << c.what;
        EXPECT_EQ(DBUPDATERELATIONDLL(h), 0);
        EXPECT_EQ(child().record, left) << c.what;
        DBSELECTDLL(h, 3);
        EXPECT_EQ(DBRECNODLL(h), 1) << c.what;
        DBSELECTDLL(h, 0);
        ASSERT_EQ(DBCLEARRELATIONDLL(h), 0);
    }
}

TEST_F(Relations, ParentsOwnIndexesDoNotEndItsRelations) {
    ASSERT_EQ(DBRELATIONDLL(h, "REC", 1), 0);
    ASSERT_EQ(DBINDEXDLL(h, dir.file("PNAME.ntx").c_str(), "CNAME"), 0);
    // Top in CNAME order: ADAMS, REC 0.
    EXPECT_TRUE(child().eof);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);  // BAKER, REC 2
    EXPECT_EQ(child().record, 2);
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);  // natural top: REC 2
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(child().record, 1);
}

}  // namespace

namespace {

// Numeric keys: a numeric field and a computed number each meet an index
// of their own kind.
struct NumericRelations : LanguageNtxTest {
    void SetUp() override {
        write_rows(dir.file("P.DBF"), {{"REC", 'N', 3}}, {{"7"}, {"-2"}, {"5"}});
        write_rows(dir.file("N.DBF"), {{"ID", 'N', 3}, {"BACK", 'N', 3}},
                   {{"5", "2"}, {"-2", "3"}, {"7", "1"}, {"5", "1"}});
        DBSELECTDLL(h, 1);
        ASSERT_EQ(DBUSEDLL(h, dir.file("N.DBF").c_str()), 0);
        DBSELECTDLL(h, 0);
        ASSERT_EQ(DBUSEDLL(h, dir.file("P.DBF").c_str()), 0);
    }
    std::vector<int32_t> child_records() {
        std::vector<int32_t> out;
        DBSELECTDLL(h, 1);
        for (; !DBEOFDLL(h); DBSKIPDLL(h, 1))
            out.push_back(DBRECNODLL(h));
        DBSELECTDLL(h, 0);
        return out;
    }
};

TEST_F(NumericRelations, NumericFieldAndComputedNumberKeys) {
    struct Case {
        const char *key, *relation;
    };
    for (const Case c : {Case{"ID", "REC"}, Case{"ID+0", "REC+0"}}) {
        DBSELECTDLL(h, 1);
        ASSERT_EQ(DBINDEXDLL(h, dir.file("ID.ntx").c_str(), c.key), 0) << c.key;
        DBSELECTDLL(h, 0);
        ASSERT_EQ(DBGOTODLL(h, 1), 0);
        ASSERT_EQ(DBRELATIONDLL(h, c.relation, 1), 0) << c.relation;
        EXPECT_EQ(child_records(), (std::vector<int32_t>{3})) << c.relation;
        ASSERT_EQ(DBGOTODLL(h, 2), 0);
        EXPECT_EQ(child_records(), (std::vector<int32_t>{2})) << c.relation;
        ASSERT_EQ(DBGOTODLL(h, 3), 0);
        EXPECT_EQ(child_records(), (std::vector<int32_t>{1, 4})) << c.relation;
    }
}

TEST_F(NumericRelations, NumbersWithDecimalsAndNegativeNumbers) {
    // Area 2 the parent, area 3 the child; -12.50 sorts below -3.25.
    write_rows(dir.file("Q.DBF"), {{"PAMT", 'N', 7, 2}}, {{"12.50"}, {"-3.25"}, {"-12.50"}, {"99.99"}});
    write_rows(dir.file("M.DBF"), {{"AMT", 'N', 7, 2}},
               {{"12.50"}, {"-3.25"}, {"0.75"}, {"12.50"}, {"-12.50"}, {"-3.20"}});
    struct Case {
        const char *key, *relation;
    };
    for (const Case c : {Case{"AMT", "PAMT"}, Case{"AMT*2", "PAMT*2"}}) {
        DBSELECTDLL(h, 3);
        ASSERT_EQ(DBUSEDLL(h, dir.file("M.DBF").c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(h, dir.file("AMT.ntx").c_str(), c.key), 0) << c.key;
        DBSELECTDLL(h, 2);
        ASSERT_EQ(DBUSEDLL(h, dir.file("Q.DBF").c_str()), 0);
        ASSERT_EQ(DBRELATIONDLL(h, c.relation, 3), 0) << c.relation;
        const std::vector<std::vector<int32_t>> expected = {{1, 4}, {2}, {5}, {}};
        for (int32_t parent = 1; parent <= 4; ++parent) {
            ASSERT_EQ(DBGOTODLL(h, parent), 0);
            std::vector<int32_t> got;
            DBSELECTDLL(h, 3);
            for (; !DBEOFDLL(h); DBSKIPDLL(h, 1))
                got.push_back(DBRECNODLL(h));
            DBSELECTDLL(h, 2);
            EXPECT_EQ(got, expected[static_cast<size_t>(parent - 1)]) << c.relation << " " << parent;
        }
        ASSERT_EQ(DBUSEDLL(h, nullptr), 0);
    }
}

TEST_F(NumericRelations, DetachingTheChildsIndexesEndsTheRelation) {
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBINDEXDLL(h, dir.file("ID.ntx").c_str(), "ID"), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBRELATIONDLL(h, "REC", 1), 0);
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    DBSELECTDLL(h, 1);
    EXPECT_EQ(DBRECNODLL(h), 2);
    EXPECT_FALSE(DBEOFDLL(h));
}

TEST_F(NumericRelations, AreasDrivingEachOtherDoNotRecurseWithoutEnd) {
    ASSERT_EQ(DBRELATIONDLL(h, "REC", 1), 0);
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBRELATIONDLL(h, "BACK", 0), 0);
    DBSELECTDLL(h, 0);
    ASSERT_EQ(DBGOTODLL(h, 3), 0);  // REC 5: child 5 is past the end
    DBSELECTDLL(h, 1);
    EXPECT_TRUE(DBEOFDLL(h));
    // The parent, in the middle of its own move, is not moved back.
    DBSELECTDLL(h, 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    EXPECT_FALSE(DBEOFDLL(h));
    EXPECT_EQ(field_text(h, 0), "  5");
    // Nor is a child moved by its own child.
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);  // BACK 3
    EXPECT_EQ(DBRECNODLL(h), 2);
    DBSELECTDLL(h, 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
}

}  // namespace

namespace {

// A child of eight records followed by record number: the value is cut to
// a whole number first and only then held against the count.
struct ByNumberValues : LanguageNtxTest {
    void SetUp() override {
        write_rows(dir.file("P.DBF"), {{"CNO", 'N', 3}}, {{"5"}});
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= 8; ++i)
            rows.push_back({std::to_string(i)});
        write_rows(dir.file("C.DBF"), {{"ID", 'N', 3}}, rows);
        DBSELECTDLL(h, 1);
        ASSERT_EQ(DBUSEDLL(h, dir.file("C.DBF").c_str()), 0);
        DBSELECTDLL(h, 0);
        ASSERT_EQ(DBUSEDLL(h, dir.file("P.DBF").c_str()), 0);
    }
};

TEST_F(ByNumberValues, FractionsTruncatedAndTextReadAsAWholeNumber) {
    struct Case {
        const char *relation;
        int32_t record;  // 0: the child at both ends with blank fields
    };
    const Case cases[] = {
        {"CNO*1.5+1", 8},  // 8.5 against 8 records
        {"CNO+3.99", 8},   // 8.99
        {"CNO*1.25", 6},   // 6.25
        {"CNO*2-0.5", 0},  // 9.5
        {"CNO/10", 0},     // 0.5
        {"CNO-5.5", 0},    // -0.5
        {"'  7XY'", 7},    // leading blanks, then the digits up to the first other character
        {"'+3'", 3},         {"'-3'", 0}, {"'X7'", 0},  // no digits
        {"STR(CNO+1,3)", 6},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(DBRELATIONDLL(h, c.relation, 1), 0) << c.relation;
        DBSELECTDLL(h, 1);
        if (c.record) {
            EXPECT_EQ(DBRECNODLL(h), c.record) << c.relation;
            EXPECT_FALSE(DBEOFDLL(h) || DBBOFDLL(h)) << c.relation;
            EXPECT_EQ(field_text(h, 0), "  " + std::to_string(c.record)) << c.relation;
        } else {
            EXPECT_TRUE(DBEOFDLL(h) && DBBOFDLL(h)) << c.relation;
            EXPECT_EQ(field_text(h, 0), "   ") << c.relation;
        }
        // From a record the child can reach, for the next case.
        ASSERT_EQ(DBGOTODLL(h, 1), 0);
        DBSELECTDLL(h, 0);
    }
}

}  // namespace

namespace {

// A chain of three areas: A (area 0) drives B (area 1) by record number,
// B drives C (area 2) by key.  Whatever moves A, or changes or blanks its
// record, moves B, and B's move moves C.
struct Chain : LanguageNtxTest {
    void SetUp() override {
        write_rows(dir.file("A.DBF"), {{"BNO", 'N', 3}}, {{"2"}, {"1"}, {"9"}});
        write_rows(dir.file("B.DBF"), {{"NAME", 'C', 8}}, {{"ADAMS"}, {"BAKER"}});
        write_rows(dir.file("C.DBF"), {{"NAME", 'C', 8}, {"CITY", 'C', 6}},
                   {{"BAKER", "OSLO"}, {"ADAMS", "ROME"}, {"BAKER", "LIMA"}});
        DBSELECTDLL(h, 2);
        ASSERT_EQ(DBUSEDLL(h, dir.file("C.DBF").c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(h, dir.file("CNAME.ntx").c_str(), "NAME"), 0);
        DBSELECTDLL(h, 1);
        ASSERT_EQ(DBUSEDLL(h, dir.file("B.DBF").c_str()), 0);
        ASSERT_EQ(DBRELATIONDLL(h, "NAME", 2), 0);
        DBSELECTDLL(h, 0);
        ASSERT_EQ(DBUSEDLL(h, dir.file("A.DBF").c_str()), 0);
        ASSERT_EQ(DBRELATIONDLL(h, "BNO", 1), 0);
    }
    // B's record number and end flags, and C's city; area 0 selected again.
    std::string seen() {
        DBSELECTDLL(h, 1);
        std::string out = std::to_string(DBRECNODLL(h)) + (DBEOFDLL(h) ? "E" : "") + (DBBOFDLL(h) ? "B" : "");
        DBSELECTDLL(h, 2);
        out += " " + field_text(h, 1) + (DBEOFDLL(h) ? "E" : "");
        DBSELECTDLL(h, 0);
        return out;
    }
};

TEST_F(Chain, EveryMoveAndChangeOfTheHeadReachesTheEnd) {
    EXPECT_EQ(seen(), "2 OSLO  ");  // made with A on record 1: BAKER, first of its range
    struct Step {
        const char *what;
        int16_t (*act)(uint16_t);
        std::string expected;
    };
    const Step steps[] = {
        {"skip", [](uint16_t e) { return DBSKIPDLL(e, 1); }, "1 ROME  "},
        {"skip to 9", [](uint16_t e) { return DBSKIPDLL(e, 1); }, "3EB       E"},  // past B's end: blank name
        {"top", [](uint16_t e) { return DBTOPDLL(e); }, "2 OSLO  "},
        {"skip before the first", [](uint16_t e) { return DBSKIPDLL(e, -1); }, "3EB       E"},
        {"bottom", [](uint16_t e) { return DBBOTTOMDLL(e); }, "3EB       E"},
        {"goto", [](uint16_t e) { return DBGOTODLL(e, 2); }, "1 ROME  "},
        {"skip past the end", [](uint16_t e) { return DBSKIPDLL(e, 2); }, "3EB       E"},
        {"goto again", [](uint16_t e) { return DBGOTODLL(e, 1); }, "2 OSLO  "},
        {"replace", [](uint16_t e) { return DBREPLACEDLL(e, 0, "1"); }, "1 ROME  "},
        {"blank", [](uint16_t e) { return DBBLANKDLL(e); }, "3EB       E"},
    };
    for (const Step &s : steps) {
        ASSERT_EQ(s.act(h), 0) << s.what;
        EXPECT_EQ(seen(), s.expected) << s.what;
    }
    // B's own move, at the middle of the chain, moves only C.
    DBSELECTDLL(h, 1);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    DBSELECTDLL(h, 0);
    EXPECT_EQ(seen(), "2 OSLO  ");
    EXPECT_EQ(DBRECNODLL(h), 1);
    // And a request of A brings the whole chain back to A's record.
    ASSERT_EQ(DBUPDATERELATIONDLL(h), 0);
    EXPECT_EQ(seen(), "3EB       E");
}

}  // namespace
