// Pack and zap: what stays of the table, its indexes rebuilt and sound
// (judged by the independent index checker), exclusive use refused while
// another program has the table, and a pack killed at random moments
// leaving the old table or the packed one, never anything between.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/platform.h"
#include "support/child_processes.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

const std::vector<FieldSpec> kFields = {{"CODE", 'C', 6}, {"QTY", 'N', 5}};
constexpr size_t kHeaderLength = 32 + 2 * 32 + 1;
constexpr size_t kRecordLength = 12;

std::string code_of(int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "R%05d", i);
    return buf;
}

// Records 1 to n; every record whose number deleted_every divides is
// marked deleted (0: none).
std::vector<RecordSpec> numbered(int n, int deleted_every) {
    std::vector<RecordSpec> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({{code_of(i), std::to_string(i % 97)}, deleted_every && i % deleted_every == 0});
    return out;
}

uint32_t header_count(const std::string &bytes) {
    return tess::platform::get32(reinterpret_cast<const unsigned char *>(bytes.data()) + 4);
}

size_t header_length_of(const std::string &bytes) {
    return tess::platform::get16(reinterpret_cast<const unsigned char *>(bytes.data()) + 8);
}
size_t record_length_of(const std::string &bytes) {
    return tess::platform::get16(reinterpret_cast<const unsigned char *>(bytes.data()) + 10);
}

// The records of a table file image, each as stored.
std::vector<std::string> records_of(const std::string &bytes) {
    std::vector<std::string> out;
    uint32_t n = header_count(bytes);
    size_t header = header_length_of(bytes);
    size_t length = record_length_of(bytes);
    for (uint32_t i = 0; i < n && header + (i + 1) * length <= bytes.size(); ++i)
        out.push_back(bytes.substr(header + i * length, length));
    return out;
}

constexpr size_t kMemoBlock = 512;

// The memo text of record i, one block long at most.
std::string text_of(int i) { return "text of " + code_of(i) + std::string(static_cast<size_t>(i % 7) * 60, '+'); }

struct PackZapTest : ::testing::Test {
    TempDir dir;
    std::string table = dir.file("stock.dbf");
    std::string code_index = dir.file("code.ntx");
    std::string qty_index = dir.file("qty.ntx");
    std::string index_list() const { return code_index + " " + qty_index; }

    std::string memo = dir.file("stock.dbt");

    // The table with its two indexes built, written again from scratch;
    // with_memo: a memo field too, record i's text at block i.
    void make(int n, int deleted_every, bool with_memo = false) {
        if (with_memo) {
            std::vector<RecordSpec> records = numbered(n, deleted_every);
            std::string texts(kMemoBlock * static_cast<size_t>(n + 1), '\0');
            tess::platform::put32(reinterpret_cast<unsigned char *>(texts.data()), static_cast<uint32_t>(n + 1));
            for (int i = 1; i <= n; ++i) {
                records[static_cast<size_t>(i - 1)].values.push_back(std::to_string(i));
                texts.replace(kMemoBlock * static_cast<size_t>(i), text_of(i).size() + 2, text_of(i) + "\x1A\x1A");
            }
            std::vector<FieldSpec> fields = kFields;
            fields.push_back({"NOTE", 'M', 10});
            write_table(table, fields, records, 0x83);
            write_file(memo, texts);
        } else {
            write_table(table, kFields, numbered(n, deleted_every));
        }
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        ASSERT_EQ(DBINDEXDLL(engine.h, code_index.c_str(), "CODE"), 0);
        ASSERT_EQ(DBINDEXDLL(engine.h, qty_index.c_str(), "STR(QTY, 5) + CODE"), 0);
    }

    void kill_at_random_moments(const std::function<int16_t(uint16_t)> &op);

    // Both indexes are sound and hold exactly one entry per record of the
    // table file, with that record's key.
    void expect_indexes_match() {
        std::vector<std::string> records = records_of(read_file(table));
        NtxCheck code = check_ntx(code_index);
        NtxCheck qty = check_ntx(qty_index);
        EXPECT_EQ(code.error, "");
        EXPECT_EQ(qty.error, "");
        ASSERT_EQ(code.entries.size(), records.size());
        ASSERT_EQ(qty.entries.size(), records.size());
        std::set<uint32_t> seen;
        for (const NtxEntry &e : code.entries) {
            ASSERT_GE(e.record, 1u);
            ASSERT_LE(e.record, records.size());
            EXPECT_EQ(e.key, records[e.record - 1].substr(1, 6));
            seen.insert(e.record);
        }
        EXPECT_EQ(seen.size(), records.size());
        for (const NtxEntry &e : qty.entries)
            EXPECT_EQ(e.key, records[e.record - 1].substr(7, 5) + records[e.record - 1].substr(1, 6));
    }
};

TEST_F(PackZapTest, PackKeepsTheUndeletedRecordsInOrderAndRebuildsTheIndexes) {
    make(50, 3);
    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBUSEINDEXDLL(h, index_list().c_str()), 0);
    ASSERT_EQ(DBSETORDERDLL(h, 1), 0);
    ASSERT_EQ(DBGOTODLL(h, 20), 0);
    ASSERT_EQ(DBPACKDLL(h), 0);

    std::vector<std::string> want;
    for (const RecordSpec &r : numbered(50, 3))
        if (!r.deleted)
            want.push_back(" " + r.values[0] + std::string(5 - r.values[1].size(), ' ') + r.values[1]);
    std::string bytes = read_file(table);
    EXPECT_EQ(records_of(bytes), want);
    EXPECT_EQ(bytes.size(), kHeaderLength + want.size() * kRecordLength + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_FALSE(tess::platform::file_exists(dir.file("stock.$$$")));

    // The same index list and order, positioned on the first record.
    EXPECT_EQ(DBRECCOUNTDLL(h), static_cast<int32_t>(want.size()));
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 2);
    EXPECT_EQ(DBGETORDERDLL(h), 1);
    EXPECT_EQ(DBRECNODLL(h), 1);
    EXPECT_EQ(field_text(h, 0), "R00001");
    expect_indexes_match();
}

TEST_F(PackZapTest, PackWithEveryRecordDeletedLeavesTheHeaderAndEndMark) {
    make(10, 1);
    std::string header = read_file(table).substr(0, kHeaderLength);
    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBUSEINDEXDLL(h, index_list().c_str()), 0);
    ASSERT_EQ(DBPACKDLL(h), 0);
    std::string bytes = read_file(table);
    header.replace(4, 4, std::string(4, '\0'));
    EXPECT_EQ(bytes, header + "\x1A");
    EXPECT_EQ(DBRECCOUNTDLL(h), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    expect_indexes_match();
}

TEST_F(PackZapTest, ZapKeepsStructureAndIndexListWithEveryIndexEmpty) {
    std::string memo_table = dir.file("notes.dbf");
    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBCREATEDLL(h, memo_table.c_str(), "CODE C 6 QTY N 5 NOTE M"), 0);
    ASSERT_EQ(DBUSEDLL(h, memo_table.c_str()), 0);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, code_of(i).c_str()), 0);
        std::string text(600, static_cast<char>('a' + i));
        ASSERT_EQ(DBSETMEMFIELDDLL(h, 2, text.c_str(), static_cast<int32_t>(text.size())), 0);
    }
    ASSERT_EQ(DBINDEXDLL(h, code_index.c_str(), "CODE"), 0);
    ASSERT_EQ(DBUSEINDEXDLL(h, code_index.c_str()), 0);
    std::string header = read_file(memo_table).substr(0, 32 + 3 * 32 + 1);
    ASSERT_GT(read_file(dir.file("notes.dbt")).size(), 513u);

    ASSERT_EQ(DBZAPDLL(h), 0);
    EXPECT_EQ(DBRECCOUNTDLL(h), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    EXPECT_EQ(DBFIELDCOUNTDLL(h), 3);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 1);
    header.replace(4, 4, std::string(4, '\0'));
    EXPECT_EQ(read_file(memo_table), header);
    NtxCheck c = check_ntx(code_index);
    EXPECT_EQ(c.error, "");
    EXPECT_TRUE(c.entries.empty());
    EXPECT_EQ(read_file(dir.file("notes.dbt")).size(), 513u);

    // The area goes on working: a new record with a memo text.
    ASSERT_EQ(DBAPPENDDLL(h), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "NEW"), 0);
    ASSERT_EQ(DBSETMEMFIELDDLL(h, 2, "memo", 4), 0);
    ASSERT_EQ(DBTOPDLL(h), 0);
    EXPECT_EQ(field_text(h, 0), "NEW   ");
    c = check_ntx(code_index);
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].record, 1u);
}

TEST_F(PackZapTest, ExclusiveUseIsRefusedWhileAnotherProgramHasTheTable) {
    make(6, 2);
    std::string before = read_file(table);
    Line opened;
    Line finish;
    pid_t child = start_child([&] {
        Engine other(4, 1, 0);  // shared
        if (DBUSEDLL(other.h, table.c_str()))
            return 1;
        opened.send('o');
        return finish.receive() == 'f' ? 0 : 2;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(opened.receive(), 'o');
    {
        Engine engine(4, 1, 0);
        uint16_t h = engine.h;
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
        ASSERT_EQ(DBUSEINDEXDLL(h, index_list().c_str()), 0);
        EXPECT_EQ(DBPACKDLL(h), 204);
        EXPECT_EQ(DBZAPDLL(h), 204);
        EXPECT_EQ(read_file(table), before);
        // The area still has its table in shared use.
        EXPECT_EQ(DBRECCOUNTDLL(h), 6);
        ASSERT_EQ(DBGOTODLL(h, 3), 0);
        EXPECT_EQ(field_text(h, 0), code_of(3));

        finish.send('f');
        EXPECT_EQ(wait_child(child, 10), 0);
        // With the other program gone, the table can be had.
        ASSERT_EQ(DBPACKDLL(h), 0);
        EXPECT_EQ(DBRECCOUNTDLL(h), 3);
    }
    // Opened again in shared use: a second program can use it at once.
    EXPECT_EQ(run_child([&] {
                  Engine other(4, 1, 0);
                  return DBUSEDLL(other.h, table.c_str());
              }),
              0);
    expect_indexes_match();
}

// Children running op (pack or restructure) on a table with two indexes
// are killed at random moments; every time the table left behind opens,
// its header's count matches the file, and its records are exactly the
// old ones or exactly those of a run that was not interrupted.
void PackZapTest::kill_at_random_moments(const std::function<int16_t(uint16_t)> &op) {
    constexpr int kRecords = 20000;
    make(kRecords, 3, true);
    std::string original = read_file(table);
    std::string original_memo = read_file(memo);
    std::string original_code = read_file(code_index);
    std::string original_qty = read_file(qty_index);
    std::vector<std::string> old_records = records_of(original);

    auto run = [&] {
        return start_child([&] {
            Engine engine;
            if (DBUSEDLL(engine.h, table.c_str()) || DBUSEINDEXDLL(engine.h, index_list().c_str()))
                return 1;
            int16_t rc = op(engine.h);
            return rc ? (rc % 250) + 1 : 0;
        });
    };
    auto restore = [&] {
        write_file(table, original);
        write_file(memo, original_memo);
        write_file(code_index, original_code);
        write_file(qty_index, original_qty);
    };
    // One whole run: its result, and how long it takes here, to spread
    // the kills over it.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_child(run(), 30), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::vector<std::string> finished = records_of(read_file(table));
    ASSERT_NE(finished, old_records);

    std::mt19937 random(20240611);
    // Biased towards the start, where the records are copied and the
    // work file renamed; the rest of the time goes to the indexes.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto moment = [&] {
        double u = unit(random);
        return static_cast<useconds_t>(static_cast<double>(whole.count()) * u * u * u);
    };
    int old_seen = 0;
    int finished_seen = 0;
    for (int kill_number = 0; kill_number < 24; ++kill_number) {
        SCOPED_TRACE(kill_number);
        restore();
        pid_t child = run();
        ASSERT_GT(child, 0);
        usleep(moment());
        kill(child, SIGKILL);
        wait_child(child, 10);

        std::string bytes = read_file(table);
        ASSERT_GE(bytes.size(), 32u);
        uint32_t count = header_count(bytes);
        EXPECT_EQ((bytes.size() - header_length_of(bytes)) / record_length_of(bytes), count);
        std::vector<std::string> records = records_of(bytes);
        if (records == old_records)
            ++old_seen;
        else if (records == finished)
            ++finished_seen;
        else
            ADD_FAILURE() << "records neither the old nor the finished set: " << records.size();
        Engine engine;
        ASSERT_EQ(DBUSEDLL(engine.h, table.c_str()), 0);
        EXPECT_EQ(DBRECCOUNTDLL(engine.h), static_cast<int32_t>(count));
        // Every record reads its own memo text whole, whichever set it is.
        int16_t note = DBFIELDDLL(engine.h, "NOTE");
        ASSERT_GE(note, 0);
        char text[kMemoBlock];
        for (uint32_t r = 1; r <= count; ++r) {
            ASSERT_EQ(DBGOTODLL(engine.h, static_cast<int32_t>(r)), 0);
            int i = std::stoi(records[r - 1].substr(2, 5));
            ASSERT_EQ(DBGETFIELDDLL(engine.h, note, text, sizeof text), static_cast<int16_t>(text_of(i).size()));
            ASSERT_EQ(text, text_of(i)) << "record " << r;
        }
    }
    // The moments reach both sides of the rename.
    EXPECT_GT(old_seen, 0) << "a whole run took " << whole.count() << " us";
    EXPECT_GT(finished_seen, 0) << "a whole run took " << whole.count() << " us";
}

TEST_F(PackZapTest, APackKilledAtAnyMomentLeavesTheOldOrThePackedTable) {
    kill_at_random_moments([](uint16_t h) { return DBPACKDLL(h); });
}

TEST_F(PackZapTest, ARestructureKilledAtAnyMomentLeavesTheOldOrTheNewTable) {
    kill_at_random_moments([](uint16_t h) { return DBMODIFYSTRUCTDLL(h, "CODE C 8 QTY N 7 2 NOTE M"); });
}

}  // namespace
