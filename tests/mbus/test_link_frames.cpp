// The requests byte for byte, as worked out from the frame layouts.
#include "mbus/link_frames.h"

#include <gtest/gtest.h>

namespace {

using namespace mbus;

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

TEST(LinkFrames, Requests)
{
    // The byte before the closing 16 is the low byte of the sum from the C field on: 40 + FF =
    // 13F, sent as 3F.
    EXPECT_EQ(Make_Req_SND_NKE(255), hex("10 40 FF 3F 16"));
    // The second argument switches bit 0x20 of the C field: 0 gives 7B, 1 gives 5B. With C5X even
    // 0 gives 5B.
    EXPECT_EQ(Make_Req_UD2(253, 0), hex("10 7B FD 78 16"));
    EXPECT_EQ(Make_Req_UD2(253, 1), hex("10 5B FD 58 16"));
    EXPECT_EQ(Make_Req_UD2(253, 0, FixedC::C5X), hex("10 5B FD 58 16"));
    EXPECT_EQ(Make_Req_App_Reset(5), hex("68 03 03 68 73 05 50 C8 16"));
    // The extra 00 raises both length bytes to 4 but leaves the checksum at C8.
    EXPECT_EQ(Make_Req_App_Reset(5, 0), hex("68 04 04 68 73 05 50 00 C8 16"));
    // The identification goes out low byte first, so the leading digit 0 is the high nibble of the
    // fourth byte, 0F.
    EXPECT_EQ(Make_Req_Select_Secondary({0, -1, -1, -1, -1, -1, -1, -1}),
              hex("68 0B 0B 68 73 FD 52 FF FF FF 0F FF FF FF FF CA 16"));
    // 2400 is 0x0960, sent high byte first in four bytes; the last byte is 2 for even parity, 1
    // for odd.
    EXPECT_EQ(Make_Req_Line_Settings(2400, Parity::Even), QByteArray("Velmor_S_M:") + hex("00 00 09 60 2C 02"));
    EXPECT_EQ(Make_Req_Line_Settings(2400, Parity::Odd).back(), char(1));
}

TEST(LinkFrames, TimeOuts)
{
    EXPECT_EQ(timeoutMs(Awaits::ShortAnswer, 2400, false), 587u);
    EXPECT_EQ(timeoutMs(Awaits::LongFrame, 2400, false), 1802u);
    // The flag adds 10000 ms to the same wait.
    EXPECT_EQ(timeoutMs(Awaits::LongFrame, 2400, true), 11802u);
    EXPECT_EQ(timeoutMs(Awaits::GatewayText, 2400, false), 1000u);
    EXPECT_TRUE(isAck(hex("E5")));
    EXPECT_FALSE(isAck(hex("E5 E5")));
}

// A telegram's identification against selections with wildcard digits (-1, sent as F).
TEST(LinkFrames, ATelegramFitsTheSelectionsOfItsIdentification)
{
    // Meter 12345678: its identification 78 56 34 12 at bytes 7 to 10, least significant byte first.
    const QByteArray t = hex("68 1B 1B 68 08 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 1B 16");
    // digits[0] is the high nibble of byte 10, digits[7] the low nibble of byte 7.
    const struct {
        std::array<int, 8> digits;
        bool fits;
    } cases[] = {
        {{-1, -1, -1, -1, -1, -1, -1, -1}, true},
        {{1, -1, -1, -1, -1, -1, -1, -1}, true},
        {{2, -1, -1, -1, -1, -1, -1, -1}, false},
        {{1, 2, 3, 4, 5, 6, 7, 8}, true},
        {{1, 2, 3, 4, 5, 6, 7, 9}, false},
        {{-1, -1, -1, -1, -1, -1, -1, 8}, true},
        {{-1, -1, -1, -1, -1, -1, 8, -1}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(fitsSelection(t, cases[i].digits), cases[i].fits) << "case " << i;
    // Ten bytes end at index 9, so even all wildcards must fail.
    EXPECT_FALSE(fitsSelection(t.left(10), cases[0].digits));  // too short to hold an identification
}

} // namespace
