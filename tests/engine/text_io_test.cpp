// Fixed-width text export and import: the exact bytes of an exported
// file, the line rules of the import (short, long, empty, unterminated
// lines, a line longer than the read buffer), memo fields, the visible
// records in the controlling order, local numbers, the errors with their
// file names, and a round trip into an empty copy.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/scoped_profile.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

const std::vector<FieldSpec> kNameQty = {{"NAME", 'C', 5}, {"QTY", 'N', 4}};

// Every record of the current area in natural order, its fields joined by
// "|", deleted ones included.
std::vector<std::string> all_records(uint16_t h) {
    std::vector<std::string> out;
    int16_t fields = DBFIELDCOUNTDLL(h);
    for (int32_t n = 1; n <= DBRECCOUNTDLL(h); ++n) {
        DBGOTODLL(h, n);
        std::string row;
        for (int16_t i = 0; i < fields; ++i)
            row += (i ? "|" : "") + field_text(h, i);
        out.push_back(row);
    }
    return out;
}

// The text of the last error message shown.
std::string last_message() {
    char shown[1024] = {};
    TESSLASTMESSAGEDLL(shown, sizeof shown);
    return shown;
}

struct TextIo : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("items.dbf");
    std::string text = dir.file("items.txt");
    Engine engine;
    uint16_t h = engine.h;

    void open(const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records) {
        write_table(table, fields, records);
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    }
};

TEST_F(TextIo, ExportWritesEveryFieldAtItsWidthThenLineEndAndOneEndByte) {
    open(kNameQty, {{{"Ann", "12"}}, {{"Bob", "-3"}, true}, {{"Cyril", "9999"}}});
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    // Deleted records are visible while skip deleted is off; no flag.
    EXPECT_EQ(read_file(text), std::string("Ann    12\r\n"
                                           "Bob    -3\r\n"
                                           "Cyril9999\r\n"
                                           "\x1A"));
    EXPECT_EQ(DBRECNODLL(h), 1);  // positioned as by DBTOPDLL
}

TEST_F(TextIo, ExportOfAnEmptyTableIsTheEndByteAlone) {
    write_file(text, "old contents that must go");
    open(kNameQty, {});
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(read_file(text), "\x1A");
}

// The import's line rules, each a text file into NAME C 5, QTY N 4.
struct LineCase {
    const char *what;
    std::string text;
    std::vector<std::string> records;
};

TEST_F(TextIo, ImportLineRules) {
    const std::string too_long_for_a_buffer = "Xaver" + std::string(70000, '7') + "\r\n";
    const std::vector<LineCase> cases = {
        {"lines ended by CR LF", "Ann    12\r\nBob    -3\r\n", {"Ann  |  12", "Bob  |  -3"}},
        {"a short line leaves the rest blank", "Bo\r\n", {"Bo   |    "}},
        {"a long line is cut and its rest passed over", "LongName12345\r\nNext    1\r\n", {"LongN|ame1", "Next |   1"}},
        {"a line longer than the read buffer", too_long_for_a_buffer + "After   2\r\n", {"Xaver|7777", "After|   2"}},
        {"a last line without line end", "Ann    12\r\nZed     1", {"Ann  |  12", "Zed  |   1"}},
        {"empty lines add nothing", "\r\n\r\nAnn    12\r\n\r\n\n", {"Ann  |  12"}},
        {"line feeds alone and the end byte", "Ann\nBob\x1A", {"Ann  |    ", "Bob  |    "}},
        {"a full line then its line end", "Cyril9999\r\nDan\r\n", {"Cyril|9999", "Dan  |    "}},
        {"an empty file", "", {}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.what);
        DBCLOSEDLL(h);
        open(kNameQty, {});
        write_file(text, c.text);
        ASSERT_EQ(DBAPPENDFROMTEXTDLL(h, text.c_str()), 0);
        EXPECT_EQ(all_records(h), c.records);
    }
}

TEST_F(TextIo, MemoFieldsAreAbsentFromLinesAndBlankInImportedRecords) {
    constexpr size_t kNoteOffset = 1 + 3;
    ASSERT_EQ(DBCREATEDLL(h, table.c_str(), "NAME C 3 NOTE M QTY N 2"), 0);
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBAPPENDDLL(h), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "AB"), 0);
    ASSERT_EQ(DBSETFIELDDLL(h, 1, "a memo text"), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 2, "12"), 0);
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(read_file(text), "AB 12\r\n\x1A");

    // The line holds the other fields one after another; the memo field
    // between them takes none of its characters.
    write_file(text, "CD 34\r\nEFGH56789\r\n");
    ASSERT_EQ(DBAPPENDFROMTEXTDLL(h, text.c_str()), 0);
    ASSERT_EQ(DBRECCOUNTDLL(h), 3);
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    EXPECT_EQ(field_text(h, 0), "CD ");
    EXPECT_EQ(std::string(DBBUFFERADLL(h) + kNoteOffset, 10), "          ");
    EXPECT_EQ(field_text(h, 2), "34");
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    EXPECT_EQ(field_text(h, 0), "EFG");
    EXPECT_EQ(std::string(DBBUFFERADLL(h) + kNoteOffset, 10), "          ");
    EXPECT_EQ(field_text(h, 2), "H5");
}

uint16_t g_filter_engine = 0;

// Shows the records whose QTY is even.
int16_t even_quantity(int32_t) { return std::stoi(field_text(g_filter_engine, 1)) % 2 == 0; }

TEST_F(TextIo, ExportWritesOnlyTheVisibleRecordsInTheControllingOrder) {
    open(kNameQty, {{{"Dora", "2"}}, {{"Bob", "3"}}, {{"Cyril", "4"}}, {{"Ann", "6"}}, {{"Eve", "8"}, true}});
    ASSERT_EQ(DBINDEXDLL(h, dir.file("name.ntx").c_str(), "NAME"), 0);
    g_filter_engine = h;
    DBSETFILTERDLL(h, even_quantity);
    DBSETDLL(h, TESS_SET_SKIP_DELETED, 1);
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(read_file(text), std::string("Ann     6\r\n"
                                           "Cyril   4\r\n"
                                           "Dora    2\r\n"
                                           "\x1A"));
    EXPECT_EQ(DBRECNODLL(h), 4);
}

struct TextLocalNumbers : TextIo {
    IntlProfile german{"sDecimal=,\nsThousand=.\n"};
    const std::vector<FieldSpec> fields = {{"AMOUNT", 'N', 10, 2}, {"NAME", 'C', 3}};
    std::string stored_amount(int record) {
        std::string bytes = read_file(table);
        return bytes.substr(32 * 2 + 33 + static_cast<size_t>(record - 1) * 14 + 1, 10);
    }
};

TEST_F(TextLocalNumbers, ExportedAsStoredImportedConverted) {
    open(fields, {{{"1234.50", "abc"}}});
    DBSETDLL(h, TESS_SET_LOCAL_NUMBERS, 1);
    ASSERT_EQ(DBTOPDLL(h), 0);
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(read_file(text), "   1234.50abc\r\n\x1A");
    EXPECT_EQ(DBGETDLL(h, TESS_SET_LOCAL_NUMBERS), 1);
    EXPECT_EQ(field_text(h, 0), "  1.234,50");  // the buffer in the local form again

    write_file(text, "   2000.25def\r\n");
    ASSERT_EQ(DBAPPENDFROMTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(field_text(h, 0), "  2.000,25");
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    EXPECT_EQ(stored_amount(2), "   2000.25");
}

// A change still pending when the export starts is in the local form; it
// reaches the table in the stored form, and the line shows it as stored.
TEST_F(TextLocalNumbers, PendingChangeIsWrittenStoredBeforeTheExport) {
    open(fields, {{{"1234.50", "abc"}}});
    DBSETDLL(h, TESS_SET_LOCAL_NUMBERS, 1);
    ASSERT_EQ(DBTOPDLL(h), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "  2.000,25"), 0);
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(read_file(text), "   2000.25abc\r\n\x1A");
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    EXPECT_EQ(stored_amount(1), "   2000.25");
}

TEST_F(TextIo, ErrorsNameTheTextFile) {
    open(kNameQty, {{{"Ann", "12"}}});
    DBSETDLL(h, TESS_SET_SHOW_ERRORS, 1);
    const std::string cannot_create = dir.file("no-such-dir/out.txt");
    TESSPUSHANSWERDLL(TESS_IDYES);
    EXPECT_EQ(DBCOPYTOTEXTDLL(h, cannot_create.c_str()), 54);
    EXPECT_EQ(DBGETRESULTDLL(h), 54);
    EXPECT_NE(last_message().find("[" + cannot_create + "]"), std::string::npos) << last_message();

    const std::string missing = dir.file("missing.txt");
    TESSPUSHANSWERDLL(TESS_IDYES);
    EXPECT_EQ(DBAPPENDFROMTEXTDLL(h, missing.c_str()), 100);
    EXPECT_EQ(DBGETRESULTDLL(h), 100);
    EXPECT_NE(last_message().find("Text file\n[" + missing + "]\n not found"), std::string::npos) << last_message();
    EXPECT_EQ(DBRECCOUNTDLL(h), 1);
}

// A short write of the text file is 37 naming it; local numbers come back
// on (in a child process, whose file size limit makes the write short).
TEST_F(TextIo, ShortWriteOfTheTextFileIs37) {
    open(kNameQty, {{{"Ann", "12"}}, {{"Bob", "3"}}, {{"Cy", "4"}}});
    DBCLOSEDLL(h);
    int status = run_child([&] {
        Engine child;
        if (DBUSEDLL(child.h, table.c_str()))
            return 10;
        DBSETDLL(child.h, TESS_SET_LOCAL_NUMBERS, 1);
        DBSETDLL(child.h, TESS_SET_SHOW_ERRORS, 1);
        TESSPUSHANSWERDLL(TESS_IDYES);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{15, 15};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (DBCOPYTOTEXTDLL(child.h, text.c_str()) != 37)
            return 11;
        if (last_message().find("[" + text + "]") == std::string::npos)
            return 12;
        return DBGETDLL(child.h, TESS_SET_LOCAL_NUMBERS) == 1 ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
}

// The terminated-fields mode of the area is off while the lines are read
// and back on afterwards.
TEST_F(TextIo, ImportReadsFixedWidthWhateverTheWorkBufferLayout) {
    open(kNameQty, {});
    DBSETDLL(h, TESS_SET_TERMINATED, 1);
    write_file(text, "Ann    12\r\n");
    ASSERT_EQ(DBAPPENDFROMTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(all_records(h), std::vector<std::string>{"Ann  |  12"});
    EXPECT_EQ(DBGETDLL(h, TESS_SET_TERMINATED), 1);
}

// A failing append ends the import: the records before it stay, no line
// after it is appended.  The table file may not grow past two records
// (in a child process, whose file size limit this is).
TEST_F(TextIo, FirstFailingAppendEndsTheImportKeepingTheRecordsBefore) {
    open(kNameQty, {});
    DBCLOSEDLL(h);
    size_t empty_size = read_file(table).size();
    std::string lines;
    for (int i = 1; i <= 5; ++i)
        lines += "Row" + std::to_string(i) + "    " + std::to_string(i) + "\r\n";
    write_file(text, lines);
    int status = run_child([&] {
        Engine child;
        if (DBUSEDLL(child.h, table.c_str()))
            return 10;
        DBSETDLL(child.h, TESS_SET_COMMIT_AFTER_WRITE, 1);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{empty_size + 2 * 10, empty_size + 2 * 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        int16_t rc = DBAPPENDFROMTEXTDLL(child.h, text.c_str());
        return rc == 37 ? 0 : 20 + rc % 50;
    });
    ASSERT_EQ(status, 0);
    std::string bytes = read_file(table);
    size_t header = empty_size - 1;  // without the end byte
    ASSERT_GE(bytes.size(), header + 2 * 10);
    EXPECT_EQ(bytes.substr(header, 2 * 10), " Row1    1 Row2    2");
    for (const char *later : {"Row3", "Row4", "Row5"})
        EXPECT_EQ(bytes.find(later), std::string::npos) << later;
}

TEST_F(TextIo, RoundTripIntoAnEmptyCopyGivesTheSameRecords) {
    open({{"NAME", 'C', 12}, {"AMOUNT", 'N', 8, 2}, {"BORN", 'D', 8}, {"OK", 'L', 1}},
         {{{"Ann Smith", "-12.50", "19700102", "T"}},
          {{"", "0.00", "", ""}},
          {{"Zoë 100%", "99999.99", "20241231", "F"}}});
    std::vector<std::string> before = all_records(h);
    ASSERT_EQ(DBCOPYTOTEXTDLL(h, text.c_str()), 0);
    const std::string copy = dir.file("copy.dbf");
    ASSERT_EQ(DBCOPYSTRUCTDLL(h, copy.c_str()), 0);
    ASSERT_EQ(DBSELECTDLL(h, 1), 0);
    ASSERT_EQ(DBUSEDLL(h, copy.c_str()), 0);
    ASSERT_EQ(DBAPPENDFROMTEXTDLL(h, text.c_str()), 0);
    EXPECT_EQ(all_records(h), before);
}

}  // namespace
