// ARRAY, CELLS, IIF, CREATEVAR, DELETEVAR and FILE.

#include <gtest/gtest.h>

#include "language/run_fixture.h"
#include "support/fixtures.h"

namespace tess::test {
namespace {

class Arrays : public RunTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Arrays, GiveTheirValue) { expect_case(run(GetParam().text), GetParam()); }

const Case kArrays[] = {
    {"ARRAY()", 'V', "VECTOR", 6, 0},
    {"LEN(ARRAY())", 'R', "0", 8, 0},
    {"LEN(ARRAY(1, 'a', .T.))", 'R', "3", 8, 0},
    {"ARRAY(1, 'a', CTOD('01/02/2003'))[3]", 'D', "20030102", 8, 0},
    {"ARRAY(1.25)[1]", 'R', "1.25", 8, 2},
    {"ARRAY(ARRAY('in'))[1][1]", 'C', "in", 2, 0},
    {"LEN(CELLS(3))", 'R', "3", 8, 0},
    {"CELLS(3)[2]", 'C', "", 0, 0},
    {"LEN(CELLS(-1))", 'R', "0", 8, 0},
    // An array is copied deep: changing the copy leaves the original.
    {"{A := ARRAY(ARRAY(1)); B := A; B[1][1] := 2; A[1][1]}", 'R', "1", 8, 0},
    {"{A := CELLS(2); A[1] := ARRAY('x', 'y'); A[1][2] + A[2]}", 'C', "y", 1, 0},
    {"{A := ARRAY(1, 2); A := A[2]}", 'R', "2", 8, 0},
    {"IIF(.T., SPACE(300), SPACE(400)) = SPACE(300)", 'L', "T", 1, 0},
    {"LEN(IIF(.F., ARRAY(1), ARRAY(1, 2)))", 'R', "2", 8, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, Arrays, ::testing::ValuesIn(kArrays));

TEST_F(RunTest, ArrayErrors) {
    EXPECT_EQ(run("CELLS(40000)").code, 47);
    EXPECT_EQ(run("CELLS('x')").code, 507);
    EXPECT_EQ(run("ARRAY(1, 2)[3]").code, 522);
    // Hand-made code that claims more arguments than it pushed.
    EXPECT_EQ(execute(assemble("PUSHCONST R 0 1; PUSHCONST R 0 5; CALLBUILTIN 46; END")).code, 506);
    EXPECT_EQ(execute(assemble("PUSHCONST R 0 -1; CALLBUILTIN 46; END")).code, 506);
}

TEST_F(RunTest, CreateAndDeleteVariablesByName) {
    EXPECT_EQ(run("CREATEVAR('Total')").text, "");
    EXPECT_EQ(run("CREATEVAR('TOTAL')").text, "");
    EXPECT_EQ(DBPARSERVARCOUNT(env), 2) << "always a new variable";
    EXPECT_EQ(run("CREATEVAR('')").text, "");
    EXPECT_EQ(DBPARSERVARCOUNT(env), 2);
    EXPECT_EQ(run("{TOTAL := 5; DELETEVAR('total')}").text, "T");
    EXPECT_EQ(DBPARSERVARCOUNT(env), 1);
    EXPECT_EQ(variable("TOTAL"), "") << "the older one, still empty";
    EXPECT_EQ(run("DELETEVAR('TOTAL')").text, "T");
    EXPECT_EQ(run("DELETEVAR('TOTAL')").text, "F");
    EXPECT_EQ(run("DELETEVAR('')").text, "F");
    EXPECT_EQ(run("CREATEVAR(1)").code, 507);
    // A name longer than the 32-byte buffer is cut; the variable keeps
    // ten characters of it.
    EXPECT_EQ(run("CREATEVAR(REPLICATE('Q', 40))").text, "");
    EXPECT_EQ(variable("QQQQQQQQQQ"), "");
    EXPECT_EQ(run("DELETEVAR(REPLICATE('Q', 40))").text, "T");
    EXPECT_EQ(DBPARSERVARCOUNT(env), 0);
    // Without a variable table the name can only have been a field.
    uint16_t keys = DBGETPARSERENVDLL(engine);
    TessParserEnv *k = DBPARSERLOCKENV(keys);
    Compiled c = compile_in(k, "CREATEVAR('X')");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(DBPARSEREXECUTE(k, reinterpret_cast<const char *>(c.code.data()), nullptr, 0, nullptr, 0), 66);
    DBPARSERRESET(keys);
}

TEST_F(RunTest, FileTellsWhetherAFileCanBeOpened) {
    TempDir dir;
    write_file(dir.file("exists.txt"), "x");
    // The name is upper-cased, and found all the same.
    EXPECT_EQ(run("FILE('" + dir.file("exists.txt") + "')").text, "T");
    EXPECT_EQ(run("FILE('" + dir.file("missing.txt") + "')").text, "F");
    EXPECT_EQ(run("FILE('')").text, "F");
    EXPECT_EQ(run("FILE(SPACE(300))").text, "F");
    EXPECT_EQ(run("FILE(1)").code, 507);
    // Opened for reading in shared mode and closed again: twice in a row.
    EXPECT_EQ(run("FILE('" + dir.file("exists.txt") + "')").text, "T");
}

}  // namespace
}  // namespace tess::test
