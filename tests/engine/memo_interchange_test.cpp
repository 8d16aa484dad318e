// Memo texts exchanged with python3-dbf, a dBASE III library nobody here
// wrote: what it writes reads back here byte for byte, and what is written
// here (new texts, texts replaced in place, texts that outgrew their
// blocks, emptied fields) reads back there byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// Zero-based field number: ID is field 0 and NOTES field 1 in the tables both scripts create.
constexpr int16_t kNotes = 1;

// Gives two lowercase digits per byte, the form Python's bytes.hex() writes and bytes.fromhex()
// reads, so 0xE9 becomes "e9". The loop variable is unsigned because a negative char shifted right
// would index before the digits.
std::string hex(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A text of length characters that shows where a piece went missing:
// lines numbered through, with a character of code page 1252 in each.
std::string sample(size_t length, char tag) {
    std::string out;
    for (int line = 0; out.size() < length; ++line)
        out += std::string(1, tag) + std::to_string(line) + " caf\xE9 text\r\n";
    out.resize(length);
    return out;
}

// Returns void because GTEST_FAIL expands to a plain return.
void require_python_dbf() {
    if (std::system("/usr/bin/python3 -c 'import dbf' 2>/dev/null") != 0)
        GTEST_FAIL() << "python3-dbf is missing (scripts/install-deps installs it)";
}

// The result is the status from system(), 0 when the script ran to its end. The shell splits the
// arguments at spaces, so paths must not contain any.
int run_python(const std::string &script, const std::string &args) {
    return std::system(("/usr/bin/python3 -W ignore " + script + " " + args).c_str());
}

// The texts python3-dbf reads from the table, in record order.
std::vector<std::string> read_with_python(const TempDir &dir, const std::string &table) {
    std::string script = dir.file("read.py");
    std::string out = dir.file("texts.hex");
    // The temporary stream is destroyed at the end of this statement, which closes the script
    // before Python runs it.
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                             "t.open(mode=dbf.READ_ONLY)\n"
                             "with open(sys.argv[2], 'w') as out:\n"
                             "    for r in t:\n"
                             "        out.write((r.notes or '').encode('cp1252').hex() + '\\n')\n"
                             "t.close()\n";
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(run_python(script, table + " " + out), 0);
    std::vector<std::string> texts;
    std::ifstream in(out);
    // An empty memo arrives as an empty line and is still pushed, so index i stays record i + 1.
    for (std::string line; std::getline(in, line);)
        texts.push_back(line);
    return texts;
}

// The buffer exceeds the longest text used here, 3000 bytes, and its size still fits the int16_t
// parameter. A result of zero or less gives an empty string.
std::string engine_text(uint16_t h) {
    std::vector<char> buf(8192);
    int16_t n = DBGETFIELDDLL(h, kNotes, buf.data(), static_cast<int16_t>(buf.size()));
    return std::string(buf.data(), static_cast<size_t>(n > 0 ? n : 0));
}

int16_t set_text(uint16_t h, const std::string &text) {
    return DBSETMEMFIELDDLL(h, kNotes, text.data(), static_cast<int32_t>(text.size()));
}

// Lengths around the edges of 512-byte blocks: 510 leaves room for two end bytes in the first
// block, 511 for one, 512 for none. 1023 and 1024 do the same at the second edge.
const size_t kLengths[] = {1, 100, 510, 511, 512, 513, 1023, 1024, 3000};

TEST(MemoInterchange, TextsWrittenByPythonDbfReadBackExactly) {
    require_python_dbf();
    TempDir dir;
    std::string table = dir.file("foreign.dbf");
    std::string source = dir.file("source.hex");
    std::vector<std::string> texts;
    {
        // The enclosing block closes this stream, so the whole list is on disk before the script
        // reads it.
        std::ofstream out(source);
        for (size_t i = 0; i < std::size(kLengths); ++i) {
            // Each record gets its own letter, 'A' to 'I', so a text read from the wrong record
            // cannot match.
            texts.push_back(sample(kLengths[i], static_cast<char>('A' + i)));
            out << hex(texts.back()) << "\n";
        }
    }
    std::string script = dir.file("write.py");
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], 'ID N(3,0); NOTES M', dbf_type='db3', codepage='cp1252')\n"
                             "t.open(mode=dbf.READ_WRITE)\n"
                             "for i, line in enumerate(open(sys.argv[2])):\n"
                             "    t.append((i + 1, bytes.fromhex(line.strip()).decode('cp1252')))\n"
                             "t.close()\n";
    ASSERT_EQ(run_python(script, table + " " + source), 0);

    Engine engine;
    uint16_t h = engine.h;
    ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
    ASSERT_EQ(DBRECCOUNTDLL(h), static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(kLengths[i]);
        ASSERT_EQ(DBGOTODLL(h, static_cast<int32_t>(i + 1)), 0);
        // Compared as hex so that a mismatch prints legibly despite line ends and bytes above
        // 0x7F.
        EXPECT_EQ(hex(engine_text(h)), hex(texts[i]));
    }
}

TEST(MemoInterchange, TextsWrittenHereReadBackExactlyWithPythonDbf) {
    require_python_dbf();
    TempDir dir;
    std::string table = dir.file("ours.dbf");
    std::string script = dir.file("create.py");
    std::ofstream(script) << "import dbf, sys\n"
                             "t = dbf.Table(sys.argv[1], 'ID N(3,0); NOTES M', dbf_type='db3', codepage='cp1252')\n"
                             "t.close()\n";
    ASSERT_EQ(run_python(script, table), 0);

    std::vector<std::string> expected;
    {
        Engine engine;
        uint16_t h = engine.h;
        ASSERT_EQ(DBUSEDLL(h, table.c_str()), 0);
        for (size_t i = 0; i < std::size(kLengths); ++i) {
            expected.push_back(sample(kLengths[i], static_cast<char>('a' + i)));
            ASSERT_EQ(DBAPPENDDLL(h), 0);
            ASSERT_EQ(DBREPLACEDLL(h, 0, std::to_string(i + 1).c_str()), 0);
            ASSERT_EQ(set_text(h, expected.back()), 0);
        }
        // Replaced in place (shorter, and as long as its blocks allow),
        // outgrown and appended, and emptied.
        struct Change {
            int32_t record;
            std::string text;
        } changes[] = {
            {9, sample(700, 'p')},   // 3000 -> 700: in place
            {5, sample(1023, 'q')},  // 512 -> 1023: still two blocks
            {2, sample(2000, 'r')},  // 100 -> 2000: appended
            {4, sample(513, 's')},   // 511 -> 513: appended
            {7, ""},                 // emptied
        };
        // Runs after all nine texts are stored, so a replacement that spilled over its blocks
        // would damage a neighbour's text and show in the final comparison.
        for (const Change &c : changes) {
            ASSERT_EQ(DBGOTODLL(h, c.record), 0);
            ASSERT_EQ(set_text(h, c.text), 0);
            // Record numbers start at 1, the vector at 0.
            expected[static_cast<size_t>(c.record - 1)] = c.text;
        }
        ASSERT_EQ(DBCLOSEDLL(h), 0);
    }
    std::vector<std::string> read = read_with_python(dir, table);
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        EXPECT_EQ(read[i], hex(expected[i]));
    }
}

}  // namespace
