// The table commands at their edges: alias variables and 529, the area
// that comes back after a command in another area (also when an error
// report unwinds), seeks telling the end-of-file state, conditions
// compiled once in the area they are about, refused names and keys.

#include <gtest/gtest.h>

#include <string>

#include "language/table_fixture.h"

namespace tess::test {
namespace {

class TableEdges : public TableTest {};

TEST_F(TableEdges, UseNamesTheAreaByItsAlias) {
    // SELECT(CLIENT) returns to the area USE opened; it gives the area
    // that was current.
    EXPECT_EQ(ok("{USE('%D/client'); SELECT(2); SELECT(CLIENT)}").text, "2");
    EXPECT_EQ(DBAREADLL(engine), 0);
    EXPECT_EQ(ok("CLIENT").text, "1");
    // Opening again in the same area drops the old name first.
    ok("USE('%D/client')");
    // Another table under an alias in use elsewhere is 529; the first
    // area keeps its name.
    Value v = run(in_dir("{SELECT(4); USE('%D/items', 'Client')}"));
    EXPECT_EQ(v.code, 529);
    EXPECT_NE(v.message.find("Alias [CLIENT] already in use"), std::string::npos) << v.message;
    EXPECT_EQ(ok("CLIENT").text, "1");
    // Closing the area takes its name away.
    ok("{SELECT(1); USE()}");
    EXPECT_EQ(DBPARSERSEEKVAR(env, "CLIENT"), -1);
    // A table that does not open leaves no name behind.
    EXPECT_EQ(ok("{USE('%D/missing'); SELECT()}").text, "1");
    EXPECT_NE(last_message().find("Error in opening the file"), std::string::npos);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "MISSING"), -1);
}

TEST_F(TableEdges, SelectBelowOnePicksTheFirstFreeArea) {
    EXPECT_EQ(ok("{SELECT(2); USE(); SELECT(1); SELECT(0)}").text, "2");
    EXPECT_EQ(DBAREADLL(engine), 1);
    // An area out of range is the engine's 68; nothing moves.
    EXPECT_EQ(ok("{SELECT(1); SELECT(99)}").text, "1");
    EXPECT_NE(last_message().find("out of the valid intervals"), std::string::npos);
    EXPECT_EQ(DBAREADLL(engine), 0);
    EXPECT_EQ(ok("EOF(99)").text, "T");
    EXPECT_EQ(DBAREADLL(engine), 0);
}

TEST_F(TableEdges, SeeksTellTheEndOfFileState) {
    ok("INDEX('%D/ccno', 'CNO')");
    // Numbers are sought as the index stores them.
    EXPECT_EQ(ok("SEEK(3)").text, "F");
    EXPECT_EQ(DBRECNODLL(engine), 3);
    EXPECT_EQ(ok("SEEK(9)").text, "T");
    EXPECT_EQ(ok("GTESEEK(6)").text, "T");
    EXPECT_EQ(ok("LTESEEK(9)").text, "F");
    EXPECT_EQ(DBRECNODLL(engine), 5);
    EXPECT_EQ(ok("LTESEEK(0)").text, "T");
    // A text key in a numeric index is no match, a number in a text index
    // is the engine's type error.
    EXPECT_EQ(ok("SEEK('3')").text, "T");
    ok("USEINDEX('%D/cname')");
    EXPECT_EQ(ok("SEEK(3)").text, "T");
    EXPECT_NE(last_message().find("Data type mismatch"), std::string::npos) << last_message();
    // An area with no table has nothing to be found in; the failure is
    // reported, and outlives the select back.
    EXPECT_EQ(ok("SEEK(4, 'SMITH')").text, "T");
    EXPECT_EQ(DBGETRESULTDLL(engine), 64);
    EXPECT_EQ(DBAREADLL(engine), 0);
    // Keys that have no bytes of their own for a range or a search.
    EXPECT_EQ(run("SETRANGE(1, 2)").code, 507);
    EXPECT_EQ(run("SEARCHKEY(1, 2)").code, 507);
    EXPECT_EQ(run("SEEK(ARRAY(1))").code, 507);
}

// The condition is compiled once, for the area counted: its field names
// are that area's, whichever area is current.
TEST_F(TableEdges, ConditionsCompileOnceInTheirArea) {
    static int compiles, runs;
    compiles = runs = 0;
    uint16_t hosth = DBPARSERALLOCENVDLL(
        engine, 16, 0,
        [](TessParserEnv *, const char *name, int16_t argc) -> int16_t {
            if (std::string(name) != "TWICE" || argc != 1)
                return -1;
            ++compiles;
            return 1;
        },
        [](TessParserEnv *e, uint16_t) -> int16_t {
            ++runs;
            TessValueItem x;
            DBPARSERPOP(e, &x);
            double v = 0;
            DBPARSERGETNUMBER(e, &x, &v);
            DBPARSERFREETEMP(e, &x);
            return DBPARSERPUSHNUMBER(e, 2 * v, 2);
        });
    TessParserEnv *host = DBPARSERLOCKENV(hosth);
    DBGOTODLL(engine, 3);
    Compiled c = compile_in(host, "COUNT(1, 'TWICE(AMOUNT) > 200')");
    ASSERT_EQ(c.result, 0) << c.message;
    compiles = 0;
    char result[16];
    ASSERT_EQ(DBPARSEREXECUTE(host, reinterpret_cast<const char *>(c.code.data()), nullptr, 0, result, sizeof result),
              0);
    double n;
    std::memcpy(&n, result, sizeof n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(compiles, 1);
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(DBRECNODLL(engine), 4) << "left at the top, in name order";
    DBPARSERUNLOCKENV(hosth);
    DBPARSERFREEENV(hosth);

    // Both tables have CNO; the condition means the orders' one.
    DBGOTODLL(engine, 1);
    EXPECT_EQ(ok("COUNT(2, 'CNO > 2')").text, "2");
    EXPECT_EQ(ok("SUM(ORDERS->QTY, 'CNO = 1')").text, "5");
    EXPECT_EQ(DBAREADLL(engine), 0);
}

TEST_F(TableEdges, ABadConditionIsReportedAndNothingCounted) {
    DBGOTODLL(engine, 3);
    EXPECT_EQ(ok("COUNT(1, 'AMOUNT >')").text, "0");
    EXPECT_NE(last_message().find("DBParserCompile"), std::string::npos) << last_message();
    EXPECT_EQ(DBRECNODLL(engine), 3) << "never run, the table never moved";
    EXPECT_EQ(ok("SUM(AMOUNT, 'AMOUNT >')").text, "0");
    // Longer than its code buffer takes: refused, not cut to another one.
    EXPECT_EQ(ok("COUNT(1, 'AMOUNT > 0 .AND. ' + REPLICATE(' ', 120) + 'AMOUNT < 100')").text, "0");
    EXPECT_NE(last_message().find("Compilation Buffer full"), std::string::npos) << last_message();
    EXPECT_EQ(DBRECNODLL(engine), 3);
    // An empty condition yields no false: every record counts, and the
    // operand before the call is still the caller's.
    EXPECT_EQ(ok("1 + COUNT(1, '')").text, "6");
    // A condition that fails while it runs fails the execution, and the
    // area that was current comes back.
    DBSELECTDLL(engine, 1);
    EXPECT_EQ(run("COUNT(1, 'NAME * 2')").code, 507);
    EXPECT_EQ(DBAREADLL(engine), 1);
}

TEST_F(TableEdges, AnUnwindSelectsTheCallersAreaBack) {
    DBSELECTDLL(engine, 1);
    uint16_t rp = TESSNEWCATCHDLL();
    uint16_t old = DBSETCATCHDLL(engine, rp);
    TESSPUSHANSWERDLL(TESS_IDNO);
    Compiled c = compile(in_dir("SEEK(4, 'SMITH')"));
    ASSERT_EQ(c.result, 0);
    int16_t code = TessCatch(
        rp, [&] { DBPARSEREXECUTE(env, reinterpret_cast<const char *>(c.code.data()), nullptr, 0, nullptr, 0); });
    EXPECT_EQ(code, 64);
    EXPECT_EQ(DBAREADLL(engine), 1);
    DBSETCATCHDLL(engine, old);
    TESSFREECATCHDLL(rp);
    DBPARSERRESET(envh);
    env = DBPARSERLOCKENV(envh);
}

TEST_F(TableEdges, SumRestoresTheRecordItStartedOn) {
    DBGOTODLL(engine, 5);
    EXPECT_EQ(ok("SUM(AMOUNT)").text, "650.5");
    EXPECT_EQ(DBRECNODLL(engine), 5);
    // Off the end it has no record to go back to.
    ok("{BOTTOM(); SKIP(1)}");
    EXPECT_EQ(ok("SUM(AMOUNT)").text, "650.5");
    EXPECT_EQ(DBEOFDLL(engine), 1);
}

TEST_F(TableEdges, ExclusiveReturnsThePreviousValue) {
    EXPECT_EQ(ok("{EXCLUSIVE(.T.); EXCLUSIVE(.F.)}").text, "T");
    EXPECT_EQ(DBGETDLL(engine, TESS_SET_EXCLUSIVE), 0);
    EXPECT_EQ(run("EXCLUSIVE(1)").code, 507);
}

TEST_F(TableEdges, OverlongNamesAreRefusedNotCut) {
    Value v = ok("USE('%D/' + REPLICATE('A', 300))");
    EXPECT_NE(last_message().find("Error in opening the file"), std::string::npos);
    EXPECT_EQ(DBFILESOPENEDDLL(engine), 3) << "the table in the area stayed";
    const std::string name(70, 'x');
    ok("INDEX('" + name + "', 'NAME')");
    EXPECT_NE(last_message().find("Error in creating the index file"), std::string::npos);
    EXPECT_EQ(DBINDEXCOUNTDLL(engine), 1) << "the indexes stayed";
    EXPECT_EQ(found(name.substr(0, 63) + ".ntx"), "");
    ok("USEINDEX(REPLICATE('B', 256))");
    EXPECT_NE(last_message().find("Error on opening the index file"), std::string::npos);
    EXPECT_EQ(DBINDEXCOUNTDLL(engine), 1);
}

}  // namespace
}  // namespace tess::test
