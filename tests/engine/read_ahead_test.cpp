// Sequential walks of a table opened exclusively read whole runs of
// records at once: every record still comes out as stored, across the
// runs' ends, and a change written anywhere in the table is what the next
// read of that record finds.
#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

const std::vector<FieldSpec> kFields = {{"NAME", 'C', 6}};

// Enough records of 7 bytes for several runs.
constexpr int kRecords = 30000;

std::string name_of(int n) {
    std::string digits = std::to_string(n);
    return "r" + std::string(5 - digits.size(), '0') + digits;
}

struct ReadAhead : ::testing::Test {
    TempDir dir;
    Engine engine{16, 0, 1};
    uint16_t h = engine.h;
    void SetUp() override {
        std::vector<RecordSpec> recs;
        for (int i = 1; i <= kRecords; ++i)
            recs.push_back(RecordSpec{{name_of(i)}});
        write_table(dir.file("RA.DBF"), kFields, recs);
        ASSERT_EQ(DBUSEDLL(h, dir.file("RA.DBF").c_str()), 0);
    }
};

TEST_F(ReadAhead, AWalkReadsEveryRecordAsStored) {
    int n = 0;
    for (DBTOPDLL(h); !DBEOFDLL(h); DBSKIPDLL(h, 1)) {
        ++n;
        ASSERT_EQ(DBRECNODLL(h), n);
        ASSERT_EQ(field_text(h, 0), name_of(n));
    }
    EXPECT_EQ(n, kRecords);
    // And backwards, which reads one record at a time.
    for (DBBOTTOMDLL(h); !DBBOFDLL(h); DBSKIPDLL(h, -1)) {
        ASSERT_EQ(field_text(h, 0), name_of(n));
        --n;
    }
    EXPECT_EQ(n, 0);
}

TEST_F(ReadAhead, WritesAheadOfTheWalkAreRead) {
    // The walk has read ahead past record 40 when records 40 and the new
    // last one are written; going on, it finds both as written.
    ASSERT_EQ(DBTOPDLL(h), 0);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    ASSERT_EQ(DBGOTODLL(h, 40), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "CHANGE"), 0);
    ASSERT_EQ(DBAPPENDDLL(h), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "ADDED"), 0);
    ASSERT_EQ(DBGOTODLL(h, 11), 0);
    for (int n = 11; n < 40; ++n)
        ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 40);
    EXPECT_EQ(field_text(h, 0), "CHANGE");
    ASSERT_EQ(DBGOTODLL(h, kRecords - 2), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), kRecords + 1);
    EXPECT_EQ(field_text(h, 0), "ADDED ");
}

TEST_F(ReadAhead, AZappedTableIsReadFromTheFile) {
    // The run read before the table was emptied and filled again holds
    // none of its records.
    ASSERT_EQ(DBTOPDLL(h), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    ASSERT_EQ(DBZAPDLL(h), 0);
    for (const char *name : {"A", "B", "C"}) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, name), 0);
    }
    std::string seen;
    for (DBTOPDLL(h); !DBEOFDLL(h); DBSKIPDLL(h, 1))
        seen += field_text(h, 0).substr(0, 1);
    EXPECT_EQ(seen, "ABC");
}

}  // namespace
