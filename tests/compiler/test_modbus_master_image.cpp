// The Modbus master image of the delivered product, checked against bytes worked out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
// Five rows, four taken. A row without Enable counts as taken, and the Enable="N" row must leave
// no gap, so slave 2 becomes the second record. The odd spellings are deliberate inputs: "coil
// status " and " y " need trimming, COIL STATUS needs a comparison that ignores case, and Address
// 0x10 must be read as hex 16. Bit is absent from both register rows and must come out as 0.
const QByteArray kPolls =
    "<EtherNetIP_to_Modbus><Modbus_Read>"
    "<row Slave_ID=\"1\" Type=\"coil status \" Address=\"100\" NPoint=\"10\" PollTime=\"500\" MaxError=\"3\""
    " Position=\"7\" Bit=\"2\" Swap=\"Y\" Mnemonic=\"a\"/>"
    "<row Enable=\"N\" Slave_ID=\"9\" Type=\"Input Status\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" MaxError=\"1\""
    " Position=\"1\" Bit=\"1\"/>"
    "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Holding Register\" Address=\"0x10\" NPoint=\"200\" PollTime=\"1000\""
    " MaxError=\"0\" Position=\"20\" Swap_Word=\"Y\"/>"
    "</Modbus_Read><Modbus_Write>"
    "<row Slave_ID=\"3\" Type=\"COIL STATUS\" Address=\"5\" NPoint=\"1\" PollTime=\"250\" MaxError=\"1\""
    " Position=\"30\" Bit=\"5\" OnChange=\" y \" Force_F16=\"y\" Swap_Word=\"Y\"/>"
    "<row Slave_ID=\"4\" Type=\"Holding Register\" Address=\"300\" NPoint=\"3\" PollTime=\"100\" MaxError=\"2\""
    " Position=\"40\" OnChange=\"N\"/>"
    "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.001-->";

// The four taken rows, 32 bytes each: position u16, bit u16, poll time u32, slave u8, function u8,
// address u16, points u16, 10 zero bytes, max errors u32, data type u8, 0, byte count u8, flags u8.
const uint8_t kPollRecords[4][32] = {
    // coil status, 10 points: function 1, (10 + 7) / 8 = 2 bytes, swap bytes = bit 2
    {0x07, 0x00, 0x02, 0x00, 0xF4, 0x01, 0x00, 0x00, 0x01, 0x01, 0x64, 0x00, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x04},
    // holding registers, 200 points: function 3, bit 0, 400 mod 256 = 144 bytes, swap words = bit 3
    {0x14, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x02, 0x03, 0x10, 0x00, 0xC8, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x08},
    // one coil forced to function 15, 1 byte, on change + swap words = 0x09
    {0x1E, 0x00, 0x05, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x03, 0x0F, 0x05, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01 | 0x08},
    // three holding registers: function 16, 6 bytes, no flags
    {0x28, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x04, 0x10, 0x2C, 0x01, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00},
};

// Opens a project with no XML files at all. The blocks then hold their built-in values, which
// differ from those used when ParGen.xml exists but lacks a key, as the next test shows.
TEST(ModbusMasterImage, ProductWithoutProjectFilesWritesDefaultBlocks)
{
    ProjectFixture p;
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    const QByteArray bank1 = p.bank("bank1.bin");
    // The sizes are asserted before any byte is read, because every later offset relies on a full
    // 2048-byte block. With no polls nothing follows the block in bank.bin.
    ASSERT_EQ(bank.size(), 2048);
    ASSERT_EQ(bank1.size(), 2048);
    // The poll file has to be written even when there are no polls, so its existence and its zero
    // length are two separate checks.
    ASSERT_TRUE(p.bankExists("bank2.bin"));
    EXPECT_EQ(p.bank("bank2.bin").size(), 0);

    // Numbers are stored low byte first: 0x48 + 0xE8 * 256 + 0x01 * 65536 = 125000.
    expectBytes(bank, 0, {0x48, 0xE8, 0x01, 0x00}, "main bit rate 125000");
    expectBytes(bank, 40, {0, 0, 0, 0}, "main address without ParGen.xml");
    expectBytes(bank, 52, {0x88, 0x13}, "application port 5000");
    expectBytes(bank, 96, {2, 16, 0, 0}, "function bytes");
    // 125000: 305, 9600 twice: 330, data bits twice: 16, port 5000: 155, 10001 twice: 112, 2 + 16, 255.
    expectBytes(bank, 2044, {0xA7, 0x04, 0x00, 0x00}, "main checksum 1191");

    expectBytes(bank1, 52, {0x88, 0x13}, "second application port 5000");
    expectBytes(bank1, 96, {2, 16, 0, 0}, "second function bytes");
    expectBytes(bank1, 196, {0x00, 0x00, 0x08, 0x00}, "second offset 196: 0x80000");
    // 250000 twice: 710, 9600: 165, 192.168.2.205: 567, mask: 765, gateway: 1020, 5000: 155, 10001 twice: 112,
    // 2 + 16, 0x80000: 8, data bits 8 x 8: 64.
    expectBytes(bank1, 2044, {0x00, 0x0E, 0x00, 0x00}, "second checksum 3584");
    // Offset 72 holds the number of taken polls, so it is 0 without a poll table.
    EXPECT_EQ(u32At(bank1, 72), 0u);
}

TEST(ModbusMasterImage, ParGenWithOnlyItsRootAndAPollTable)
{
    ProjectFixture p;
    p.write("ParGen.xml", "<Parametri_Generali/><!--SW_VERSION = 1.001-->");
    p.write("ModbusM_SetAccess.xml", kPolls);
    ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
    const QByteArray bank = p.bank("bank.bin");
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray bank2 = p.bank("bank2.bin");
    // The records are appended to the main block in bank.bin and stand alone in bank2.bin: 2048 +
    // 128 bytes against 128.
    ASSERT_EQ(bank.size(), 2048 + 4 * 32);
    ASSERT_EQ(bank1.size(), 2048);
    ASSERT_EQ(bank2.size(), 4 * 32);

    expectBytes(bank, 12, {0x00, 0xC2, 0x01, 0x00}, "bit rate index 7: 115200");
    expectBytes(bank, 18, {0, 0, 0, 0, 0, 0}, "parity and stop bits 0");
    expectBytes(bank, 32, {0xE8, 0x03, 0, 0, 0x64, 0, 0, 0}, "time-out 1000, cyclic delay 100");
    expectBytes(bank, 40, {192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255}, "address, mask, gateway off");
    expectBytes(bank, 52, {0x88, 0x13}, "application port 5000");
    expectBytes(bank, 58, {0, 0}, "option bits");
    expectBytes(bank, 60, {0x00, 0xC2, 0x01, 0x00}, "second copy of the bit rate");
    expectBytes(bank, 72, {4, 0, 0, 0}, "four taken polls");
    expectBytes(bank, 96, {2, 0, 0, 0}, "serial selector 0 without the key");
    expectBytes(bank, 104, {0x11, 0x27}, "PROFINET port 10001");
    expectBytes(bank, 116, {0x00, 0x02, 0, 0, 0x00, 0x02, 0, 0}, "data areas 512 and 512");
    expectBytes(bank, 300, {0, 0}, "diagnostic off");
    expectBytes(bank, 436, {0, 0, 0, 0}, "poll command area off");
    expectBytes(bank, 680, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}, "station name");
    // The expected sum is taken from the image itself. It shows that the checksum was filled in
    // after the last field of the block, but it says nothing about whether the fields are right;
    // the byte checks above do that.
    EXPECT_EQ(u32At(bank, 2044), sumOf2044(bank));

    expectBytes(bank1, 32, {0xE8, 0x03, 0, 0, 0x64, 0, 0, 0}, "second time-out and delay");
    expectBytes(bank1, 40, {192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255}, "second address");
    expectBytes(bank1, 72, {4, 0, 0, 0}, "second poll count");
    // The missing serial key clears byte 97 in the main block but leaves the built-in 16 in the
    // second one, so the two blocks cannot share one expectation.
    expectBytes(bank1, 96, {2, 16, 0, 0}, "second function bytes keep 16");
    expectBytes(bank1, 104, {0x11, 0x27}, "second PROFINET port");
    expectBytes(bank1, 116, {0x00, 0x02, 0, 0, 0x00, 0x02, 0, 0}, "second data areas");
    // The address is the same as in the build without polls; the number of records does not move
    // it.
    expectBytes(bank1, 196, {0x00, 0x00, 0x08, 0x00}, "poll table address 0x80000");
    expectBytes(bank1, 400, {0x00, 0xC2, 0x01, 0x00}, "second bit rate 400");
    expectBytes(bank1, 412, {0x00, 0xC2, 0x01, 0x00, 0x00, 0xC2, 0x01, 0x00}, "second bit rate 412, 416");
    expectBytes(bank1, 1012, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}, "second station name");
    expectBytes(bank1, 1520, {0, 0, 0, 0}, "serial selector");
    EXPECT_EQ(u32At(bank1, 2044), sumOf2044(bank1));

    // Both files must carry identical records, at 2048 + 32 * r in bank.bin and at 32 * r in
    // bank2.bin. For example, the function code of the forced coil write (r = 2, i = 9) is at 2121
    // and at 73, and is 0x0F in both.
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(byteAt(bank, 2048 + 32 * r + i), kPollRecords[r][i]) << "bank.bin record " << r << " byte " << i;
            EXPECT_EQ(byteAt(bank2, 32 * r + i), kPollRecords[r][i]) << "bank2.bin record " << r << " byte " << i;
        }
}

// One case: the keys placed inside the ParGen.xml root and the bytes they must produce. The
// unnamed namespace matters, since test_mbus_image.cpp has a different struct of the same name and
// the two would otherwise clash in one program.
struct KeyCase {
    const char* keys;
    qsizetype offset;  // in bank.bin (main) or, from 2048 on, in bank1.bin (second) at offset - 2048
    std::vector<uint8_t> bytes;
};

class ModbusMasterKeys : public ::testing::TestWithParam<KeyCase> {};

// Each case builds a fresh project with no poll table, so bank.bin is just the main block and its
// offsets stay below 2048. That leaves the numbers from 2048 on free to mean the second block: S +
// 416 is 2464, which is read at 416 in bank1.bin. The key text doubles as the failure label.
TEST_P(ModbusMasterKeys, StoredAtItsOffset)
{
    const KeyCase& c = GetParam();
    ProjectFixture p;
    p.write("ParGen.xml", QByteArray("<Parametri_Generali>") + c.keys + "</Parametri_Generali>");
    ASSERT_TRUE(compileProject(p.state));
    const bool second = c.offset >= 2048;
    expectBytes(p.bank(second ? "bank1.bin" : "bank.bin"), second ? c.offset - 2048 : c.offset, c.bytes, c.keys);
}

constexpr qsizetype S = 2048;  // second block offsets

// Most cases sit on an edge. Ports 34962 and 10000 become 10001, while 2000 is kept. Baud index 11
// falls back to 9600. One stop bit is stored as 2. Diagnostic and poll addresses are stored one
// higher, 99 as 100 and 511 as 512. Switches need the exact text 1, so "yes" and " 1" leave them
// off. Octet 300 wraps to 44, and x gives the default 5. The station name is cut at 32 characters:
// 708 is 680 + 28, so '2' to '5' are its last four, then zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModbusMasterKeys,
    ::testing::Values(
        KeyCase{"<PROFINET_PORT>34962</PROFINET_PORT>", 104, {0x11, 0x27}},
        KeyCase{"<PROFINET_PORT>10000</PROFINET_PORT>", 104, {0x11, 0x27}},
        KeyCase{"<PROFINET_PORT>2000</PROFINET_PORT>", 104, {0xD0, 0x07}},
        KeyCase{"<MODBUS_MASTER_BAUDRATE>3</MODBUS_MASTER_BAUDRATE>", 12, {0x80, 0x25, 0, 0}},
        KeyCase{"<MODBUS_MASTER_BAUDRATE>11</MODBUS_MASTER_BAUDRATE>", 12, {0x80, 0x25, 0, 0}},
        KeyCase{"<MODBUS_MASTER_BAUDRATE>10</MODBUS_MASTER_BAUDRATE>", S + 416, {0x68, 0x89, 0x09, 0}},  // 625000
        KeyCase{"<MODBUS_MASTER_STOPBITS>1</MODBUS_MASTER_STOPBITS>", 20, {2, 0, 0, 0}},
        KeyCase{"<MODBUS_MASTER_STOPBITS>1</MODBUS_MASTER_STOPBITS>", S + 430, {2, 0, 0, 2, 2}},
        KeyCase{"<MODBUS_MASTER_STOPBITS>2</MODBUS_MASTER_STOPBITS>", 68, {2, 0, 0, 0}},
        KeyCase{"<MODBUS_MASTER_PARITY>2</MODBUS_MASTER_PARITY>", S + 424, {2, 0, 0, 2, 2}},
        KeyCase{"<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC>"
                "<PROFINET_DIAGNOSTIC_ADDRESS>0</PROFINET_DIAGNOSTIC_ADDRESS>",
                300, {1, 0}},
        KeyCase{"<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC>"
                "<PROFINET_DIAGNOSTIC_ADDRESS>99</PROFINET_DIAGNOSTIC_ADDRESS>",
                S + 384, {100, 0}},
        KeyCase{"<PROFINET_ENABLE_DIAGNOSTIC>yes</PROFINET_ENABLE_DIAGNOSTIC>"
                "<PROFINET_DIAGNOSTIC_ADDRESS>99</PROFINET_DIAGNOSTIC_ADDRESS>",
                300, {0, 0}},
        KeyCase{"<PROFINET_ENABLE_MODBUS_POLLS>1</PROFINET_ENABLE_MODBUS_POLLS>"
                "<PROFINET_MODBUS_POLLS_ADDRESS>511</PROFINET_MODBUS_POLLS_ADDRESS>",
                S + 1696, {0x00, 0x02, 0, 0}},
        KeyCase{"<PROFINET_EN_GAT>1</PROFINET_EN_GAT><PROFINET_GAT1>10</PROFINET_GAT1><PROFINET_GAT2>0</PROFINET_GAT2>"
                "<PROFINET_GAT3>0</PROFINET_GAT3><PROFINET_GAT4>1</PROFINET_GAT4>",
                S + 48, {10, 0, 0, 1}},
        KeyCase{"<PROFINET_EN_GAT> 1</PROFINET_EN_GAT><PROFINET_GAT1>10</PROFINET_GAT1>", 48, {255, 255, 255, 255}},
        KeyCase{"<PROFINET_IP1>300</PROFINET_IP1><PROFINET_IP4>x</PROFINET_IP4>", 40, {44, 168, 0, 5}},
        KeyCase{"<MODBUS_MASTER_SERIAL>0</MODBUS_MASTER_SERIAL>", 97, {1}},
        KeyCase{"<MODBUS_MASTER_SERIAL>0</MODBUS_MASTER_SERIAL>", S + 1520, {1, 0, 0, 0}},
        KeyCase{"<MODBUS_MASTER_ENABLE_POLL>1</MODBUS_MASTER_ENABLE_POLL><MODBUS_MASTER_CLEAR_DATA>1</MODBUS_MASTER_CLEAR_DATA>",
                58, {0x08, 0x04}},
        KeyCase{"<MODBUS_MASTER_ENABLE_POLL>1</MODBUS_MASTER_ENABLE_POLL><MODBUS_MASTER_ENABLE_MODE>1</MODBUS_MASTER_ENABLE_MODE>",
                S + 97, {16 | 128, 64}},
        KeyCase{"<MODBUS_MASTER_CLEAR_DATA>1</MODBUS_MASTER_CLEAR_DATA>", S + 1520, {32, 0, 0, 0}},
        KeyCase{"<PROFINET_NAME_STA>abcdefghijklmnopqrstuvwxyz0123456789</PROFINET_NAME_STA>", 708, {'2', '3', '4', '5', 0, 0}}));

// Builds the same state twice and compares every file, then switches the same fixture to a project
// without files. A value kept between builds would show up as a difference or as an extra poll
// record.
TEST(ModbusMasterImage, NoStateCarriesOverBetweenBuilds)
{
    ProjectFixture p;
    p.write("ParGen.xml", "<Parametri_Generali><MODBUS_MASTER_ENABLE_POLL>1</MODBUS_MASTER_ENABLE_POLL></Parametri_Generali>");
    p.write("ModbusM_SetAccess.xml", kPolls);
    const Banks first = Build_Banks(p.state);
    const Banks again = Build_Banks(p.state);
    // The loop below indexes both lists with one counter, so their lengths must match first.
    ASSERT_EQ(first.files.size(), again.files.size());
    for (size_t i = 0; i < first.files.size(); ++i) EXPECT_EQ(first.files[i].bytes, again.files[i].bytes);

    p.openProject(QStringLiteral("Empty"));
    const Banks empty = Build_Banks(p.state);
    ASSERT_TRUE(compileProject(p.state));
    EXPECT_EQ(p.bank("bank.bin").size(), 2048);
    EXPECT_EQ(u16At(p.bank("bank.bin"), 58), 0u);
    EXPECT_EQ(p.bank("bank2.bin").size(), 0);
    // The image built in memory and the file written by compileProject must agree byte for byte.
    EXPECT_EQ(empty.find("bank.bin")->bytes, p.bank("bank.bin"));
}

// Product 25 writes no bank1.bin. Product 18 puts 24576 bytes of SNMP tables before the main
// block, and the same amount forms its bank2.bin when there are no polls.
TEST(ModbusMasterImage, OtherModbusMasterProductsWriteTheirFiles)
{
    ProjectFixture p25(25);
    ASSERT_TRUE(compileProject(p25.state));
    EXPECT_EQ(p25.bank("bank.bin").size(), 2048);
    EXPECT_FALSE(p25.bankExists("bank1.bin"));

    ProjectFixture p18(18);
    ASSERT_TRUE(compileProject(p18.state));
    const QByteArray bank = p18.bank("bank.bin");
    ASSERT_EQ(bank.size(), 24576 + 2048);
    EXPECT_EQ(u16At(bank, 24576 + 52), 10000u);
    // The poll table address moves up by the size of the SNMP tables: 0x80000 + 24576 (0x6000) =
    // 0x86000.
    EXPECT_EQ(u32At(p18.bank("bank1.bin"), 196), 0x86000u);
    EXPECT_EQ(p18.bank("bank2.bin").size(), 24576);
}

// Unlike the test with Build_Banks, this one goes through compileProject both times and reads the
// written files. The first project sets an option, an address octet and four polls, so each kind
// of leftover has something to show.
TEST(ModbusMasterImage, ProjectBuiltAfterAnotherGivesItsOwnBytes)
{
    ProjectFixture p;
    p.write("ParGen.xml", "<Parametri_Generali><MODBUS_MASTER_ENABLE_POLL>1</MODBUS_MASTER_ENABLE_POLL>"
                          "<PROFINET_IP1>10</PROFINET_IP1></Parametri_Generali>");
    p.write("ModbusM_SetAccess.xml", kPolls);
    ASSERT_TRUE(compileProject(p.state));
    p.openProject(QStringLiteral("Fresh"));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    const QByteArray bank1 = p.bank("bank1.bin");
    ASSERT_EQ(bank.size(), 2048);
    ASSERT_EQ(bank1.size(), 2048);
    EXPECT_EQ(p.bank("bank2.bin").size(), 0);
    // The sums of the all-default blocks worked out above: nothing of the first project is left.
    expectBytes(bank, 2044, {0xA7, 0x04, 0x00, 0x00}, "main checksum 1191");
    // The sums cover the whole block, so a stray byte at an offset not checked here would show
    // too; a left-over poll count of 4, for instance, would raise the main sum to 1195.
    expectBytes(bank1, 2044, {0x00, 0x0E, 0x00, 0x00}, "second checksum 3584");
    expectBytes(bank, 40, {0, 0, 0, 0}, "no address of the first project");
    expectBytes(bank, 72, {0, 0, 0, 0}, "no polls of the first project");
}

// The format name is in lower case on purpose: it must still match "Float to Int 2 bytes" and give
// data type 7.
const QByteArray kSnmpPoll =
    "<EtherNetIP_to_Modbus><Modbus_Read>"
    "<row Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\""
    " Position=\"0\" Format_SNMP=\"float to int 2 bytes\"/>"
    "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>";
constexpr qsizetype kMain18 = 24576;         // main block after the SNMP tables in bank.bin
constexpr qsizetype kPolls18 = 24576 + 2048;  // poll records after it

// Builds the agent's project with one poll and returns its bank.bin.
QByteArray buildAgent(ProjectFixture& p, const QByteArray& parGenKeys)
{
    p.write("ParGen.xml", parGen(parGenKeys));
    p.write("ModbusM_SetAccess.xml", kSnmpPoll);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. The callers therefore assert the size of the bank
    // before they read from it.
    EXPECT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
    return p.bank("bank.bin");
}

// Covers the keys read for the agent. The security level is given with outer spaces and in lower
// case and must still be recognised, while PROFINET_PORT is given but must be ignored, leaving 0
// at offset 104.
TEST(ModbusMasterImage, SnmpAgentKeysAndPollDataType)
{
    ProjectFixture p(18);
    const QByteArray bank =
        buildAgent(p, "<SNMP_MapType>0</SNMP_MapType><SNMP_VERSION3>1</SNMP_VERSION3>"
                      "<SNMP_VER3_SECURITY_LEVEL> auth priv </SNMP_VER3_SECURITY_LEVEL>"
                      "<SNMP_VER3_AUTHORITY_MODE>sha</SNMP_VER3_AUTHORITY_MODE>"
                      "<SNMP_VER3_PRIVACY_MODE>DES</SNMP_VER3_PRIVACY_MODE><SNMP_VER3_PRIVACY_HEX>1</SNMP_VER3_PRIVACY_HEX>"
                      "<SNMP_VER3_PRIVACY>4142</SNMP_VER3_PRIVACY><SNMP_Port_Trap>abc</SNMP_Port_Trap>"
                      "<PROFINET_PORT>2000</PROFINET_PORT>");
    const QByteArray bank1 = p.bank("bank1.bin");
    ASSERT_EQ(bank.size(), kPolls18 + 32);
    ASSERT_EQ(p.bank("bank2.bin").size(), 24576 + 32);

    expectBytes(bank, kMain18 + 52, {0x10, 0x27}, "application port 10000");
    expectBytes(bank, kMain18 + 104, {0, 0}, "PROFINET port not read");
    expectBytes(bank, kMain18 + 116, {0x00, 0x04, 0, 0, 0x00, 0x04, 0, 0}, "data areas 1024");
    // v3 (4) + authentication (16) + privacy (32) + SHA (128) + DES (256) = 436 = 0x1B4
    expectBytes(bank, kMain18 + 432, {0xB4, 0x01, 0, 0}, "SNMP option bits");
    // Hex needs AES: with DES the pass phrase stays text.
    expectBytes(bank, kMain18 + 524, {'4', '1', '4', '2', 0}, "privacy pass phrase as text");
    expectBytes(bank, kMain18 + 440, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}, "SNMP station name");
    expectBytes(bank, kMain18 + 680, {0}, "no PROFINET station name");
    // A missing port and an unreadable one are treated differently: the absent SNMP_Port gives 0,
    // while "abc" for the trap port gives 162.
    expectBytes(bank, kMain18 + 716, {0, 0, 0xA2, 0}, "SNMP port missing: 0; trap port not a number: 162");
    EXPECT_EQ(u32At(bank, kMain18 + 2044), sumOf2044(bank, kMain18));

    expectBytes(bank1, 1396, {'d', 'e', 'v', 'i', 'c', 'e', 'n', 'a', 'm', 'e', '1', 0}, "second SNMP name");
    expectBytes(bank1, 1452, {0xB4, 0x01, 0, 0}, "second SNMP option bits");
    expectBytes(bank1, 1768, {0, 0, 0xA2, 0}, "second SNMP ports");
    expectBytes(bank1, 196, {0x00, 0x60, 0x08, 0x00}, "second offset 196: 0x86000");

    // Record byte 28: the data type of "Float to Int 2 bytes", 7; byte 30: 2 bytes of one register.
    expectBytes(bank, kPolls18 + 28, {7, 0, 2, 0}, "poll data type");
    expectBytes(p.bank("bank2.bin"), 24576 + 28, {7, 0, 2, 0}, "poll data type in bank2.bin");
}

// The counterpart of the DES case: with AES and the hex flag the phrase is turned into bytes. No
// authority mode is given, so the MD5 bit in the sum is the default.
TEST(ModbusMasterImage, PrivacyPhraseInHexWithAes)
{
    ProjectFixture p(1018);
    const QByteArray bank =
        buildAgent(p, "<SNMP_VERSION3>1</SNMP_VERSION3><SNMP_VER3_SECURITY_LEVEL>Auth Priv</SNMP_VER3_SECURITY_LEVEL>"
                      "<SNMP_VER3_PRIVACY_MODE>aes</SNMP_VER3_PRIVACY_MODE><SNMP_VER3_PRIVACY_HEX>1</SNMP_VER3_PRIVACY_HEX>"
                      "<SNMP_VER3_PRIVACY>4142zz</SNMP_VER3_PRIVACY><SNMP_Port>0x10</SNMP_Port>");
    ASSERT_EQ(bank.size(), kPolls18 + 32);
    // v3 (4) + authentication (16) + privacy (32) + MD5 (64) + AES (512) = 628 = 0x274
    expectBytes(bank, kMain18 + 432, {0x74, 0x02, 0, 0}, "SNMP option bits");
    // "41", "42" as bytes, the invalid pair "zz" as 0.
    expectBytes(bank, kMain18 + 524, {0x41, 0x42, 0, 0}, "privacy pass phrase from hex");
    expectBytes(p.bank("bank1.bin"), 1492, {0x41, 0x42, 0, 0}, "second privacy pass phrase");
    // The port text 0x10 is read as hex, as the poll addresses are.
    expectBytes(bank, kMain18 + 716, {0x10, 0}, "SNMP port 16");
    // Only product 18 takes the data type from the poll table.
    expectBytes(bank, kPolls18 + 28, {0}, "no poll data type for 1018");
}

} // namespace
