// A whole small data job done by scripts alone: two tables opened with
// aliases and their indexes, related, walked, counted and summed with
// conditions, changed, records deleted and recalled, packed; afterwards
// the files are judged without the engine: every index holds exactly the
// table's records, in key order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "language/run_fixture.h"
#include "language/table_fixture.h"
#include "platform/byte_order.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/table_builder.h"
#include "tessdb.h"

namespace tess::test {
namespace {

struct StoredRecord {
    bool deleted;
    std::string bytes;  // the fields, as stored
};

// The records of a table file.
std::vector<StoredRecord> stored_records(const std::string &path) {
    std::string file = read_file(path);
    const auto *p = reinterpret_cast<const unsigned char *>(file.data());
    if (file.size() < 12)
        return {};
    uint32_t count = platform::get32(p + 4);
    size_t header = platform::get16(p + 8), length = platform::get16(p + 10);
    std::vector<StoredRecord> out;
    for (uint32_t i = 0; i < count && header + (i + 1) * length <= file.size(); ++i)
        out.push_back({file[header + i * length] == '*', file.substr(header + i * length + 1, length - 1)});
    return out;
}

// The index at path holds one entry for each record, whose key is the
// record's bytes [offset, offset + size), in ascending key order.
void expect_index_of(const std::string &path, const std::vector<StoredRecord> &records, size_t offset, size_t size) {
    NtxCheck c = check_ntx(path);
    ASSERT_EQ(c.error, "") << path;
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (size_t i = 0; i < records.size(); ++i)
        expected.emplace_back(records[i].bytes.substr(offset, size), static_cast<uint32_t>(i + 1));
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const NtxEntry &e : c.entries)
        got.emplace_back(e.key, e.record);
    EXPECT_EQ(got, expected) << path;
}

class TableJob : public RunTest {
protected:
    TempDir dir;

    Value step(std::string text) {
        for (size_t at; (at = text.find("%D")) != std::string::npos;)
            text.replace(at, 2, dir.path());
        Value v = run(text);
        EXPECT_EQ(v.code, 0) << text << ": " << v.message;
        EXPECT_EQ(DBGETRESULTDLL(engine), 0) << text << ": " << last_message();
        return v;
    }

    // The file of the directory named name ignoring case (the scripts'
    // names are upper-cased), or empty.
    std::string found(const std::string &name) const { return file_ignoring_case(dir, name); }
};

TEST_F(TableJob, AScriptDoesAWholeJob) {
    // Client names are keyed by text, orders by their client's name, so
    // that the checker compares key bytes exactly.
    write_rows(dir.file("client.dbf"), {{"CNAME", 'C', 8}, {"CITY", 'C', 6}, {"AMOUNT", 'N', 8, 2}},
               {{"SMITH", "ROME", "50.00"},
                {"JONES", "OSLO", "150.00"},
                {"BROWN", "PARIS", "250.50"},
                {"ADAMS", "OSLO", "80.00"},
                {"MILLER", "ROME", "120.00"}});
    write_rows(dir.file("orders.dbf"), {{"CNAME", 'C', 8}, {"ITEM", 'C', 6}, {"QTY", 'N', 4}},
               {{"BROWN", "BOLT", "10"}, {"SMITH", "NUT", "5"}, {"MILLER", "SCREW", "7"}, {"ADAMS", "NAIL", "2"}});

    // The indexes, built by the scripts.
    step("{USE('%D/client'); INDEX('%D/cl_name', 'CNAME'); INDEX('%D/cl_city', 'CNAME + CITY'); USE()}");
    step("{SELECT(2); USE('%D/orders'); INDEX('%D/or_item', 'ITEM'); USE(); SELECT(1)}");

    // Opened with aliases and their indexes.
    step("{SELECT(1); USE('%D/client', 'C', '%D/cl_name %D/cl_city'); SELECT(2); USE('%D/orders', 'O', '%D/or_item')}");
    EXPECT_EQ(step("C").text, "1");
    EXPECT_EQ(step("O").text, "2");

    // Counts and sums with conditions.
    EXPECT_EQ(step("COUNT(C, 'AMOUNT > 100')").text, "3");
    EXPECT_EQ(step("SUM(C->AMOUNT, 'CITY = \"ROME\"')").text, "170");
    EXPECT_EQ(DBAREADLL(engine), 1) << "every command selected the orders back";

    // The orders drive the clients by name (which restricts the clients
    // to the order's client); the parent walked in item order, the
    // child's fields read through the relation, and summed over a
    // condition on the child.
    step("SETRELATION('CNAME', C)");
    EXPECT_EQ(step("{TOP(); T := ''; WHILE(!EOF()) {T := T + TRIM(C->CITY) + ' '; SKIP(1)}; T}").text,
              "PARIS OSLO ROME ROME ");
    EXPECT_EQ(step("SUM(O->QTY, 'C->AMOUNT > 100')").text, "17");
    EXPECT_EQ(step("{SEEK('NAIL'); COUNT(C)}").text, "1") << "the clients of the current order";
    step("{SETRELATION('', C); SETRANGE(C, '', '')}");
    EXPECT_EQ(step("COUNT(C)").text, "5");

    // Changes: a key of both client indexes, an amount, and a new order.
    step("{SELECT(C); IF(!SEEK('ADAMS')) {CNAME := 'ANDREWS'; AMOUNT := AMOUNT + 1}}");
    step("{SELECT(O); GOTO(4); CNAME := 'ANDREWS'; INSERTRECORD(); ITEM := 'GLUE'; QTY := 3}");
    EXPECT_EQ(step("SUM(C->AMOUNT, 'CNAME = \"ANDREWS\"')").text, "81");
    EXPECT_EQ(step("{SELECT(C); SEEK('ANDREWS'); RECNO()}").text, "4");

    // Deleted and recalled records, then both tables packed.
    step(
        "{SELECT(C); SEEK('JONES'); DELETERECORD(); SEEK('BROWN'); DELETERECORD(); RECALLRECORD();"
        " SELECT(O); SEEK('NUT'); DELETERECORD()}");
    EXPECT_EQ(step("{SELECT(C); PACK(); N := RECCOUNT(); SELECT(O); PACK(); N * 10 + RECCOUNT()}").text, "44");
    EXPECT_EQ(step("COUNT(C, 'AMOUNT > 100')").text, "2");
    step("{SELECT(C); USE(); SELECT(O); USE()}");

    std::vector<StoredRecord> clients = stored_records(dir.file("client.dbf"));
    std::vector<StoredRecord> orders = stored_records(dir.file("orders.dbf"));
    ASSERT_EQ(clients.size(), 4u);
    ASSERT_EQ(orders.size(), 4u);
    for (const StoredRecord &r : clients)
        EXPECT_FALSE(r.deleted);
    EXPECT_EQ(clients[1].bytes, std::string("BROWN   ") + "PARIS " + "  250.50") << "recalled, kept";
    EXPECT_EQ(clients[2].bytes, std::string("ANDREWS ") + "OSLO  " + "   81.00");
    EXPECT_EQ(orders[2].bytes, std::string("ANDREWS ") + "NAIL  " + "   2");
    EXPECT_EQ(orders[3].bytes, std::string("ANDREWS ") + "GLUE  " + "   3");
    expect_index_of(found("cl_name.ntx"), clients, 0, 8);
    expect_index_of(found("cl_city.ntx"), clients, 0, 14);
    expect_index_of(found("or_item.ntx"), orders, 8, 6);
}

}  // namespace
}  // namespace tess::test
