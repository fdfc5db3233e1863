// The DeviceNet master image (product 1), checked against bytes worked out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
// 2048 bytes of node table and zeros plus two maps of 6144 bytes give 14336, which leaves 2048 of
// the bank's 16384 bytes for the main block.
constexpr qsizetype kMain = 14336;  // the main block after the node table and the two maps

// The range is half open, so neighbouring checks can share a boundary, and an empty range counts
// as a match. A mismatch is returned without its position, so the caller's message has to name the
// region.
bool allBytes(const QByteArray& file, qsizetype from, qsizetype to, uint8_t value)
{
    for (qsizetype i = from; i < to; ++i)
        if (byteAt(file, i) != value) return false;
    return true;
}

// A value of " y", with a space and in lower case, counts as set; "N" and a missing
// Reset_DeviceNet do not. Node 5 therefore gets flags 1 and node 9 gets flags 2.
const QByteArray kNet =
    "<DNET_Net><!--SW_VERSION = 1.103-->"
    "<row ID=\"5\" NB_IN=\"4\" NB_OUT=\"2\" Reset_DeviceNet=\" y\" Reset_PROFINET=\"N\" Mnemonic=\"a\"/>"
    "<row ID=\"9\" NB_IN=\"3\" NB_OUT=\"0\" Mnemonic=\"b\" Reset_PROFINET=\"Y\"/>"
    "</DNET_Net>";

// Each Nodo_DNET belongs to the node row at the same position. A "None" row yields no map entry
// but still uses up its byte index, so the first input list maps indexes 0, 2 and 3. Node 9 has
// one row for NB_IN 3, and the short list is accepted.
const QByteArray kOffsets =
    "<Define_Offset><!--SW_VERSION = 1.103-->"
    "<Nodo_DNET><ByteIN>"
    "<row Offset=\"10\" Mnemonic=\"\"/><row Offset=\"None\" Mnemonic=\"\"/><row Offset=\"12\" Mnemonic=\"\"/>"
    "<row Offset=\"13\" Mnemonic=\"\"/><row Offset=\"99\" Mnemonic=\"beyond NB_IN\"/>"
    "</ByteIN><ByteOUT><row Offset=\"0\" Mnemonic=\"\"/><row Offset=\"1\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
    "<Nodo_DNET><ByteIN><row Offset=\"None\" Mnemonic=\"\"/></ByteIN><ByteOUT/></Nodo_DNET>"
    "<Nodo_DNET/>"  // beyond the last node: ignored
    "</Define_Offset>";

TEST(DeviceNetMasterImage, WithoutProjectFiles)
{
    ProjectFixture p(1);
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    ASSERT_EQ(bank.size(), 16384);
    EXPECT_TRUE(allBytes(bank, 0, 2048, 0x00)) << "node table and the zero kilobyte";
    EXPECT_TRUE(allBytes(bank, 2048, kMain, 0xFF)) << "both maps empty";
    // 125000 is 0x0001E848, stored low byte first. It applies when there is no ParGen.xml at all;
    // a file that exists without the bit rate key gives 500000 instead.
    expectBytes(bank, kMain + 0, {0x48, 0xE8, 0x01, 0x00}, "bit rate: the block's 125000");
    expectBytes(bank, kMain + 52, {0x88, 0x13}, "application port 5000");
    expectBytes(bank, kMain + 96, {0, 0, 0, 0}, "function bytes");
    expectBytes(bank, kMain + 124, {0, 0, 0, 0}, "node count");
    expectBytes(bank, kMain + 136, {0, 0, 0, 0, 0, 0, 0, 0}, "map counts");
    // Bank offset 0 corresponds to 0x64800, so the input map at offset 2048 (0x800) is 0x65000 and
    // the output map at 8192 (0x2000) is 0x66800.
    expectBytes(bank, kMain + 212, {0x00, 0x50, 0x06, 0x00, 0x00, 0x68, 0x06, 0x00, 0x00, 0x48, 0x06, 0x00},
                "input map 0x65000, output map 0x66800, node table 0x64800");
}

TEST(DeviceNetMasterImage, NodesAndMaps)
{
    ProjectFixture p(1);
    p.write("DNETM_Net.xml", kNet);
    p.write("DNETM_DefOff.xml", kOffsets);
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    ASSERT_EQ(bank.size(), 16384);
    // ID u8, three zero bytes, NB_IN u16, NB_OUT u16, 0 u16, flags u16, input offset u16, output offset u16
    expectBytes(bank, 0, {5, 0, 0, 0, 4, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0}, "node 5, reset on DeviceNet");
    // The start offsets add up the declared NB_IN and NB_OUT of the nodes before, not the mapped
    // bytes: node 5 maps three inputs, yet node 9 starts at input 4.
    expectBytes(bank, 16, {9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 2, 0, 4, 0, 2, 0}, "node 9 after 4 in / 2 out");
    EXPECT_TRUE(allBytes(bank, 32, 2048, 0x00));
    // key = ID * 1024 + byte index (5120 = 0x1400), then the offset
    expectBytes(bank, 2048, {0x00, 0x14, 10, 0, 0x02, 0x14, 12, 0, 0x03, 0x14, 13, 0}, "input map");
    EXPECT_TRUE(allBytes(bank, 2048 + 12, 8192, 0xFF)) << "the fifth input byte lies beyond NB_IN 4";
    expectBytes(bank, 8192, {0x00, 0x14, 0, 0, 0x01, 0x14, 1, 0}, "output map");
    EXPECT_TRUE(allBytes(bank, 8192 + 8, kMain, 0xFF));
    expectBytes(bank, kMain + 124, {2, 0, 0, 0}, "node count");
    // These count the entries written to each map: three inputs, although the two nodes declare 4
    // + 3 = 7.
    expectBytes(bank, kMain + 136, {3, 0, 0, 0, 2, 0, 0, 0}, "map counts");
    // The sum fills the last four bytes of the 2048-byte main block, so a change to a byte it
    // covers changes this word too.
    EXPECT_EQ(u32At(bank, kMain + 2044), sumOf2044(bank, kMain));
}

// One ParGen.xml setting and the bytes it must leave in the main block. Empty keys still produce a
// file with an empty root, which is not the same case as having no file.
struct KeyCase {
    const char* keys;
    qsizetype offset;  // in the main block
    std::vector<uint8_t> bytes;
};

class DeviceNetMasterKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DeviceNetMasterKeys, StoredAtItsOffset)
{
    const KeyCase& c = GetParam();
    ProjectFixture p(1);
    p.write("ParGen.xml", QByteArray("<Parametri_Generali>") + c.keys + "</Parametri_Generali>");
    ASSERT_TRUE(compileProject(p.state));
    expectBytes(p.bank("bank.bin"), kMain + c.offset, c.bytes, c.keys);
}

// Bit rate codes 0, 1 and 7 give 125000, 250000 and 500000, and 500000 is also the result for a
// missing key. The diagnostic address 9 is stored as 10, and enabling diagnostics without an
// address stores 0. Setting just the first IP byte leaves the other three at their defaults, 168,
// 0 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNetMasterKeys,
    ::testing::Values(KeyCase{"", 0, {0x20, 0xA1, 0x07, 0x00}},  // missing: 500000
                      KeyCase{"<DNETM_BAUDRATE>1</DNETM_BAUDRATE>", 0, {0x90, 0xD0, 0x03, 0x00}},
                      KeyCase{"<DNETM_BAUDRATE>7</DNETM_BAUDRATE>", 0, {0x20, 0xA1, 0x07, 0x00}},
                      KeyCase{"<DNETM_BAUDRATE>0</DNETM_BAUDRATE>", 0, {0x48, 0xE8, 0x01, 0x00}},
                      KeyCase{"", 116, {0x9E, 0x05, 0, 0, 0x9E, 0x05, 0, 0}},  // 1438 both ways
                      KeyCase{"<PROFINET_NB_OUT>20</PROFINET_NB_OUT>", 120, {20, 0, 0, 0}},
                      KeyCase{"<DNETM_ID_DEV>7</DNETM_ID_DEV>", 128, {7}},
                      KeyCase{"<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC>"
                              "<PROFINET_DIAGNOSTIC_ADDRESS>9</PROFINET_DIAGNOSTIC_ADDRESS>",
                              300, {10, 0}},
                      KeyCase{"<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC>", 300, {0, 0}},
                      KeyCase{"<PROFINET_IP1>10</PROFINET_IP1>", 40, {10, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255}},
                      KeyCase{"<PROFINET_NAME_STA>dn</PROFINET_NAME_STA>", 680, {'d', 'n', 0}}));

// An empty offsets value means that DNETM_DefOff.xml is not written at all; the net file is
// written in every case.
struct BrokenCase {
    const char* what;
    QByteArray net;
    QByteArray offsets;
};

class DeviceNetMasterBroken : public ::testing::TestWithParam<BrokenCase> {};

// All rows share ID 1 and have no bytes, so nothing but the row count can reach a limit. The build
// accepts the repeated ID, as the test with 64 nodes shows.
QByteArray manyNodes(int n)
{
    QByteArray out = "<DNET_Net>";
    for (int i = 0; i < n; ++i) out += "<row ID=\"1\" NB_IN=\"0\" NB_OUT=\"0\" Mnemonic=\"\"/>";
    return out + "</DNET_Net>";
}

// 64 records of 16 bytes fill exactly 1024 bytes, the kilobyte in front of the zero one.
TEST(DeviceNetMasterImage, SixtyFourNodesFit)
{
    ProjectFixture p(1);
    p.write("DNETM_Net.xml", manyNodes(64));
    ASSERT_TRUE(compileProject(p.state));
    EXPECT_EQ(u32At(p.bank("bank.bin"), kMain + 124), 64u);
}

// A refused project has to fail in three visible ways: a false result, no bank file on disk and at
// least one error passed to the user interface.
TEST_P(DeviceNetMasterBroken, StopsTheBuildAndWritesNothing)
{
    const BrokenCase& c = GetParam();
    ProjectFixture p(1);
    p.write("DNETM_Net.xml", c.net);
    if (!c.offsets.isEmpty()) p.write("DNETM_DefOff.xml", c.offsets);
    EXPECT_FALSE(compileProject(p.state)) << c.what;
    EXPECT_FALSE(p.bankExists(QStringLiteral("bank.bin"))) << c.what;
    EXPECT_FALSE(p.ui.errors().isEmpty()) << c.what;
}

// Each row has a numeric offset, so each one becomes a map entry as long as NB_IN covers it.
QByteArray manyInputBytes(int n)
{
    QByteArray out = "<Define_Offset><Nodo_DNET><ByteIN>";
    for (int i = 0; i < n; ++i) out += "<row Offset=\"0\" Mnemonic=\"\"/>";
    return out + "</ByteIN><ByteOUT/></Nodo_DNET></Define_Offset>";
}

// A map holds 6144 / 4 = 1536 entries, so row 1537 is one too many; NB_IN is 2000 there so that
// the rows are not ignored as lying beyond it. A Nodo_DNET that belongs to a node needs its
// ByteOUT, while the empty one after the last node in kOffsets does no harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNetMasterBroken,
    ::testing::Values(
        BrokenCase{"65 nodes", manyNodes(65), {}},
        BrokenCase{"1537 mapped input bytes", "<DNET_Net><row ID=\"1\" NB_IN=\"2000\" NB_OUT=\"0\"/></DNET_Net>",
                   manyInputBytes(1537)},
        BrokenCase{"node without NB_OUT", "<DNET_Net><row ID=\"1\" NB_IN=\"0\"/></DNET_Net>", {}},
        BrokenCase{"ID not a number", "<DNET_Net><row ID=\"x\" NB_IN=\"0\" NB_OUT=\"0\"/></DNET_Net>", {}},
        BrokenCase{"slave without ByteOUT", "<DNET_Net><row ID=\"1\" NB_IN=\"1\" NB_OUT=\"1\"/></DNET_Net>",
                   "<Define_Offset><Nodo_DNET><ByteIN/></Nodo_DNET></Define_Offset>"},
        BrokenCase{"byte without Offset", "<DNET_Net><row ID=\"1\" NB_IN=\"1\" NB_OUT=\"1\"/></DNET_Net>",
                   "<Define_Offset><Nodo_DNET><ByteIN><row Mnemonic=\"\"/></ByteIN><ByteOUT/></Nodo_DNET></Define_Offset>"}));

} // namespace
