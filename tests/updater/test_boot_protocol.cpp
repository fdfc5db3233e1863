/*
 * Pins the boot protocol's wire format byte for byte, without a device or a socket. Request makers
 * are compared with literal text for the ASCII, binary and IOW forms, and reply parsers are given
 * good, short and malformed answers. Parsers that can refuse return an empty optional, which the
 * tests keep apart from fallback values such as version 0 or product ID -1. The last test feeds
 * the reply parsers repeatable random input.
 */
#include "updater/boot_protocol.h"

#include <gtest/gtest.h>

#include <random>

using namespace updater;

namespace {
// Takes ints so that literals need no cast; each keeps its low 8 bits.
std::vector<uint8_t> bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v) out.push_back(uint8_t(b));
    return out;
}
} // namespace

TEST(BootProtocol, FixedRequests)
{
    const FixedRequests r = Set_Request_Array("0123456789AB");
    // The length is given because the request holds zero bytes; read as a C string it would end
    // after 02.
    EXPECT_EQ(r.Req_To_Boot, QByteArray("\x02\x00\x00", 3));
    EXPECT_EQ(r.Req_Hello, "00000000500000");
    EXPECT_EQ(r.Req_Run, "00000000410000");
    // Unlike the hello and run requests, this one carries a trailing zero byte: 14 digits + 1 =
    // 15.
    EXPECT_EQ(r.Req_Cmd_42, QByteArray("00000000420000\0", 15));
    EXPECT_EQ(r.Req_Read_Status, "READSTATUS");
    EXPECT_EQ(r.Req_Unlock, "0123456789AB");
    EXPECT_EQ(r.Req_IOW_Boot, "IOW.047.000.001.42");
    EXPECT_EQ(r.Req_IOW_Run, "IOW.047.000.001.41");
    EXPECT_EQ(r.Req_IOE, "IOE.");
    EXPECT_EQ(r.Req_IOD, "IOD.");
}

TEST(BootProtocol, AsciiWriteOfFourBytes)
{
    // The length field counts data bytes only: 0004 here, although 8 data digits and 2 XOR digits
    // follow it.
    const auto data = bytes({1, 2, 3, 4});
    // memory type 00, address 001000, command 02, length 0004, data, XOR 01^02^03^04 = 04
    EXPECT_EQ(Make_Req_Ascii(BootKind::Old, 0, cmd::Write, hexWithXor(data), 4, 0x1000), "00001000020004010203040" "4");
}

TEST(BootProtocol, AsciiReads)
{
    // STM32: address 08020000, command 03, length 0080 (no memory type)
    EXPECT_EQ(Make_Req_Ascii(BootKind::STM32, 0, cmd::Read, {}, 128, 0x8020000), "08020000030080");
    // Memory type 00, address 078000, command 03, length 0080. Both forms have 14 characters:
    // STM32 spends the two digits of the memory type on a wider address.
    EXPECT_EQ(Make_Req_Ascii(BootKind::Plain, 0, cmd::Read, {}, 128, 0x78000), "00078000030080");
    // memory type 01, address keeps its low 24 bits
    EXPECT_EQ(Make_Req_Ascii(BootKind::Old, 1, cmd::Read, {}, 256, 0x1234567), "01234567030100");
}

TEST(BootProtocol, WriteOf256BytesIs528Characters)
{
    std::vector<uint8_t> chunk(256, 0xAB);
    const QByteArray req = Make_Req_Ascii(BootKind::Old, 0, cmd::Write, hexWithXor(chunk), 256, 0x8000);
    // 2 memory type + 6 address + 2 command + 4 length = 14 characters of header, then 512 data
    // digits and 2 for the XOR: 528.
    EXPECT_EQ(req.size(), 528);
    EXPECT_TRUE(req.startsWith("00008000020100ABAB"));
    EXPECT_TRUE(req.endsWith("AB00"));  // 256 x AB xor to 00
    // Made in place into a buffer that held another request: the same bytes.
    QByteArray inPlace = Make_Req_Ascii(BootKind::Old, 0, cmd::Read, {}, 256, 0x8000);
    putAsciiWrite(inPlace, BootKind::Old, 0, chunk, 256, 0x8000);
    EXPECT_EQ(inPlace, req);
    // A protected address takes command 0B there too.
    putAsciiWrite(inPlace, BootKind::Old, 0, std::vector<uint8_t>{1, 2, 3, 4}, 4, 0x70000);
    // The buffer held 528 characters and must shrink to 14 + 8 + 2 = 24; a leftover tail of the
    // longer request would fail here.
    EXPECT_EQ(inPlace, "00070000" "0B" "0004" "01020304" "04");
}

TEST(BootProtocol, WriteCommandSubstitution)
{
    // The rows sit on the edges of the ranges. Old boots switch to 0B from 0x70000 to 0x77FFF,
    // with 0x6FFFF and 0x78000 just outside; NewBoot switches at 0x78000 but not at 0x77F00. The
    // other kinds keep 02 even at those addresses.
    struct Case { BootKind kind; int64_t address; uint8_t expected; } cases[] = {
        {BootKind::NewBoot, 0x78000, 0x0B}, {BootKind::NewBoot, 0x77F00, 0x02}, {BootKind::NewBoot, 0x7A00, 0x02},
        {BootKind::Old, 0x70000, 0x0B},     {BootKind::Old, 0x77FFF, 0x0B},     {BootKind::Old, 0x78000, 0x02},
        {BootKind::Old, 0x6FFFF, 0x02},     {BootKind::ESP32, 0x78000, 0x02},   {BootKind::STM32, 0x70000, 0x02},
        {BootKind::Plain, 0x78000, 0x02},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeCommand(c.kind, cmd::Write, c.address), c.expected) << std::hex << c.address;
        const QByteArray req = Make_Req_Ascii(c.kind, 0, cmd::Write, "0000", 1, c.address);
        // The command starts at character 8 in both layouts: after 2 digits of memory type and 6
        // of address, or after 8 digits of address.
        EXPECT_EQ(req.mid(wideAddress(c.kind) ? 8 : 8, 2), c.expected == 0x0B ? "0B" : "02");
    }
    // Substitution applies to writes; a read of the same address keeps its command.
    EXPECT_EQ(writeCommand(BootKind::NewBoot, cmd::Read, 0x78000), cmd::Read);
}

TEST(BootProtocol, BinaryPackets)
{
    const QByteArray read = Make_Req_Binary(3, cmd::Read, {}, 512, 0x0102030405060708ll);
    // 14, memory type - 1, address MSB first, command 03, length 0200
    EXPECT_EQ(read, QByteArray("\x14\x02\x01\x02\x03\x04\x05\x06\x07\x08\x03\x02\x00", 13));
    std::vector<uint8_t> data(512, 0x5A);
    const QByteArray write = Make_Req_Binary(2, cmd::Write, data, 512, 0x8000);
    // Header 1 + 1 + 8 + 1 + 2 = 13 bytes, then 512 raw data bytes: 525. No XOR follows, so byte
    // 524 is still data.
    ASSERT_EQ(write.size(), 525);
    EXPECT_EQ(write.left(13), QByteArray("\x14\x01\0\0\0\0\0\0\x80\x00\x02\x02\x00", 13));
    EXPECT_EQ(uint8_t(write[524]), 0x5A);
}

TEST(BootProtocol, ExpansionRequest)
{
    std::vector<uint8_t> data(128, 0x11);
    const QByteArray req = Make_Req_IOW(2, 3, hexBytes(data), 128, cmd::IowWrite, 0x1000, 0);
    // 133 is the 128 data bytes plus 5 for command 57, three address bytes (001000) and the length
    // byte 80. The closing record below has 12 + 5 = 17 in the same place.
    EXPECT_EQ(req, "IOW.035.000.133.5700100080" + QByteArray(256, '1'));
    const QByteArray css = Make_Req_IOW(2, 15, Calc_Data_CSS(0x8000, 0x400, 0x1234, true), 12, cmd::IowClosing, 0x7A00, 0);
    EXPECT_EQ(css, "IOW.047.000.017.4D007A000C" "00008000" "00000400" "00001234");
}

TEST(BootProtocol, IntToStrPad)
{
    EXPECT_EQ(Int_To_Str_Pad(5, 3), "005");
    EXPECT_EQ(Int_To_Str_Pad(133, 3), "133");
    // The width is a minimum: a longer number is kept whole, not cut.
    EXPECT_EQ(Int_To_Str_Pad(1234, 3), "1234");
}

TEST(BootProtocol, ClosingRecordAndInternalData)
{
    // start 0x8000, stop 0x83E8 (1000 bytes), sum 0x0001E240, little-endian, then XOR of the 12 bytes
    // XOR of the 12 bytes: 80^E8 = 68, ^83 = EB, ^40 = AB, ^E2 = 49, ^01 = 48
    EXPECT_EQ(Calc_Data_CSS(0x8000, 0x83E8, 0x1E240, false), "00800000" "E8830000" "40E20100" "48");
    // The internal data is followed by its XOR: 00^00^00^01 = 01.
    EXPECT_EQ(Calc_Data_WID(bytes({0, 0, 0, 1})), "00000001" "01");
}

TEST(BootProtocol, HelloAnswers)
{
    // 9 characters of tag + 18 of filler put the two version digits at 27 and 28. The MK6X answer
    // below uses 9 + 11 = 20.
    QByteArray mk64 = "BOOT_MK64" + QByteArray(18, '-') + "05";  // version at bytes 27 and 28
    ASSERT_EQ(mk64.size(), 29);
    auto h = parseHello(mk64);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->tag, HelloAnswer::MK64);
    EXPECT_EQ(h->version, 5);
    h = parseHello("BOOT_MK6X" + QByteArray(11, ' ') + "07");  // version at bytes 20 and 21
    EXPECT_EQ(h->tag, HelloAnswer::MK6X);
    EXPECT_EQ(h->version, 7);
    EXPECT_EQ(parseHello("BOOT_MK64")->version, 0);  // too short for the version
    EXPECT_EQ(parseHello("BOOT_MK64" + QByteArray(18, '-') + "xy")->version, 0);
    EXPECT_EQ(parseHello("BOOT_ESP32")->tag, HelloAnswer::ESP32);
    EXPECT_EQ(parseHello("BOOT_STM32 v1")->tag, HelloAnswer::STM32);
    EXPECT_EQ(parseHello("BOOT_IMXRT")->tag, HelloAnswer::IMXRT);
    EXPECT_EQ(parseHello("BOOT_ESP3")->tag, HelloAnswer::Old);  // too short for a chip tag
    EXPECT_EQ(parseHello("BOOT_K20")->tag, HelloAnswer::Old);
    // The bare prefix is no answer; something must follow it, and an unknown ending then counts as
    // Old.
    EXPECT_FALSE(parseHello("BOOT_"));
    EXPECT_FALSE(parseHello("BOOX_MK64"));
    EXPECT_FALSE(parseHello({}));
}

TEST(BootProtocol, ProductIdAnswers)
{
    // The first eight characters are read as hex, 0x30A = 3 x 256 + 10 = 778, and what follows is
    // ignored.
    EXPECT_EQ(parseProductId("0000030A" + QByteArray(248, 'F')), 778);
    EXPECT_EQ(parseProductId("0000030AX"), 778);
    // A reply that is long enough but holds no usable ID gives -1, not an empty optional.
    EXPECT_EQ(parseProductId("FFFFFFFF00"), -1);
    EXPECT_EQ(parseProductId("GHIJKLMN00"), -1);
    EXPECT_EQ(parseProductId(" 0000030A"), -1);
    EXPECT_FALSE(parseProductId("0000030A"));  // 8 bytes is not more than 8
}

TEST(BootProtocol, AsciiReadReplies)
{
    // Three bytes need six digits; the seventh character is surplus and is not checked.
    const auto ok = parseAsciiRead("00FF7Aa", 3);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, bytes({0x00, 0xFF, 0x7A}));
    EXPECT_FALSE(parseAsciiRead(QByteArray(511, '0'), 256));
    EXPECT_TRUE(parseAsciiRead(QByteArray(512, '0'), 256));
    EXPECT_FALSE(parseAsciiRead("00ff7a", 3));  // lower case is not accepted
    // Four characters are enough for two bytes, so this is refused for its characters and not for
    // its length.
    EXPECT_FALSE(parseAsciiRead("O.K.", 2));
}

// Chunks are coded many bytes at a time with a byte-wise tail: every byte value, in every place of
// the block and of the tail, comes out as its two digits, and a single character that is no upper-case
// hex digit anywhere refuses the whole read.
TEST(BootProtocol, ChunkTextInEveryPlace)
{
    for (const int size : {256, 512, 128, 12, 23, 1}) {
        std::vector<uint8_t> chunk(static_cast<size_t>(size));
        // Each shift moves the byte values to other places in the chunk. i + shift can pass 255,
        // so the expected digits and the XOR use its low 8 bits.
        for (int shift : {0, 1, 77, 200}) {
            QByteArray expected;
            uint8_t x = 0;
            for (int i = 0; i < size; ++i) {
                chunk[size_t(i)] = uint8_t(i + shift);
                expected += "0123456789ABCDEF"[(i + shift) >> 4 & 0xF];
                expected += "0123456789ABCDEF"[(i + shift) & 0xF];
                x ^= uint8_t(i + shift);
            }
            const QByteArray hex = hexWithXor(chunk);
            ASSERT_EQ(hex, expected + "0123456789ABCDEF"[x >> 4] + "0123456789ABCDEF"[x & 0xF]) << size;
            std::vector<uint8_t> decoded;
            // hex still ends in the two XOR digits, so this also shows that surplus text after the
            // data is accepted.
            ASSERT_TRUE(decodeAsciiRead(hex, size, decoded)) << size;
            EXPECT_EQ(decoded, chunk) << size;
        }
        // The XOR digits are cut off, leaving only characters the decoder must check.
        const QByteArray text = hexWithXor(chunk).left(2 * size);
        // The wrong characters include the neighbours of the valid ranges, / and : around the
        // digits, @ and G around A to F, and 0xB0 and 0xC1, which are '0' and 'A' with the top bit
        // set.
        for (int at = 0; at < 2 * size; ++at)
            for (const char wrong : {'/', ':', '@', 'G', 'a', 'f', ' ', '\0', char(0x80), char(0xB0), char(0xC1)}) {
                QByteArray bad = text;
                bad[at] = wrong;
                std::vector<uint8_t> out;
                ASSERT_FALSE(decodeAsciiRead(bad, size, out)) << size << " at " << at << " " << int(uint8_t(wrong));
            }
    }
}

TEST(BootProtocol, BinaryReplies)
{
    EXPECT_TRUE(binaryWriteAccepted(QByteArray(1, 0x20)));
    EXPECT_FALSE(binaryWriteAccepted(QByteArray(1, 0x21)));
    EXPECT_FALSE(binaryWriteAccepted({}));
    QByteArray exact(512, 0x20);
    // The first byte is the status, so 512 bytes carry only 511 of data. The 513-byte reply below
    // passes, and its status byte is not part of the result.
    EXPECT_FALSE(parseBinaryRead(exact));
    QByteArray longer = QByteArray(1, 0x20) + QByteArray(512, 0x33);
    const auto r = parseBinaryRead(longer);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 512u);
    EXPECT_EQ((*r)[511], 0x33);
    longer[0] = 0x21;
    EXPECT_FALSE(parseBinaryRead(longer));
}

// Random, short, long and near-valid inputs: the parsers never read past the end or crash.
TEST(BootProtocolFuzz, ReplyParsersTakeAnyInput)
{
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    const QByteArray seeds[] = {"BOOT_MK64", "BOOT_MK6X", "BOOT_ESP32", "0000030A", "O.K.", "SETTORE COPIATO",
                                QByteArray(1, 0x20), QByteArray(512, 'A')};
    for (int i = 0; i < 4000; ++i) {
        QByteArray in;
        // Mode 0 is pure noise of up to 1099 bytes; 1 adds hex digits to a known reply; 2 adds
        // random bytes to one.
        const int mode = int(rng() % 3);
        if (mode == 0) {
            in.resize(int(rng() % 1100));
            for (char& c : in) c = char(rng());
        } else {
            in = seeds[rng() % std::size(seeds)];
            const int extra = int(rng() % 600);
            for (int k = 0; k < extra; ++k) in += char(mode == 1 ? "0123456789ABCDEF"[rng() % 16] : char(rng()));
            if (!in.isEmpty() && rng() % 2) {
                // Cuts to between 0 and size - 1 bytes, so known replies also arrive incomplete.
                // The test for empty input keeps the remainder from dividing by zero.
                in.truncate(int(rng() % in.size()));
            }
        }
        (void)parseHello(in);
        (void)parseProductId(in);
        (void)parseAsciiRead(in, 256);
        (void)parseAsciiRead(in, 512);
        (void)parseAsciiRead(in, 0);
        (void)parseBinaryRead(in);
        (void)binaryWriteAccepted(in);
        // Whether random text is accepted is left open; an accepted read must hold exactly the
        // bytes asked for.
        const auto r = parseAsciiRead(in, 128);
        if (r) {
            EXPECT_EQ(r->size(), 128u);
        }
    }
}
