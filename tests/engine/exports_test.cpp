// Every export of tessdb.h at the boundary: with an engine handle of 0, a
// stale handle (an ended instance), a handle of another kind and, on a
// live instance, an empty current area, each returns its failure value,
// leaves its code and reports as often as it should (a report without an
// instance is always shown), and never crashes or lets an exception out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// Most checks here are table driven: a row pairs a library call with the value it must give, and a
// loop runs the rows and compares. Row calls go through escapes, which turns an exception into a
// failed expectation that names the row. g_boxes is the state shared with the library: the fixture
// installs count_box as the message box, and tests set the counter to zero before the calls whose
// reports they count. The tests that count a live instance's boxes first switch
// TESS_SET_SHOW_ERRORS on. Two tests follow real errors step by step instead of through rows.
int g_boxes = 0;

// Ignores its arguments, so a question and a plain notice count alike. The fixed Yes lets a caller
// that asks something go on without a person at the screen.
int count_box(uint16_t, const char *, const char *, unsigned) {
    ++g_boxes;
    return TESS_IDYES;
}

// Message boxes counted and answered Yes; the progress window stays the
// headless one.
const TessUiServices kCounter = {count_box, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A value of any export's type, as a number: pointers count as 0 or 1.
template <typename T>
long as_number(T value) {
    // The choice is made at compile time, so for a pointer type the cast in the other branch is
    // never instantiated; with a plain if, both branches would have to compile. A pointer is
    // reduced to null or not null because its address differs from run to run and could not stand
    // in a table.
    if constexpr (std::is_pointer_v<T>)
        return value != nullptr;
    else
        return static_cast<long>(value);
}

// Scratch space for rows whose call writes text or takes a path. Both arrays start as zeros, so
// one that a call leaves alone reads as an empty string. Several calls, such as DBGETALIASDLL(h,
// b.a), are told no length, so the 300 bytes must be enough for whatever they write.
struct Buffers {
    char a[300] = {};
    char b[300] = {};
    // Run before each call of a row, so that text left by one call cannot become the input of the
    // next.
    void clear() {
        std::memset(a, 0, sizeof a);
        std::memset(b, 0, sizeof b);
    }
};

// One engine export: its call on a handle, what it gives without an
// instance (and how many reports that shows), and what it gives on a live
// instance whose current area is empty, with the result code then.
struct Row {
    // Printed in failure messages only; it need not be the bare function name, as "DBSELTYPEDLL
    // out of range" shows. The macros below fill the fields by position, so a change in their
    // order has to be made there as well.
    const char *name;
    // The handle is a parameter because the loop calls each row four times: with 0, with the ended
    // handle, with the recovery block's handle and then with the live instance.
    std::function<long(uint16_t, Buffers &)> call;
    // One value serves all three bad handles, so a row cannot expect a stale handle to be answered
    // differently from 0.
    long no_instance;
    // Boxes expected from each single call on a bad handle, not their sum over the three. The call
    // on the live instance is not held to any count.
    int reports;
    long empty_area;
    // The loop sets the instance's code to 0 just before the call, so 64 here must have been set
    // by that call, while 0 means that it left no error behind.
    int16_t empty_result;
};

// Wraps an expression in a lambda that captures nothing, so the expression can use only h, b and
// globals. The cast to void keeps the compiler quiet about b in rows that need no buffer. Being a
// macro, it delays the expression until the loop supplies a handle.
#define CALL(expr)                       \
    [](uint16_t h, Buffers &b) -> long { \
        (void)b;                         \
        return as_number(expr);          \
    }

// A table operation: 64 reported without an instance and in an empty area.
#define ON_TABLE(name, expr) \
    { #name, CALL(expr), 64, 1, 64, 64 }
// An accessor on the current table: fail reported as 64 both ways.
#define ON_TABLE_VALUE(name, expr, fail) \
    { #name, CALL(expr), fail, 1, fail, 64 }
// An inquiry: its value, silently, both ways.
#define INQUIRY(name, expr, none, empty) \
    { #name, CALL(expr), none, 0, empty, 0 }

// The macros spell out the usual patterns: ON_TABLE(DBTOPDLL, DBTOPDLL(h)) becomes the name
// "DBTOPDLL", the call, then 64, 1, 64, 64. Rows that fit no pattern are written in full;
// DBUSEDLL, for one, gives 64 with one box on a bad handle, but 56 on the live instance, which
// needs no open table and fails on the path instead.
const std::vector<Row> &engine_rows() {
    // Built once, on the first call. Rows that fill b.a first do so inside the call, because the
    // buffers are cleared before each one; their extra parentheses also keep the comma from
    // splitting the macro's arguments. Calls without a value are followed by ", 0" to give the row
    // a number. The rows share one live instance and one recovery block, so their order matters:
    // TESSFREECATCHDLL is handed that block's own handle and therefore stands last.
    static const std::vector<Row> rows = {
        // Instance, settings, areas and errors.
        {"DBGETDLL", CALL(DBGETDLL(h, TESS_SET_COMMIT_AFTER_WRITE)), 0, 0, 0, 64},
        {"DBSETDLL", CALL(DBSETDLL(h, TESS_SET_TERMINATED, 1)), 0, 0, 0, 64},
        {"DBSELECTDLL", CALL(DBSELECTDLL(h, 99)), 0, 0, 0, 68},
        INQUIRY(DBAREADLL, DBAREADLL(h), 0, 0),
        INQUIRY(DBNEXTAREADLL, DBNEXTAREADLL(h, -1), -1, -1),
        INQUIRY(DBFREEDLL, DBFREEDLL(h), -1, 0),
        INQUIRY(DBFILESOPENEDDLL, DBFILESOPENEDDLL(h), 0, 0),
        ON_TABLE(DBSETALIASDLL, DBSETALIASDLL(h, "X")),
        INQUIRY(DBGETALIASDLL, DBGETALIASDLL(h, b.a), 0, 0),
        INQUIRY(DBSEARCHALIASDLL, DBSEARCHALIASDLL(h, "X"), -1, -1),
        INQUIRY(DBGETRESULTDLL, DBGETRESULTDLL(h), 64, 0),
        INQUIRY(DBSETRESULTDLL, DBSETRESULTDLL(h, 0), 64, 0),
        INQUIRY(DBSETCATCHDLL, DBSETCATCHDLL(h, 0), 0, 0),
        INQUIRY(DBGETCATCHDLL, DBGETCATCHDLL(h), 0, 0),
        INQUIRY(DBSETCAPTIONDLL, DBSETCAPTIONDLL(h, "Exports"), 0, 0),
        INQUIRY(DBGETCAPTIONDLL, DBGETCAPTIONDLL(h, b.a), 0, 0),
        INQUIRY(DBSETPARSERENVDLL, DBSETPARSERENVDLL(h, DBGETPARSERENVDLL(h)) != 0, 0, 1),
        INQUIRY(DBGETPARSERENVDLL, DBGETPARSERENVDLL(h) != 0, 0, 1),
        INQUIRY(DBSETPATHDLL, DBSETPATHDLL(h, "A.DBF", "B.DBF"), 0, 0),
        INQUIRY(DBGETPATHDLL, (std::strcpy(b.a, "NONE.DBF"), DBGETPATHDLL(h, b.a)), 0, 0),
        INQUIRY(DBCLEARPATHDLL, DBCLEARPATHDLL(h), 0, 0),
        INQUIRY(
            DBSHAREOPENDLL,
            (std::strcpy(b.a, "/nonexistent-dir/none.dbf"), DBSHAREOPENDLL(h, b.a, TESS_OF_READ, nullptr, 0, 0)) < 0, 1,
            1),
        // Tables, fields and buffers.
        {"DBUSEDLL", CALL(DBUSEDLL(h, "/nonexistent-dir/none.dbf")), 64, 1, 56, 56},
        INQUIRY(DBCLOSEDLL, DBCLOSEDLL(h), 0, 0),
        INQUIRY(DBNAMEDLL, DBNAMEDLL(h, b.a), 0, 0),
        // Designed to report without an instance even on a live one.
        {"DBHANDLEDLL", CALL(DBHANDLEDLL(h)), -1, 1, -1, 0},
        ON_TABLE_VALUE(DBFIRSTRECDLL, DBFIRSTRECDLL(h), 0),
        ON_TABLE_VALUE(DBFIELDCOUNTDLL, DBFIELDCOUNTDLL(h), 0),
        ON_TABLE_VALUE(DBRECSIZEDLL, DBRECSIZEDLL(h), 0),
        ON_TABLE_VALUE(DBFIELDNAMEDLL, DBFIELDNAMEDLL(h, 0, b.a), -1),
        ON_TABLE_VALUE(DBTYPEDLL, DBTYPEDLL(h, 0), 0),
        ON_TABLE_VALUE(DBLDLL, DBLDLL(h, 0), 0),
        ON_TABLE_VALUE(DBDECDLL, DBDECDLL(h, 0), 0),
        ON_TABLE_VALUE(DBFIELDDLL, DBFIELDDLL(h, "NAME"), -1),
        {"DBFIELDDEFDLL", CALL(DBFIELDDEFDLL(h, b.a, 1, 0)), 1, 0, 1, 64},
        ON_TABLE_VALUE(DBSELTYPEDLL, DBSELTYPEDLL(h, 1, 0), 0),
        ON_TABLE_VALUE(DBSELLDLL, DBSELLDLL(h, 1, 0), 0),
        ON_TABLE_VALUE(DBSELDECDLL, DBSELDECDLL(h, 1, 0), 0),
        ON_TABLE_VALUE(DBSELADLL, DBSELADLL(h, 1, 0), 0),
        ON_TABLE_VALUE(DBSELWRKADLL, DBSELWRKADLL(h, 1, 0), 0),
        ON_TABLE_VALUE(DBSELUSRADLL, DBSELUSRADLL(h, b.b, 0, 1, 0), 0),
        {"DBSELTYPEDLL out of range", CALL(DBSELTYPEDLL(h, 99, 0)), 0, 1, 0, 68},
        ON_TABLE_VALUE(DBADLL, DBADLL(h, 0), 0),
        ON_TABLE_VALUE(DBWRKADLL, DBWRKADLL(h, 0), 0),
        ON_TABLE_VALUE(DBUSRADLL, DBUSRADLL(h, b.b, 0), 0),
        ON_TABLE_VALUE(DBBUFFERADLL, DBBUFFERADLL(h), 0),
        ON_TABLE_VALUE(DBWRKBUFFERADLL, DBWRKBUFFERADLL(h), 0),
        ON_TABLE(DBLOCKBUFFERSDLL, DBLOCKBUFFERSDLL(h)),
        ON_TABLE(DBUNLOCKBUFFERSDLL, DBUNLOCKBUFFERSDLL(h)),
        ON_TABLE(DBSELLOCKBUFFERSDLL, DBSELLOCKBUFFERSDLL(h, 1)),
        ON_TABLE(DBSELUNLOCKBUFFERSDLL, DBSELUNLOCKBUFFERSDLL(h, 1)),
        ON_TABLE_VALUE(DBGETFIELDDLL, DBGETFIELDDLL(h, 0, b.a, 10), 0),
        ON_TABLE(DBCOPYTOWRKDLL, DBCOPYTOWRKDLL(h)),
        ON_TABLE_VALUE(DBSAVEWRKDLL, DBSAVEWRKDLL(h), 0),
        INQUIRY(DBRESTOREWRKDLL, DBRESTOREWRKDLL(h, 0), 0, 0),
        // Navigation.
        ON_TABLE(DBTOPDLL, DBTOPDLL(h)),
        ON_TABLE(DBBOTTOMDLL, DBBOTTOMDLL(h)),
        ON_TABLE(DBSKIPDLL, DBSKIPDLL(h, 1)),
        ON_TABLE(DBGOTODLL, DBGOTODLL(h, 1)),
        INQUIRY(DBBOFDLL, DBBOFDLL(h), 0, 0),
        INQUIRY(DBEOFDLL, DBEOFDLL(h), 0, 0),
        ON_TABLE_VALUE(DBRECNODLL, DBRECNODLL(h), 0),
        ON_TABLE_VALUE(DBRECCOUNTDLL, DBRECCOUNTDLL(h), 0),
        ON_TABLE(DBRESETDLL, DBRESETDLL(h)),
        INQUIRY(DBRESETALLDLL, DBRESETALLDLL(h), 64, 0),
        INQUIRY(DBPUSHDLL, DBPUSHDLL(h), 0, 0),
        {"DBPOPDLL", CALL(DBPOPDLL(h, 0)), 64, 1, 0, 0},
        ON_TABLE_VALUE(DBSETFILTERDLL, DBSETFILTERDLL(h, nullptr), 0),
        ON_TABLE_VALUE(DBGETFILTERDLL, DBGETFILTERDLL(h), 0),
        ON_TABLE_VALUE(DBSETFILTERARGDLL, DBSETFILTERARGDLL(h, 5), 0),
        ON_TABLE_VALUE(DBGETFILTERARGDLL, DBGETFILTERARGDLL(h), 0),
        // Record changes and locks.
        ON_TABLE(DBREPLACEDLL, DBREPLACEDLL(h, 0, "x")),
        ON_TABLE(DBSETFIELDDLL, DBSETFIELDDLL(h, 0, "x")),
        ON_TABLE(DBSETMEMFIELDDLL, DBSETMEMFIELDDLL(h, 0, "x", 1)),
        ON_TABLE(DBUPDATEBUFFERDLL, DBUPDATEBUFFERDLL(h)),
        ON_TABLE(DBUPDATEFROMWRKDLL, DBUPDATEFROMWRKDLL(h)),
        ON_TABLE(DBBLANKDLL, DBBLANKDLL(h)),
        ON_TABLE(DBWRKBLANKDLL, DBWRKBLANKDLL(h)),
        ON_TABLE(DBAPPENDDLL, DBAPPENDDLL(h)),
        ON_TABLE(DBINSERTDLL, DBINSERTDLL(h)),
        ON_TABLE(DBINSERTRECORDDLL, DBINSERTRECORDDLL(h)),
        ON_TABLE(DBDELETEDLL, DBDELETEDLL(h, 1)),
        ON_TABLE(DBRECALLDLL, DBRECALLDLL(h, 1)),
        ON_TABLE_VALUE(DBDELETEDDLL, DBDELETEDDLL(h), 0),
        ON_TABLE(DBLOCKDLL, DBLOCKDLL(h)),
        ON_TABLE(DBUNLOCKDLL, DBUNLOCKDLL(h)),
        // Memo fields and files.
        ON_TABLE_VALUE(DBCOPYFIELDTOFILEDLL, DBCOPYFIELDTOFILEDLL(h, 0, 1), -1),
        ON_TABLE(DBUPDATEFIELDFROMFILEDLL, DBUPDATEFIELDFROMFILEDLL(h, 0, 0, 1)),
        // Text import and export.
        ON_TABLE(DBCOPYTOTEXTDLL, DBCOPYTOTEXTDLL(h, "/nonexistent-dir/out.txt")),
        ON_TABLE(DBAPPENDFROMTEXTDLL, DBAPPENDFROMTEXTDLL(h, "/nonexistent-dir/in.txt")),
        // Indexes and seeks.
        ON_TABLE(DBUSEINDEXDLL, DBUSEINDEXDLL(h, "none.ntx")),
        INQUIRY(DBINDEXCOUNTDLL, DBINDEXCOUNTDLL(h), -1, -1),
        INQUIRY(DBINDEXNAMEDLL, DBINDEXNAMEDLL(h, 0, b.a), 0, 0),
        INQUIRY(DBINDEXEXPRDLL, DBINDEXEXPRDLL(h, 0, b.a), 0, 0),
        INQUIRY(DBKEYSIZEDLL, DBKEYSIZEDLL(h, 0), -1, -1),
        ON_TABLE_VALUE(DBSETORDERDLL, DBSETORDERDLL(h, 0), -1),
        INQUIRY(DBGETORDERDLL, DBGETORDERDLL(h), -2, -2),
        ON_TABLE_VALUE(DBBUILDKEYDLL, DBBUILDKEYDLL(h, b.b, 0, b.a), 0),
        ON_TABLE_VALUE(DBSEARCHKEYDLL, DBSEARCHKEYDLL(h, 0, "a", 1), 0),
        ON_TABLE(DBSEEKDLL, DBSEEKDLL(h, "a")),
        ON_TABLE(DBMEMSEEKDLL, DBMEMSEEKDLL(h, "a", 1)),
        ON_TABLE(DBGTESEEKDLL, DBGTESEEKDLL(h, "a")),
        ON_TABLE(DBMEMGTESEEKDLL, DBMEMGTESEEKDLL(h, "a", 1)),
        ON_TABLE(DBLTESEEKDLL, DBLTESEEKDLL(h, "a")),
        ON_TABLE(DBMEMLTESEEKDLL, DBMEMLTESEEKDLL(h, "a", 1)),
        ON_TABLE(DBWRKSEEKDLL, DBWRKSEEKDLL(h)),
        ON_TABLE(DBWRKGTESEEKDLL, DBWRKGTESEEKDLL(h)),
        ON_TABLE(DBWRKLTESEEKDLL, DBWRKLTESEEKDLL(h)),
        ON_TABLE(DBFLOATSEEKDLL, DBFLOATSEEKDLL(h, 1.0)),
        ON_TABLE(DBFLOATGTESEEKDLL, DBFLOATGTESEEKDLL(h, 1.0)),
        ON_TABLE(DBFLOATLTESEEKDLL, DBFLOATLTESEEKDLL(h, 1.0)),
        // Index building, ranges and relations.
        ON_TABLE(DBINDEXDLL, DBINDEXDLL(h, "none.ntx", "NAME")),
        ON_TABLE(DBREINDEXDLL, DBREINDEXDLL(h)),
        ON_TABLE(DBSETRANGEDLL, DBSETRANGEDLL(h, "a", "b", 1)),
        ON_TABLE(DBWRKSETRANGEDLL, DBWRKSETRANGEDLL(h)),
        ON_TABLE_VALUE(DBGETRANGEDLL, DBGETRANGEDLL(h, b.a, b.b), 0),
        ON_TABLE(DBRELATIONDLL, DBRELATIONDLL(h, "NAME", 1)),
        ON_TABLE(DBUPDATERELATIONDLL, DBUPDATERELATIONDLL(h)),
        ON_TABLE(DBCLEARRELATIONDLL, DBCLEARRELATIONDLL(h)),
        // Structure maintenance: creating needs no table, only a name.
        {"DBCREATEDLL", CALL(DBCREATEDLL(h, "/nonexistent-dir/new.dbf", "A C 1")), 64, 1, 54, 54},
        ON_TABLE(DBCOPYSTRUCTDLL, DBCOPYSTRUCTDLL(h, "/nonexistent-dir/copy.dbf")),
        ON_TABLE(DBMODIFYSTRUCTDLL, DBMODIFYSTRUCTDLL(h, "A C 1")),
        ON_TABLE(DBPACKDLL, DBPACKDLL(h)),
        ON_TABLE(DBPACKMEMODLL, DBPACKMEMODLL(h)),
        ON_TABLE(DBZAPDLL, DBZAPDLL(h)),
        // The progress window takes its own handles: the engine's are
        // handles of another kind to it.
        INQUIRY(GORUNNING, (GORUNNING(h), 0), 0, 0),
        INQUIRY(RESETRUNNING, (RESETRUNNING(h, 10, "m"), 0), 0, 0),
        INQUIRY(ENDRUNNING, (ENDRUNNING(h), 0), 0, 0),
        INQUIRY(DESTROYRUNNING, (DESTROYRUNNING(h), 0), 0, 0),
        INQUIRY(TESSFREECATCHDLL, (TESSFREECATCHDLL(h), 0), 0, 0),
    };
    return rows;
}

// GoogleTest makes a new fixture object for each test. An Engine declared in a test body is
// destroyed before TearDown runs and before dir goes, so boxes shown while it ends still reach
// count_box, and its files lie in a directory that still exists.
struct Exports : ::testing::Test {
    const TessUiServices *previous = nullptr;
    TempDir dir;
    void SetUp() override {
        // The call returns the table that was installed before, which TearDown puts back. Without
        // that, later tests in the same process would go on using this file's counter.
        previous = TESSSETUIDLL(&kCounter);
        g_boxes = 0;
    }
    void TearDown() override { TESSSETUIDLL(previous); }

    // Runs call and says whether an exception left it.
    static bool escapes(const std::function<void()> &call) {
        // Catches exceptions of any type. Left to themselves they would end the test body at the
        // first offending row, and the rows after it would not run. A crash is not an exception
        // and still ends the process.
        try {
            call();
            return false;
        } catch (...) {
            return true;
        }
    }
};

TEST_F(Exports, EngineExportsWithoutALiveInstanceOrTable) {
    // Kept alive through the whole loop, so a bad handle is refused while a valid instance exists;
    // a call that fell back on that instance would give the row's other result.
    Engine live;
    // An ended instance, and a handle of another kind (a recovery block).
    uint16_t stale = 0;
    ASSERT_EQ(DBINITDLL(4, 0, 0, 0, 4, 0, 0, &stale), 0);
    // DBTHEENDDLL sets the variable it is given to 0, so the old number has to be copied first to
    // have a stale handle at all.
    const uint16_t ended = stale;
    ASSERT_EQ(DBTHEENDDLL(&stale), 0);
    EXPECT_EQ(stale, 0);
    const uint16_t other = TESSNEWCATCHDLL();
    ASSERT_NE(other, 0);
    Buffers b;
    for (const Row &row : engine_rows()) {
        // The three kinds of bad handle are held to the same value and the same number of boxes;
        // the message prints h to tell them apart.
        for (uint16_t h : {uint16_t{0}, ended, other}) {
            b.clear();
            g_boxes = 0;
            long value = 0;
            EXPECT_FALSE(escapes([&] { value = row.call(h, b); })) << row.name << " on handle " << h;
            EXPECT_EQ(value, row.no_instance) << row.name << " on handle " << h;
            EXPECT_EQ(g_boxes, row.reports) << row.name << " on handle " << h;
        }
        b.clear();
        // Clears the code left by the row before. Without it a row that expects 0 would fail on an
        // earlier row's 64.
        DBSETRESULTDLL(live.h, 0);
        // Zero is also the expected value of many rows, so a call that throws could still match
        // below; the check on escapes is what catches it.
        long value = 0;
        EXPECT_FALSE(escapes([&] { value = row.call(live.h, b); })) << row.name;
        EXPECT_EQ(value, row.empty_area) << row.name << " on an empty area";
        EXPECT_EQ(DBGETRESULTDLL(live.h), row.empty_result) << row.name << " on an empty area";
        // Every row must start in area 0, and rows such as DBSELECTDLL deal with the current area
        // itself. This comes after the result has been read, so a code it may set cannot disturb
        // the check.
        DBSELECTDLL(live.h, 0);
    }
    TESSFREECATCHDLL(other);
    // The ending itself, on nothing.
    uint16_t none = 0;
    // The ending takes the address of a handle and so does not fit the rows. A variable holding 0
    // and a null pointer both count as success.
    EXPECT_EQ(DBTHEENDDLL(&none), 0);
    EXPECT_EQ(DBTHEENDDLL(nullptr), 0);
    // A copy, because the call clears what it is given. A handle that has already ended gives 0
    // again, and the variable is still set to 0.
    uint16_t gone = ended;
    EXPECT_EQ(DBTHEENDDLL(&gone), 0);
    EXPECT_EQ(gone, 0);
}

// The language's exports with a null environment, and those taking an
// environment handle with 0, a stale handle and one of another kind.
TEST_F(Exports, LanguageExportsWithoutAnEnvironment) {
    Engine live;
    // Allocated from the live engine and freed at once, which leaves a number that was a real
    // environment handle. The instance it belonged to is still running, so only the environment is
    // stale.
    uint16_t stale = DBPARSERALLOCENVDLL(live.h, 4, 0, nullptr, nullptr);
    ASSERT_NE(stale, 0);
    DBPARSERFREEENV(stale);
    TessParserEnv *none = nullptr;
    TessValueItem item{};
    char code[64] = {};
    char out[16] = {};
    // Starts at 7 so that a result of 0 means something: the DBPARSERGETNUMBER row reads through
    // the returned pointer, and a call that merely handed back the address of number would give 7.
    // The row also needs that pointer to be non-null, even without an environment.
    double number = 7;
    // An unfinished expression, yet the compile row expects 64, so the missing environment must be
    // noticed before the text is judged.
    const char *source = "1 +";
    // The lambdas hold references to the locals above, so the rows are valid only inside this
    // test. long{...} makes the compiler refuse a return type that might not fit, long(...) is
    // used where a floating-point value is cut to a whole number, and ", 0L" gives calls without a
    // value a number to compare.
    struct Case {
        const char *name;
        std::function<long()> call;
        long fail;
        int reports;
    } cases[] = {
        {"DBPARSERCOMPILE", [&] { return long{DBPARSERCOMPILE(none, &source, code, sizeof code)}; }, 64, 1},
        {"DBPARSEREXECUTE", [&] { return long{DBPARSEREXECUTE(none, code, nullptr, 0, out, sizeof out)}; }, 64, 1},
        {"DBPARSEROBJECTNUMBER", [&] { return DBPARSEROBJECTNUMBER(none, 1.5, 1), 0L; }, 0, 0},
        {"DBPARSEROBJECTLOGICAL", [&] { return DBPARSEROBJECTLOGICAL(none, "T"), 0L; }, 0, 0},
        {"DBPARSEROBJECTSTRING", [&] { return DBPARSEROBJECTSTRING(none, "ab", 2), 0L; }, 0, 0},
        {"DBPARSERRESULTTYPE", [&] { return long{DBPARSERRESULTTYPE(none)}; }, 0, 0},
        {"DBPARSERRESULTLENGTH", [&] { return long{DBPARSERRESULTLENGTH(none)}; }, 0, 0},
        {"DBPARSERRESULTDECIMALS", [&] { return long{DBPARSERRESULTDECIMALS(none)}; }, 0, 0},
        {"DBPARSERNUMERICFIELD", [&] { return long{DBPARSERNUMERICFIELD(none)}; }, 0, 0},
        {"DBPARSERPARAMCOUNT", [&] { return long{DBPARSERPARAMCOUNT(none)}; }, 0, 0},
        {"DBPARSERVARCOUNT", [&] { return long{DBPARSERVARCOUNT(none)}; }, 0, 0},
        {"DBPARSERADDVAR", [&] { return long{DBPARSERADDVAR(none, "X", 'C', "a", 1, 0)}; }, -1, 0},
        {"DBPARSERSEEKVAR", [&] { return long{DBPARSERSEEKVAR(none, "X")}; }, -1, 0},
        {"DBPARSERDELETEVAR", [&] { return DBPARSERDELETEVAR(none, 0), 0L; }, 0, 0},
        {"DBPARSERGETVAR", [&] { return long{DBPARSERGETVAR(none, 0, out, sizeof out)}; }, 0, 0},
        {"DBPARSERUPDATEVAR", [&] { return as_number(DBPARSERUPDATEVAR(none, 0, 'C', "a", 1, 0, nullptr)); }, 0, 0},
        {"DBPARSERDUPVAR", [&] { return long{DBPARSERDUPVAR(none, 'C', 1, "a", 0)}; }, 0, 0},
        {"DBPARSERRUN", [&] { return DBPARSERRUN(none, code), 0L; }, 0, 0},
        {"DBPARSERPOP", [&] { return long{DBPARSERPOP(none, &item)}; }, 64, 0},
        {"DBPARSERPOPTYPE", [&] { return long{DBPARSERPOPTYPE(none, &item, 'C')}; }, 64, 0},
        {"DBPARSERPOPITEM", [&] { return long{DBPARSERPOPITEM(none, 1, &item)}; }, 64, 0},
        {"DBPARSERDECSTACK", [&] { return long{DBPARSERDECSTACK(none, 2)}; }, 2, 0},
        {"DBPARSERPUSHITEM", [&] { return long{DBPARSERPUSHITEM(none, 'C', out, 1, 0, -3, 0, 0, 0)}; }, 64, 0},
        {"DBPARSERPUSHTEMP", [&] { return long{DBPARSERPUSHTEMP(none, 'C', "a", 1, 0)}; }, 64, 0},
        {"DBPARSERADDTEMP", [&] { return as_number(DBPARSERADDTEMP(none, 4, nullptr, nullptr)); }, 0, 0},
        {"DBPARSERFREETEMP", [&] { return DBPARSERFREETEMP(none, nullptr), 0L; }, 0, 0},
        {"DBPARSERPUSHNUMBER", [&] { return long{DBPARSERPUSHNUMBER(none, 1.0, 0)}; }, 64, 0},
        {"DBPARSERPUSHLOGICAL", [&] { return long{DBPARSERPUSHLOGICAL(none, 1)}; }, 64, 0},
        {"DBPARSERGETNUMBER", [&] { return long(*DBPARSERGETNUMBER(none, &item, &number)); }, 0, 0},
        {"DBPARSERGETLOGICAL", [&] { return long{DBPARSERGETLOGICAL(none, &item)}; }, 0, 0},
        {"DBPARSERGETMEMO", [&] { return long{DBPARSERGETMEMO(none, &item)}; }, 64, 0},
    };
    for (const Case &c : cases) {
        g_boxes = 0;
        // No row here expects -99, so a call that never delivers its value fails this comparison
        // too.
        long value = -99;
        EXPECT_FALSE(escapes([&] { value = c.call(); })) << c.name;
        EXPECT_EQ(value, c.fail) << c.name;
        EXPECT_EQ(g_boxes, c.reports) << c.name;
    }
    const uint16_t other = TESSNEWCATCHDLL();
    // live.h serves as one more handle of another kind: it is valid for the engine but is not an
    // environment. Unlock, reset and free return nothing that is checked; they only must not throw
    // or show a box.
    for (uint16_t h : {uint16_t{0}, stale, other, live.h}) {
        EXPECT_FALSE(escapes([&] {
            EXPECT_EQ(DBPARSERLOCKENV(h), nullptr);
            DBPARSERUNLOCKENV(h);
            DBPARSERRESET(h);
            DBPARSERFREEENV(h);
        })) << "handle "
            << h;
    }
    TESSFREECATCHDLL(other);
    // The counter was last set to zero before the final row, which itself expects no box, so this
    // covers the whole handle loop.
    EXPECT_EQ(g_boxes, 0);
}

// A live environment outside any execution: a stack routine's error is
// reported once as the execution's and is its result; an environment
// whose engine has ended reports without an instance.
TEST_F(Exports, LanguageErrorsOutsideAnExecution) {
    Engine live;
    // With a live instance a box depends on this setting, so the counts of 1 below need it on.
    DBSETDLL(live.h, TESS_SET_SHOW_ERRORS, 1);
    // This is the environment the engine itself holds, so it is only locked and unlocked here and
    // not freed, unlike the orphan below.
    TessParserEnv *env = DBPARSERLOCKENV(DBGETPARSERENVDLL(live.h));
    ASSERT_NE(env, nullptr);
    TessValueItem item{};
    g_boxes = 0;
    EXPECT_EQ(DBPARSERPOP(env, &item), 506);  // the stack is empty
    EXPECT_EQ(DBGETRESULTDLL(live.h), 506);
    EXPECT_EQ(g_boxes, 1);
    g_boxes = 0;
    // Nothing is returned here, so the new report shows in the box count, which was just set to
    // zero; the code is expected to stay at the 506 of the pop.
    DBPARSERRUN(env, nullptr);
    EXPECT_EQ(DBGETRESULTDLL(live.h), 506);
    EXPECT_EQ(g_boxes, 1);
    DBPARSERUNLOCKENV(DBGETPARSERENVDLL(live.h));

    uint16_t ended = 0;
    ASSERT_EQ(DBINITDLL(2, 0, 0, 0, 2, 0, 1, &ended), 0);
    // Allocated while the instance is alive, then left behind when it ends. The lock further down
    // must still succeed, so an environment outlives its engine and has to be freed separately.
    uint16_t orphan = DBPARSERALLOCENVDLL(ended, 0, 0, nullptr, nullptr);
    ASSERT_NE(orphan, 0);
    DBTHEENDDLL(&ended);
    TessParserEnv *lonely = DBPARSERLOCKENV(orphan);
    ASSERT_NE(lonely, nullptr);
    char code[64];
    // The parenthesis is never closed, so the compiler has a real error to find. The expected 502
    // differs from the 64 for a null environment, which shows that the text was in fact parsed.
    const char *source = "(1";
    g_boxes = 0;
    EXPECT_EQ(DBPARSERCOMPILE(lonely, &source, code, sizeof code), 502);
    EXPECT_EQ(g_boxes, 1);
    // Unlocked before it is freed; lonely must not be used from here on.
    DBPARSERUNLOCKENV(orphan);
    DBPARSERFREEENV(orphan);
}

// A failure an inner routine reported is not reported again by the export
// around it: a key the language cannot compute for the changed record is
// reported once, by the language, and is the export's result.
TEST_F(Exports, AFailureIsReportedOnce) {
    Engine engine;
    uint16_t h = engine.h;
    std::string table = dir.file("K.DBF");
    write_rows(table, {{"NAME", 'C', 10}, {"N", 'N', 3}}, {{"abc", "1"}, {"def", "2"}});
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    // With N at 1 and 2 the key starts at characters 2 and 3, both inside the 10 characters of
    // NAME, so the index builds without error.
    ASSERT_EQ(DBINDEXDLL(h, dir.file("K.NTX").c_str(), "SUBSTR(NAME, N + 1, 2)"), 0);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    // Fields are numbered from 0, so 1 is N. The start becomes 99 + 1 = 100, far past the 10
    // characters, yet the replace itself still returns 0: the error appears only when the record
    // is left.
    ASSERT_EQ(DBREPLACEDLL(h, 1, "99"), 0);  // the key's SUBSTR is now out of range
    // Switched on only now, after the preparations, so that the count belongs to the skip alone.
    DBSETDLL(h, TESS_SET_SHOW_ERRORS, 1);
    g_boxes = 0;
    // Moving off the changed record is what brings up the key that cannot be computed. The exact
    // code is left open; it must be non-zero, equal to the instance's result, and shown in one box
    // rather than a second one from the export around it.
    int16_t rc = DBSKIPDLL(h, 1);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(DBGETRESULTDLL(h), rc);
    EXPECT_EQ(g_boxes, 1);
    DBSETDLL(h, TESS_SET_SHOW_ERRORS, 0);
}

// The library-wide exports: no handle, small buffers or null ones.
TEST_F(Exports, LibraryWideExports) {
    // Shared by the conversion rows, which mostly check one character: INTTOSTR(5, buf, 3) must
    // put the digit at buf[2] and LONGTOSTR(7, buf, 2) at buf[1], the right end of the width asked
    // for.
    char buf[32] = {};
    char date[9] = "20240131";
    double value = 0;
    uint8_t decimals = 0;
    // The TESSSETUIDLL row nests two calls: the inner one installs the default table and returns
    // the counter's, the outer one puts the counter back and returns the default. That differs
    // from &kCounter, hence the expected 0, and the fixture's table is in place again for the next
    // row.
    struct Case {
        const char *name;
        std::function<long()> call;
        long expected;
    } cases[] = {
        {"DBOK", [] { return long{DBOK()}; }, 1},
        {"WEP", [] { return long{WEP(0)}; }, 1},
        {"TESSNEWCATCHDLL",
         [] {
             // Only the number is compared after the block has been freed; the block itself is not
             // touched again.
             uint16_t rp = TESSNEWCATCHDLL();
             TESSFREECATCHDLL(rp);
             return long{rp != 0};
         },
         1},
        {"TESSSETUIDLL", [] { return as_number(TESSSETUIDLL(TESSSETUIDLL(nullptr)) == &kCounter); }, 0},
        // The pushed answer is the one the headless box gives, and it is
        // used up there, not left for a later test's box.
        {"TESSPUSHANSWERDLL",
         [] {
             // Passing null brings the headless table back while the answer is pushed; the second
             // exchange restores the counter and yields the headless table. Its box is then called
             // directly through that pointer, so g_boxes does not move and the final check for 0
             // still holds.
             const TessUiServices *counter = TESSSETUIDLL(nullptr);
             TESSPUSHANSWERDLL(TESS_IDNO);
             const TessUiServices *headless = TESSSETUIDLL(counter);
             return long{headless->messageBox(0, "pushed", "Exports", TESS_MB_YESNO)};
         },
         TESS_IDNO},
        {"TESSSETDEFAULTANSWERDLL", [] { return TESSSETDEFAULTANSWERDLL(0), 0L; }, 0},
        {"TESSLASTMESSAGEDLL", [] { return long{TESSLASTMESSAGEDLL(nullptr, 0)}; }, 0},
        {"CREATERUNNING", [] { return long{CREATERUNNING(0, 10, 0, "c", "s", "t", "m")}; }, 0},
        {"INDEXDIALOGFUNC", [] { return long{INDEXDIALOGFUNC(0, 0x0110, 0, 0)}; }, 1},
        {"STRTOINT", [] { return long{STRTOINT("", 0)}; }, 0},
        {"STRTOLONG", [] { return long{STRTOLONG(nullptr, 4)}; }, 0},
        {"INTTOSTR", [&] { return INTTOSTR(5, buf, 3), long{buf[2] == '5'}; }, 1},
        {"LONGTOSTR", [&] { return LONGTOSTR(7, buf, 2), long{buf[1] == '7'}; }, 1},
        {"STRTOFLOAT", [] { return long(STRTOFLOAT("", 0)); }, 0},
        {"STRTOFLOATLP", [&] { return long{STRTOFLOATLP("", 0, &value)}; }, 0},
        {"STRTOFLOATPOINT", [&] { return long(STRTOFLOATPOINT("", 0, &decimals)); }, 0},
        {"STRTOFLOATPOINTLP", [&] { return long{STRTOFLOATPOINTLP("", 0, &value, &decimals)}; }, 0},
        {"FLOATTOSTR", [&] { return FLOATTOSTR(1.0, buf, 1, 0), long{buf[0] == '1'}; }, 1},
        {"FLOATPOINTTOSTR", [&] { return FLOATPOINTTOSTR(2.0, buf, 1, 0), long{buf[0] == '2'}; }, 1},
        {"FLOATTOSORTEDSTR", [&] { return FLOATTOSORTEDSTR(3.0, buf, 4, 0), 0L; }, 0},
        {"COMMAVALUE", [&] { return std::strcpy(buf, " 1.5"), COMMAVALUE(buf, 4), 0L; }, 0},
        {"POINTVALUE", [&] { return std::strcpy(buf, " 1.5"), POINTVALUE(buf, 4), 0L; }, 0},
        {"ISNUMERIC", [] { return long{ISNUMERIC("x")}; }, 0},
        {"STRTODATE", [&] { return STRTODATE("", buf), 0L; }, 0},
        {"DATETOSTR", [&] { return DATETOSTR(date, buf), 0L; }, 0},
        {"ISDATE", [] { return long{ISDATE("")}; }, 0},
        {"DATETODAYS", [&] { return long{DATETODAYS(date) > 0}; }, 1},
        {"DAYSTODATE", [&] { return DAYSTODATE(1, buf), long{std::strncmp(buf, "00010101", 8) == 0}; }, 1},
        {"CURRENTDATE", [&] { return CURRENTDATE(buf), 0L; }, 0},
        {"CURRENTTIME", [&] { return CURRENTTIME(buf), 0L; }, 0},
        {"TIMETOSTR", [&] { return TIMETOSTR("12000000", buf), 0L; }, 0},
        {"STRTOTIME", [&] { return STRTOTIME("", buf), 0L; }, 0},
        {"_LRENAME", [] { return long{_LRENAME(nullptr, "a")}; }, -1},
        {"_LDELETE", [] { return long{_LDELETE(nullptr)}; }, -1},
        {"_LSTRLEN", [] { return long{_LSTRLEN(nullptr)}; }, 0},
        {"_LLSTRLEN", [] { return long{_LLSTRLEN(nullptr)}; }, 0},
        {"_LMEMLEN", [] { return long{_LMEMLEN(nullptr, 4)}; }, 0},
        {"_LSTRCPY", [] { return as_number(_LSTRCPY(nullptr, "a")); }, 0},
        {"_LSTRNCPY", [] { return as_number(_LSTRNCPY(nullptr, "a", 1)); }, 0},
        {"_LSTRCAT", [] { return as_number(_LSTRCAT(nullptr, "a")); }, 0},
        {"_LSTRCMP", [] { return long{_LSTRCMP(nullptr, "a")}; }, 0},
        {"_LSTRICMP", [] { return long{_LSTRICMP("a", nullptr)}; }, 0},
        {"_LMEMCPY", [] { return as_number(_LMEMCPY(nullptr, "a", 1)); }, 0},
        {"_LMEMCMP", [] { return long{_LMEMCMP(nullptr, "a", 1)}; }, 0},
        {"FILL", [] { return FILL(nullptr, 4, 'x'), 0L; }, 0},
        {"CMPZER", [] { return long{CMPZER(nullptr, 4)}; }, 1},
        {"CMPSPC", [] { return long{CMPSPC(nullptr, 4)}; }, 1},
        {"CAPBLANK", [] { return CAPBLANK(nullptr, 4), 0L; }, 0},
        {"STRIPBLANK", [] { return long{STRIPBLANK(nullptr)}; }, 0},
        {"ALIGNRIGHT", [] { return ALIGNRIGHT(nullptr, 4, '0'), 0L; }, 0},
    };
    for (const Case &c : cases) {
        // Without this a digit left by one conversion could satisfy the next row's check on the
        // same position.
        std::memset(buf, 0, sizeof buf);
        long result = -99;
        EXPECT_FALSE(escapes([&] { result = c.call(); })) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
    // The loop does not reset the counter, so one box from any row fails this check, though it
    // does not tell which row showed it.
    EXPECT_EQ(g_boxes, 0);
}

}  // namespace
