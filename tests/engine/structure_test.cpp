// Creating tables from a structure description, copying a structure, and
// the file helpers; the tables made here are read by two dBASE libraries
// nobody here wrote (python3-dbf and Perl's XBase).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

struct Described {
    std::string name;
    char type;
    int length;
    int decimals;
};

// The fields of the table open in the current area.
std::vector<Described> fields_of(uint16_t h) {
    std::vector<Described> out;
    for (int16_t i = 0; i < DBFIELDCOUNTDLL(h); ++i) {
        // Ten characters, the longest name, and the closing NUL.
        char name[11] = {};
        DBFIELDNAMEDLL(h, i, name);
        out.push_back({name, DBTYPEDLL(h, i), DBLDLL(h, i), DBDECDLL(h, i)});
    }
    return out;
}

// Lets EXPECT_EQ compare whole vectors of fields, while the stream operator below makes a mismatch
// readable, for example "AMOUNT N 10,2".
bool operator==(const Described &a, const Described &b) {
    return a.name == b.name && a.type == b.type && a.length == b.length && a.decimals == b.decimals;
}

std::ostream &operator<<(std::ostream &os, const Described &d) {
    return os << d.name << ' ' << d.type << ' ' << d.length << ',' << d.decimals;
}

struct StructureTest : ::testing::Test {
    TempDir dir;
    Engine engine;
};

TEST_F(StructureTest, DescriptionsGiveFieldsOrTheirError) {
    // D, L, M and R take no length in the description and get 8, 1, 10 and 8. Case does not
    // matter, and line breaks separate as spaces do. For N the decimals may be at most the length
    // less two: 5 3 passes, 5 4 gives error 52. In "X C Y D" the Y stands where the length belongs
    // and counts as 0.
    struct Case {
        const char *text;
        int16_t code;
        std::vector<Described> fields;  // for code 0
        const char *shown;              // in the message, for an error
    } cases[] = {
        {"NAME C 30 AMOUNT N 10 2 BORN D", 0, {{"NAME", 'C', 30, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}}, ""},
        {"name c 5\nok l\nnote m\nval r\nqty n 3\n",
         0,
         {{"NAME", 'C', 5, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}, {"VAL", 'R', 8, 0}, {"QTY", 'N', 3, 0}},
         ""},
        // Characters after the tenth of a name begin the type.
        {"ABCDEFGHIJC 4", 0, {{"ABCDEFGHIJ", 'C', 4, 0}}, ""},
        {"X N 5 3 Y N 5 0 Z C 255", 0, {{"X", 'N', 5, 3}, {"Y", 'N', 5, 0}, {"Z", 'C', 255, 0}}, ""},
        {"X N 5 4", 52, {}, "[     4]"},
        {"X C 256", 52, {}, "[   256]"},
        {"X C 0", 52, {}, "[     0]"},
        {"X C Y D", 52, {}, "[     0]"},
        {"NAME C 10 LONELY", 49, {}, "[LONELY]"},
        {"NAME Q 10", 50, {}, "[Q]"},
        {"", 48, {}, "new.dbf"},
        {" \n ", 48, {}, "new.dbf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = dir.file("new.dbf");
        // All cases share one path. Without the removal, a file from an earlier good case would
        // still be there when a failing case checks that none was made.
        std::remove(path.c_str());
        ASSERT_EQ(DBCREATEDLL(engine.h, path.c_str(), c.text), c.code);
        if (c.code) {
            EXPECT_EQ(DBGETRESULTDLL(engine.h), c.code);
            // The message is composed before any further engine call, while it still carries the
            // detail of the failed create, such as the bad length in brackets.
            EXPECT_NE(tess::engine::compose_message(c.code, tess::engine::kFnCreate).find(c.shown), std::string::npos)
                << tess::engine::compose_message(c.code, tess::engine::kFnCreate);
            EXPECT_FALSE(tess::platform::file_exists(path));
            continue;
        }
        ASSERT_EQ(DBUSEDLL(engine.h, path.c_str()), 0);
        EXPECT_EQ(fields_of(engine.h), c.fields);
        EXPECT_EQ(DBRECCOUNTDLL(engine.h), 0);
        // A null name closes the table, so the next case can remove and create the file again.
        DBUSEDLL(engine.h, nullptr);
    }
}

TEST_F(StructureTest, NewTableAndMemoFileAreLaidOutByteForByte) {
    std::string path = dir.file("people");
    std::time_t now = std::time(nullptr);
    ASSERT_EQ(DBCREATEDLL(engine.h, path.c_str(), "NAME C 12 NOTE M"), 0);
    std::string bytes = read_file(path + ".dbf");
    // The header of 32 bytes, two descriptors of 32, the 0x0D that ends them and the 0x1A end
    // mark: 98 bytes.
    ASSERT_EQ(bytes.size(), 32u + 2 * 32 + 1 + 1);
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
    // The date of creation as three bytes. tm_year counts from 1900, so 2024 is 124 and is stored
    // as 24; tm_mon counts from 0, hence the 1 added.
    EXPECT_EQ(bytes.substr(1, 3), std::string({static_cast<char>(today.tm_year % 100),
                                               static_cast<char>(today.tm_mon + 1), static_cast<char>(today.tm_mday)}));
    // Low byte first: the header length is 32 + 2 * 32 + 1 = 97, and the record length is 1 for
    // the deletion mark + 12 + 10 = 23. The explicit size keeps the zero bytes in the string.
    EXPECT_EQ(bytes.substr(4, 8), std::string("\0\0\0\0\x61\0\x17\0", 8));  // count 0, 97, 23
    EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
    // A descriptor holds the name in 11 bytes filled up with NULs, the type at 11, the length at
    // 16 and the decimals at 17. The rest is zero.
    EXPECT_EQ(bytes.substr(32, 32), std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0\x0C\0", 18) + std::string(14, '\0'));
    EXPECT_EQ(bytes.substr(64, 32), std::string("NOTE\0\0\0\0\0\0\0M\0\0\0\0\x0A\0", 18) + std::string(14, '\0'));
    EXPECT_EQ(bytes.substr(96), "\x0D\x1A");

    std::string memo = read_file(path + ".dbt");
    ASSERT_EQ(memo.size(), 513u);
    // The number of the next free block, low byte first. It is 1 because block 0 is this header.
    EXPECT_EQ(memo.substr(0, 4), std::string("\1\0\0\0", 4));
    EXPECT_EQ(memo.substr(4, 508), std::string(508, '\0'));
    EXPECT_EQ(memo[512], '\x1A');

    // Without a memo field: version 3 and no memo file.
    ASSERT_EQ(DBCREATEDLL(engine.h, dir.file("plain.dbf").c_str(), "NAME C 12"), 0);
    EXPECT_EQ(read_file(dir.file("plain.dbf"))[0], '\x03');
    EXPECT_FALSE(tess::platform::file_exists(dir.file("plain.dbt")));
}

TEST_F(StructureTest, CreateRefusesATableAnotherProgramHolds) {
    std::string path = dir.file("held.dbf");
    write_rows(path, {{"A", 'C', 3}}, {{"x"}});
    Engine holder(4, 0, 1);  // exclusive
    ASSERT_EQ(DBUSEDLL(holder.h, path.c_str()), 0);
    // The second engine runs in another process, so the refusal has to come from the lock on the
    // file and not from state that two engines in one process might share.
    int status = run_child([&] {
        Engine other;
        return DBCREATEDLL(other.h, path.c_str(), "B C 4");
    });
    EXPECT_EQ(status, 57);
    // The refusal must come before the file is emptied: the holder still finds its one record.
    EXPECT_EQ(DBRECCOUNTDLL(holder.h), 1);
    EXPECT_EQ(field_text(holder.h, 0), "x  ");
    // A directory that does not exist: the file cannot be created.
    EXPECT_EQ(DBCREATEDLL(engine.h, dir.file("none/t.dbf").c_str(), "B C 4"), 54);
}

TEST_F(StructureTest, ForeignLibrariesReadCreatedTables) {
    // A missing library fails the test rather than skipping it, so the check cannot drop out
    // unnoticed.
    if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0)
        GTEST_FAIL() << "python3-dbf is missing (scripts/install-deps installs it)";
    // python3-dbf knows the dBASE III types; R is this engine's own and
    // only XBase reads it.
    std::string path = dir.file("every.dbf");
    ASSERT_EQ(DBCREATEDLL(engine.h, path.c_str(), "NAME C 20 AMOUNT N 10 2 BORN D OK L NOTE M"), 0);
    std::string script = dir.file("read.py");
    // The stream is a temporary and closes at the end of the statement, so the script is
    // completely written before Python starts.
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1]); t.open()\n"
                             "print(t.structure(), len(t))\n";
    std::string out = dir.file("py.out");
    ASSERT_EQ(std::system(("/usr/bin/python3 -W ignore " + script + " " + path + " > " + out).c_str()), 0);
    EXPECT_EQ(read_file(out), "['name C(20)', 'amount N(10,2)', 'born D', 'ok L', 'note M'] 0\n");

    std::string every = dir.file("every_r.dbf");
    ASSERT_EQ(DBCREATEDLL(engine.h, every.c_str(), "NAME C 20 AMOUNT N 10 2 BORN D OK L NOTE M VAL R"), 0);
    // XBase numbers records from 0, so last_record is -1 for an empty table and adding 1 gives the
    // count, 0.
    std::string perl =
        "/usr/bin/perl -MXBase -e 'my $t = XBase->new($ARGV[0]) or die XBase->errstr;"
        " print join(\" \", map { $_ . \":\" . $t->field_type($_) . \":\" . $t->field_length($_) ."
        " \":\" . $t->field_decimal($_) } $t->field_names), \" \", $t->last_record + 1'";
    ASSERT_EQ(std::system((perl + " " + every + " > " + out).c_str()), 0);
    EXPECT_EQ(read_file(out), "NAME:C:20:0 AMOUNT:N:10:2 BORN:D:8:0 OK:L:1:0 NOTE:M:10:0 VAL:R:8:0 0");
}

TEST_F(StructureTest, CopyStructureGivesTheHeaderWithNoRecords) {
    std::string from = dir.file("from.dbf");
    ASSERT_EQ(DBCREATEDLL(engine.h, from.c_str(), "NAME C 5 NOTE M"), 0);
    ASSERT_EQ(DBUSEDLL(engine.h, from.c_str()), 0);
    // The source gets a record, so that the zero count in the copy shows that records are left
    // out.
    ASSERT_EQ(DBAPPENDDLL(engine.h), 0);
    ASSERT_EQ(DBREPLACEDLL(engine.h, 0, "abc"), 0);
    ASSERT_EQ(DBTOPDLL(engine.h), 0);  // written
    std::string to = dir.file("to");
    ASSERT_EQ(DBCOPYSTRUCTDLL(engine.h, to.c_str()), 0);
    std::string old_bytes = read_file(from);
    std::string copied = read_file(to + ".dbf");
    ASSERT_EQ(copied.size(), 32u + 2 * 32 + 1 + 1);
    EXPECT_EQ(copied.substr(0, 4), old_bytes.substr(0, 4));
    EXPECT_EQ(copied.substr(4, 4), std::string(4, '\0'));
    // From the header length at byte 8 up to the 0x0D at byte 96: 89 bytes that hold both lengths
    // and both descriptors. The count before them is the part that differs.
    EXPECT_EQ(copied.substr(8, 89), old_bytes.substr(8, 89));
    EXPECT_EQ(copied.back(), '\x1A');
    // The copy gets an empty memo file of its own: a header block of 512 bytes and the end mark.
    EXPECT_EQ(read_file(to + ".dbt").size(), 513u);
    // Onto the table itself it would empty it: refused, the table kept.
    EXPECT_EQ(DBCOPYSTRUCTDLL(engine.h, from.c_str()), 54);
    EXPECT_EQ(read_file(from), old_bytes);
}

TEST_F(StructureTest, RenameAndDeleteFiles) {
    std::string a = dir.file("a.txt");
    std::string b = dir.file("b.txt");
    write_file(a, "text");
    EXPECT_EQ(_LRENAME(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(read_file(b), "text");
    EXPECT_FALSE(tess::platform::file_exists(a));
    // The source is gone after the first rename, so the same call now fails.
    EXPECT_EQ(_LRENAME(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(_LDELETE(b.c_str()), 0);
    EXPECT_FALSE(tess::platform::file_exists(b));
    EXPECT_EQ(_LDELETE(b.c_str()), -1);
    // A null name is answered with -1 like other failures.
    EXPECT_EQ(_LRENAME(nullptr, b.c_str()), -1);
    EXPECT_EQ(_LDELETE(nullptr), -1);
}

}  // namespace
