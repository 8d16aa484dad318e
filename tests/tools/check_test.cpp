// tess check, run as users run it: it finds each kind of damage in a
// table, its memo file and its index, with the record or page where it
// is, and passes what the library itself wrote after many random changes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/string_bytes.h"
#include "support/table_builder.h"
#include "tessdb.h"
#include "tools/check/table_verify.h"

using namespace tess::test;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs tess with args; standard output is kept, standard error dropped.
Outcome tess(const std::string &args) {
    Outcome r;
    // A command that never ends shows as status 124, not as a hung suite.
    FILE *p = popen(("timeout 60 " + std::string(TESS_CLI) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The people table: NAME C 10, AGE N 3, BORN D, MARRIED L, NOTES M.
constexpr size_t kNameAt = 1, kAgeAt = 11, kBornAt = 14, kNotesAt = 23;
constexpr int kPeople = 300;

std::string name_of(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "N%03d", i * 37 % kPeople);  // unique, not in record order
    return b;
}

// A table of 300 people (every third with a memo text) and an index on
// UPPER(NAME) of two levels, written by the library.
struct Files {
    std::string table, memo, index;
    std::string args() const { return table + " " + index; }
};

Files make_people(const TempDir &dir) {
    Files f{dir.file("PEOPLE.DBF"), dir.file("PEOPLE.dbt"), dir.file("PEOPLE.NTX")};
    Engine e;
    EXPECT_EQ(DBCREATEDLL(e.h, f.table.c_str(), "NAME C 10 AGE N 3 BORN D MARRIED L NOTES M"), 0);
    EXPECT_EQ(DBUSEDLL(e.h, f.table.c_str()), 0);
    for (int i = 1; i <= kPeople; ++i) {
        char age[8], born[16];
        std::snprintf(age, sizeof age, "%3d", 18 + i % 70);
        std::snprintf(born, sizeof born, "19%02d%02d%02d", 30 + i % 60, 1 + i % 12, 1 + i % 28);
        EXPECT_EQ(DBAPPENDDLL(e.h), 0);
        EXPECT_EQ(DBREPLACEDLL(e.h, 0, name_of(i).c_str()), 0);
        EXPECT_EQ(DBREPLACEDLL(e.h, 1, age), 0);
        EXPECT_EQ(DBREPLACEDLL(e.h, 2, born), 0);
        EXPECT_EQ(DBREPLACEDLL(e.h, 3, i % 2 ? "T" : "F"), 0);
        if (i % 3 == 0) {
            std::string text(static_cast<size_t>(i * 3), static_cast<char>('a' + i % 26));
            EXPECT_EQ(DBSETMEMFIELDDLL(e.h, 4, text.data(), static_cast<int32_t>(text.size())), 0);
        }
    }
    EXPECT_EQ(DBINDEXDLL(e.h, f.index.c_str(), "UPPER(NAME)"), 0);
    return f;
}

// The layout numbers of a table image.
size_t header_length(const std::string &t) { return u16(t, 8); }
size_t record_length(const std::string &t) { return u16(t, 10); }
size_t record_at(const std::string &t, int record) {
    return header_length(t) + static_cast<size_t>(record - 1) * record_length(t);
}

// An index page image in the file: item positions through its offset table.
struct Page {
    std::string &file;
    size_t at;
    int count() const { return u16(file, at); }
    size_t item(int position) const { return at + u16(file, at + 2 + 2 * static_cast<size_t>(position)); }
    uint32_t child(int position) const { return u32(file, item(position)); }
    uint32_t record(int position) const { return u32(file, item(position) + 4); }
    std::string number() const { return std::to_string(at / 1024); }
};

// The number of the page of a two-level index that holds record's entry.
std::string page_holding(std::string &x, uint32_t record) {
    Page root{x, u32(x, 4)};
    for (int i = 0; i <= root.count(); ++i) {
        Page leaf{x, root.child(i)};
        for (int k = 0; k < leaf.count(); ++k)
            if (leaf.record(k) == record)
                return leaf.number();
        if (i < root.count() && root.record(i) == record)
            return root.number();
    }
    return "none";
}

struct CheckTest : ::testing::Test {
    TempDir dir;
    Files people = make_people(dir);
};

TEST_F(CheckTest, PassesWhatTheLibraryWrote) {
    Outcome r = tess("check " + people.args());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

TEST_F(CheckTest, FindsEachDamageWithWhereItIs) {
    // Each case damages fresh copies of the files and says which line the
    // check must print.
    struct Case {
        const char *what;
        std::function<std::string(std::string &table, std::string &memo, std::string &index)> damage;
    } cases[] = {
        {"a wrong count in the header",
         [](std::string &t, std::string &, std::string &) {
             put32(t, 4, kPeople + 1);
             return "header: record count 301, but the file holds 300 records";
         }},
        {"a record cut short",
         [](std::string &t, std::string &, std::string &) {
             t.resize(record_at(t, kPeople) + 7);
             return "record 300: cut short, 7 of its " + std::to_string(record_length(t)) + " bytes in the file";
         }},
        {"a bad date",
         [](std::string &t, std::string &, std::string &) {
             t.replace(record_at(t, 7) + kBornAt, 8, "20231345");
             return std::string("record 7: field BORN: not a date: '20231345'");
         }},
        {"a numeric field that is not a number",
         [](std::string &t, std::string &, std::string &) {
             t.replace(record_at(t, 8) + kAgeAt, 3, "1x3");
             return std::string("record 8: field AGE: not a number right-aligned in the field: '1x3'");
         }},
        {"a memo block beyond the file",
         [](std::string &t, std::string &m, std::string &) {
             t.replace(record_at(t, 3) + kNotesAt, 10, "      9999");
             return "record 3: field NOTES: memo block 9999 beyond the end of the memo file (" +
                    std::to_string((m.size() + 511) / 512) + " blocks)";
         }},
        {"a memo text cut off before its end",
         [](std::string &t, std::string &m, std::string &) {
             std::string block = t.substr(record_at(t, kPeople) + kNotesAt, 10);
             m.resize(std::stoul(block) * 512 + 100);
             return "record 300: field NOTES: text at block " + std::to_string(std::stoul(block)) +
                    " not ended by 0x1A 0x1A before the end of the memo file";
         }},
        {"a record whose key changed behind the index",
         [](std::string &t, std::string &, std::string &x) {
             t.replace(record_at(t, 9) + kNameAt, 4, "ZZZZ");
             return "index PEOPLE.NTX page " + page_holding(x, 9) + ": entry for record 9 holds key '" + name_of(9) +
                    "      ', the record's key is 'ZZZZ      '";
         }},
        {"a record appended behind the index (a missing entry)",
         [](std::string &t, std::string &, std::string &) {
             std::string record = t.substr(record_at(t, 1), record_length(t));
             record.replace(kNameAt, 10, "NEW       ");
             t.resize(record_at(t, kPeople + 1));  // over the end-of-file byte
             t += record;
             put32(t, 4, kPeople + 1);
             return std::string("index PEOPLE.NTX: record 301 has no entry (its key 'NEW       ')");
         }},
        {"a key out of order",
         [](std::string &, std::string &, std::string &x) {
             Page root{x, u32(x, 4)};
             Page leaf{x, root.child(0)};
             auto entry = [&](int position) {
                 return "'" + x.substr(leaf.item(position) + 8, 10) + "' (record " +
                        std::to_string(leaf.record(position)) + ")";
             };
             std::string want =
                 "index PEOPLE.NTX page " + leaf.number() + ": key out of order: " + entry(0) + " after " + entry(1);
             // Positions 0 and 1 of the leaf swap their items.
             std::string first = x.substr(leaf.at + 2, 2);
             x.replace(leaf.at + 2, 2, x.substr(leaf.at + 4, 2));
             x.replace(leaf.at + 4, 2, first);
             return want;
         }},
        {"a doubled entry",
         [](std::string &, std::string &, std::string &x) {
             Page root{x, u32(x, 4)};
             Page leaf{x, root.child(0)};
             uint32_t record = leaf.record(1);
             // Position 2 becomes a copy of position 1: record and key.
             x.replace(leaf.item(2) + 4, 14, x.substr(leaf.item(1) + 4, 14));
             return "index PEOPLE.NTX page " + leaf.number() + ": a second entry for record " + std::to_string(record) +
                    " (the first on page " + leaf.number() + ")";
         }},
        {"a record length that disagrees with the fields",
         [](std::string &t, std::string &, std::string &) {
             put16(t, 10, static_cast<uint32_t>(record_length(t) + 1));
             return std::string("header: record length 34, but the fields add up to 33");
         }},
        {"a free list into the tree",
         [](std::string &, std::string &, std::string &x) {
             put32(x, 8, u32(x, 4));  // the first free page: the root
             return "index PEOPLE.NTX page " + std::to_string(u32(x, 4) / 1024) +
                    ": on the free list (after header) and in the tree";
         }},
        {"index header sizes that do not fit a page",
         [](std::string &, std::string &, std::string &x) {
             put16(x, 18, 100);  // the maximum keys per page
             return std::string(
                 "index PEOPLE.NTX header: maximum of 100 keys per page does not fit a page of key size 10");
         }},
        {"a page cycle",
         [](std::string &, std::string &, std::string &x) {
             Page root{x, u32(x, 4)};
             int n = root.count();
             put32(x, root.item(n), static_cast<uint32_t>(root.at));  // the rightmost child: the root itself
             return "index PEOPLE.NTX page " + root.number() + ": child at position " + std::to_string(n) +
                    " leads back to page " + root.number() + ": a cycle";
         }},
    };
    const std::string table = read_file(people.table), memo = read_file(people.memo), index = read_file(people.index);
    ASSERT_FALSE(memo.empty());
    {
        std::string x = index;
        ASSERT_NE(Page({x, u32(x, 4)}).child(0), 0u) << "the index needs an inner root";
    }
    for (const Case &c : cases) {
        TempDir d;
        Files f{d.file("PEOPLE.DBF"), d.file("PEOPLE.dbt"), d.file("PEOPLE.NTX")};
        std::string t = table, m = memo, x = index;
        std::string want = c.damage(t, m, x);
        write_file(f.table, t);
        write_file(f.memo, m);
        write_file(f.index, x);
        Outcome r = tess("check " + f.args());
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(want + "\n"), std::string::npos) << c.what << ": wanted\n" << want << "\ngot\n" << r.out;
    }
}

// A program killed after writing records whose keys were still in its
// cache, in shared use and outside it: the check names the lag in one
// line, and after a reindex the files pass.
TEST_F(CheckTest, NamesAnIndexThatLagsItsTableUntilReindexed) {
    const std::string lag =
        "index PEOPLE.NTX: may lag the table: 1 program began updating it and did not finish; "
        "reindex repairs it\n";
    int records = kPeople;
    for (int shared : {0, 1}) {
        SCOPED_TRACE(shared);
        records += 1 + shared;  // the blank record is in the file only in shared use
        int status = run_child([&] {
            Engine e(16, static_cast<int16_t>(shared), 0);
            if (DBUSEDLL(e.h, people.table.c_str()) || DBUSEINDEXDLL(e.h, people.index.c_str()))
                return 1;
            // Outside shared use the record is written by the next move and
            // its key waits in the cache; in shared use a blank record is
            // written at once and its key goes in with its next write.
            if (DBAPPENDDLL(e.h) || DBREPLACEDLL(e.h, 0, "ZZLAST") || DBAPPENDDLL(e.h))
                return 2;
            kill(getpid(), SIGKILL);
            return 3;
        });
        ASSERT_EQ(status, -1);
        {
            // The table opens; its count catches up with the records in it.
            Engine e;
            ASSERT_EQ(DBUSEDLL(e.h, people.table.c_str()), 0);
            EXPECT_EQ(DBRECCOUNTDLL(e.h), records);
        }
        Outcome r = tess("check " + people.args());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.out, lag);
        ASSERT_EQ(tess("reindex " + people.args()).status, 0);
        r = tess("check " + people.args());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CheckTest, UsageErrorsAndHelp) {
    EXPECT_EQ(tess("check").status, 2);
    EXPECT_EQ(tess("check --bogus " + people.table).status, 2);
    EXPECT_EQ(tess("check " + dir.file("NONE.DBF")).status, 2);
    EXPECT_EQ(tess("check " + people.table + " " + dir.file("NONE.NTX")).status, 2);
    Outcome help = tess("check --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status: 0 when no problem was found, 1 when any was, 2 for a"), std::string::npos)
        << help.out;
    // Names without extension get the default ones, as the engine gives them.
    Outcome bare = tess("check " + dir.file("PEOPLE") + " " + dir.file("PEOPLE"));
    EXPECT_EQ(bare.status, 0) << bare.out;
}

// The stored forms a field of each type may hold.
TEST(CheckFields, StoredFormsByType) {
    struct Case {
        char type;
        std::string bytes;
        bool sound;
    } cases[] = {
        {'N', "   12", true},
        {'N', "  -1.5", true},
        {'N', "     ", true},
        {'N', "*****", true},
        {'N', "  +.5", true},
        {'N', "12   ", false},
        {'N', " 1x3", false},
        {'N', " 1.2.3", false},
        {'N', "   - ", false},
        {'N', std::string(4, '\0'), false},
        {'D', "19991231", true},
        {'D', "20000229", true},
        {'D', "        ", true},
        {'D', "19000229", false},
        {'D', "20231345", false},
        {'D', "2023 101", false},
        {'D', "00000101", false},
        {'L', "T", true},
        {'L', "?", true},
        {'L', " ", true},
        {'L', "n", true},
        {'L', "X", false},
        {'L', std::string(1, '\0'), false},
        {'M', "         5", true},
        {'M', "          ", true},
        {'M', "0000000012", true},
        {'M', std::string(10, '\0'), true},
        {'M', "5         ", false},
        {'M', "     1 2  ", false},
        {'C', std::string("\x01\xFF", 2), true},
        {'R', std::string(8, '\x7F'), true},
    };
    for (const Case &c : cases) {
        std::string what = tess::check::judge_field(c.type, reinterpret_cast<const unsigned char *>(c.bytes.data()),
                                                    static_cast<int>(c.bytes.size()));
        EXPECT_EQ(what.empty(), c.sound) << c.type << " '" << c.bytes << "': " << what;
    }
}

// Thousands of random changes through the exported interface on a table
// with a memo field and three indexes (text, number and date keys), with
// a pack and a memo pack on the way: the check passes after the pack and
// at the end.
TEST(CheckRandomChanges, PassesWhatTheLibraryWroteAfterThousandsOfChanges) {
    TempDir dir;
    const std::string table = dir.file("T.DBF");
    const std::string by_name = dir.file("NAME.NTX"), by_age = dir.file("AGE.NTX"), by_born = dir.file("BORN.NTX");
    const std::string args = table + " " + by_name + " " + by_age + " " + by_born;
    std::mt19937 rng(15);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Engine e;
    const uint16_t h = e.h;
    ASSERT_EQ(DBCREATEDLL(h, table.c_str(), "NAME C 12 AGE N 6 1 BORN D ACTIVE L NOTES M"), 0);
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBINDEXDLL(h, by_name.c_str(), "UPPER(NAME)"), 0);
    ASSERT_EQ(DBINDEXDLL(h, by_age.c_str(), "AGE"), 0);
    ASSERT_EQ(DBINDEXDLL(h, by_born.c_str(), "BORN"), 0);
    ASSERT_EQ(DBUSEINDEXDLL(h, (by_name + " " + by_age + " " + by_born).c_str()), 0);

    auto set_key_field = [&](int field) {
        char text[16] = "";
        switch (field) {
        case 0: std::snprintf(text, sizeof text, "%c%c%d", 'a' + pick(26), 'A' + pick(26), pick(500)); break;
        case 1: std::snprintf(text, sizeof text, "%6.1f", (pick(20000) - 5000) / 10.0); break;
        default:
            if (pick(10))
                std::snprintf(text, sizeof text, "%04d%02d%02d", 1900 + pick(150), 1 + pick(12), 1 + pick(28));
            else
                std::snprintf(text, sizeof text, "        ");  // an empty date
        }
        return DBREPLACEDLL(h, static_cast<int16_t>(field), text);
    };
    auto set_memo = [&]() {
        std::string text(static_cast<size_t>(pick(4) ? pick(1500) : 0), static_cast<char>('a' + pick(26)));
        return DBSETMEMFIELDDLL(h, 4, text.data(), static_cast<int32_t>(text.size()));
    };
    auto go_anywhere = [&]() { return DBGOTODLL(h, 1 + pick(DBRECCOUNTDLL(h))); };

    constexpr int kChanges = 3000;
    for (int op = 0; op < kChanges; ++op) {
        int kind = DBRECCOUNTDLL(h) < 20 ? 0 : pick(100);
        if (kind < 35) {
            ASSERT_EQ(DBAPPENDDLL(h), 0);
            for (int field = 0; field < 3; ++field)
                ASSERT_EQ(set_key_field(field), 0);
            ASSERT_EQ(DBREPLACEDLL(h, 3, pick(2) ? "T" : "F"), 0);
            if (pick(2)) {
                ASSERT_EQ(set_memo(), 0);
            }
        } else if (kind < 60) {
            ASSERT_EQ(go_anywhere(), 0);
            ASSERT_EQ(set_key_field(pick(3)), 0);
        } else if (kind < 72) {
            ASSERT_EQ(go_anywhere(), 0);
            ASSERT_EQ(DBDELETEDLL(h, 1), 0);
        } else if (kind < 77) {
            ASSERT_EQ(go_anywhere(), 0);
            ASSERT_EQ(DBRECALLDLL(h, 1), 0);
        } else {
            ASSERT_EQ(go_anywhere(), 0);
            ASSERT_EQ(set_memo(), 0);
        }
        if (op == kChanges / 2) {
            ASSERT_EQ(DBPACKDLL(h), 0);
            ASSERT_EQ(DBRESETDLL(h), 0);  // everything written, so the files can be judged open
            Outcome r = tess("check " + args);
            EXPECT_EQ(r.status, 0) << "after the pack\n" << r.out;
            EXPECT_EQ(r.out, "");
        }
        if (op == kChanges * 3 / 4) {
            ASSERT_EQ(DBPACKMEMODLL(h), 0);
        }
    }
    ASSERT_GT(DBRECCOUNTDLL(h), 500);
    ASSERT_EQ(DBCLOSEDLL(h), 0);
    Outcome r = tess("check " + args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

}  // namespace
