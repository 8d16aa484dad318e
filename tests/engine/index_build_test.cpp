// DBINDEXDLL and DBREINDEXDLL: the file a build writes, the same for every
// block size and equal to an index filled record by record; the shape of
// the tree the bottom-up building gives; and what a failed build leaves.
#include <cstring>
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "engine/convert.h"
#include "engine/ntx.h"
#include "platform/platform.h"
#include "support/fixtures.h"
#include "support/ntx_check.h"
#include "support/scoped_profile.h"
#include "support/table_builder.h"
#include "tessdb.h"

using namespace tess::test;

namespace {

// A profile whose [Tessary] section sets the sort's block size.
class BlockSize : public ScopedProfile {
public:
    explicit BlockSize(int bytes, const std::string &more = "")
        : ScopedProfile("[Tessary]\nSortBlockSize=" + std::to_string(bytes) + "\n" + more) {}
};

// The progress window's messages, as the build showed them.
struct Shown {
    std::vector<std::string> messages;
    std::string source, target;
};
Shown g_shown;
void *open_window(uint16_t, const char *, const char *source, const char *target, const char *message, const char *) {
    g_shown.messages.push_back(message);
    g_shown.source = source;
    g_shown.target = target;
    return &g_shown;
}
int bar_width(void *) { return 179; }
void fill(void *, int, int) {}
void clear(void *) {}
void texts(void *, const char *message, const char *) { g_shown.messages.push_back(message); }
void close_window(void *) {}
int answer(uint16_t, const char *, const char *, unsigned) { return TESS_IDOK; }
const TessUiServices kRecorder = {answer, open_window, bar_width, fill, clear, texts, close_window, nullptr};

struct Recording {
    const TessUiServices *previous;
    Recording() : previous(TESSSETUIDLL(&kRecorder)) { g_shown = Shown{}; }
    ~Recording() { TESSSETUIDLL(previous); }
};

std::string padded(const std::string &s, size_t n) {
    std::string out = s;
    out.resize(n, ' ');
    return out;
}

std::vector<std::string> temp_files(const std::string &dir) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("$T", 0) == 0)
            out.push_back(e.path().filename().string());
    return out;
}

// The sort's temporary files go to the current directory.
struct InDirectory {
    std::string previous = std::filesystem::current_path().string();
    explicit InDirectory(const std::string &dir) { std::filesystem::current_path(dir); }
    ~InDirectory() { std::filesystem::current_path(previous); }
};

const std::vector<FieldSpec> kFields = {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"DAY", 'D', 8}};

// Records with many equal names, signed amounts and a few deleted.
std::vector<RecordSpec> mixed_records(int n, unsigned seed) {
    std::mt19937 rng(seed);
    const char *names[] = {"SMITH", "JONES", "ADAMS", "\xC4SCHE", "BROWN", "ZED", "", "MILLER"};
    std::vector<RecordSpec> out;
    for (int i = 0; i < n; ++i) {
        char amount[16];
        std::snprintf(amount, sizeof amount, "%.2f", (static_cast<int>(rng() % 200001) - 100000) / 100.0);
        char day[9];
        std::snprintf(day, sizeof day, "19%02u%02u%02u", unsigned(rng() % 100), unsigned(rng() % 12 + 1),
                      unsigned(rng() % 28 + 1));
        out.push_back({{names[rng() % 8] + std::to_string(rng() % 7), amount, day}, rng() % 10 == 0});
    }
    return out;
}

// Keys are the language's own: compiled and run by the interpreter.
struct IndexBuild : ::testing::Test {
    TempDir dir;
    InDirectory here{dir.path()};
    Engine engine;
    uint16_t h = engine.h;

    void open_table(const std::vector<FieldSpec> &fields, const std::vector<RecordSpec> &records = {},
                    const std::string &name = "T.DBF") {
        write_table(dir.file(name), fields, records);
        ASSERT_EQ(DBUSEDLL(h, dir.file(name).c_str()), 0);
    }
    std::string built(const std::string &name, const std::string &expression) {
        std::string path = dir.file(name + ".ntx");
        EXPECT_EQ(DBINDEXDLL(h, path.c_str(), expression.c_str()), 0) << expression;
        return path;
    }
    void append(const std::vector<std::string> &values) {
        ASSERT_EQ(DBAPPENDDLL(h), 0);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(DBREPLACEDLL(h, static_cast<int16_t>(i), values[i].c_str()), 0);
    }
    static std::vector<std::string> keys_of(const NtxCheck &c) {
        std::vector<std::string> out;
        for (const auto &e : c.entries)
            out.push_back(e.key);
        return out;
    }
    // Record numbers in the order of the controlling index.
    std::vector<int32_t> key_order() {
        std::vector<int32_t> out;
        DBTOPDLL(h);
        while (!DBEOFDLL(h)) {
            out.push_back(DBRECNODLL(h));
            DBSKIPDLL(h, 1);
        }
        return out;
    }
};

TEST_F(IndexBuild, AnEmptyTableGivesTheHeaderAndAnEmptyRoot) {
    open_table(kFields);
    std::string path = built("E", "NAME");
    std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 2048u);
    NtxCheck c = check_ntx(path);
    EXPECT_EQ(c.error, "");
    EXPECT_TRUE(c.entries.empty());
    EXPECT_EQ(c.max, 48);
    EXPECT_EQ(c.half, 24);
    EXPECT_EQ(c.root, 1024u);
    EXPECT_EQ(c.counter, 1);
    EXPECT_EQ(c.expression, "NAME");
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 6);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 1);
    EXPECT_EQ(DBGETORDERDLL(h), 0);
    EXPECT_EQ(DBSEEKDLL(h, "SMITH"), 0);
    EXPECT_TRUE(DBEOFDLL(h));
    // A date key has size 8: maximum 54, half 27.
    c = check_ntx(built("D", "DAY"));
    EXPECT_EQ(c.key_size, 8);
    EXPECT_EQ(c.max, 54);
}

TEST_F(IndexBuild, EqualsTheIndexFilledRecordByRecord) {
    // Every key of every record inserted through the engine on one side,
    // the build on the other: both sound, the same entries, for keys of
    // every type.
    open_table(kFields);
    const std::vector<std::string> expressions = {"NAME", "AMOUNT", "UPPER(NAME)+DTOS(DAY)", "AMOUNT*3", "DAY"};
    std::string list;
    for (size_t i = 0; i < expressions.size(); ++i) {
        // A build on the empty table tells the key's size and decimals.
        std::string path = built("INS" + std::to_string(i), expressions[i]);
        std::string header = read_file(path);
        ASSERT_EQ(header.size(), 2048u);
        list += path + " ";
    }
    ASSERT_EQ(DBUSEINDEXDLL(h, list.c_str()), 0);
    std::vector<RecordSpec> records = mixed_records(3000, 1);
    for (const RecordSpec &r : records) {
        append(r.values);
        if (r.deleted) {
            ASSERT_EQ(DBDELETEDLL(h, 1), 0);
        }
    }
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);

    for (size_t i = 0; i < expressions.size(); ++i) {
        SCOPED_TRACE(expressions[i]);
        NtxCheck want = check_ntx(dir.file("INS" + std::to_string(i) + ".ntx"));
        ASSERT_EQ(want.error, "");
        NtxCheck got = check_ntx(built("B", expressions[i]));
        ASSERT_EQ(got.error, "");
        EXPECT_EQ(got.key_size, want.key_size);
        EXPECT_EQ(got.entries.size(), records.size());  // deleted records are in it
        EXPECT_EQ(keys_of(got), keys_of(want));
        std::vector<uint32_t> want_records, got_records;
        for (const auto &e : want.entries)
            want_records.push_back(e.record);
        for (const auto &e : got.entries)
            got_records.push_back(e.record);
        EXPECT_EQ(got_records, want_records);
        EXPECT_GE(got.depth, 2);
    }
}

TEST_F(IndexBuild, NumericKeysInLocalFormEqualTheInsertedOnes) {
    // With local numbers the record buffer holds numbers with a decimal
    // comma; the build converts each record read from the file the same
    // way before it builds the key.
    BlockSize block(4096, "[intl]\nsDecimal=,\nsThousand=.\n");
    DBSETDLL(h, TESS_SET_LOCAL_NUMBERS, 1);
    open_table(kFields);
    std::string inserted = built("LINS", "AMOUNT");  // empty: filled below
    ASSERT_EQ(DBUSEINDEXDLL(h, inserted.c_str()), 0);
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        char amount[16];
        std::snprintf(amount, sizeof amount, "%d,%02u", static_cast<int>(rng() % 20001) - 10000, unsigned(rng() % 100));
        append({"X", amount});
    }
    ASSERT_EQ(DBUSEINDEXDLL(h, nullptr), 0);
    NtxCheck want = check_ntx(inserted);
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(want.entries.size(), 400u);
    NtxCheck got = check_ntx(built("LB", "AMOUNT"));
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(keys_of(got), keys_of(want));
}

TEST_F(IndexBuild, EqualKeysInRecordOrderAndSeeksFindThem) {
    open_table(kFields, {{{"JONES"}},
                         {{"SMITH"}},
                         {{"SMITH"}, true},
                         {{"ADAMS"}},
                         {{"BROWN"}},
                         {{"BAKER"}},
                         {{"SMITH"}},
                         {{"YOUNG"}},
                         {{"SMITH"}}});
    built("N", "NAME");
    EXPECT_EQ(DBRECNODLL(h), 4);  // on the first record in key order
    EXPECT_EQ(key_order(), (std::vector<int32_t>{4, 6, 5, 1, 2, 3, 7, 9, 8}));
    ASSERT_EQ(DBSEEKDLL(h, "SMITH"), 0);
    EXPECT_EQ(DBRECNODLL(h), 2);
    ASSERT_EQ(DBSKIPDLL(h, 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    ASSERT_EQ(DBMEMGTESEEKDLL(h, "C", 1), 0);
    EXPECT_EQ(DBRECNODLL(h), 1);
    ASSERT_EQ(DBSEEKDLL(h, "SMYTHE"), 0);
    EXPECT_TRUE(DBEOFDLL(h));
}

TEST_F(IndexBuild, TheTreeIsFilledAndItsRightEdgeSplitEvenly) {
    // Key size 10: maximum 48, half 24.  For 100 records the last 24
    // items are placed in even mode (100 - 1 x 24 = 76 on).  Item 49
    // finds the first leaf full in fill mode: 47 keys stay, key 48 goes
    // up.  Item 97 finds the second leaf full in even mode: 24 stay, key
    // 73 goes up, 23 move on and 97 to 100 follow.
    std::vector<RecordSpec> records;
    for (int i = 1; i <= 100; ++i) {
        char name[12];
        std::snprintf(name, sizeof name, "K%03d", i);
        records.push_back({{name}});
    }
    open_table(kFields, records);
    std::string path = built("T", "NAME");
    NtxCheck c = check_ntx(path);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.depth, 2);
    EXPECT_EQ(c.root, 3072u);  // the second leaf came before the root
    EXPECT_EQ(c.root_keys, (std::vector<std::string>{padded("K048", 10), padded("K073", 10)}));
    std::string bytes = read_file(path);
    ASSERT_EQ(bytes.size(), 5u * 1024u);
    auto keys_in = [&](size_t page) {
        return static_cast<unsigned char>(bytes[page * 1024]) |
               (static_cast<unsigned char>(bytes[page * 1024 + 1]) << 8);
    };
    EXPECT_EQ(keys_in(1), 47);
    EXPECT_EQ(keys_in(2), 24);
    EXPECT_EQ(keys_in(3), 2);
    EXPECT_EQ(keys_in(4), 27);
}

TEST_F(IndexBuild, PagesOfTwoKeysSplitEvenlyAllTheWay) {
    // Key size 256: maximum 2, half 1, so every item is placed in even
    // mode.  A B fill the first leaf; C splits it (A stays, B goes up into
    // a new root); D joins C; E splits again and D goes up beside B.
    open_table({{"K", 'C', 255}, {"K2", 'C', 1}}, {{{"A"}}, {{"B"}}, {{"C"}}, {{"D"}}, {{"E"}}});
    std::string path = built("BIG", "K+K2");
    NtxCheck c = check_ntx(path);
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.depth, 2);
    EXPECT_EQ(c.root, 3072u);
    EXPECT_EQ(c.root_keys, (std::vector<std::string>{padded("B", 256), padded("D", 256)}));
    EXPECT_EQ(read_file(path).size(), 5u * 1024u);

    // Many records: a deep tree, every page at least half full.
    std::vector<RecordSpec> records;
    std::mt19937 rng(9);
    for (int i = 0; i < 3000; ++i)
        records.push_back({{std::to_string(rng() % 500)}});
    open_table({{"K", 'C', 255}, {"K2", 'C', 1}}, records, "MANY.DBF");
    c = check_ntx(built("DEEP", "K+K2"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 3000u);
    EXPECT_GE(c.depth, 8);
}

TEST_F(IndexBuild, EveryBlockSizeWritesTheSameFile) {
    open_table(kFields, mixed_records(5000, 3));
    std::string large, tiny;
    {
        BlockSize block(1 << 20);
        Recording shown;
        large = read_file(built("A", "NAME+DTOS(DAY)"));
        EXPECT_EQ(g_shown.messages, (std::vector<std::string>{"Generating Keys...", "Building Index..."}));
        EXPECT_EQ(g_shown.source, dir.file("T.DBF"));
        EXPECT_EQ(g_shown.target, dir.file("A.ntx"));
    }
    {
        // 100 bytes hold 3 items of 26 bytes: runs of 6, 834 of them,
        // brought down to two in nine passes; a record of 27 bytes still
        // fits the read buffer.
        BlockSize block(100);
        Recording shown;
        tiny = read_file(built("A", "NAME+DTOS(DAY)"));
        ASSERT_EQ(g_shown.messages.size(), 11u);
        EXPECT_EQ(g_shown.messages[1], "Merging Blocks, step 1 of 9");
        EXPECT_EQ(g_shown.messages[9], "Merging Blocks, step 9 of 9");
        EXPECT_EQ(g_shown.messages[10], "Building Index...");
    }
    EXPECT_EQ(check_ntx(dir.file("A.ntx")).error, "");
    EXPECT_GT(large.size(), 2048u);
    EXPECT_TRUE(large == tiny);
    EXPECT_TRUE(temp_files(dir.path()).empty());
}

TEST_F(IndexBuild, AMillionRecordsSpillAndGiveTheSameFile) {
    // Written directly: a 10-character key with many repeats.
    const uint32_t n = 1000000;
    std::string table = table_bytes({{"CODE", 'C', 10}}, {});
    table.pop_back();  // the end mark comes after the records
    table[4] = static_cast<char>(n & 0xFF);
    table[5] = static_cast<char>((n >> 8) & 0xFF);
    table[6] = static_cast<char>((n >> 16) & 0xFF);
    table[7] = static_cast<char>(n >> 24);
    std::mt19937 rng(12);
    std::string record = " ";
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = rng() % 400000;
        record.resize(1);
        for (int d = 0; d < 10; ++d) {
            record += static_cast<char>('A' + v % 26);
            v /= 26;
        }
        table += record;
    }
    table += '\x1A';
    write_file(dir.file("M.DBF"), table);
    ASSERT_EQ(DBUSEDLL(h, dir.file("M.DBF").c_str()), 0);

    std::string spilled, in_memory;
    {
        BlockSize block(64 * 1024);  // 3640 items: runs of 7280, 138 of them
        Recording shown;
        spilled = read_file(built("M1", "CODE"));
        ASSERT_EQ(g_shown.messages.size(), 9u);
        EXPECT_EQ(g_shown.messages[1], "Merging Blocks, step 1 of 7");
        EXPECT_TRUE(temp_files(dir.path()).empty());
    }
    {
        BlockSize block(16 * 1024 * 1024);
        Recording shown;
        in_memory = read_file(built("M2", "CODE"));
        EXPECT_EQ(g_shown.messages.size(), 2u);
    }
    EXPECT_TRUE(spilled == in_memory);
    NtxCheck c = check_ntx(dir.file("M2.ntx"));
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), n);
    EXPECT_GE(c.depth, 4);
    // The last record's key is found.
    ASSERT_EQ(DBSEEKDLL(h, record.substr(1).c_str()), 0);
    EXPECT_FALSE(DBEOFDLL(h));
    EXPECT_EQ(field_text(h, 0), record.substr(1));
}

TEST_F(IndexBuild, AKeyThatDoesNotCompileLeavesNoFileAndTheOldOneAsItWas) {
    open_table(kFields, mixed_records(20, 4));
    std::string fresh = dir.file("NEW.ntx");
    EXPECT_NE(DBINDEXDLL(h, fresh.c_str(), "NAME +"), 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 0);

    std::string old = dir.file("OLD.ntx");
    write_file(old, "not an index, but somebody's file");
    EXPECT_NE(DBINDEXDLL(h, old.c_str(), "(NAME"), 0);
    EXPECT_NE(DBINDEXDLL(h, old.c_str(), "NOSUCHFIELD"), 0);
    EXPECT_EQ(read_file(old), "not an index, but somebody's file");
}

TEST_F(IndexBuild, AKeyOfNoSizeIsError20) {
    // The sum of two character fields of 200 bytes is above 256.
    open_table({{"A", 'C', 200}, {"B", 'C', 200}}, {{{"x", "y"}}}, "WIDE.DBF");
    EXPECT_EQ(DBINDEXDLL(h, dir.file("W").c_str(), "A+B"), 20);
    EXPECT_FALSE(std::filesystem::exists(dir.file("W.ntx")));
}

TEST_F(IndexBuild, AFailureWhileFillingLeavesNoFileBehind) {
    // A block too small for one record of the read buffer is not enough
    // memory, found after the work file was made: it goes again, and the
    // index it was to replace stays as it was; where there was none,
    // none is left.
    open_table(kFields, mixed_records(50, 6));
    std::string path = built("F", "NAME");
    std::string before = read_file(path);
    BlockSize block(20);
    EXPECT_EQ(DBINDEXDLL(h, path.c_str(), "UPPER(NAME)"), 47);
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(DBINDEXDLL(h, dir.file("NEW.NTX").c_str(), "NAME"), 47);
    EXPECT_FALSE(std::filesystem::exists(dir.file("NEW.NTX")));
    EXPECT_TRUE(temp_files(dir.path()).empty());
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 0);
}

// A key that fails on one record, after the build has spilled runs: with
// the report answered No the failure unwinds through the build.
tess::engine::KeyEvaluator g_inner = nullptr;
bool g_unwind = false;
int16_t failing_on_boom(tess::engine::Instance *in, tess::engine::Area *a, tess::engine::Index *x, const char *image,
                        bool terminated, tess::engine::KeyValue *out) {
    if (std::memcmp(image + 1, "BOOM", 4) == 0) {
        if (g_unwind)
            tess::engine::report(in->handle, 507, tess::engine::kFnParserExecute);
        return 507;
    }
    return g_inner(in, a, x, image, terminated, out);
}

// Passes every key on to the language: with an evaluator of its own in
// place, the engine runs each key's code, one field alone included.
int16_t through_language(tess::engine::Instance *in, tess::engine::Area *a, tess::engine::Index *x, const char *image,
                         bool terminated, tess::engine::KeyValue *out) {
    return g_inner(in, a, x, image, terminated, out);
}

TEST_F(IndexBuild, AKeyOfOneFieldIsTheKeyItsCodeGives) {
    const std::vector<FieldSpec> fields = {{"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2}, {"DAY", 'D', 8}, {"PAID", 'L', 1}};
    std::vector<RecordSpec> records = mixed_records(500, 5);
    const char *logicals[] = {"T", "F", " ", "?", "Y", "t"};
    for (size_t i = 0; i < records.size(); ++i)
        records[i].values.push_back(logicals[i % std::size(logicals)]);
    records[7].values[1] = "";  // a blank amount
    open_table(fields, records);
    for (const char *field : {"NAME", "AMOUNT", "DAY", "PAID", "paid"}) {
        SCOPED_TRACE(field);
        NtxCheck taken = check_ntx(built("TAKEN", field));
        g_inner = tess::engine::set_key_evaluator(through_language);
        NtxCheck run = check_ntx(built("RUN", field));
        tess::engine::set_key_evaluator(g_inner);
        ASSERT_EQ(taken.error, "");
        ASSERT_EQ(run.error, "");
        ASSERT_EQ(taken.entries.size(), records.size());
        EXPECT_EQ(keys_of(taken), keys_of(run));
        for (size_t i = 0; i < taken.entries.size(); ++i)
            ASSERT_EQ(taken.entries[i].record, run.entries[i].record) << i;
    }
}

TEST_F(IndexBuild, AKeyFailingMidwayLeavesNeitherIndexNorTemporaryFiles) {
    std::vector<RecordSpec> records = mixed_records(700, 11);
    records[650].values[0] = "BOOM";
    open_table(kFields, records);
    BlockSize block(200);
    DBSETDLL(h, TESS_SET_SHARED, 1);  // shared use, which the build switches off
    for (bool unwind : {false, true}) {
        SCOPED_TRACE(unwind);
        std::string path = built("K", "NAME");  // an existing file, left as it was
        std::string before = read_file(path);
        g_unwind = unwind;
        g_inner = tess::engine::set_key_evaluator(failing_on_boom);
        DBSETDLL(h, TESS_SET_SHOW_ERRORS, unwind ? 1 : 0);
        uint16_t rp = TESSNEWCATCHDLL();
        uint16_t old = DBSETCATCHDLL(h, rp);
        TESSPUSHANSWERDLL(TESS_IDNO);
        int16_t rc = 0;
        int16_t code = TessCatch(rp, [&] { rc = DBINDEXDLL(h, path.c_str(), "NAME"); });
        DBSETCATCHDLL(h, old);
        TESSFREECATCHDLL(rp);
        DBSETDLL(h, TESS_SET_SHOW_ERRORS, 0);
        tess::engine::set_key_evaluator(g_inner);
        EXPECT_EQ(unwind ? code : rc, 507);
        EXPECT_EQ(read_file(path), before);
        EXPECT_TRUE(temp_files(dir.path()).empty());
        EXPECT_EQ(DBGETDLL(h, TESS_SET_SHARED), 1);
        EXPECT_EQ(DBGETDLL(h, TESS_SET_EXCLUSIVE), 0);
        EXPECT_EQ(DBINDEXCOUNTDLL(h), 0);
    }
    // The key evaluator is the language's again: the next build works.
    records[650].values[0] = "FINE";
    open_table(kFields, records, "T2.DBF");
    EXPECT_EQ(check_ntx(built("K", "NAME")).entries.size(), 700u);
}

TEST_F(IndexBuild, AFileInUseIsError58) {
    open_table(kFields, mixed_records(10, 7));
    std::string path = built("U", "NAME");
    int status = run_child([&] {
        Engine other;
        if (DBUSEDLL(other.h, dir.file("T.DBF").c_str()) != 0)
            return 1;
        return DBINDEXDLL(other.h, path.c_str(), "NAME") == 58 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(check_ntx(path).error, "");
}

TEST_F(IndexBuild, ReindexRebuildsEveryIndexInPlace) {
    open_table(kFields, mixed_records(600, 8));
    std::string a = built("RA", "NAME");
    std::string b = built("RB", "AMOUNT");
    ASSERT_EQ(DBUSEINDEXDLL(h, (a + " " + b).c_str()), 0);
    ASSERT_EQ(DBSETORDERDLL(h, 1), 0);
    // Changes put in by insertion: the same entries would sit in other
    // pages, and the change counters have moved.
    for (int32_t r = 1; r <= 600; r += 3) {
        ASSERT_EQ(DBGOTODLL(h, r), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 0, ("NEW" + std::to_string(r % 50)).c_str()), 0);
        ASSERT_EQ(DBREPLACEDLL(h, 1, std::to_string(r).c_str()), 0);
    }
    ASSERT_EQ(DBGOTODLL(h, 17), 0);

    ASSERT_EQ(DBREINDEXDLL(h), 0);
    EXPECT_EQ(DBINDEXCOUNTDLL(h), 2);
    EXPECT_EQ(DBGETORDERDLL(h), 1);
    std::vector<int32_t> order = key_order();
    ASSERT_EQ(order.size(), 600u);
    ASSERT_EQ(DBTOPDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), order[0]);
    // Exactly the files a new build of the same keys writes.
    std::string rebuilt_a = read_file(a), rebuilt_b = read_file(b);
    EXPECT_TRUE(read_file(built("XA", "NAME")) == rebuilt_a);
    EXPECT_TRUE(read_file(built("XB", "AMOUNT")) == rebuilt_b);
    EXPECT_EQ(check_ntx(a).counter, 1);
}

TEST_F(IndexBuild, ReindexWithoutIndexesOnlyWritesThePendingRecord) {
    open_table(kFields, mixed_records(5, 9));
    ASSERT_EQ(DBGOTODLL(h, 3), 0);
    ASSERT_EQ(DBREPLACEDLL(h, 0, "CHANGED"), 0);
    EXPECT_EQ(DBREINDEXDLL(h), 0);
    EXPECT_EQ(DBRECNODLL(h), 3);
    std::string file = read_file(dir.file("T.DBF"));
    EXPECT_NE(file.find("CHANGED"), std::string::npos);
}

TEST_F(IndexBuild, SharedUseBuildsAndStaysShared) {
    Engine shared(16, 1, 0);
    uint16_t saved = h;
    h = shared.h;
    write_table(dir.file("S.DBF"), kFields, mixed_records(300, 10));
    ASSERT_EQ(DBUSEDLL(h, dir.file("S.DBF").c_str()), 0);
    NtxCheck c = check_ntx(built("S", "NAME"));
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.entries.size(), 300u);
    EXPECT_EQ(DBGETDLL(h, TESS_SET_SHARED), 1);
    EXPECT_EQ(DBGETDLL(h, TESS_SET_EXCLUSIVE), 0);
    h = saved;
}

}  // namespace
