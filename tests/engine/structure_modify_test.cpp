// Restructuring: the field conversion rules as a table, and a table given
// a new structure with its records, memo texts and indexes.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/memo.h"
#include "engine/structure.h"
#include "platform/byte_order.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;
using tess::engine::Conversion;
using tess::engine::FieldDef;

namespace {

// Packs the eight bytes of the double's bit pattern, low byte first, so that the table below can
// give an R field as a string. The length is passed to the string because zero bytes are common:
// 2.5 becomes 00 00 00 00 00 00 04 40 in hex.
std::string real_bytes(double v) {
    unsigned char b[8];
    tess::platform::put_le<uint64_t>(b, std::bit_cast<uint64_t>(v));
    return std::string(reinterpret_cast<char *>(b), 8);
}

TEST(FieldConversion, EachRuleOfTheTable) {
    // When has_old is false, from is ignored and choose_conversion gets a null pointer, which
    // stands for a field that the old structure lacks. new_value is the whole new field, padding
    // included, so alignment and trailing spaces are checked as well.
    struct Case {
        FieldDef to;
        bool has_old;
        FieldDef from;
        std::string old_value;
        Conversion conversion;
        std::string new_value;
    } cases[] = {
        {{"A", 'C', 5, 0}, false, {}, "", Conversion::None, "     "},
        {{"A", 'C', 5, 0}, true, {"A", 'C', 5, 0}, "abcde", Conversion::Copy, "abcde"},
        {{"A", 'N', 6, 2}, true, {"A", 'N', 6, 2}, " 12.50", Conversion::Copy, " 12.50"},
        {{"A", 'C', 8, 0}, true, {"A", 'R', 8, 0}, real_bytes(2.5), Conversion::RealToText, "       2"},
        {{"A", 'N', 7, 2}, true, {"A", 'R', 8, 0}, real_bytes(-2.5), Conversion::RealToText, "  -2.50"},
        {{"A", 'N', 10, 3}, true, {"A", 'N', 8, 2}, "   12.25", Conversion::TextToNumber, "    12.250"},
        {{"A", 'N', 4, 0}, true, {"A", 'C', 6, 0}, "  42  ", Conversion::TextToNumber, "  42"},
        {{"A", 'R', 8, 0}, true, {"A", 'N', 6, 2}, " -1.25", Conversion::TextToReal, real_bytes(-1.25)},
        {{"A", 'M', 10, 0}, true, {"A", 'C', 10, 0}, "       123", Conversion::None, "          "},
        {{"A", 'C', 3, 0}, true, {"A", 'C', 6, 0}, "abcdef", Conversion::Copy, "abc"},
        {{"A", 'C', 8, 0}, true, {"A", 'N', 6, 2}, " 12.50", Conversion::Copy, " 12.50  "},
        {{"A", 'D', 8, 0}, true, {"A", 'C', 10, 0}, "20240229xy", Conversion::Copy, "20240229"},
        {{"A", 'L', 1, 0}, true, {"A", 'C', 3, 0}, "T  ", Conversion::Copy, "T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.to.type) + " from " + (c.has_old ? std::string(1, c.from.type) : "none") + " " +
                     c.old_value);
        Conversion got = tess::engine::choose_conversion(c.to, c.has_old ? &c.from : nullptr);
        ASSERT_EQ(got, c.conversion);
        tess::engine::FieldPlan plan;
        // Offset 1, because byte 0 of a record is its deletion mark; the strings built below start
        // with one extra space for it.
        plan.old_offset = 1;
        plan.new_offset = 1;
        plan.old_length = c.from.length;
        // The smaller of both lengths keeps a copy inside both fields: C 6 to C 3 copies 3 bytes
        // and gives "abc", while N 6 to C 8 copies 6 and leaves two spaces behind " 12.50".
        plan.copy = std::min(c.from.length, c.to.length);
        plan.new_length = c.to.length;
        plan.new_decimals = c.to.decimals;
        plan.conversion = got;
        std::string old_record = " " + c.old_value;
        // Filled with spaces beforehand, so bytes that the conversion does not write read as
        // blank. The cases with Conversion::None expect a wholly blank field.
        std::string new_record(1u + c.to.length, ' ');
        tess::engine::convert_field(plan, old_record.data(), new_record.data());
        EXPECT_EQ(new_record.substr(1), c.new_value);
    }
}

// The memo text of field i of the current record.
std::string memo_text(uint16_t h, int field) {
    // Goes from the handle to the instance and its current area, since read_memo_text works on
    // those. A negative result becomes a marker text, so a failed read cannot pass for an empty
    // memo. The field number is not checked here and must be valid.
    tess::engine::Instance *in = tess::engine::instance_of(h);
    tess::engine::Area *a = tess::engine::current_area(in);
    char buf[4096];
    long n = tess::engine::read_memo_text(in, a, a->fields[static_cast<size_t>(field)], buf, sizeof buf);
    return n < 0 ? std::string("<unreadable>") : std::string(buf, static_cast<size_t>(n));
}

struct RestructureTest : ::testing::Test {
    TempDir dir;
    Engine engine;
    // Members are built in the order they are declared, so engine has to stand before h and dir
    // before the two paths.
    uint16_t h = engine.h;
    std::string table = dir.file("people.dbf");
    std::string index = dir.file("code.ntx");

    // Four people, the third marked deleted, each with two memo texts;
    // an index on CODE attached.
    void make() {
        // ASSERT macros return from the function they stand in, so this helper has to stay void.
        ASSERT_EQ(DBCREATEDLL(h, table.c_str(), "NAME C 20 AMOUNT N 8 2 CODE C 6 NOTE M OLDNOTE M"), 0);
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
        // The codes are right-aligned to six places, so they sort alike as text and as numbers:
        // 100, 200, 300, 400, which is record 2, 4, 1, 3.
        const char *rows[][3] = {
            {"Alice Liddell", "12.25", "   300"},
            {"Bob", "-3.5", "   100"},
            {"Carol Ann Smithers", "0", "   400"},
            {"Dan", "99999.99", "   200"},
        };
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(DBAPPENDDLL(h), 0);
            for (int16_t f = 0; f < 3; ++f)
                ASSERT_EQ(DBREPLACEDLL(h, f, rows[i][f]), 0);
            // Each note is 300 dots longer than the one before. The last has 11 + 900 = 911 bytes,
            // more than one 512-byte memo block, so copying a single block per memo would not be
            // enough.
            std::string note = "note of " + std::string(rows[i][0]) + std::string(static_cast<size_t>(i) * 300, '.');
            ASSERT_EQ(DBSETMEMFIELDDLL(h, 3, note.c_str(), static_cast<int32_t>(note.size())), 0);
            ASSERT_EQ(DBSETMEMFIELDDLL(h, 4, "dropped", 7), 0);
        }
        ASSERT_EQ(DBGOTODLL(h, 3), 0);
        ASSERT_EQ(DBDELETEDLL(h, 1), 0);
        ASSERT_EQ(DBINDEXDLL(h, index.c_str(), "CODE"), 0);
    }
};

TEST_F(RestructureTest, FieldsAreConvertedAndRecordsKeptInPlace) {
    make();
    // NAME cut to 10, AMOUNT to N 10,3, CODE to a number, FULL new (the
    // renamed field), one memo kept and one dropped.
    ASSERT_EQ(DBMODIFYSTRUCTDLL(h, "FULL C 20 NAME C 10 AMOUNT N 10 3 CODE N 6 NOTE M"), 0);
    ASSERT_EQ(DBFIELDCOUNTDLL(h), 5);
    EXPECT_EQ(DBRECCOUNTDLL(h), 4);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 1);
    struct Want {
        const char *name, *amount, *code, *note;
    } want[] = {
        {"Alice Lidd", "    12.250", "   300", "note of Alice Liddell"},
        {"Bob       ", "    -3.500", "   100", "note of Bob"},
        {"Carol Ann ", "     0.000", "   400", "note of Carol Ann Smithers"},
        {"Dan       ", " 99999.990", "   200", "note of Dan"},
    };
    DBSETORDERDLL(h, -1);
    for (int32_t r = 1; r <= 4; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(DBGOTODLL(h, r), 0);
        const Want &w = want[r - 1];
        EXPECT_EQ(DBDELETEDDLL(h), 0);
        // Old and new fields are matched by name. FULL has no namesake in the old table, so it
        // starts blank.
        EXPECT_EQ(field_text(h, 0), std::string(20, ' '));
        EXPECT_EQ(field_text(h, 1), w.name);
        EXPECT_EQ(field_text(h, 2), w.amount);
        EXPECT_EQ(field_text(h, 3), w.code);
        std::string note = memo_text(h, 4);
        EXPECT_EQ(note.substr(0, std::strlen(w.note)), w.note);
        // The start of the text was compared above; the size shows that the dots came along too.
        // For record 4 it is 11 + 3 * 300 = 911.
        EXPECT_EQ(note.size(), std::strlen(w.note) + static_cast<size_t>(r - 1) * 300);
    }
    // The index was rebuilt on the new CODE field, numbers now.
    NtxCheck c = check_ntx(index);
    EXPECT_EQ(c.error, "");
    ASSERT_EQ(c.entries.size(), 4u);
    // The lowest code, 100, belongs to record 2 and the highest, 400, to record 3. These are the
    // record numbers from before the change, so the records were not reordered.
    EXPECT_EQ(c.entries[0].record, 2u);
    EXPECT_EQ(c.entries[3].record, 3u);
    // The work file must not be left behind after a successful call.
    EXPECT_FALSE(tess::platform::file_exists(dir.file("people.$$$")));

    // And back: the number becomes text again, the memo file goes with
    // the last memo field.
    ASSERT_EQ(DBMODIFYSTRUCTDLL(h, "NAME C 10 CODE C 6"), 0);
    ASSERT_EQ(DBGOTODLL(h, 4), 0);
    EXPECT_EQ(field_text(h, 0), "Dan       ");
    EXPECT_EQ(field_text(h, 1), "   200");
    EXPECT_FALSE(tess::platform::file_exists(dir.file("people.dbt")));
    // Version byte 0x03 marks a table without a memo file; with a memo field it would be 0x83.
    EXPECT_EQ(static_cast<unsigned char>(read_file(table)[0]), 0x03);
    EXPECT_EQ(check_ntx(index).error, "");

    // A memo field again: a new empty memo file for it.
    ASSERT_EQ(DBMODIFYSTRUCTDLL(h, "NAME C 10 CODE C 6 NOTE M"), 0);
    EXPECT_EQ(read_file(dir.file("people.dbt")).size(), 513u);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(memo_text(h, 2), "");
    ASSERT_EQ(DBSETMEMFIELDDLL(h, 2, "fresh", 5), 0);
    // Going to another record and back makes the memo be looked up from a record that was fetched
    // again, not from what the write left behind.
    ASSERT_EQ(DBGOTODLL(h, 2), 0);
    ASSERT_EQ(DBGOTODLL(h, 1), 0);
    EXPECT_EQ(memo_text(h, 2), "fresh");
}

TEST_F(RestructureTest, FailuresLeaveTheTableAsItWas) {
    make();
    // Whole files are compared later, so a change to the header or to the memo file would show as
    // well as one to the records.
    std::string before = read_file(table);
    std::string memo_before = read_file(dir.file("people.dbt"));
    // Four decimals and the point fill all five places, leaving none for a digit before the point.
    EXPECT_EQ(DBMODIFYSTRUCTDLL(h, "NAME C 10 AMOUNT N 5 4"), 52);
    EXPECT_EQ(DBMODIFYSTRUCTDLL(h, ""), 48);
    EXPECT_EQ(read_file(table), before);
    EXPECT_EQ(read_file(dir.file("people.dbt")), memo_before);
    EXPECT_EQ(DBRECCOUNTDLL(h), 4);
    EXPECT_EQ(DBFIELDCOUNTDLL(h), 5);

    // Every other area taken: no area for the work table, nothing changed.
    Engine small(1);
    ASSERT_EQ(DBUSEDLL(small.h, dir.file("other.dbf").c_str()), 56);
    write_rows(dir.file("other.dbf"), {{"A", 'C', 2}}, {{"x"}});
    ASSERT_EQ(DBUSEDLL(small.h, dir.file("other.dbf").c_str()), 0);
    // The single area of this engine holds the table itself.
    EXPECT_EQ(DBMODIFYSTRUCTDLL(small.h, "A C 4"), 98);
    EXPECT_EQ(field_text(small.h, 0), "x ");
}

// The waiting cursor shows for the whole call, and goes again however it
// ends.
std::vector<int> cursor_calls;
void record_cursor(int on) { cursor_calls.push_back(on); }

TEST_F(RestructureTest, TheWaitingCursorShowsForTheWholeCall) {
    make();
    // The members are filled by position, and the cursor function is the last of eight.
    const TessUiServices cursor = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, record_cursor};
    const TessUiServices *previous = TESSSETUIDLL(&cursor);
    cursor_calls.clear();
    // A refused description comes first, so the cursor is checked on the error path as well as on
    // success. Exactly one 1 and one 0 are accepted, so steps inside the call must not switch it
    // again.
    EXPECT_EQ(DBMODIFYSTRUCTDLL(h, "NAME C 10 AMOUNT N 5 4"), 52);
    EXPECT_EQ(cursor_calls, (std::vector<int>{1, 0}));
    cursor_calls.clear();
    EXPECT_EQ(DBMODIFYSTRUCTDLL(h, "NAME C 12 AMOUNT N 8 2 CODE C 6 NOTE M"), 0);
    EXPECT_EQ(cursor_calls, (std::vector<int>{1, 0}));
    // The structure is local to this test, so the earlier services go back before it ends. The
    // checks above are EXPECT, not ASSERT, so this line is reached even when they fail.
    TESSSETUIDLL(previous);
}

}  // namespace
