// Fields of a real table through PUSHFIELD, PUSHNAME and ASSIGN: read
// from the record buffer (or a record image given to the execution),
// written so that the engine writes the record, and the run-time name
// errors.

#include <gtest/gtest.h>

#include <cstring>

#include "language/key_evaluator.h"
#include "language/run_fixture.h"
#include "support/fixtures.h"
#include "support/scoped_profile.h"
#include "support/table_builder.h"

namespace tess::test {
namespace {

std::string rate_bytes(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}

const std::vector<FieldSpec> kFields = {
    {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8}, {"MARRIED", 'L', 1}, {"RATE", 'R', 8, 2}};

class Fields : public RunTest {
protected:
    TempDir dir;

    void SetUp() override {
        RunTest::SetUp();
        write_rows(dir.file("CUST.DBF"), kFields,
                   {{"SMITH", "123.45", "19800102", "T", rate_bytes(1.5)},
                    {"JONES", "-7.00", "20011231", " ", rate_bytes(-2)}});
        open_customers();
    }

    void open_customers() {
        ASSERT_EQ(DBUSEDLL(engine, dir.file("CUST.DBF").c_str()), 0);
        ASSERT_EQ(DBGOTODLL(engine, 1), 0);
    }

    // The field as the table holds it, after the record is written.
    std::string stored(int16_t field) {
        DBGOTODLL(engine, DBRECNODLL(engine));
        return field_text(engine, field);
    }
};

class FieldReads : public Fields, public ::testing::WithParamInterface<Case> {};

TEST_P(FieldReads, GiveTheirValue) { expect_case(run(GetParam().text), GetParam()); }

const Case kReads[] = {
    {"NAME", 'C', "SMITH     ", 10, 0},
    {"CUST->NAME", 'C', "SMITH     ", 10, 0},
    {"cust->Name", 'C', "SMITH     ", 10, 0},
    {"AMOUNT", 'N', "  123.45", 8, 2},
    {"AMOUNT * 2", 'R', "246.9", 8, 2},
    {"AMOUNT > 100", 'L', "T", 1, 0},
    {"RATE", 'R', "1.5", 8, 2},
    {"RATE + AMOUNT", 'R', "124.95", 8, 2},
    {"BORN", 'D', "19800102", 8, 0},
    {"BORN + 30", 'D', "19800201", 8, 0},
    {"MARRIED", 'L', "T", 1, 0},
    {"NAME = 'SMITH'", 'L', "T", 1, 0},
    {"TRIM(NAME) + '!'", 'C', "SMITH!", 6, 0},
    {"SUBSTR(NAME, 2, 3)", 'C', "MIT", 3, 0},
    // A field indexed by k is the field k - 1 places after it.
    {"NAME[2]", 'N', "  123.45", 8, 2},
    {"CUST->NAME[3]", 'D', "19800102", 8, 0},
    {"CFIELD(AMOUNT)", 'C', "AMOUNT", 6, 0},
    {"CFIELD(CUST->BORN)", 'C', "BORN", 4, 0},
    {"CFIELD('NAME')", 'C', "", 0, 0},
    {"GROUP(NAME, 18)", 'C', "SMITH       123.45", 18, 0},
    {"LEN(GROUP(BORN, 500))", 'R', "17", 8, 0},
    {"GROUP(1, 5)", 'C', "", 0, 0},
    {"STR(AMOUNT)", 'C', "  123.45", 8, 0},
    {"NTOS(AMOUNT)", 'C', "00123.45", 8, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, FieldReads, ::testing::ValuesIn(kReads));

TEST_F(Fields, ABlankLogicalReadsFalseAndStaysBlank) {
    ASSERT_EQ(DBGOTODLL(engine, 2), 0);
    Value v = run("MARRIED");
    EXPECT_EQ(v.text, "F");
    EXPECT_EQ(run("IF(MARRIED) 'yes' ELSE 'no'").text, "no");
    EXPECT_EQ(DBADLL(engine, 3)[0], ' ');
    EXPECT_EQ(run("AMOUNT").text, "   -7.00");
    EXPECT_EQ(run("AMOUNT + 1").text, "-6");
}

// A logical field may be described wider than its one byte.  Its value,
// true or false, always comes with the field's length, so an index key on
// it has the field's width whatever the record holds.
TEST_F(Fields, AWideLogicalFieldGivesKeysOfItsWholeWidth) {
    write_table(dir.file("FLAGS.DBF"), {{"CODE", 'C', 2}, {"FLAG", 'L', 10}},
                {{{"A1", "T         "}}, {{"B2", "          "}}, {{"C3", "F         "}}});
    DBSELECTDLL(engine, 1);
    ASSERT_EQ(DBUSEDLL(engine, dir.file("FLAGS.DBF").c_str()), 0);
    ASSERT_EQ(DBINDEXDLL(engine, dir.file("FLAGS.NTX").c_str(), "FLAG"), 0) << last_message();
    ASSERT_EQ(DBKEYSIZEDLL(engine, 0), 10);
    const struct {
        int32_t record;
        const char *key;
    } kKeys[] = {{1, "T         "}, {2, "F         "}, {3, "F         "}};
    for (const auto &k : kKeys) {
        ASSERT_EQ(DBGOTODLL(engine, k.record), 0);
        char key[11] = {};
        ASSERT_EQ(DBBUILDKEYDLL(engine, DBBUFFERADLL(engine), 0, key), 10) << k.record;
        EXPECT_EQ(std::string(key, 10), k.key) << k.record;
    }
    // In key order the false records come first.
    ASSERT_EQ(DBTOPDLL(engine), 0);
    EXPECT_EQ(field_text(engine, 0), "B2");
    ASSERT_EQ(DBBOTTOMDLL(engine), 0);
    EXPECT_EQ(field_text(engine, 0), "A1");
    Value v = run("FLAG");
    EXPECT_EQ(v.type, 'L');
    EXPECT_EQ(v.length, 10);
    EXPECT_EQ(v.text, "T         ");
}

TEST_F(Fields, AssignmentStoresAndShowsTheStoredValue) {
    Value v = run("NAME := 'JONES'");
    EXPECT_EQ(v.text, "JONES     ") << "the value of an assignment is what was stored";
    EXPECT_EQ(run("AMOUNT := 7.5").text, "    7.50");
    EXPECT_EQ(run("AMOUNT := AMOUNT + 1.25").text, "    8.75");
    v = run("++AMOUNT");
    EXPECT_EQ(v.type, 'N');
    EXPECT_EQ(v.text, "    9.75");
    EXPECT_EQ(run("BORN := BORN + 366").text, "19810102");
    EXPECT_EQ(run("MARRIED := .F.").text, "F");
    EXPECT_EQ(run("RATE := RATE * 3").text, "4.5");
    EXPECT_EQ(run("--RATE").text, "3.5");
    EXPECT_EQ(run("NAME := 'A VERY LONG NAME'").text, "A VERY LON");
    EXPECT_EQ(run("CUST->NAME := NAME - '!'").text, "A VERY LON");

    // The record reaches the file: closed and opened again it holds it.
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    open_customers();
    EXPECT_EQ(field_text(engine, 0), "A VERY LON");
    EXPECT_EQ(field_text(engine, 1), "    9.75");
    EXPECT_EQ(field_text(engine, 2), "19810102");
    EXPECT_EQ(field_text(engine, 3), "F");
    EXPECT_EQ(run("RATE").text, "3.5");
    // The other record is untouched.
    ASSERT_EQ(DBGOTODLL(engine, 2), 0);
    EXPECT_EQ(field_text(engine, 0), "JONES     ");
}

TEST_F(Fields, AssignmentToAFieldOfAnotherArea) {
    write_rows(dir.file("OTHER.DBF"), {{"CODE", 'C', 4}}, {{"X1"}});
    DBSELECTDLL(engine, 1);
    ASSERT_EQ(DBUSEDLL(engine, dir.file("OTHER.DBF").c_str()), 0);
    EXPECT_EQ(run("CUST->NAME := CODE + 'Z'").text, "X1  Z     ");
    EXPECT_EQ(DBAREADLL(engine), 1) << "the current area stays";
    EXPECT_EQ(run("CODE").text, "X1  ");
    DBSELECTDLL(engine, 0);
    EXPECT_EQ(stored(0), "X1  Z     ");
}

TEST_F(Fields, MismatchedAssignmentChangesNothing) {
    for (const char *text :
         {"NAME := 1", "AMOUNT := 'x'", "BORN := 'x'", "MARRIED := 1", "RATE := DATE()", "NAME := ARRAY(1)"}) {
        EXPECT_EQ(run(text).code, 507) << text;
    }
    EXPECT_EQ(stored(0), "SMITH     ");
    EXPECT_EQ(stored(1), "  123.45");
}

TEST_F(Fields, AssignmentWithoutACurrentRecordIsTheEnginesError) {
    ASSERT_EQ(DBBOTTOMDLL(engine), 0);
    ASSERT_EQ(DBSKIPDLL(engine, 1), 0);
    ASSERT_NE(DBEOFDLL(engine), 0);
    // The engine reports it (answered to continue), and the run goes on.
    Value v = run("{NAME := 'NOBODY'; 'after'}");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.text, "after");
    EXPECT_EQ(DBGETRESULTDLL(engine), 70);
    ASSERT_EQ(DBGOTODLL(engine, 2), 0);
    EXPECT_EQ(field_text(engine, 0), "JONES     ");
}

TEST_F(Fields, NamesAreResolvedAtEveryRun) {
    // Compiled while CUST is closed, the reference is by name.
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    Compiled c = compile("CUST->AMOUNT + 1");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(execute(c.code).code, 504);
    EXPECT_NE(last_message().find("Invalid alias [CUST] in expression execution"), std::string::npos);
    open_customers();
    EXPECT_EQ(execute(c.code).text, "124.45");
    // Another table under that alias, without the field.
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    write_rows(dir.file("CUST2.DBF"), {{"CODE", 'C', 4}}, {{"X1"}});
    ASSERT_EQ(DBUSEDLL(engine, dir.file("CUST2.DBF").c_str()), 0);
    ASSERT_EQ(DBSETALIASDLL(engine, "CUST"), 0);
    EXPECT_EQ(execute(c.code).code, 66);
    EXPECT_NE(last_message().find("The field [AMOUNT] does not exist"), std::string::npos);
    // A bare name that is no field of the current table is a variable.
    EXPECT_EQ(run("NAME").code, 513);
    EXPECT_EQ(run("NAME := 'var'").text, "var");
    EXPECT_EQ(variable("NAME"), "var");
    EXPECT_EQ(run("CODE").text, "X1  ");
}

TEST_F(Fields, AFieldBoundAtCompileTimeFailsCleanlyOnceItsTableIsGone) {
    Compiled c = compile("CUST->NAME");
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    EXPECT_EQ(execute(c.code).code, 64);
    write_rows(dir.file("TINY.DBF"), {{"N", 'C', 1}}, {{"x"}});
    ASSERT_EQ(DBUSEDLL(engine, dir.file("TINY.DBF").c_str()), 0);
    EXPECT_EQ(execute(assemble("PUSHFIELD 0 3; END")).code, 94);
    EXPECT_EQ(execute(assemble("PUSHFIELD 0 0; PUSHCONST R 0 2; INDEX; END")).code, 522);
    EXPECT_EQ(execute(assemble("PUSHFIELD 99 0; END")).code, 68);
}

TEST_F(Fields, ARecordImageGivenToTheExecutionIsReadAndWritten) {
    Compiled c = compile("{NAME := 'IMAGE'; TRIM(NAME) + STR(AMOUNT)}");
    ASSERT_EQ(c.result, 0);
    std::string image = table_bytes(kFields, {{{"BROWN", "5", "20000101", "F", rate_bytes(0)}, false}});
    // The record follows the header of a table image; take it out.
    size_t record_length = 1 + 10 + 8 + 8 + 1 + 8;
    std::string record = image.substr(image.size() - 1 - record_length, record_length);
    std::vector<char> buffer(record.begin(), record.end());
    buffer.push_back('\0');
    Value v = execute(c.code, buffer.data(), 0);
    ASSERT_EQ(v.code, 0) << v.message;
    EXPECT_EQ(v.text, "IMAGE    5.00");
    EXPECT_EQ(std::string(buffer.data() + 1, 10), "IMAGE     ");
    EXPECT_EQ(stored(0), "SMITH     ") << "the table's own record is untouched";
}

TEST_F(Fields, NumericFieldsInTheLocalFormWhenTheEngineKeepsThem) {
    // A decimal comma, and numbers converted on every read and write.
    ScopedProfile intl("[intl]\nsDecimal=,\nsThousand=.\n");
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    DBSETDLL(engine, TESS_SET_LOCAL_NUMBERS, 1);
    open_customers();
    EXPECT_EQ(run("AMOUNT").text, "  123,45");
    EXPECT_EQ(run("AMOUNT * 2").text, "246.9");
    EXPECT_EQ(run("AMOUNT := 1234.5").text, "1.234,50");
    EXPECT_EQ(run("AMOUNT > 1234").text, "T");
    ASSERT_EQ(DBCLOSEDLL(engine), 0);
    DBSETDLL(engine, TESS_SET_LOCAL_NUMBERS, 0);
    open_customers();
    EXPECT_EQ(field_text(engine, 1), " 1234.50") << "stored with a point";
    EXPECT_EQ(run("AMOUNT").text, " 1234.50");
    EXPECT_EQ(run("AMOUNT + 0.5").text, "1235");
}

// The engine's own expressions: compiled and run in its environment,
// locked and in index mode for each call only.
TEST_F(Fields, KeysAreComputedWholeFromARecordImage) {
    uint16_t keys = DBGETPARSERENVDLL(engine);
    ASSERT_EQ(lang::exchange_index_mode(keys, 0), 1) << "the engine's environment is made in index mode";
    char code[512];
    bool numeric = true;
    ASSERT_EQ(lang::compile_expression(keys, "UPPER(NAME) + DTOS(BORN)", code, sizeof code, &numeric), 0);
    EXPECT_FALSE(numeric);
    std::string image = table_bytes(kFields, {{{"brown", "5", "20000101", "F", rate_bytes(0)}, false}});
    size_t record_length = 1 + 10 + 8 + 8 + 1 + 8;
    std::vector<char> record(image.end() - 1 - static_cast<long>(record_length), image.end() - 1);
    lang::Evaluation v;
    ASSERT_EQ(lang::evaluate_expression(keys, code, record.data(), false, &v), 0);
    EXPECT_EQ(v.type, 'C');
    EXPECT_EQ(v.bytes, "BROWN     20000101");
    // A computed number comes as its 8 bytes.
    ASSERT_EQ(lang::compile_expression(keys, "AMOUNT * 2", code, sizeof code, &numeric), 0);
    EXPECT_TRUE(numeric);
    ASSERT_EQ(lang::evaluate_expression(keys, code, record.data(), false, &v), 0);
    EXPECT_EQ(v.type, 'R');
    ASSERT_EQ(v.bytes.size(), 8u);
    double d = 0;
    std::memcpy(&d, v.bytes.data(), 8);
    EXPECT_EQ(d, 10);
    EXPECT_EQ(v.decimals, 2);
    // A run that fails leaves neither its stack nor a lock behind, and
    // the mode the environment had comes back.
    ASSERT_EQ(lang::compile_expression(keys, "NAME + 1", code, sizeof code), 0);
    EXPECT_EQ(lang::evaluate_expression(keys, code, record.data(), false, &v), 507);
    TessParserEnv *k = DBPARSERLOCKENV(keys);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->stack_count, 0);
    EXPECT_EQ(k->locks, 1);
    EXPECT_EQ(k->index_mode, 0);
    DBPARSERUNLOCKENV(keys);
    EXPECT_EQ(lang::exchange_index_mode(keys, 1), 0);
    EXPECT_EQ(lang::exchange_index_mode(0, 1), -1) << "no environment, nothing changed";
}

}  // namespace
}  // namespace tess::test
