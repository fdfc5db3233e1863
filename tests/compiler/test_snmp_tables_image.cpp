// The SNMP agent tables of the image, checked against records worked out by hand.
#include "compiler/build.h"
#include "compiler/kit/snmp_tables.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
const QByteArray kTrap =
    "<SNMP_Trap><SNMP_Trap_Read>"
    "<row Enable=\"Y\" Community_Name=\"public\" Type=\"Int\" On_Change=\"Y\" On_Command=\"Y\" On_Timer=\"y\""
    " Time=\"1000\" Position=\"10\" Bit=\"3\" NumBits=\"4\" Description=\"temp\" IP_Address=\"192.168.0.10\""
    " Conversion=\" float / 10 \" Mnemonic=\"m\"/>"
    "<row Enable=\"N\" Community_Name=\"x\" Type=\"Int\" Position=\"1\"/>"
    "<row Enable=\"y\" Community_Name=\"abcdefghijklmnopqrs\" Type=\"String\" NumBits=\"4\" Position=\"abc\"/>"
    "<row Community_Name=\"noenable\" Type=\"Int\"/>"
    "<row Enable=\"Y\" Type=\"String\" NumBits=\"x\" IP_Address=\"\"/>"
    "</SNMP_Trap_Read><SNMP_Trap_Write>"
    "<row Enable=\"Y\" Community_Name=\"private\" Type=\"INT\" Position=\"5\" NumBits=\"16\" Description=\"setp\""
    " Conversion=\"Int * 10\" On_Change=\"Y\" Time=\"7\" IP_Address=\"1.2.3.4\"/>"
    "</SNMP_Trap_Write></SNMP_Trap><!--SW_VERSION = 1.701-->";

// Read record 0 for a converting product: position u16, bit u16, bits u16, conversion u8, flags u8,
// time u32, community 16 bytes, description 16 bytes, address u32.
std::vector<uint8_t> firstRead(uint8_t conversion, uint8_t flags)
{
    std::vector<uint8_t> r = {0x0A, 0x00, 0x03, 0x00, 0x04, 0x00, conversion, flags, 0xE8, 0x03, 0x00, 0x00};
    const char community[16] = "public";
    const char description[16] = "temp";
    r.insert(r.end(), community, community + 16);
    r.insert(r.end(), description, description + 16);
    r.insert(r.end(), {0x0A, 0x00, 0xA8, 0xC0});  // 192.168.0.10 as a u32: octets d, c, b, a
    return r;
}

// Read record 1: a "String" of 4 bytes at an unreadable position: 32 bits, nothing else; the 19-character
// community cut to 15 with its last byte zero.
std::vector<uint8_t> secondRead()
{
    std::vector<uint8_t> r = {0, 0, 0, 0, 0x20, 0x00, 0, 0, 0, 0, 0, 0};
    const char community[16] = "abcdefghijklmno";
    r.insert(r.end(), community, community + 16);
    r.insert(r.end(), 20, 0);
    return r;
}

// Write record 0: position 5, 16 bits, conversion "INT * 10" = 10, only the INT flag; no time, no address.
std::vector<uint8_t> firstWrite(uint8_t conversion)
{
    std::vector<uint8_t> r = {0x05, 0x00, 0x00, 0x00, 0x10, 0x00, conversion, 0x08, 0, 0, 0, 0};
    const char community[16] = "private";
    const char description[16] = "setp";
    r.insert(r.end(), community, community + 16);
    r.insert(r.end(), description, description + 16);
    r.insert(r.end(), 4, 0);
    return r;
}

// Where one product's tables and blocks land.
struct Placement {
    int product;
    const char* parGen;
    const char* tablesBank;  // the bank holding the tables next to the main block
    qsizetype tables;        // their offset there
    qsizetype main;          // the main block's offset in that bank
    uint32_t mainAddress;    // main 424; 0: left at its default
    const char* secondBank;  // the bank of the second block when the counts are copied there, else nullptr
    uint8_t conversion;      // of the first read row, " float / 10 "
    uint8_t flags;           // of the first read row
};

// INT 8 + on change 1 + on timer 4, + on command 2 where the agent has it.
const Placement kPlacements[] = {
    {18, "<SNMP_MapType>1</SNMP_MapType>", "bank.bin", 0, 24576, 0x62000, "bank1.bin", 4, 0x0F},
    {1018, "", "bank.bin", 0, 24576, 0x62000, "bank1.bin", 4, 0x0F},
    {30, "", "bank.bin", 0, 24576, 0x62000, nullptr, 4, 0x0F},
    {15, "", "bank1.bin", 2048, 0, 0x68800, nullptr, 0, 0x0F},
    {33, "", "bank1.bin", 2560, 0, 0x68A00, nullptr, 4, 0x0F},
    {20, "", "bank.bin", 2048, 0, 0x68800, nullptr, 0, 0x0D},
    {35, "", "bank2.bin", 0, -1, 0, "bank1.bin", 4, 0x0D},
};

class SnmpPlacementTest : public testing::TestWithParam<Placement> {};

TEST_P(SnmpPlacementTest, RecordsCountsAndAddresses)
{
    const Placement& c = GetParam();
    ProjectFixture p(c.product);
    p.write("ParGen.xml", parGen(c.parGen));
    p.write("SNMP_Trap.xml", kTrap);
    ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
    const QByteArray bank = p.bank(c.tablesBank);
    const qsizetype t = c.tables;
    expectBytes(bank, t, firstRead(c.conversion, c.flags), "read record 0");
    expectBytes(bank, t + 48, secondRead(), "read record 1");
    // "x" bits of a String: 1 x 8; an empty address is 0.0.0.0.
    expectBytes(bank, t + 96, {0, 0, 0, 0, 0x08, 0x00, 0, 0}, "read record 2");
    expectBytes(bank, t + 96 + 44, {0, 0, 0, 0}, "read record 2 address");
    expectBytes(bank, t + 144, std::vector<uint8_t>(48, 0), "read record 3 unused");
    expectBytes(bank, t + 12288, firstWrite(c.conversion ? 10 : 0), "write record 0");
    expectBytes(bank, t + 12288 + 48, std::vector<uint8_t>(48, 0), "write record 1 unused");
    const uint32_t mainDefault424 = common::Init_Main_Block().get(424, Width::U32);
    const QByteArray mainBank = c.main >= 0 ? bank : p.bank("bank.bin");
    const qsizetype m = c.main >= 0 ? c.main : 0;
    EXPECT_EQ(u32At(mainBank, m + 416), 3u) << "read count";
    EXPECT_EQ(u32At(mainBank, m + 420), 1u) << "write count";
    EXPECT_EQ(u32At(mainBank, m + 424), c.mainAddress ? c.mainAddress : mainDefault424);
    EXPECT_EQ(u32At(mainBank, m + 428), c.mainAddress ? c.mainAddress + 0x3000 : common::Init_Main_Block().get(428, Width::U32));
    if (c.secondBank) {
        const QByteArray second = p.bank(c.secondBank);
        expectBytes(second, 1436, {3, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x08, 0x00, 0x00, 0x30, 0x08, 0x00},
                    "second counts 1436, 1440 and addresses 0x80000, 0x83000");
    }
}

INSTANTIATE_TEST_SUITE_P(Products, SnmpPlacementTest, testing::ValuesIn(kPlacements));

TEST(SnmpTablesImage, CopiesStartTheirOwnBank)
{
    ProjectFixture p(18);
    p.write("ParGen.xml", parGen("<SNMP_MapType>1</SNMP_MapType>"));
    p.write("SNMP_Trap.xml", kTrap);
    ASSERT_TRUE(compileProject(p.state));
    EXPECT_EQ(p.bank("bank2.bin").left(24576), p.bank("bank.bin").left(24576));
}

TEST(SnmpTablesImage, MapTypeZeroLeavesTheTablesEmpty)
{
    ProjectFixture p(18);
    p.write("ParGen.xml", parGen("<SNMP_MapType>0</SNMP_MapType>"));
    p.write("SNMP_Trap.xml", kTrap);
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    EXPECT_EQ(bank.left(24576), QByteArray(24576, '\0'));
    expectBytes(bank, 24576 + 416, {0, 0, 0, 0, 0, 0, 0, 0}, "counts 0");
}

TEST(SnmpTablesImage, MissingFileOrGroupGivesEmptyTables)
{
    for (const QByteArray& text : {QByteArray(), QByteArray("<SNMP_Trap><SNMP_Trap_Read/></SNMP_Trap>")}) {
        ProjectFixture p(30);
        if (!text.isEmpty()) p.write("SNMP_Trap.xml", text);
        ASSERT_TRUE(compileProject(p.state));
        const QByteArray bank = p.bank("bank.bin");
        ASSERT_EQ(bank.size(), 24576 + 2048);
        EXPECT_EQ(bank.left(24576), QByteArray(24576, '\0'));
        EXPECT_EQ(u32At(bank, 24576 + 416), 0u);
        EXPECT_EQ(u32At(bank, 24576 + 424), 0x62000u);
    }
}

TEST(SnmpTablesImage, TooManyRowsStopTheBuild)
{
    ProjectFixture p(30);
    QByteArray text = "<SNMP_Trap><SNMP_Trap_Read/><SNMP_Trap_Write>";
    for (int i = 0; i < 257; ++i) text += "<row Enable=\"Y\" Type=\"Int\"/>";
    p.write("SNMP_Trap.xml", text + "</SNMP_Trap_Write></SNMP_Trap>");
    EXPECT_FALSE(compileProject(p.state));
    EXPECT_FALSE(p.bankExists("bank.bin"));
    ASSERT_FALSE(p.ui.texts().isEmpty());
    EXPECT_TRUE(p.ui.texts().last().contains(QStringLiteral("SNMP_Trap.xml")));
    EXPECT_TRUE(p.ui.texts().last().contains(QStringLiteral("256")));
}

TEST(SnmpTablesImage, MalformedFileStopsTheBuild)
{
    ProjectFixture p(30);
    p.write("SNMP_Trap.xml", "<SNMP_Trap><SNMP_Trap_Read>");
    EXPECT_FALSE(compileProject(p.state));
    EXPECT_FALSE(p.bankExists("bank.bin"));
}

TEST(SnmpTablesImage, Product21NeverFillsTheWriteTable)
{
    ProjectFixture p(21);
    p.write("SNMP_Trap.xml", kTrap);
    BuildContext c(21, p.state.files);
    const SnmpCounts n = readSnmpTables(c);
    EXPECT_EQ(n.read, 3u);
    EXPECT_EQ(n.write, 0u);
    const QByteArray image = c.tables[Table::SnmpTables];
    ASSERT_EQ(image.size(), 24576);
    EXPECT_EQ(image.mid(12288), QByteArray(12288, '\0'));
    EXPECT_EQ(byteAt(image, 6), 4) << "21 converts";
    EXPECT_EQ(byteAt(image, 7), 0x0D) << "21 has no on-command trigger";
}

TEST(SnmpTablesImage, ConversionCodes)
{
    const std::pair<const char*, uint8_t> cases[] = {
        {"FLOAT", 1},        {"FLOAT * 10", 2},   {"FLOAT * 100", 3}, {"FLOAT / 10", 4}, {"FLOAT / 100", 5},
        {"FLOAT * 1000", 6}, {"FLOAT / 1000", 7}, {"INT * 1000", 8},  {"INT * 100", 9},  {"INT * 10", 10},
        {"NONE", 0},         {"", 0},             {"FLOAT*10", 0},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(SNMP_Conversion_Code(QString::fromLatin1(text)), code) << text;
}

} // namespace
