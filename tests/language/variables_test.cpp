// The memory-variable table and the copying of values.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/lang_fixture.h"
#include "language/value_blocks.h"

namespace tess::test {
namespace {

using VariablesTest = LangTest;

// The returned count alone sets the string's length, because the get puts no terminator after a
// value. A value longer than the 256 bytes of the buffer would come back cut.
std::string value_of(TessParserEnv *env, int16_t index) {
    char buf[256];
    int16_t n = DBPARSERGETVAR(env, index, buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(n));
}

TEST_F(VariablesTest, AddAlwaysAppendsAndSeekFindsTheNewest) {
    // The add returns the index of the new variable, so the same name added twice gives 0 and then
    // 1 instead of overwriting the first value.
    EXPECT_EQ(DBPARSERADDVAR(env, "Total", 'C', "one", 3, 0), 0);
    EXPECT_EQ(DBPARSERADDVAR(env, "Total", 'C', "two", 3, 0), 1);
    EXPECT_EQ(DBPARSERVARCOUNT(env), 2);
    // The seek ignores case and, of two variables with one name, gives the higher index. A newer
    // variable therefore hides an older one until it is deleted.
    EXPECT_EQ(DBPARSERSEEKVAR(env, "TOTAL"), 1);
    EXPECT_EQ(value_of(env, 1), "two");
    // Names must match over their whole length: one letter more or one letter less than the stored
    // name finds nothing.
    EXPECT_EQ(DBPARSERSEEKVAR(env, "TOTALS"), -1);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "TOTA"), -1);
    DBPARSERDELETEVAR(env, 1);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "total"), 0) << "the older one shows again";
}

TEST_F(VariablesTest, NamesKeepTenCharactersAndAreFoundByThem) {
    // Of these fourteen characters only the first ten, Abcdefghij, count. The sought name is cut
    // the same way, so the full spelling finds the variable too, while nine characters are a
    // different name.
    ASSERT_EQ(DBPARSERADDVAR(env, "Abcdefghijklmn", 'C', "x", 1, 0), 0);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "ABCDEFGHIJ"), 0);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "abcdefghijklmn"), 0);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "ABCDEFGHI"), -1);
}

TEST_F(VariablesTest, DeleteClosesTheGapWithValuesIntact) {
    DBPARSERADDVAR(env, "A", 'C', "aaa", 3, 0);
    DBPARSERADDVAR(env, "B", 'C', "bbbb", 4, 0);
    double eight = 8.5;
    // A value of type R travels as the raw eight bytes of a double, not as text, so its length is
    // 8 and it has to be read back into a double.
    DBPARSERADDVAR(env, "C", 'R', reinterpret_cast<const char *>(&eight), 8, 1);
    // Removing index 0 moves B from 1 to 0 and C from 2 to 1. An index that a caller noted before
    // a delete may therefore name another variable afterwards.
    DBPARSERDELETEVAR(env, 0);
    ASSERT_EQ(DBPARSERVARCOUNT(env), 2);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "B"), 0);
    EXPECT_EQ(value_of(env, 0), "bbbb");
    EXPECT_EQ(DBPARSERSEEKVAR(env, "C"), 1);
    double back = 0;
    EXPECT_EQ(DBPARSERGETVAR(env, 1, reinterpret_cast<char *>(&back), 8), 8);
    EXPECT_EQ(back, 8.5);
    EXPECT_EQ(DBPARSERSEEKVAR(env, "A"), -1);
    // Out of range and on an empty table nothing happens.
    DBPARSERDELETEVAR(env, 5);
    DBPARSERDELETEVAR(env, -1);
    EXPECT_EQ(DBPARSERVARCOUNT(env), 2);
    // Two variables are left, so the third of these calls meets an empty table and must leave the
    // count at 0.
    DBPARSERDELETEVAR(env, 0);
    DBPARSERDELETEVAR(env, 0);
    DBPARSERDELETEVAR(env, 0);
    EXPECT_EQ(DBPARSERVARCOUNT(env), 0);
}

TEST_F(VariablesTest, GetCopiesAtMostTheBufferAndNoTerminator) {
    DBPARSERADDVAR(env, "V", 'C', "ABCDEFGH", 8, 0);
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(DBPARSERGETVAR(env, 0, buf, 5), 5);
    // The sixth byte still holds the filler, which shows that nothing is written past the five
    // bytes asked for.
    EXPECT_EQ(std::string(buf, 6), "ABCDE#");
    // An empty value writes one NUL when there is room.
    DBPARSERADDVAR(env, "E", 'C', nullptr, 0, 0);
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(DBPARSERGETVAR(env, 1, buf, 4), 0);
    EXPECT_EQ(buf[0], '\0');
    std::memset(buf, '#', sizeof buf);
    // With a buffer size of 0 even the single NUL has no room, so the filler must survive.
    EXPECT_EQ(DBPARSERGETVAR(env, 1, buf, 0), 0);
    EXPECT_EQ(buf[0], '#');
}

TEST_F(VariablesTest, UpdateKeepsTheBlockOnlyForAnEqualLength) {
    uint16_t first = 0, second = 0, third = 0;
    DBPARSERADDVAR(env, "S", 'C', "abc", 3, 0);
    // The last argument receives the handle of the block that holds the value, and the result
    // points at the bytes in it. Equal handles after two updates show that the block was reused.
    char *p = DBPARSERUPDATEVAR(env, 0, 'C', "xyz", 3, 0, &first);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 3), "xyz");
    DBPARSERUPDATEVAR(env, 0, 'C', "uvw", 3, 0, &second);
    EXPECT_EQ(first, second);
    // Four bytes instead of three need another block. The pointer has to be taken anew here, since
    // the earlier one belonged to the block that was replaced.
    p = DBPARSERUPDATEVAR(env, 0, 'C', "long", 4, 0, &third);
    EXPECT_NE(third, second);
    EXPECT_EQ(std::string(p, 4), "long");
    EXPECT_EQ(value_of(env, 0), "long");
    // The new value may be a piece of the old one.
    p = DBPARSERUPDATEVAR(env, 0, 'C', p + 1, 3, 0, &third);
    // The source was the old value plus one byte, so \"ong\" out of \"long\". It comes out right
    // only if the new bytes are copied before the old block is given up.
    EXPECT_EQ(value_of(env, 0), "ong");
    // A memo value is stored as character.
    DBPARSERUPDATEVAR(env, 0, 'M', "memo", 4, 0, &third);
    char type = 0;
    {
        const TessParserEnv *e = env;
        type = e->vars[0].type;
    }
    EXPECT_EQ(type, 'C');
    // A variable number that does not exist changes nothing.
    EXPECT_EQ(DBPARSERUPDATEVAR(env, 9, 'C', "x", 1, 0, &third), nullptr);
}

TEST_F(VariablesTest, ArraysAreCopiedDeepAndUpdatedByElement) {
    // An array of two elements, the second itself an array of one.
    TessElement inner[1] = {{'C', const_cast<char *>("in"), 2, 0, 0}};
    // For an element of type V the data points at a nested array and the length counts its
    // elements, here 1, while for type C the length counts bytes.
    TessElement outer[2] = {{'C', const_cast<char *>("abc"), 3, 0, 0}, {'V', reinterpret_cast<char *>(inner), 1, 0, 0}};
    ASSERT_EQ(DBPARSERADDVAR(env, "ARR", 'V', reinterpret_cast<const char *>(outer), 2, 0), 0);
    // The variable keeps its array as a block handle, which block_data turns into a pointer to the
    // elements.
    uint16_t block = env->vars[0].memory;
    ASSERT_NE(block, 0);
    const TessElement *el = reinterpret_cast<const TessElement *>(lang::block_data(block));
    EXPECT_EQ(std::string(el[0].data, 3), "abc");
    EXPECT_NE(el[0].data, outer[0].data) << "a copy, not the caller's bytes";
    ASSERT_EQ(el[1].type, 'V');
    // The copied inner array has a block of its own, reached through the element's memory handle.
    const TessElement *in2 = reinterpret_cast<const TessElement *>(lang::block_data(el[1].memory));
    EXPECT_EQ(std::string(in2[0].data, 2), "in");

    // Element 0 of the array block, addressed through the high word.
    uint16_t mem = 0;
    // The high word carries the block's handle and the low word the element number. Block 5 and
    // element 2 would give 0x00050002, while a plain variable index leaves the high word 0.
    int32_t index = (static_cast<int32_t>(block) << 16) | 0;
    char *p = DBPARSERUPDATEVAR(env, index, 'C', "changed", 7, 0, &mem);
    ASSERT_NE(p, nullptr);
    // The pointer el is still good here, because updating an element replaces that element's own
    // block and leaves the block of the array in place.
    EXPECT_EQ(std::string(el[0].data, el[0].length), "changed");
    EXPECT_EQ(el[0].memory, mem);
    EXPECT_EQ(DBPARSERUPDATEVAR(env, (static_cast<int32_t>(block) << 16) | 2, 'C', "x", 1, 0, &mem), nullptr);

    // Duplicating gives an independent tree.
    uint16_t copy = DBPARSERDUPVAR(env, 'V', 2, nullptr, block);
    ASSERT_NE(copy, 0);
    const TessElement *c = reinterpret_cast<const TessElement *>(lang::block_data(copy));
    EXPECT_EQ(std::string(c[0].data, c[0].length), "changed");
    // Different handles for the nested array show that it was duplicated as well. Sharing it would
    // let a change to one tree show in the other.
    EXPECT_NE(c[1].memory, el[1].memory);
    // No variable holds the duplicate, so the caller has to free it.
    lang::block_free(copy);
    EXPECT_EQ(DBPARSERDUPVAR(env, 'V', 0, nullptr, block), 0) << "an array of no elements";

    // Replacing the array by a plain value frees the whole tree.
    uint16_t element_block = el[1].memory;
    DBPARSERUPDATEVAR(env, 0, 'C', "plain", 5, 0, &mem);
    EXPECT_EQ(lang::block_of(block), nullptr);
    EXPECT_EQ(lang::block_of(element_block), nullptr);
    EXPECT_EQ(value_of(env, 0), "plain");
    // And an array variable reads as its name.
    DBPARSERADDVAR(env, "ARR2", 'V', reinterpret_cast<const char *>(outer), 2, 0);
    EXPECT_EQ(value_of(env, 1), "VECTOR");
}

TEST_F(VariablesTest, FullTableIsError511AndChangesNothing) {
    // A separate environment with room for two variables makes the third add overflow. The handle
    // has to be locked to get at the environment, and is unlocked and freed at the end.
    uint16_t smallh = DBPARSERALLOCENVDLL(engine, 2, 0, nullptr, nullptr);
    TessParserEnv *small = DBPARSERLOCKENV(smallh);
    EXPECT_EQ(DBPARSERADDVAR(small, "A", 'C', "a", 1, 0), 0);
    EXPECT_EQ(DBPARSERADDVAR(small, "B", 'C', "b", 1, 0), 1);
    EXPECT_EQ(DBPARSERADDVAR(small, "C", 'C', "c", 1, 0), -1);
    EXPECT_EQ(DBGETRESULTDLL(engine), 511);
    // The limit is printed right-aligned in six columns, so 2 appears after five spaces.
    EXPECT_NE(last_message().find("DBParserExecute\nError #511\n\nVariable table full. (     2 items)\n"),
              std::string::npos)
        << last_message();
    EXPECT_EQ(DBPARSERVARCOUNT(small), 2);
    DBPARSERUNLOCKENV(smallh);
    DBPARSERFREEENV(smallh);
}

TEST_F(VariablesTest, WithoutATableAVariableIsError66) {
    // The engine's own parser environment has no variable table. An add there fails with -1, and
    // the message names the variable but leaves the file name empty, while seek and count simply
    // report nothing found.
    TessParserEnv *key = DBPARSERLOCKENV(DBGETPARSERENVDLL(engine));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(DBPARSERADDVAR(key, "X", 'C', "x", 1, 0), -1);
    EXPECT_EQ(DBGETRESULTDLL(engine), 66);
    EXPECT_NE(last_message().find("The field [X] does not exist in the file\n[]"), std::string::npos) << last_message();
    EXPECT_EQ(DBPARSERSEEKVAR(key, "X"), -1);
    EXPECT_EQ(DBPARSERVARCOUNT(key), 0);
    DBPARSERUNLOCKENV(DBGETPARSERENVDLL(engine));
}

}  // namespace
}  // namespace tess::test
