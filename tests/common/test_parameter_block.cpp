/*
 * Checks the fixed-size parameter blocks byte by byte: each Init function fills one with defaults,
 * typed setters change it, and image() returns the bytes with a little-endian 32-bit checksum at
 * 2044. The checksum is the plain sum of the bytes before it. Expected totals are added up by hand
 * in the tests, so a default that moves or changes shows in a byte check or in the sum. sealBlock
 * applies the same sum to a raw buffer.
 */
#include "common/parameter_block.h"

#include "common/bytes.h"

#include <gtest/gtest.h>
#include <vector>

using namespace common;

namespace {
// Adds the bytes up apart from the class, so the checksum is compared with a second calculation.
// 2044 bytes of 255 make 521220, so 32 bits cannot overflow.
uint32_t sumOfFirst2044(const std::array<uint8_t, kBlockSize>& img)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < kChecksumOffset; ++i) sum += img[i];
    return sum;
}
} // namespace

TEST(ParameterBlock, AllZeroBlockHasChecksumZero)
{
    const auto img = ParameterBlock().image();
    EXPECT_EQ(common::getU32(img, 2044), 0u);
}

TEST(ParameterBlock, RaisingOneByteRaisesTheChecksumByOne)
{
    ParameterBlock b = Init_Main_Block();
    const uint32_t before = b.checksum();
    // Byte 700 is 0 by default, as the sum in MainBlockDefaults leaves nothing for it. The rise
    // therefore cannot wrap past 255, which would lower the sum instead.
    b.u8(700, b.get(700, Width::U8) + 1);
    EXPECT_EQ(b.checksum(), before + 1);
}

TEST(ParameterBlock, MainBlockDefaults)
{
    const auto img = Init_Main_Block().image();
    // 0: 125000 = 0x0001E848; 12 and 60: 9600 = 0x2580; 16 and 64: 8; 52: 10000 = 0x2710;
    // 54, 56: 10001 = 0x2711; 131: 255.
    const std::pair<size_t, uint8_t> expected[] = {
        {0, 0x48}, {1, 0xE8}, {2, 0x01}, {3, 0x00}, {12, 0x80}, {13, 0x25}, {16, 8}, {52, 0x10}, {53, 0x27},
        {54, 0x11}, {55, 0x27}, {56, 0x11}, {57, 0x27}, {60, 0x80}, {61, 0x25}, {64, 8}, {131, 0xFF},
    };
    // Bytes are never negative, so once the total below is reached by these offsets alone, the
    // other summed bytes must be 0.
    for (auto [off, v] : expected) EXPECT_EQ(img[off], v) << "offset " << off;
    // 305 + 165 + 8 + 0x10 + 0x27 + 56 + 56 + 165 + 8 + 255
    EXPECT_EQ(common::getU32(img, 2044), 305u + 165 + 8 + 16 + 39 + 56 + 56 + 165 + 8 + 255);
    EXPECT_EQ(common::getU32(img, 2044), sumOfFirst2044(img));
}

TEST(ParameterBlock, SecondBlockDefaults)
{
    const auto img = Init_Second_Block().image();
    // 0 and 4: 250000 = 0x0003D090; the address 192.168.2.205, mask 255.255.255.0, gateway 255 x 4;
    // 436..443: eight data-bits bytes of 8.
    EXPECT_EQ(common::getU32(img, 0), 250000u);
    EXPECT_EQ(common::getU32(img, 4), 250000u);
    const uint8_t ip[] = {192, 168, 2, 205, 255, 255, 255, 0, 255, 255, 255, 255};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(img[40 + i], ip[i]) << 40 + i;
    // The parts 165, 55, 56 and 56 of the total below have no offset check here; they are covered
    // by the sum alone.
    for (size_t off = 436; off < 444; ++off) EXPECT_EQ(img[off], 8) << off;
    // 355 * 2 + 165 + 567 + 765 + 1020 + (0x10 + 0x27) + 56 + 56 + 64
    EXPECT_EQ(common::getU32(img, 2044), 710u + 165 + 567 + 765 + 1020 + 55 + 56 + 56 + 64);
}

TEST(ParameterBlock, EthernetAndProfibusDefaults)
{
    const auto eth = Init_Ethernet_Block().image();
    EXPECT_EQ(common::getU16(eth, 52), 5000);
    EXPECT_EQ(eth[43], 205);
    const auto pb = Init_PROFIBUS_Block().image();
    EXPECT_EQ(common::getU32(pb, 4), 125000u);
    EXPECT_EQ(pb[59], 192);
    EXPECT_EQ(common::getU32(pb, 64), 2u);
    EXPECT_EQ(common::getU32(pb, 80), 32u);
}

TEST(ParameterBlock, TextFieldIsCutAtItsWidthAndZeroFilled)
{
    ParameterBlock b = Init_Main_Block();
    b.text(440, 16, u"abcdefghijklmno");  // 15 characters
    // Seven characters go into four bytes, 456 to 459, leaving "tool". A full field has no closing
    // zero, so a reader must go by the width.
    b.text(456, 4, u"toolong");
    const auto img = b.image();
    EXPECT_EQ(img[440], 'a');
    EXPECT_EQ(img[454], 'o');
    EXPECT_EQ(img[455], 0);
    EXPECT_EQ(img[459], 'l');
    EXPECT_EQ(img[460], 0);  // not spilled into the next field
}

TEST(ParameterBlock, MainBlockFieldsStopAt720)
{
    ParameterBlock b = Init_Main_Block();
    EXPECT_THROW(b.u32(720, 1), common::BoundsError);
    ParameterBlock s = Init_Second_Block();
    EXPECT_THROW(s.u32(2044, 1), common::BoundsError);  // the checksum is the block's own
}

TEST(ParameterBlock, SealWritesTheSumOfTheFirst2044BytesOverTheOldOne)
{
    std::vector<uint8_t> block(kBlockSize, 0);
    block[0] = 0xFF;
    // 2043 is the last summed byte. 0xFF + 2 = 0x101 needs a second byte, so a sum kept in 8 bits
    // would fail.
    block[2043] = 2;
    block[2044] = 0x55;  // an old checksum is not summed
    sealBlock(block);
    EXPECT_EQ(common::getU32(block, 2044), 0x101u);
    std::vector<uint8_t> shorter(kBlockSize - 1, 0);
    EXPECT_THROW(sealBlock(shorter), common::BoundsError);
}
