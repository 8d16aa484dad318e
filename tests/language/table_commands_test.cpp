// Every table command of the built-in table called through compiled
// source on the fixture's tables: its result, and what it did to the
// tables (record number, counts, deletion marks, files built).

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "language/table_fixture.h"
#include "support/ntx_check.h"

namespace tess::test {
namespace {

// The rows' checks reach the fixture's engine and helpers.
class TableCommands : public TableTest {
public:
    using TableTest::engine;
    using TableTest::env;
    using TableTest::found;
    using TableTest::ok;
    using TableTest::recno_in;
};

using Effect = void (*)(TableCommands &t);

// Each row is one run of EveryTableCommand. The entry number does not steer the call:
// TheRowsCoverEveryTableCommand compares it with the entry compiled into the call, and the numbers
// 64 and 97 also select extra preparation in the parameterized test. A row whose number changes
// must keep all three in step.
struct Row {
    int entry;          // the entry the call reaches
    const char *setup;  // a script run first ("" for none)
    const char *call;   // one call of that entry
    char type;          // the result
    const char *value;
    Effect effect;  // what the call did, checked afterwards (null: the result says it all)
    // Last and defaulted, so that a row can leave it out. The two SUM(AMOUNT) rows expect 2, while
    // SUMFIELDS(CNO, AMOUNT) gives 253.5 with 0 decimals.
    int decimals = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Row's namespace; a
// failing row is then shown by its call instead of as raw bytes.
void PrintTo(const Row &r, std::ostream *os) { *os << r.call; }

// Areas of the engine, counted from 0 as the engine does.
constexpr int16_t kClient = 0, kOrders = 1, kNotes = 2, kFree = 3;

// The record is the number in the table, not the place in the index order: after TOP() in name
// order it is 4, not 1.
void at(TableCommands &t, int16_t area, int32_t record) {
    EXPECT_EQ(DBAREADLL(t.engine), area) << "current area";
    EXPECT_EQ(DBRECNODLL(t.engine), record) << "record number";
}

// The first and last record of the current area's order (its range).
void spans(TableCommands &t, int32_t first, int32_t last) {
    // This moves the current area's record, so a check of where the command itself left the table
    // has to come before it.
    DBTOPDLL(t.engine);
    EXPECT_EQ(DBRECNODLL(t.engine), first);
    DBBOTTOMDLL(t.engine);
    EXPECT_EQ(DBRECNODLL(t.engine), last);
}

// The script counts areas from 1 and the engine from 0, so SELECT(2) is kOrders. In name order the
// clients are records 4, 3, 2, 5, 1 (ADAMS, BROWN, JONES, MILLER, SMITH). SKIP(2) from the top
// therefore lands on 2, and SKIP(-1.9) from record 1 on 5, because the fraction is dropped. An
// upper bound takes in the keys that begin with it: SETRANGE('B', 'J') runs from 3 to 2, JONES
// included.
const Row kRows[] = {
    {54, "", "SELECT()", 'R', "1", nullptr},
    {55, "", "SELECT(2)", 'R', "1", [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kOrders); }},
    {55, "", "SELECT(0)", 'R', "4", [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kFree); }},
    {56, "", "USE()", 'C', "",
     [](TableCommands &t) {
         // Three tables were open. With the clients closed, the search that starts before area 0
         // finds the orders first.
         EXPECT_EQ(DBFILESOPENEDDLL(t.engine), 2);
         EXPECT_EQ(DBNEXTAREADLL(t.engine, -1), kOrders);
     }},
    {57, "SELECT(4)", "USE('%D/items')", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBAREADLL(t.engine), kFree);
         EXPECT_EQ(DBRECCOUNTDLL(t.engine), 2);
         // Without an alias argument the name comes from the file name, in capitals. Its value
         // counts from 1, so engine area 3 reads as 4.
         EXPECT_EQ(t.ok("ITEMS").text, "4") << "the alias variable holds the area";
     }},
    {58, "SELECT(4)", "USE('%D/items', 'stock')", 'C', "",
     [](TableCommands &t) {
         char alias[33] = {};
         DBGETALIASDLL(t.engine, alias);
         EXPECT_STREQ(alias, "STOCK");
         EXPECT_EQ(t.ok("STOCK").text, "4");
         // An alias that is given replaces the one from the file name; -1 means that no variable
         // ITEMS was made beside STOCK.
         EXPECT_EQ(DBPARSERSEEKVAR(t.env, "ITEMS"), -1);
     }},
    {59, "USE()", "USE('%D/client', 'CL', '%D/cname')", 'C', "",
     [](TableCommands &t) {
         // The third argument opens an index along with the table, which is why the table starts
         // on record 4 and not on record 1.
         EXPECT_EQ(DBINDEXCOUNTDLL(t.engine), 1);
         at(t, kClient, 4);  // ADAMS, first in name order
         EXPECT_EQ(t.ok("CL").text, "1");
     }},
    {60, "", "INDEX('%D/camount', 'AMOUNT')", 'C', "",
     [](TableCommands &t) {
         NtxCheck c = check_ntx(t.found("camount.ntx"));
         // A failed ASSERT leaves only this lambda, which is enough to keep the entries of an
         // unreadable index from being compared.
         ASSERT_EQ(c.error, "");
         EXPECT_EQ(c.entries.size(), 5u);
         EXPECT_EQ(c.expression, "AMOUNT");
         // Still one: the new index took the place of the name index that was open before the
         // call.
         EXPECT_EQ(DBINDEXCOUNTDLL(t.engine), 1);
         spans(t, 1, 3);  // 50.00 to 250.50
     }},
    {61, "", "USEINDEX()", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBINDEXCOUNTDLL(t.engine), 0);
         // With no index the order is that of the record numbers.
         spans(t, 1, 5);
     }},
    {62, "{USEINDEX(); GOTO(2)}", "USEINDEX('%D/cname')", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBINDEXCOUNTDLL(t.engine), 1);
         spans(t, 4, 1);
     }},
    {63, "{GOTO(2); DELETERECORD()}", "PACK()", 'C', "",
     [](TableCommands &t) {
         // Record 2 was marked by the setup. It has to go from the table and from the index file
         // alike, so both are counted.
         EXPECT_EQ(DBRECCOUNTDLL(t.engine), 4);
         NtxCheck c = check_ntx(t.found("cname.ntx"));
         ASSERT_EQ(c.error, "");
         EXPECT_EQ(c.entries.size(), 4u);
     }},
    {64, "SELECT(3)", "PACKMEMO()", 'C', "",
     [](TableCommands &t) {
         // Two texts were written to record 1, the second too long for the
         // first one's place: the first is gone from the packed file.
         EXPECT_LT(read_file(t.found("notes.dbt")).size(), 512u + 2 * 512u + 3 * 512u);
         // The text is read through its record again: the one kept must be the second, of 1200
         // bytes, not the first, of 600.
         DBGOTODLL(t.engine, 1);
         EXPECT_EQ(t.ok("LEN(TEXT)").text, "1200");
     }},
    {65, "", "ZAP()", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBRECCOUNTDLL(t.engine), 0);
         EXPECT_EQ(check_ntx(t.found("cname.ntx")).entries.size(), 0u);
     }},
    // The index is left behind by a change made without it; REINDEX puts
    // the changed record first.
    {66, "{USEINDEX(); GOTO(1); NAME := 'AAA'; GOTO(2); USEINDEX('%D/cname')}", "REINDEX()", 'C', "",
     [](TableCommands &t) { at(t, kClient, 1); }},
    {67, "GOTO(3)", "TOP()", 'C', "", [](TableCommands &t) { at(t, kClient, 4); }},
    {68, "TOP()", "SKIP(2)", 'C', "", [](TableCommands &t) { at(t, kClient, 2); }},
    {68, "BOTTOM()", "SKIP(-1.9)", 'C', "", [](TableCommands &t) { at(t, kClient, 5); }},
    {69, "", "BOTTOM()", 'C', "", [](TableCommands &t) { at(t, kClient, 1); }},
    {70, "{TOP(); SKIP(-1)}", "BOF()", 'L', "T", nullptr},
    {70, "TOP()", "BOF()", 'L', "F", nullptr},
    {71, "{BOTTOM(); SKIP(1)}", "EOF()", 'L', "T", nullptr},
    {71, "BOTTOM()", "EOF()", 'L', "F", nullptr},
    {72, "", "EOF(2)", 'L', "F", nullptr},
    {72, "{SELECT(2); BOTTOM(); SKIP(1); SELECT(1)}", "EOF(2)", 'L', "T",
     [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kClient); }},
    {73, "", "GOTO(3)", 'C', "", [](TableCommands &t) { at(t, kClient, 3); }},
    {74, "", "SEEK('JONES')", 'L', "F", [](TableCommands &t) { at(t, kClient, 2); }},
    {74, "", "SEEK('NOBODY')", 'L', "T", [](TableCommands &t) { EXPECT_EQ(DBEOFDLL(t.engine), 1); }},
    {75, "SELECT(2)", "SEEK(1, 'BROWN')", 'L', "F",
     [](TableCommands &t) {
         EXPECT_EQ(DBAREADLL(t.engine), kOrders);
         // The seek moved the clients to BROWN although the orders were current before and after
         // it.
         EXPECT_EQ(t.recno_in(kClient), 3);
     }},
    {76, "", "GTESEEK('K')", 'L', "F", [](TableCommands &t) { at(t, kClient, 5); }},
    {77, "SELECT(2)", "GTESEEK(1, 'T')", 'L', "T", [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kOrders); }},
    {78, "", "LTESEEK('K')", 'L', "F", [](TableCommands &t) { at(t, kClient, 2); }},
    {79, "SELECT(2)", "LTESEEK(1, '0')", 'L', "T", [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kOrders); }},
    // Orders drive the clients by record number (the clients have no
    // order): the client of each order follows every move.
    {80, "{SELECT(1); USEINDEX(); SELECT(2)}", "SETRELATION('CNO', 1)", 'C', "",
     [](TableCommands &t) {
         // The first skip reaches an order with CNO 1, the second one with CNO 5; the clients
         // follow without being selected.
         DBSKIPDLL(t.engine, 1);
         EXPECT_EQ(t.recno_in(kClient), 1);
         DBSKIPDLL(t.engine, 1);
         EXPECT_EQ(t.recno_in(kClient), 5);
     }},
    {81, "{SELECT(1); USEINDEX(); SELECT(2)}", "RELATION('CNO + 1', 1)", 'C', "",
     [](TableCommands &t) {
         DBGOTODLL(t.engine, 2);
         // Order 2 has CNO 1, so the whole expression gives 1 + 1 = 2.
         EXPECT_EQ(t.recno_in(kClient), 2);
     }},
    {82, "", "SETRANGE('B', 'J')", 'C', "", [](TableCommands &t) { spans(t, 3, 2); }},
    {83, "", "RANGE('MILLER', 'S')", 'C', "", [](TableCommands &t) { spans(t, 5, 1); }},
    {84, "SELECT(2)", "SETRANGE(1, 'B', 'JONES')", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBAREADLL(t.engine), kOrders);
         // The range belongs to the clients, but spans works on the current area, so they are
         // selected once the check that the orders stayed current is done.
         DBSELECTDLL(t.engine, kClient);
         spans(t, 3, 2);
     }},
    {85, "SELECT(2)", "RANGE(1, 'A', 'B')", 'C', "",
     [](TableCommands &t) {
         DBSELECTDLL(t.engine, kClient);
         spans(t, 4, 3);
     }},
    {86, "GOTO(3)", "RECNO()", 'R', "3", nullptr},
    {87, "", "RECCOUNT()", 'R', "5", nullptr},
    {88, "SELECT(2)", "LASTREC()", 'R', "3", nullptr},
    {89, "", "FIELDCOUNT()", 'R', "3", nullptr},
    {90, "SELECT(3)", "LASTFIELD()", 'R', "2", nullptr},
    {91, "GOTO(3)", "COUNT(1)", 'R', "5", [](TableCommands &t) { at(t, kClient, 4); }},
    {91, "SELECT(2)", "COUNT(1)", 'R', "5",
     [](TableCommands &t) {
         EXPECT_EQ(DBAREADLL(t.engine), kOrders);
         // COUNT leaves the area it counted at its top, here record 4.
         EXPECT_EQ(t.recno_in(kClient), 4);
     }},
    {91, "", "COUNT(0)", 'R', "0", nullptr},
    {92, "GOTO(3)", "COUNT(1, 'AMOUNT > 100')", 'R', "3", [](TableCommands &t) { at(t, kClient, 4); }},
    {92, "", "COUNT(2, 'QTY < 8')", 'R', "2", [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kClient); }},
    {93, "GOTO(2)", "SUM(AMOUNT)", 'R', "650.5", [](TableCommands &t) { at(t, kClient, 2); }, 2},
    {93, "", "SUM('AMOUNT')", 'R', "0", nullptr},
    {94, "GOTO(5)", "SUM(AMOUNT, 'CNO > 3')", 'R', "200", [](TableCommands &t) { at(t, kClient, 5); }, 2},
    {94, "", "SUM(ORDERS->QTY, 'CNO > 1')", 'R', "17",
     [](TableCommands &t) {
         EXPECT_EQ(DBAREADLL(t.engine), kClient);
         // Unlike COUNT, SUM puts the area it read back on the record it started from.
         EXPECT_EQ(t.recno_in(kOrders), 1);
     }},
    {95, "GOTO(3)", "SUMFIELDS(CNO, AMOUNT)", 'R', "253.5", nullptr},
    {95, "GOTO(3)", "SUMFIELDS(AMOUNT, CNO)", 'R', "0", nullptr},
    {96, "GOTO(2)", "INSERTRECORD()", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBRECCOUNTDLL(t.engine), 6);
         EXPECT_EQ(DBRECNODLL(t.engine), 6);
         // The new record 6 begins with the contents of record 2, which was current, and not
         // blank.
         EXPECT_EQ(field_text(t.engine, 1), "JONES     ");
     }},
    // A change made in the record buffer behind the language's back is
    // written because UPDATERECORD says so.
    {97, "GOTO(2)", "UPDATERECORD()", 'C', "",
     [](TableCommands &t) {
         // Leaving record 2 and coming back fetches it again, so the field shows what was stored
         // and not what was left in the buffer.
         DBGOTODLL(t.engine, 1);
         DBGOTODLL(t.engine, 2);
         EXPECT_EQ(field_text(t.engine, 1), "ZED       ");
     }},
    {98, "GOTO(2)", "DELETERECORD()", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBDELETEDDLL(t.engine), 1);
         DBGOTODLL(t.engine, 3);
         EXPECT_EQ(DBDELETEDDLL(t.engine), 0) << "only the current record";
     }},
    {99, "{GOTO(2); DELETERECORD(); GOTO(3); DELETERECORD(); GOTO(2)}", "RECALLRECORD()", 'C', "",
     [](TableCommands &t) {
         EXPECT_EQ(DBDELETEDDLL(t.engine), 0);
         // The setup marked records 2 and 3; only the current one may lose its mark.
         DBGOTODLL(t.engine, 3);
         EXPECT_EQ(DBDELETEDDLL(t.engine), 1);
     }},
    {100, "GOTO(2)", "BLANKRECORD()", 'C', "",
     [](TableCommands &t) { EXPECT_EQ(field_text(t.engine, 1), std::string(10, ' ')); }},
    {101, "GOTO(2)", "SEARCHKEY(1, 'MIL')", 'R', "5", [](TableCommands &t) { at(t, kClient, 2); }},
    {101, "", "SEARCHKEY(1, '')", 'R', "0", nullptr},
    {102, "SELECT(2)", "SEARCHKEY(1, 1, 'SMI')", 'R', "1",
     [](TableCommands &t) { EXPECT_EQ(DBAREADLL(t.engine), kOrders); }},
    {103, "GOTO(2)", "LOCK()", 'L', "T", nullptr},
    {104, "{GOTO(2); LOCK()}", "UNLOCK()", 'C', "", nullptr},
    {105, "", "EXCLUSIVE(.T.)", 'L', "F",
     [](TableCommands &t) { EXPECT_EQ(DBGETDLL(t.engine, TESS_SET_EXCLUSIVE), 1); }},
};

// GoogleTest builds a new fixture object for each row, and the rows rely on that: one empties the
// clients with ZAP() while others expect five records.
class EveryTableCommand : public TableCommands, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryTableCommand, ReturnsItsResultAndActsOnTheTable) {
    const Row &r = GetParam();
    if (*r.setup)
        ok(r.setup);
    // This has to follow the setup, whose GOTO(2) decides which record the buffer holds. The ten
    // bytes fill the field exactly, with no terminator.
    if (r.entry == 97) {
        // Behind the language's back, as a host writes into the buffer.
        std::memcpy(DBADLL(engine, 1), "ZED       ", 10);
    }
    if (r.entry == 64) {
        // Two texts on record 1, the second appended past the first.
        DBGOTODLL(engine, 1);
        // In blocks of 512 bytes this text takes two and the next one three. With 512 bytes ahead
        // of them that makes 3072, the size the packed file must stay below.
        ASSERT_EQ(DBSETMEMFIELDDLL(engine, 1, std::string(600, 'a').c_str(), 600), 0);
        // Moving away and back has the first text written before the second replaces it.
        DBGOTODLL(engine, 2);
        DBGOTODLL(engine, 1);
        ASSERT_EQ(DBSETMEMFIELDDLL(engine, 1, std::string(1200, 'b').c_str(), 1200), 0);
        DBGOTODLL(engine, 2);
    }
    Value v = ok(r.call);
    // An engine error does not fail the execution, so ok alone would let it pass. It is read
    // before the effect, whose own engine calls could replace it.
    EXPECT_EQ(DBGETRESULTDLL(engine), 0) << last_message();
    EXPECT_EQ(v.type, r.type);
    EXPECT_EQ(v.text, r.value);
    EXPECT_EQ(v.decimals, r.decimals);
    if (r.effect)
        r.effect(*this);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryTableCommand, ::testing::ValuesIn(kRows));

// The rows call every table command, each reaching its own entry; none
// fails as a function without a routine.
TEST_F(TableCommands, TheRowsCoverEveryTableCommand) {
    std::set<int> reached;
    for (const Row &r : kRows) {
        // The calls are only compiled here, so no setup is needed.
        Compiled c = compile(in_dir(r.call));
        ASSERT_EQ(c.result, 0) << r.call;
        size_t n = c.code.size();
        // Without this, n - 4 would wrap around for shorter code.
        ASSERT_GE(n, 4u);
        ASSERT_EQ(c.code[n - 4], opcode_numbers().at("CALLBUILTIN")) << r.call << " ends in its call";
        // The code ends with the call's opcode, two bytes of entry number, low byte first, and one
        // closing byte. Entry 105 is thus 105 followed by 0.
        int entry = c.code[n - 3] | (c.code[n - 2] << 8);
        EXPECT_EQ(entry, r.entry) << r.call;
        reached.insert(entry);
    }
    // Some entries have several rows, hence the set; going through the numbers one by one names
    // each that is absent. A new table command needs this range extended as well as a row.
    for (int e = 54; e <= 105; ++e)
        EXPECT_TRUE(reached.count(e)) << "entry " << e << " is called by no row";
}

}  // namespace
}  // namespace tess::test
