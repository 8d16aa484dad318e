#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/byte_order.h"

namespace tess::platform {
namespace {

// Low byte first, and a byte with its high bit set stays one byte: the
// values are chosen so that sign extension or a swapped order shows.
TEST(ByteOrder, ReadsAndWritesLowByteFirst) {
    struct Case {
        unsigned char bytes[4];
        uint16_t low16;
        uint32_t all32;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0x0000, 0x00000000u}, {{0x01, 0x02, 0x03, 0x04}, 0x0201, 0x04030201u},
        {{0xFF, 0x00, 0x00, 0x00}, 0x00FF, 0x000000FFu}, {{0x80, 0xFF, 0x7F, 0x80}, 0xFF80, 0x807FFF80u},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(get16(c.bytes), c.low16);
        EXPECT_EQ(get32(c.bytes), c.all32);

        unsigned char out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        put32(out + 1, c.all32);
        EXPECT_EQ(0, std::memcmp(out + 1, c.bytes, 4));
        EXPECT_EQ(out[0], 0xAA);  // nothing written outside the four bytes
        EXPECT_EQ(out[5], 0xAA);

        unsigned char out16[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        put16(out16 + 1, c.low16);
        EXPECT_EQ(0, std::memcmp(out16 + 1, c.bytes, 2));
        EXPECT_EQ(out16[0], 0xAA);
        EXPECT_EQ(out16[3], 0xAA);
    }
}

}  // namespace
}  // namespace tess::platform
