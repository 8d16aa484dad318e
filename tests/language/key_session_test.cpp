// The engine's environment held for a whole index build: what the build
// leaves behind when it goes through, when the key fails on a record in
// the middle, and when the key's own host function closes a table it
// reads; and the value of a one-field key, taken without a run, against
// the value a run gives.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "language/key_evaluator.h"
#include "language/parser_env.h"
#include "language/table_fixture.h"

namespace tess::test {
namespace {

class KeySessions : public TableTest {
protected:
    // The engine's environment as the build leaves it.
    struct State {
        int locks, stack, sessions, index_mode;
    };
    State state_of(uint16_t h) {
        TessParserEnv *k = DBPARSERLOCKENV(h);
        EXPECT_NE(k, nullptr);
        if (!k)
            return {};
        State s{k->locks - 1, k->stack_count, k->key_sessions, k->index_mode};
        DBPARSERUNLOCKENV(h);
        return s;
    }

    // The ITEM of every record of the current area in its key order.
    std::string items_in_order() {
        std::string out;
        for (DBTOPDLL(engine); !DBEOFDLL(engine); DBSKIPDLL(engine, 1))
            out += field_text(engine, 1) + "|";
        return out;
    }
};

// ORDERS holds QTY 10, 5 and 7: a key that fails where QTY is 7 fails on
// the last record, after two keys went through.
TEST_F(KeySessions, ABuildLeavesTheEnvironmentAsItFoundIt) {
    uint16_t keys = DBGETPARSERENVDLL(engine);
    DBSELECTDLL(engine, 1);
    TessParserEnv *held = DBPARSERLOCKENV(keys);  // a host holding it across the build
    ASSERT_NE(held, nullptr);

    ASSERT_EQ(DBINDEXDLL(engine, dir.file("item.ntx").c_str(), "ITEM"), 0);
    EXPECT_EQ(items_in_order(), "BOLT    |NUT     |SCREW   |");
    State s = state_of(keys);
    EXPECT_EQ(s.locks, 1) << "the host's lock is still held, the build's is gone";
    EXPECT_EQ(s.sessions, 0);
    EXPECT_EQ(s.index_mode, 1);

    // A failure reports the error of the record, clears what the run left
    // (the host's locks with it, as every failed key does), and removes
    // the new file.
    EXPECT_EQ(DBINDEXDLL(engine, dir.file("bad.ntx").c_str(), "IIF(QTY = 7, ITEM + 1, ITEM)"), 507);
    EXPECT_NE(last_message().find("507"), std::string::npos) << last_message();
    EXPECT_TRUE(file_ignoring_case(dir, "bad.ntx").empty());
    s = state_of(keys);
    EXPECT_EQ(s.locks, 0);
    EXPECT_EQ(s.stack, 0);
    EXPECT_EQ(s.sessions, 0);
    EXPECT_EQ(s.index_mode, 1);

    // The environment serves the next build and the language as before.
    ASSERT_EQ(DBINDEXDLL(engine, dir.file("qty.ntx").c_str(), "STR(QTY, 4) + ITEM"), 0);
    EXPECT_EQ(items_in_order(), "NUT     |SCREW   |BOLT    |");
    DBTOPDLL(engine);
    EXPECT_EQ(run("QTY * 2").text, "10");
    EXPECT_EQ(state_of(keys).locks, 0);
}

// A host function of the key closes CLIENT, whose NAME the key reads, at
// the second record and opens another table in its area: the build fails
// there with the error it gave when every key locked the environment, and
// leaves nothing behind.
int g_calls = 0;
uint16_t g_engine = 0;
std::string g_items;

int16_t closing_compile(TessParserEnv *, const char *name, int16_t argc) {
    return std::strcmp(name, "CLOSER") == 0 && argc == 0 ? 1 : -1;
}

int16_t closing_execute(TessParserEnv *env, uint16_t) {
    if (++g_calls == 3) {  // the key of a blank record, then the first record
        // CLIENT's area gets another table.
        int16_t area = DBSELECTDLL(g_engine, 0);
        DBUSEDLL(g_engine, g_items.c_str());
        DBSELECTDLL(g_engine, area);
    }
    DBPARSERPUSHTEMP(env, 'C', "", 0, 0);
    return 0;
}

TEST_F(KeySessions, ATableClosedByTheKeyMidBuild) {
    uint16_t mine = DBPARSERALLOCENVDLL(engine, 16, 1, closing_compile, closing_execute);
    ASSERT_NE(mine, 0);
    uint16_t old = DBSETPARSERENVDLL(engine, mine);
    g_calls = 0;
    g_engine = engine;
    g_items = dir.file("items.dbf");
    DBSELECTDLL(engine, 1);
    const char *key = "ITEM + CLOSER() + CLIENT->NAME";
    int16_t rc = DBINDEXDLL(engine, dir.file("closed.ntx").c_str(), key);
    EXPECT_EQ(rc, engine::kErrFieldNumber) << "CLIENT's NAME is gone";
    EXPECT_EQ(g_calls, 3) << "the build stops at the record that failed";
    EXPECT_NE(last_message().find(std::to_string(rc)), std::string::npos) << last_message();
    EXPECT_TRUE(file_ignoring_case(dir, "closed.ntx").empty());
    State s = state_of(mine);
    EXPECT_EQ(s.locks, 0);
    EXPECT_EQ(s.stack, 0);
    EXPECT_EQ(s.sessions, 0);
    EXPECT_EQ(s.index_mode, 1);

    // And the environment builds the next index.
    ASSERT_EQ(DBINDEXDLL(engine, dir.file("plain.ntx").c_str(), "ITEM + CLOSER()"), 0);
    EXPECT_EQ(items_in_order(), "BOLT    |NUT     |SCREW   |");
    DBSETPARSERENVDLL(engine, old);
    DBPARSERFREEENV(mine);
}

// A session outlives its environment, and sessions nest.
TEST_F(KeySessions, ASessionEndsSafelyWhateverBecameOfItsEnvironment) {
    uint16_t h = DBPARSERALLOCENVDLL(engine, 16, 0, nullptr, nullptr);
    ASSERT_NE(h, 0);
    {
        lang::KeySession outer(h);
        {
            lang::KeySession inner(h);
            EXPECT_EQ(state_of(h).sessions, 2);
            EXPECT_EQ(state_of(h).index_mode, 1);
        }
        State s = state_of(h);
        EXPECT_EQ(s.sessions, 1);
        EXPECT_EQ(s.locks, 1);
        EXPECT_EQ(s.index_mode, 1);
    }
    State s = state_of(h);
    EXPECT_EQ(s.sessions, 0);
    EXPECT_EQ(s.locks, 0);
    EXPECT_EQ(s.index_mode, 0);
    {
        lang::KeySession gone(h);
        DBPARSERFREEENV(h);
    }
    lang::KeySession none(0);
    lang::Evaluation v;
    EXPECT_EQ(lang::evaluate_expression(h, "", "", false, &v), 47) << "no environment behind the handle";
}

// A key of one field is taken from the record as it is; its value, type
// and length are those a run of the same code delivers, for every type of
// field, from the plain and from the terminated record layout, and for a
// field of another area (read from that area's record).
TEST_F(KeySessions, AOneFieldKeyHasTheValueOfARun) {
    ASSERT_EQ(DBCREATEDLL(engine, dir.file("kinds").c_str(), "C C 6 N N 7 2 D D L L"), 0);
    DBSELECTDLL(engine, 3);
    ASSERT_EQ(DBUSEDLL(engine, dir.file("kinds.dbf").c_str()), 0);
    uint16_t keys = DBGETPARSERENVDLL(engine);
    struct Case {
        const char *key;
        size_t at;  // offset of the field after the deletion flag, plain layout
        int field;  // its number: the terminated layout has that many NULs before it
        const char *bytes;
    };
    const Case cases[] = {
        {"C", 0, 0, "AB"}, {"N", 6, 1, "  12.50"}, {"D", 13, 2, "20240229"},
        {"L", 21, 3, "T"}, {"L", 21, 3, " "},      {"CLIENT->NAME", 0, 0, ""},
    };
    const size_t plain_length = 1 + 6 + 7 + 8 + 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        char code[512];
        ASSERT_EQ(lang::compile_expression(keys, c.key, code, sizeof code), 0);
        for (bool terminated : {false, true}) {
            SCOPED_TRACE(terminated ? "terminated" : "plain");
            std::vector<char> image(plain_length + 4 + 1, terminated ? '\0' : ' ');
            size_t at = 1 + c.at + (terminated ? static_cast<size_t>(c.field) : 0);
            std::memcpy(image.data() + at, c.bytes, std::strlen(c.bytes));

            lang::Evaluation v;
            ASSERT_EQ(lang::evaluate_expression(keys, code, image.data(), terminated, &v), 0);
            TessParserEnv *k = DBPARSERLOCKENV(keys);
            ASSERT_NE(k, nullptr);
            std::vector<char> result(300, '\0');
            ASSERT_EQ(DBPARSEREXECUTE(k, code, image.data(), terminated ? 1 : 0, result.data(), 300), 0);
            EXPECT_EQ(v.type, k->result_type);
            EXPECT_EQ(v.decimals, k->result_decimals);
            EXPECT_EQ(v.bytes, std::string(result.data(), static_cast<size_t>(k->result_length)));
            DBPARSERUNLOCKENV(keys);
        }
    }
}

}  // namespace
}  // namespace tess::test
