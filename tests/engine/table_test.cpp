// Table files: opening, the field table, buffers, damaged files, the
// open-file limit, sharing between processes, and a table written by a
// dBASE library of somebody else's.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/convert.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/scoped_profile.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// With the deletion mark at byte 0, CODE starts at 1, QTY at 6 and NOTE at 9, and a record has 1 +
// 5 + 3 + 4 = 13 bytes. The offsets expected in the tests below follow from these lengths.
const std::vector<FieldSpec> kFields = {{"CODE", 'C', 5}, {"QTY", 'N', 3}, {"NOTE", 'C', 4}};

struct TableTest : ::testing::Test {
    TempDir dir;
    Engine engine;
    // Writes three records, the second marked deleted. The version changes the first byte of the
    // file and adds no memo field, so a table with version 0x83 opens here without a memo file.
    std::string make(const std::string &name, uint8_t version = 0x03) {
        std::string path = dir.file(name);
        write_table(path, kFields, {{{"AB", "12", "x"}}, {{"CDEFG", "-3", "yz"}, true}, {{"H", "7", ""}}}, version);
        return path;
    }
};

TEST_F(TableTest, OpensWithDefaultExtensionAndDescribesFields) {
    uint16_t h = engine.h;
    std::string path = make("STOCK.DBF");
    path.resize(path.size() - 4);  // no extension: ".dbf" is added, the case falls back
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    EXPECT_EQ(DBFIELDCOUNTDLL(h), 3);
    EXPECT_EQ(DBRECSIZEDLL(h), 13);
    // The header of 32 bytes, three descriptors of 32 and the 0x0D that ends them: the first
    // record starts at byte 129.
    EXPECT_EQ(DBFIRSTRECDLL(h), 32 * 3 + 33);
    char name[11];
    DBFIELDNAMEDLL(h, 1, name);
    EXPECT_STREQ(name, "QTY");
    EXPECT_EQ(DBTYPEDLL(h, 1), 'N');
    EXPECT_EQ(DBLDLL(h, 0), 5);
    EXPECT_EQ(DBDECDLL(h, 1), 0);
    EXPECT_EQ(DBFIELDDLL(h, "note"), 2);
    EXPECT_EQ(DBFIELDDLL(h, "nothing"), -1);
    EXPECT_EQ(DBGETRESULTDLL(h), 0);  // silent with show errors off

    // The first record is current after opening.
    EXPECT_EQ(DBRECNODLL(h), 1);
    EXPECT_EQ(field_text(h, 0), "AB   ");
    EXPECT_EQ(field_text(h, 1), " 12");

    // It has to start as an empty string, because each call appends one field to what the buffer
    // already holds.
    char def[64] = "";
    EXPECT_EQ(DBFIELDDEFDLL(h, def, 0, 0), 0);
    DBFIELDDEFDLL(h, def, 0, 1);
    EXPECT_STREQ(def, "CODE C   5 QTY N   3   0 ");

    char qualified[65];
    DBNAMEDLL(h, qualified);
    // The engine gives at most 64 characters of the path, which with the NUL fill the 65 bytes
    // above. The expected path is cut the same way, since a temporary directory can have a longer
    // name.
    EXPECT_EQ(std::string(qualified), std::string(dir.file("STOCK.DBF")).substr(0, 64));
}

TEST_F(TableTest, BadFieldAndAreaNumbersNeverTouchMemory) {
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, make("T.DBF").c_str()), 0);
    // One below the first field, the first number past the last, and one far outside. Calls that
    // return an address must give null for them, not a pointer computed from the bad number.
    for (int16_t bad : {int16_t(-1), int16_t(3), int16_t(300)}) {
        EXPECT_EQ(DBTYPEDLL(h, bad), 0);
        EXPECT_EQ(DBGETRESULTDLL(h), 94);
        EXPECT_EQ(DBADLL(h, bad), nullptr);
        EXPECT_EQ(DBWRKADLL(h, bad), nullptr);
        char buf[8];
        EXPECT_EQ(DBGETFIELDDLL(h, bad, buf, sizeof buf), 0);
    }
    // Two different errors: area 16 gives 68, while area 7, in which nothing was opened, gives 64.
    // The valid calls after them show that an earlier error does not stick.
    EXPECT_EQ(DBSELADLL(h, 16, 0), nullptr);
    EXPECT_EQ(DBGETRESULTDLL(h), 68);
    EXPECT_EQ(DBSELLDLL(h, 7, 0), 0);
    EXPECT_EQ(DBGETRESULTDLL(h), 64);
    EXPECT_EQ(DBSELLDLL(h, 0, 2), 4);
    EXPECT_EQ(DBSELTYPEDLL(h, 0, 1), 'N');
}

TEST_F(TableTest, BufferAddressesAndWorkCopies) {
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, make("T.DBF").c_str()), 0);
    char *record = DBBUFFERADLL(h);
    ASSERT_NE(record, nullptr);
    // NOTE lies behind the mark, CODE and QTY: 1 + 5 + 3 = 9. QTY in the line below lies at 1 + 5
    // = 6.
    EXPECT_EQ(DBADLL(h, 2), record + 9);
    EXPECT_EQ(DBSELADLL(h, 0, 1), record + 6);

    char user[32];
    // These calls compute addresses in a buffer of the caller, which is why it can stay unfilled
    // here. In the second call the 1 asks for the terminated layout, where CODE and QTY each take
    // one byte more: 9 + 2 = 11.
    EXPECT_EQ(DBUSRADLL(h, user, 2), user + 9);
    EXPECT_EQ(DBSELUSRADLL(h, user, 1, 0, 2), user + 11);

    // Plain mode: the work buffer has the record layout.
    char *work = DBWRKBUFFERADLL(h);
    EXPECT_EQ(DBCOPYTOWRKDLL(h), 0);
    EXPECT_EQ(std::string(work, 13), " AB    12x   ");
    EXPECT_EQ(DBWRKADLL(h, 2), work + 9);

    // Terminated mode: every field ends with a NUL, and so does the buffer.
    DBSETDLL(h, TESS_SET_TERMINATED, 1);
    // The copy has to be made again, since the fields move when the mode changes: CODE at 1 with
    // its NUL at 6, QTY at 7 with its NUL at 10, NOTE at 11 with its NUL at 15, and the closing
    // NUL of the buffer at 16.
    EXPECT_EQ(DBCOPYTOWRKDLL(h), 0);
    EXPECT_EQ(DBWRKADLL(h, 2), work + 11);
    EXPECT_EQ(work[6], '\0');
    EXPECT_STREQ(work + 1, "AB   ");
    EXPECT_STREQ(DBWRKADLL(h, 1), " 12");
    EXPECT_STREQ(DBWRKADLL(h, 2), "x   ");
    EXPECT_EQ(work[16], '\0');
    EXPECT_EQ(DBSELWRKADLL(h, 0, 1), work + 7);

    uint16_t saved = DBSAVEWRKDLL(h);
    ASSERT_NE(saved, 0);
    // Overwrites CODE, so that the value read after the restore can have come from the saved copy
    // and not from the buffer.
    std::memset(work + 1, 'z', 5);
    EXPECT_EQ(DBRESTOREWRKDLL(h, saved), 0);
    EXPECT_STREQ(work + 1, "AB   ");
    // Handle 0, which DBSAVEWRKDLL gives when it fails, is accepted here without an error.
    EXPECT_EQ(DBRESTOREWRKDLL(h, 0), 0);

    EXPECT_EQ(DBLOCKBUFFERSDLL(h), 0);
    EXPECT_EQ(DBUNLOCKBUFFERSDLL(h), 0);
    EXPECT_EQ(DBSELLOCKBUFFERSDLL(h, 0), 0);
    EXPECT_EQ(DBSELUNLOCKBUFFERSDLL(h, 0), 0);
    // Nothing is open in area 3, which gives the same error as area 7 in the test above.
    EXPECT_EQ(DBSELLOCKBUFFERSDLL(h, 3), 64);
}

TEST_F(TableTest, GetFieldCutsToTheBuffer) {
    uint16_t h = engine.h;
    std::string path = dir.file("LONG.DBF");
    write_table(path, {{"TEXT", 'C', 10}}, {{{"abcdefghij"}}});
    ASSERT_EQ(DBUSEDLL(h, path.c_str()), 0);
    // No NUL among the starting bytes, so the terminator must come from the call. Size 4 leaves
    // room for three characters and the NUL, and the result counts the three.
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(DBGETFIELDDLL(h, 0, buf, 4), 3);
    EXPECT_STREQ(buf, "abc");
}

TEST_F(TableTest, EmptyNameClosesTheArea) {
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, make("T.DBF").c_str()), 0);
    EXPECT_EQ(DBUSEDLL(h, ""), 0);
    EXPECT_EQ(DBFILESOPENEDDLL(h), 0);
    // A null name on an area that is already empty is not an error either.
    EXPECT_EQ(DBUSEDLL(h, nullptr), 0);
    ASSERT_EQ(DBUSEDLL(h, make("U.DBF").c_str()), 0);
    DBSELECTDLL(h, 4);
    ASSERT_EQ(DBUSEDLL(h, make("V.DBF").c_str()), 0);
    // U is open in the first area and V in area 4. The call closes both, though 4 is the selected
    // one, and leaves the selection as it was.
    EXPECT_EQ(DBCLOSEDLL(h), 0);
    EXPECT_EQ(DBFILESOPENEDDLL(h), 0);
    EXPECT_EQ(DBAREADLL(h), 4);
}

TEST_F(TableTest, AcceptedVersionBytes) {
    for (uint8_t version : {uint8_t(0x03), uint8_t(0x83), uint8_t(0xF3)}) {
        std::string path = make("V" + std::to_string(version) + ".DBF", version);
        EXPECT_EQ(DBUSEDLL(engine.h, path.c_str()), 0) << int(version);
    }
}

// Damaged files: each gives its error and leaves the area empty.
TEST_F(TableTest, DamagedFiles) {
    const std::string good = table_bytes(kFields, {{{"AB", "12", "x"}}});
    // Returns a copy of the good file with one 16-bit value replaced, low byte first: 5000 is
    // 0x1388 and is stored as 88 13. Offset 8 holds the header length and offset 10 the record
    // length.
    auto with16 = [&](size_t at, unsigned v) {
        std::string s = good;
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
        return s;
    };
    // Code 60 stands for lengths that do not fit the file or each other, 62 for an unknown version
    // byte. A header length of 33 is the bare header and its end byte, with no room for a
    // descriptor; a cut at 32 + 40 ends inside the second descriptor.
    struct Case {
        const char *what;
        std::string bytes;
        int16_t code;
    } cases[] = {
        {"empty file", "", 60},
        {"header cut short", good.substr(0, 20), 60},
        {"descriptors cut short", good.substr(0, 32 + 40), 60},
        {"version 0x30", std::string(1, '\x30') + good.substr(1), 62},
        {"version 0x00", std::string(1, '\0') + good.substr(1), 62},
        {"header length beyond the file", with16(8, 5000), 60},
        {"header length without a field", with16(8, 33), 60},
        {"header length zero", with16(8, 0), 60},
        {"record length shorter than the fields", with16(10, 5), 60},
        {"record length zero", with16(10, 0), 60},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A fresh name for each case, so no result can depend on the file of the case before.
        std::string path = dir.file("BAD" + std::to_string(n++) + ".DBF");
        write_file(path, c.bytes);
        EXPECT_EQ(DBUSEDLL(engine.h, path.c_str()), c.code) << c.what;
        // A refused table must not keep the area or an open file, as the next case opens in the
        // same area.
        EXPECT_EQ(DBFILESOPENEDDLL(engine.h), 0) << c.what;
    }
    EXPECT_EQ(DBUSEDLL(engine.h, dir.file("NOSUCH.DBF").c_str()), 56);
}

TEST_F(TableTest, RecordCountBeyondTheFileIsAReadError) {
    std::string bytes = table_bytes(kFields, {{{"AB", "12", "x"}}});
    // The low byte of the record count at offset 4. The file holds one record, so record 5 is
    // inside the count but past the end of the file. Opening succeeds, and the error comes when
    // the record is read.
    bytes[4] = 9;  // claims nine records
    std::string path = dir.file("SHORT.DBF");
    write_file(path, bytes);
    ASSERT_EQ(DBUSEDLL(engine.h, path.c_str()), 0);
    EXPECT_EQ(DBGOTODLL(engine.h, 5), 36);
    // After the failed read, the record that does exist can still be reached.
    EXPECT_EQ(DBGOTODLL(engine.h, 1), 0);
}

TEST_F(TableTest, MemoTextIsReadThroughGetField) {
    std::string path = dir.file("NOTES.DBF");
    // A memo field holds the number of the block where its text starts: 1 in the first record,
    // blank for no memo in the second.
    write_table(path, {{"ID", 'N', 2}, {"TEXT", 'M', 10}}, {{{"1", "1"}}, {{"2", ""}}}, 0x83);
    std::string memo(512, '\0');
    memo[0] = 3;  // next free block
    // Block 1 starts at byte 512. The text ends at the 0x1A, not at the end of the block.
    memo += "first memo text\x1A";
    memo.resize(1024, '\0');
    // Block 2 belongs to no record. Its text would show up if a read ran on past the end mark of
    // block 1.
    memo += std::string(600, 'm');
    write_file(dir.file("NOTES.DBT"), memo);
    ASSERT_EQ(DBUSEDLL(engine.h, path.c_str()), 0);
    char buf[64];
    EXPECT_EQ(DBGETFIELDDLL(engine.h, 1, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "first memo text");
    // Memo text is cut like other fields: five characters and the NUL fill the six bytes.
    EXPECT_EQ(DBGETFIELDDLL(engine.h, 1, buf, 6), 5);
    EXPECT_STREQ(buf, "first");
    DBSKIPDLL(engine.h, 1);
    EXPECT_EQ(DBGETFIELDDLL(engine.h, 1, buf, sizeof buf), 0);

    std::remove(dir.file("NOTES.DBT").c_str());
    // The table is closed first, so that the next open has to look for the memo file, which is now
    // gone.
    DBUSEDLL(engine.h, "");
    EXPECT_EQ(DBUSEDLL(engine.h, path.c_str()), 208);
}

// More tables than the process may have open files: the least recently
// used one is closed and reopened on its next use.
TEST(OpenFileLimit, ManyTablesPastTheLimit) {
    TempDir dir;
    constexpr int kTables = 60;
    // Table i holds i in its first record and i * 10 in its second, so a value read from the wrong
    // file or the wrong record is noticed.
    for (int i = 0; i < kTables; ++i)
        write_table(dir.file("T" + std::to_string(i) + ".DBF"), {{"N", 'N', 4}},
                    {{{std::to_string(i)}}, {{std::to_string(i * 10)}}});
    // The limit is set in a child process, since it applies to the whole process and would hinder
    // the tests that run after this one. The return values 10 to 14 tell which step failed.
    int status = run_child([&] {
        // 24 open files against 60 tables, and the standard streams count towards the limit too.
        struct rlimit limit = {24, 24};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 10;
        // One area for each table, so that they all stay in use together.
        Engine engine(kTables);
        for (int i = 0; i < kTables; ++i) {
            DBSELECTDLL(engine.h, static_cast<int16_t>(i));
            if (DBUSEDLL(engine.h, dir.file("T" + std::to_string(i) + ".DBF").c_str()) != 0)
                return 11;
        }
        // The second round comes back to tables whose files had to give way during the first, so
        // reopening is tried again after the positions have moved.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < kTables; ++i) {
                DBSELECTDLL(engine.h, static_cast<int16_t>(i));
                // Record 1 is current after opening. Moving to record 2 first makes the engine
                // read from the file instead of answering from its buffer.
                if (DBGOTODLL(engine.h, 2) != 0)
                    return 12;
                char buf[8];
                DBGETFIELDDLL(engine.h, 0, buf, sizeof buf);
                if (std::atoi(buf) != i * 10)
                    return 13;
                if (DBGOTODLL(engine.h, 1) != 0 || std::atoi(field_text(engine.h, 0).c_str()) != i)
                    return 14;
            }
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(Sharing, ExclusiveOpenKeepsOthersOut) {
    TempDir dir;
    std::string path = dir.file("SHARED.DBF");
    write_table(path, kFields, {{{"AB", "1", ""}}});
    {
        // The holder lives in a block of its own, so its lock is gone before the deny-none part
        // opens the same file.
        Engine holder(4, 0, 1);  // exclusive
        ASSERT_EQ(DBUSEDLL(holder.h, path.c_str()), 0);
        int status = run_child([&] {
            Engine other(4, 1, 0);
            return DBUSEDLL(other.h, path.c_str());
        });
        EXPECT_EQ(status, 57);
    }
    {
        Engine first(4, 1, 0);  // deny-none
        ASSERT_EQ(DBUSEDLL(first.h, path.c_str()), 0);
        int status = run_child([&] {
            Engine second(4, 1, 0);
            int16_t rc = DBUSEDLL(second.h, path.c_str());
            // A failed open returns its error code. If the open succeeds, 0 means the right text
            // was read and 1 means another text.
            return rc ? rc : (field_text(second.h, 0) == "AB   " ? 0 : 1);
        });
        EXPECT_EQ(status, 0);
        // An exclusive open is refused while the first engine has the table open, even though that
        // one shares it.
        int exclusive = run_child([&] {
            Engine second(4, 0, 1);
            return DBUSEDLL(second.h, path.c_str());
        });
        EXPECT_EQ(exclusive, 57);
    }
}

// A table written by python3-dbf, a dBASE library nobody here wrote.
TEST(ForeignTables, WrittenByPythonDbf) {
    if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0)
        GTEST_FAIL() << "python3-dbf is missing (scripts/install-deps installs it)";
    TempDir dir;
    std::string path = dir.file("people.dbf");
    std::string script = dir.file("make.py");
    // The stream is a temporary and closes at the end of the statement, before the script is run.
    // The script counts records from 0, so deleting 1 and 3 marks the second and fourth records
    // here.
    std::ofstream(script) << "import dbf, datetime, sys\n"
                             "t = dbf.Table(sys.argv[1], 'NAME C(12); AMOUNT N(10,2); BORN D; OK L; QTY N(5,0)',"
                             " dbf_type='db3')\n"
                             "t.open(mode=dbf.READ_WRITE)\n"
                             "t.append(('Alice', 12.5, datetime.date(1999, 12, 31), True, 7))\n"
                             "t.append(('Bob', -3.25, datetime.date(2024, 2, 29), False, -12))\n"
                             "t.append(('Carol Ann', 0, datetime.date(1900, 1, 1), True, 0))\n"
                             "t.append(('Dan', 99999.99, datetime.date(2000, 6, 15), False, 99999))\n"
                             "for i in (1, 3):\n"
                             "    with t[i] as r: dbf.delete(r)\n"
                             "t.close()\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 -W ignore " + script + " " + path).c_str()), 0);

    Engine engine;
    ASSERT_EQ(DBUSEDLL(engine.h, path.c_str()), 0);
    ASSERT_EQ(DBFIELDCOUNTDLL(engine.h), 5);
    EXPECT_EQ(DBRECCOUNTDLL(engine.h), 4);
    EXPECT_EQ(DBDECDLL(engine.h, 1), 2);
    EXPECT_EQ(DBTYPEDLL(engine.h, 2), 'D');
    EXPECT_EQ(DBTYPEDLL(engine.h, 3), 'L');
    // The values as they stand in the file: numbers right-aligned to the field with their decimals
    // filled up, dates as year, month and day without separators.
    struct Row {
        bool deleted;
        const char *name, *amount, *born, *ok, *qty;
    } rows[] = {
        {false, "Alice       ", "     12.50", "19991231", "T", "    7"},
        {true, "Bob         ", "     -3.25", "20240229", "F", "  -12"},
        {false, "Carol Ann   ", "      0.00", "19000101", "T", "    0"},
        {true, "Dan         ", "  99999.99", "20000615", "F", "99999"},
    };
    for (int32_t n = 1; n <= 4; ++n) {
        const Row &r = rows[n - 1];
        ASSERT_EQ(DBGOTODLL(engine.h, n), 0);
        // Byte 0 of the record buffer is the deletion mark, '*' for a deleted record. Going to a
        // record by number reaches deleted ones too.
        EXPECT_EQ(DBBUFFERADLL(engine.h)[0] == '*', r.deleted) << n;
        EXPECT_EQ(field_text(engine.h, 0), r.name) << n;
        EXPECT_EQ(field_text(engine.h, 1), r.amount) << n;
        EXPECT_EQ(field_text(engine.h, 2), r.born) << n;
        EXPECT_EQ(field_text(engine.h, 3), r.ok) << n;
        EXPECT_EQ(field_text(engine.h, 4), r.qty) << n;
    }
}

}  // namespace

namespace {

// With local numbers on, numeric fields read in the local form of the
// profile and are written back in the stored form.
TEST(LocalNumbers, ConvertedOnReadAndWrite) {
    TempDir dir;
    // Sets the comma as decimal sign and the point as thousands separator. It is declared outside
    // the inner block, so it outlives the engine that reads it.
    IntlProfile german("sDecimal=,\nsThousand=.\n");
    std::string path = dir.file("MONEY.DBF");
    write_table(path, {{"AMOUNT", 'N', 10, 2}, {"NAME", 'C', 3}}, {{{"1234.50", "abc"}}});
    {
        // The engine goes at the end of this block, so the file is read below after the table has
        // been closed.
        Engine engine;
        DBSETDLL(engine.h, TESS_SET_LOCAL_NUMBERS, 1);
        ASSERT_EQ(DBUSEDLL(engine.h, path.c_str()), 0);
        // The separator makes the text longer, "1.234,50" against "1234.50", and it is
        // right-aligned again in the ten places of the field.
        EXPECT_EQ(field_text(engine.h, 0), "  1.234,50");
        ASSERT_EQ(DBREPLACEDLL(engine.h, 0, "  2.000,25"), 0);
        ASSERT_EQ(DBRESETDLL(engine.h), 0);
        EXPECT_EQ(field_text(engine.h, 0), "  2.000,25");  // the buffer stays local
    }
    std::string bytes = read_file(path);
    // Two descriptors, the header and its end byte take 32 * 2 + 33 = 97 bytes, and one more skips
    // the deletion mark. The separator is dropped on writing and the decimal point is back.
    EXPECT_EQ(bytes.substr(32 * 2 + 33 + 1, 10), "   2000.25");
}

}  // namespace

namespace {

// Mutated tables (header, descriptors and records) open with an error or
// walk cleanly; the sanitizer build catches any read outside a buffer.
TEST(DamagedTables, RandomMutationsNeverCrash) {
    TempDir dir;
    const std::string good = table_bytes({{"NAME", 'C', 12}, {"AMOUNT", 'N', 8, 2}, {"NOTE", 'M', 10}},
                                         {{{"Ann", "1.50", "1"}}, {{"Bob", "-2", ""}, true}, {{"Cy", "3", "2"}}}, 0x83);
    std::string memo(512, '\0');
    memo[0] = 3;
    // Block 1 has an end mark, while the text in block 2 runs to the end of the file without one,
    // so both ways a memo can end are met.
    memo += "text\x1A";
    memo.resize(1024, '\0');
    memo += "more";
    write_file(dir.file("M.DBT"), memo);
    // The seed is fixed, so each run makes the same mutations and a failing round can be repeated.
    // The unsigned arithmetic wraps at 32 bits, which is well defined.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    // One engine serves all rounds, so what a damaged table leaves behind would carry over to the
    // next one.
    Engine engine;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = good;
        // One to four bytes are changed. The file stays mostly valid this way, so that part of the
        // tables get past the checks at opening.
        int changes = 1 + static_cast<int>(next() % 4);
        for (int c = 0; c < changes; ++c) {
            size_t at = next() % bytes.size();
            bytes[at] = static_cast<char>(next() >> 8);
        }
        // When the drawn number is a multiple of 8, the file is cut at a random length as well,
        // which may be zero.
        if (next() % 8 == 0)
            bytes.resize(next() % bytes.size());
        write_file(dir.file("M.DBF"), bytes);
        // A refusal is a good result here; the walk is for tables that do open.
        if (DBUSEDLL(engine.h, dir.file("M.DBF").c_str()) != 0)
            continue;
        int16_t fields = DBFIELDCOUNTDLL(engine.h);
        char buf[64];
        // The record count may be among the changed bytes and can be huge, so the walk stops after
        // 20 records.
        for (int steps = 0; steps < 20 && !DBEOFDLL(engine.h); ++steps) {
            for (int16_t i = 0; i < fields; ++i)
                DBGETFIELDDLL(engine.h, i, buf, sizeof buf);
            if (DBSKIPDLL(engine.h, 1) != 0)
                break;
        }
        // The area is closed before the next round writes the same file again.
        DBUSEDLL(engine.h, "");
    }
}

}  // namespace
