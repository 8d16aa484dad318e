// A bare name compiled outside index mode is resolved when the code runs,
// and the environment keeps what it found for the next run of the same
// code.  Whatever changes what the name means (another table in the area,
// another current area, other code in the same buffer, a record image)
// must make the next run find the field again, or find the variable.
// Numbers read from numeric fields are exactly what the decimal text
// says, and follow the record as it changes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language/run_fixture.h"
#include "support/fixtures.h"
#include "support/table_builder.h"

namespace tess::test {
namespace {

class ResolvedNames : public RunTest {
protected:
    TempDir dir;

    void SetUp() override {
        RunTest::SetUp();
        write_rows(dir.file("ONE.DBF"), {{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2}, {"ACTIVE", 'L', 1}},
                   {{"FIRST", "500.25", "T"}, {"SECOND", "12.50", "F"}});
        // AMOUNT first and wider, and CODE where ONE has AMOUNT.
        write_rows(dir.file("TWO.DBF"), {{"AMOUNT", 'N', 10, 3}, {"CODE", 'C', 4}}, {{"7.125", "AB"}});
        write_rows(dir.file("NONE.DBF"), {{"CODE", 'C', 4}}, {{"XY"}});
        use("ONE.DBF");
    }

    void use(const char *table) {
        ASSERT_EQ(DBUSEDLL(engine, dir.file(table).c_str()), 0);
        ASSERT_EQ(DBGOTODLL(engine, 1), 0);
    }

    void reopen(const char *table) {
        ASSERT_EQ(DBCLOSEDLL(engine), 0);
        use(table);
    }
};

TEST_F(ResolvedNames, AnotherTableInTheAreaGivesItsOwnFieldOrTheVariable) {
    Compiled c = compile("AMOUNT");
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(c.code.front(), lang::kPushName) << "a bare name outside index mode is resolved at run time";
    EXPECT_EQ(execute(c.code).text, "  500.25");
    EXPECT_EQ(execute(c.code).text, "  500.25");
    reopen("TWO.DBF");
    Value v = execute(c.code);
    EXPECT_EQ(v.text, "     7.125");
    EXPECT_EQ(v.decimals, 3);
    reopen("NONE.DBF");
    v = execute(c.code);
    EXPECT_EQ(v.code, 513) << "no field of that name: a variable, and there is none";
    ASSERT_EQ(run("M->AMOUNT := 'var'").code, 0);
    EXPECT_EQ(execute(c.code).text, "var");
    // The same table opened again is found again, ahead of the variable.
    reopen("ONE.DBF");
    EXPECT_EQ(execute(c.code).text, "  500.25");
}

TEST_F(ResolvedNames, TheCurrentAreaDecides) {
    Compiled c = compile("AMOUNT * 2");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(execute(c.code).text, "1000.5");
    DBSELECTDLL(engine, 1);
    use("TWO.DBF");
    EXPECT_EQ(execute(c.code).text, "14.25");
    DBSELECTDLL(engine, 2);
    EXPECT_EQ(execute(c.code).code, 513) << "an empty area has no fields";
    DBSELECTDLL(engine, 0);
    EXPECT_EQ(execute(c.code).text, "1000.5");
    // The table pushed away and popped back into another area is the same
    // table there.
    uint16_t pushed = DBPUSHDLL(engine);
    ASSERT_NE(pushed, 0);
    EXPECT_EQ(execute(c.code).code, 513);
    DBSELECTDLL(engine, 3);
    ASSERT_EQ(DBPOPDLL(engine, pushed), 0);
    EXPECT_EQ(execute(c.code).text, "1000.5");
}

TEST_F(ResolvedNames, OtherCodeCompiledIntoTheSameBufferIsResolvedForItself) {
    char code[64];
    char result[16];
    auto run_in_buffer = [&](const char *text) {
        const char *source = text;
        EXPECT_EQ(DBPARSERCOMPILE(env, &source, code, sizeof code), 0);
        EXPECT_EQ(DBPARSEREXECUTE(env, code, nullptr, 0, result, sizeof result), 0);
        return std::string(result, static_cast<size_t>(DBPARSERRESULTLENGTH(env)));
    };
    EXPECT_EQ(run_in_buffer("AMOUNT"), "  500.25");
    EXPECT_EQ(run_in_buffer("NAME"), "FIRST ");
    EXPECT_EQ(run_in_buffer("ACTIVE"), "T");
    EXPECT_EQ(run_in_buffer("AMOUNT"), "  500.25");
}

TEST_F(ResolvedNames, ARecordImageIsReadWhereTheTableWasBefore) {
    Compiled c = compile("NAME");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(execute(c.code).text, "FIRST ");
    std::string image = " IMAGE   1.00T";
    std::vector<char> record(image.begin(), image.end());
    record.push_back('\0');
    EXPECT_EQ(execute(c.code, record.data(), 0).text, "IMAGE ");
    EXPECT_EQ(execute(c.code).text, "FIRST ");
}

// The record as the engine holds it changes under compiled code: through
// the engine, through the buffer's address, and by moving.
TEST_F(ResolvedNames, NumbersFollowTheRecord) {
    Compiled c = compile("AMOUNT + 0");
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(execute(c.code).text, "500.25");
    ASSERT_EQ(DBREPLACEDLL(engine, 1, "  600.50"), 0);
    EXPECT_EQ(execute(c.code).text, "600.5");
    std::memcpy(DBADLL(engine, 1), "   -3.75", 8);
    EXPECT_EQ(execute(c.code).text, "-3.75");
    ASSERT_EQ(DBSKIPDLL(engine, 1), 0);
    EXPECT_EQ(execute(c.code).text, "12.5");
    ASSERT_EQ(DBGOTODLL(engine, 1), 0);
    EXPECT_EQ(execute(c.code).text, "-3.75") << "the change was written at the move";
}

// Host functions that change the tables under an expression being run.
struct HostTables {
    static inline uint16_t engine = 0;
    static inline std::string swap_to;  // the table CHANGE() opens instead
};

int16_t tables_compile(TessParserEnv *, const char *name, int16_t argc) {
    if (argc == 0 && std::strcmp(name, "CHANGE") == 0)
        return 1;
    if (argc == 0 && std::strcmp(name, "THEFIELD") == 0)
        return 2;
    return -1;
}

int16_t tables_execute(TessParserEnv *env, uint16_t id) {
    if (id == 1) {
        DBCLOSEDLL(HostTables::engine);
        if (!HostTables::swap_to.empty()) {
            DBUSEDLL(HostTables::engine, HostTables::swap_to.c_str());
            DBGOTODLL(HostTables::engine, 1);
        }
        return DBPARSERPUSHNUMBER(env, 1, 0);
    }
    // Field 1 of area 0, as a host pushes a field: without its bytes.
    return DBPARSERPUSHITEM(env, 'N', nullptr, 8, 2, 0, 1, 0, 0);
}

class TablesUnderARun : public ResolvedNames {
protected:
    void SetUp() override {
        ResolvedNames::SetUp();
        DBPARSERUNLOCKENV(envh);
        DBPARSERFREEENV(envh);
        envh = DBPARSERALLOCENVDLL(engine, 128, 0, tables_compile, tables_execute);
        ASSERT_NE(envh, 0);
        env = DBPARSERLOCKENV(envh);
        HostTables::engine = engine;
        HostTables::swap_to.clear();
    }
};

// A field pushed before a host function ran is looked up again when the
// operation after it takes it: the table it was read from may be gone.
TEST_F(TablesUnderARun, AFieldPushedBeforeAHostFunctionIsLookedUpAgain) {
    EXPECT_EQ(run("AMOUNT + CHANGE()").code, 64) << "the table was closed";
    use("ONE.DBF");
    HostTables::swap_to = dir.file("TWO.DBF");
    EXPECT_EQ(run("AMOUNT + CHANGE()").code, 507) << "field 1 of the new table is CODE";
    reopen("ONE.DBF");
    HostTables::swap_to = dir.file("ONE.DBF");
    EXPECT_EQ(run("AMOUNT + CHANGE() + AMOUNT").text, "1001.5");
    // A field item a host pushes gets its bytes when it is taken.
    EXPECT_EQ(run("THEFIELD() + 1").text, "501.25");
    EXPECT_EQ(run("{A := THEFIELD(); A}").text, "  500.25");
}

// A numeric text is the double nearest to its decimal value, whichever
// way it is read: checked against strtod on the same digits.
TEST(NumericTexts, ReadAsTheNearestDouble) {
    const char *texts[] = {"0",
                           "  123.45",
                           "-0.00",
                           "   -7.10",
                           "0000500.25",
                           "1,234.5",
                           "+42",
                           "0.1",
                           "0.3",
                           "999999999999999",
                           "9999999999999999",
                           "12345678901234567890",
                           "0.000000000000000000001",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "123456789.012345",
                           "1234567890.123456",
                           "9007199254740993",
                           "  5.",
                           "   .5",
                           "12abc",
                           ""};
    for (const char *t : texts) {
        std::string digits;
        for (const char *p = t; *p; ++p)
            if (*p != ',')
                digits += *p;
        double expected = std::strtod(digits.c_str(), nullptr);
        if (digits.find_first_of("0123456789") == std::string::npos)
            expected = std::signbit(expected) ? -0.0 : 0.0;
        double got = 0;
        uint8_t decimals = 0;
        STRTOFLOATPOINTLP(t, static_cast<int16_t>(std::strlen(t)), &got, &decimals);
        EXPECT_EQ(got, expected) << t;
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << t;
        const char *point = std::strchr(t, '.');
        int places = 0;
        if (point)
            while (point[1 + places] >= '0' && point[1 + places] <= '9')
                ++places;
        EXPECT_EQ(decimals, places) << t;
    }
    // Random texts of up to 17 digits with up to 10 places.
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    for (int i = 0; i < 20000; ++i) {
        int n = 1 + static_cast<int>(next() % 17);
        int places = static_cast<int>(next() % 11);
        std::string t = next() % 4 == 0 ? "-" : "";
        for (int k = 0; k < n; ++k) {
            if (k == n - places && places < n)
                t += '.';
            t += static_cast<char>('0' + next() % 10);
        }
        double got = 0;
        STRTOFLOATPOINTLP(t.c_str(), static_cast<int16_t>(t.size()), &got, nullptr);
        ASSERT_EQ(got, std::strtod(t.c_str(), nullptr)) << t;
    }
}

}  // namespace
}  // namespace tess::test
