/*
 * Checks on small fixed buffers that the byte helpers store low byte first, stay within their
 * field and throw on offsets past the end.
 */
#include "common/bytes.h"

#include <array>
#include <gtest/gtest.h>

namespace {

TEST(Bytes, LittleEndianPutAndGet)
{
    std::array<uint8_t, 8> buf{};
    common::putU32(buf, 0, 0x80000);
    common::putU16(buf, 4, 5000);
    // A value too wide keeps its low eight bits: 0x1FF is stored as 0xFF.
    common::putU8(buf, 6, 0x1FF);
    EXPECT_EQ((std::array<uint8_t, 8>{0x00, 0x00, 0x08, 0x00, 0x88, 0x13, 0xFF, 0x00}), buf);
    EXPECT_EQ(common::getU32(buf, 0), 0x80000u);
    EXPECT_EQ(common::getU16(buf, 4), 5000);
}

TEST(Bytes, OutsideTheBufferThrows)
{
    std::array<uint8_t, 4> buf{};
    EXPECT_THROW(common::putU32(buf, 1, 1), common::BoundsError);
    EXPECT_THROW(common::getU16(buf, 3), common::BoundsError);
    EXPECT_THROW(common::getU8(buf, 4), common::BoundsError);
    // SIZE_MAX + 2 wraps to 1, so a bounds check that simply added the width would pass.
    EXPECT_THROW(common::putU16(buf, SIZE_MAX, 1), common::BoundsError);
}

TEST(Bytes, TextFieldIsZeroFilledAndCut)
{
    std::array<uint8_t, 6> buf;
    // The non-zero fill exposes a missing padding zero or a write outside the field.
    buf.fill(0xEE);
    const uint8_t abc[] = {'a', 'b', 'c'};
    common::putText(buf, 1, 4, abc);
    EXPECT_EQ((std::array<uint8_t, 6>{0xEE, 'a', 'b', 'c', 0, 0xEE}), buf);
    const uint8_t longer[] = {'1', '2', '3', '4', '5'};
    common::putText(buf, 1, 4, longer);
    EXPECT_EQ((std::array<uint8_t, 6>{0xEE, '1', '2', '3', '4', 0xEE}), buf);
}

TEST(Bytes, SumIsModulo32Bits)
{
    std::array<uint8_t, 3> buf{0xFF, 0xFF, 0x02};
    // 255 + 255 + 2 = 512, more than one byte holds.
    EXPECT_EQ(common::byteSum(buf), 0x200u);
}

} // namespace
