// Field, alias and memory-variable references against real tables: what
// is bound at compile time and what is left to the run.

#include <gtest/gtest.h>

#include "engine/frame.h"
#include "language/lang_fixture.h"
#include "support/fixtures.h"
#include "support/table_builder.h"

namespace tess::test {
namespace {

class FieldBinding : public LangTest {
protected:
    TempDir dir;

    void SetUp() override {
        LangTest::SetUp();
        write_rows(dir.file("CUST.DBF"), {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"CODE", 'C', 3}},
                   {{"SMITH", "12.50", "A"}});
        write_rows(dir.file("ORDERS.DBF"), {{"NUMBER", 'N', 5}, {"NAME", 'C', 10}}, {{"1", "SMITH"}});
        ASSERT_EQ(DBUSEDLL(engine, dir.file("CUST.DBF").c_str()), 0);
        DBSELECTDLL(engine, 1);
        ASSERT_EQ(DBUSEDLL(engine, dir.file("ORDERS.DBF").c_str()), 0);
        DBSELECTDLL(engine, 0);
    }

    // The engine's own environment: no variables, index mode.
    TessParserEnv *key_env() { return DBPARSERLOCKENV(DBGETPARSERENVDLL(engine)); }
    void release_key_env() { DBPARSERUNLOCKENV(DBGETPARSERENVDLL(engine)); }
};

TEST_F(FieldBinding, AliasOfAnOpenTableBindsAreaAndField) {
    DBSELECTDLL(engine, 1);  // the binding does not depend on the current area
    Compiled c = compile("CUST->CODE + orders -> name");
    ASSERT_EQ(c.result, 0) << c.message;
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHFIELD 0 2; PUSHFIELD 1 1; ADD; END")));
    EXPECT_EQ(DBPARSERNUMERICFIELD(env), 0);

    c = compile("CUST->AMOUNT := 5");
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHFIELD 0 1; PUSHCONST R 0 5; ASSIGN; END")));
    EXPECT_EQ(DBPARSERNUMERICFIELD(env), 1) << "a numeric field was referred to";

    c = compile("CUST->CODE");
    EXPECT_EQ(DBPARSERNUMERICFIELD(env), 0) << "cleared by the next compile";
}

TEST_F(FieldBinding, AliasOfAClosedTableIsResolvedAtRunTime) {
    DBUSEDLL(engine, "");  // closes CUST in area 0
    Compiled c = compile("CUST->NAME");
    ASSERT_EQ(c.result, 0) << c.message;
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHNAME CUST NAME; END")));
}

TEST_F(FieldBinding, MissingFieldOfAnOpenAliasIsError66) {
    char name[65] = {};
    DBNAMEDLL(engine, name);
    Compiled c = compile("1 + CUST->NOPE");
    EXPECT_EQ(c.result, 66);
    EXPECT_NE(c.message.find("The field [NOPE] does not exist in the file\n[" + std::string(name).substr(0, 64) + "]"),
              std::string::npos)
        << c.message;
}

TEST_F(FieldBinding, BareNamesBindOnlyInIndexMode) {
    // Outside index mode the same code must follow whichever table is
    // current when it runs.
    Compiled c = compile("NAME");
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHNAME '' NAME; END")));

    TessParserEnv *key = key_env();
    ASSERT_NE(key, nullptr);
    c = compile_in(key, "name + CODE");
    ASSERT_EQ(c.result, 0) << c.message;
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHFIELD 0 0; PUSHFIELD 0 2; ADD; END")));
    EXPECT_EQ(DBPARSERNUMERICFIELD(key), 0);
    c = compile_in(key, "STR(AMOUNT, 8, 2)");
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHFIELD 0 1; PUSHCONST R 0 8; PUSHCONST R 0 2; CALLBUILTIN 13; END")));
    EXPECT_EQ(DBPARSERNUMERICFIELD(key), 1);
    // A name that is no field of the current table is left to the run.
    c = compile_in(key, "NUMBER");
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHNAME '' NUMBER; END")));
    DBSELECTDLL(engine, 1);
    c = compile_in(key, "NUMBER");
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHFIELD 1 0; END")));
    release_key_env();
}

TEST_F(FieldBinding, MemoryVariablesAreNeverFields) {
    TessParserEnv *key = key_env();
    Compiled c = compile_in(key, "M->NAME");
    EXPECT_EQ(hex(c.code), hex(assemble("PUSHVAR NAME; END")));
    release_key_env();
}

}  // namespace
}  // namespace tess::test
