// The CANopen images, checked against bytes worked out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
// Image offsets of the six tables in bank2.bin (32-byte records).
constexpr qsizetype kServerRead = 0, kServerWrite = 16384, kClientRead = 32768, kClientWrite = 40960,
                    kReceive = 49152, kTransmit = 53248;

// An unused record: 0 except 0xFFFF in the eight words at 12..26.
std::vector<uint8_t> emptyRecord()
{
    // The loop runs to 27, not 26, because the last word starts at 26 and takes two bytes.
    std::vector<uint8_t> r(32, 0);
    for (int i = 12; i < 28; ++i) r[size_t(i)] = 0xFF;
    return r;
}

// Both groups are written even when an argument is empty, so a case can fill one direction and
// leave the other without rows.
QByteArray pdoFile(const QByteArray& receive, const QByteArray& transmit)
{
    return "<EtherNetIP_to_SDO_CANopen><Receive_PDO>" + receive + "</Receive_PDO><Transmit_PDO>" + transmit +
           "</Transmit_PDO></EtherNetIP_to_SDO_CANopen>";
}

// The extra text is pasted in as further attributes without escaping, so each case decides which
// of them are present. That lets a row leave out ADD_ID or use an address that is no number.
QByteArray pdoRow(const char* cob, const char* extra)
{
    return QByteArray("<row COB-ID=\"") + cob + "\" " + extra + "/>";
}

// With no files at all the six tables still have their full size, filled with unused records. The
// size of bank2.bin therefore says nothing about how many rows are in use; only the counts in
// bank1.bin do.
TEST(CanopenImage, NoFilesGiveEmptyTablesAndZeroCounts)
{
    ProjectFixture p(24);
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray bank2 = p.bank("bank2.bin");
    ASSERT_EQ(bank1.size(), 2048);
    ASSERT_EQ(bank2.size(), 57344);
    EXPECT_FALSE(p.bankExists("bank3.bin"));
    // Six 32-bit counts lie at 172, 176 and so on up to 192, in the order of the tables in
    // bank2.bin.
    for (qsizetype off = 172; off <= 192; off += 4) EXPECT_EQ(u32At(bank1, off), 0u) << "count at " << off;
    // Walks all 57344 / 32 = 1792 records, so a stray byte in any of the six tables is found.
    for (qsizetype rec = 0; rec < 57344; rec += 32) expectBytes(bank2, rec, emptyRecord(), "empty record");
    expectBytes(bank1, 52, {0x10, 0x27}, "application port 10000 by default");
    expectBytes(bank1, 96, {2, 0, 0, 2}, "function bytes");
    expectBytes(bank1, 131, {0}, "family byte cleared");
    // 0x0001E848 is 125000. This value belongs to a missing ParGen.xml; a file with a rate index
    // out of range gives 250000 instead.
    expectBytes(bank1, 0, {0x48, 0xE8, 0x01, 0x00}, "block default rate 125000 without ParGen.xml");
}

// One project fills five of the six tables and leaves the server read table empty, so a row stored
// in the wrong table shows up both in the counts and in the bytes.
TEST(CanopenImage, SdoAndPdoRecords)
{
    ProjectFixture p(24);
    // NByte is 2, so just the first two addresses are read. The "x" in Address_B3 is no number and
    // must not stop the build.
    p.write("SDO_Server_CANopen.xml",
            "<EtherNetIP_to_SDO_CANopen><SDO_Read/><SDO_Write>"
            "<row Index=\"0x2001\" SubIndex=\"3\" NByte=\"2\" Address_B1=\"10\" Address_B2=\"11\" Address_B3=\"x\""
            " Address_B4=\"\" Mnemonic=\"m\"/>"
            "</SDO_Write></EtherNetIP_to_SDO_CANopen>");
    // Index is written once as 0x1018 and once as $2000; both prefixes mean hex. The write row has
    // On_Change set, which turns its mode into 3.
    p.write("SDO_Client_CANopen.xml",
            "<EtherNetIP_to_SDO_CANopen><SDO_Read>"
            "<row Device_ID=\"5\" Index=\"0x1018\" SubIndex=\"1\" NByte=\"4\" Poll_Time=\"1000\" Address_B1=\"1\""
            " Address_B2=\"2\" Address_B3=\"3\" Address_B4=\"4\" Mnemonic=\"\"/>"
            "</SDO_Read><SDO_Write>"
            "<row Device_ID=\"6\" Index=\"$2000\" SubIndex=\"0\" NByte=\"1\" Poll_Time=\"0\" On_Change=\"Y\""
            " Address_B1=\"7\" Address_B2=\"\" Address_B3=\"\" Address_B4=\"\" Mnemonic=\"\"/>"
            "</SDO_Write></EtherNetIP_to_SDO_CANopen>");
    // The first transmit row sets Send_Time, On_Change and EnableSync together, to show that sync
    // wins: NumSync 5 is stored where the send time 100 would go. The second row leaves out
    // EnableSync and ADD_ID, which counts as no.
    p.write("PDO_CANopen.xml",
            pdoFile(pdoRow("0x181", "Dimension=\"3\" Address_B1=\"1\" Address_B2=\"2\" Address_B3=\"3\" TimeOut=\"50\" ADD_ID=\"Y\""),
                    pdoRow("0x201", "Dimension=\"2\" Address_B1=\"3\" Address_B2=\"4\" Send_Time=\"100\" On_Change=\"Y\""
                                    " EnableSync=\"Y\" NumSync=\"5\" ADD_ID=\"Y\"") +
                        pdoRow("0x202", "Dimension=\"1\" Address_B1=\"9\" Send_Time=\"70\" On_Change=\"N\"")));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray bank2 = p.bank("bank2.bin");
    ASSERT_EQ(bank2.size(), 57344);
    // Same order as the tables: server read and write, client read and write, receive, transmit.
    const uint32_t counts[] = {0, 1, 1, 1, 1, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u32At(bank1, 172 + 4 * i), counts[i]) << "count " << i;

    expectBytes(bank2, kServerRead, emptyRecord(), "no server read row");
    expectBytes(bank2, kServerWrite,
                {0, 0, 0, 0,              // 0: u32 0
                 0x01, 0x20,              // 4: index 0x2001
                 3, 0,                    // 6: sub-index, 7: 0
                 0, 0, 0, 0,              // 8: u32 0
                 0, 0, 0, 0, 0, 0, 0, 0,  // 12..18: 0
                 10, 0, 11, 0, 0, 0, 0, 0,  // 20, 22: B1, B2 (NByte 2); 24, 26 not taken
                 2, 1,                    // 28: NByte, 29: write mode 1
                 0, 0},
                "server write row");
    // The record after the last used one must have the pattern of an unused record, with 0xFFFF in
    // its address words rather than plain zeros.
    expectBytes(bank2, kServerWrite + 32, emptyRecord(), "server write padding");
    expectBytes(bank2, kClientRead,
                {0, 0, 0, 0, 0x18, 0x10, 1, 5,  // index 0x1018, sub 1, device 5
                 0xE8, 0x03, 0, 0,              // 8: poll time 1000
                 0, 0, 0, 0, 0, 0, 0, 0,        // 12..18
                 1, 0, 2, 0, 3, 0, 4, 0,        // 20..26: four addresses (NByte 4)
                 4, 0, 0, 0},                   // 28: NByte, 29: read mode 0
                "client read row");
    expectBytes(bank2, kClientWrite,
                {0, 0, 0, 0, 0x00, 0x20, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 7, 0, 0, 0, 0, 0, 0, 0,  // only B1
                 1, 3, 0, 0},             // NByte 1, mode 3: write on change
                "client write row");
    expectBytes(bank2, kReceive,
                {0x81, 0x01, 0, 0,        // 0: COB-ID 0x181
                 0, 0, 0, 0,              // 4..7: 0
                 50, 0, 0, 0,             // 8: time-out
                 1, 0, 2, 0, 3, 0, 0, 0,  // 12..18: B1..B3, B4 not taken
                 0, 0, 0, 0, 0, 0, 0, 0,  // 20..26: B5..B8 not taken
                 3, 4, 0, 0},             // Dimension 3, mode 0 + 4 (ADD_ID)
                "receive PDO");
    expectBytes(bank2, kTransmit,
                {0x01, 0x02, 0, 0, 0, 0, 0, 0,
                 5, 0, 0, 0,              // 8: NumSync replaces the send time
                 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 2, 13, 0, 0},            // mode 9 (sync) + 4 (ADD_ID) = 13
                "synchronous transmit PDO");
    // Second transmit record, 32 bytes after the first. Without ADD_ID nothing is added to the
    // mode, so it stays 1, and the send time 70 is stored as given.
    expectBytes(bank2, kTransmit + 32,
                {0x02, 0x02, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 1, 1, 0, 0},             // cyclic transmit, mode 1
                "cyclic transmit PDO");
}

// Identifiers and times go through the 64-bit conversion and keep their low 32 bits.
TEST(CanopenImage, WideNumbersKeepTheirLowBits)
{
    // The fewest attributes a receive row of length 1 needs here, so that the COB-ID is the one
    // value that varies.
    const char* rx = "Dimension=\"1\" Address_B1=\"0\" TimeOut=\"0\"";
    const struct {
        const char* name;
        const char* file;
        QByteArray text;
        qsizetype at;
        uint32_t value;
    } cases[] = {
        {"decimal COB-ID above 31 bits", "PDO_CANopen.xml", pdoFile(pdoRow("2147484160", rx), ""), kReceive, 0x80000200},
        {"COB-ID 0x80000000", "PDO_CANopen.xml", pdoFile(pdoRow("0x80000000", rx), ""), kReceive, 0x80000000},
        {"TimeOut 2^32 + 100", "PDO_CANopen.xml",
         pdoFile(pdoRow("1", "Dimension=\"1\" Address_B1=\"0\" TimeOut=\"4294967396\""), ""), kReceive + 8, 100},
        {"Send_Time 0x100000064", "PDO_CANopen.xml",
         pdoFile("", pdoRow("1", "Dimension=\"1\" Address_B1=\"0\" Send_Time=\"0x100000064\"")), kTransmit + 8, 100},
        {"NumSync 2^32 + 5", "PDO_CANopen.xml",
         pdoFile("", pdoRow("1", "Dimension=\"1\" Address_B1=\"0\" Send_Time=\"0\" EnableSync=\"Y\" NumSync=\"4294967301\"")),
         kTransmit + 8, 5},
        {"Poll_Time 2^33 + 1", "SDO_Client_CANopen.xml",
         "<EtherNetIP_to_SDO_CANopen><SDO_Read><row Device_ID=\"1\" Index=\"1\" SubIndex=\"0\" NByte=\"1\""
         " Poll_Time=\"8589934593\" Address_B1=\"0\"/></SDO_Read><SDO_Write/></EtherNetIP_to_SDO_CANopen>",
         kClientRead + 8, 1},
    };
    // Taking 2147484160 as an example: it is 0x80000200, too large for a signed 32-bit number, and
    // must come back with bit 31 still set. 4294967396 is 2^32 + 100 and comes back as 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFixture p(24);
        p.write(c.file, c.text);
        ASSERT_TRUE(compileProject(p.state)) << p.ui.errors().join('\n').toStdString();
        EXPECT_EQ(u32At(p.bank("bank2.bin"), c.at), c.value);
    }
}

// Product 8 has a second main block in bank3.bin and a second copy of the tables in bank4.bin.
// Settings that appear in both main blocks lie at different offsets, so each copy is checked by
// itself.
TEST(CanopenImage, FullProductWritesFourBanks)
{
    ProjectFixture p(8);
    // Row n sets bit n % 8 of byte n / 8, counted from 0. Row 0 gives 0x01 in the first byte and
    // row 9 gives 0x02 in the second. Rows without the attribute still take up their bit.
    p.write("ReStart_CANopen.xml",
            "<Enable_ReStart_CANopen><row Enable_ReStart=\"Y\"/><row/><row/><row/><row/><row/><row/><row/><row/>"
            "<row Enable_ReStart=\"Y\" Mnemonic=\"n10\"/><row Enable_ReStart=\"y\"/></Enable_ReStart_CANopen>");
    p.write("NodeGuard.xml",
            "<Node_Guarding><row NodeID=\"3\" GuardTime=\"500\" LifeTimeFactor=\"2\"/><row NodeID=\"0x7F\"/></Node_Guarding>");
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray bank3 = p.bank("bank3.bin");
    const QByteArray bank4 = p.bank("bank4.bin");
    // The 512 bytes beyond 2048 are the node-guarding table: 128 records of 4 bytes.
    ASSERT_EQ(bank1.size(), 2560);
    ASSERT_EQ(p.bank("bank2.bin").size(), 57344);
    ASSERT_EQ(bank3.size(), 2048);
    // 57344 bytes for the six tables plus the same 512 bytes for node guarding.
    ASSERT_EQ(bank4.size(), 57856);

    expectBytes(bank1, 540, {0x01, 0x02, 0}, "restart bits of rows 0 and 9; 'y' is not set");
    expectBytes(bank3, 1724, {0x01, 0x02, 0}, "second copy of the restart bits");
    EXPECT_EQ(u32At(bank1, 556), 2u);
    EXPECT_EQ(u32At(bank3, 1740), 2u);
    EXPECT_EQ(u32At(bank1, 560), 0x68800u);
    // 0x8E000 is 0x80000 + 57344, so it points to the guarding table behind the six tables in
    // bank4.bin.
    EXPECT_EQ(u32At(bank3, 1744), 0x8E000u);
    // guard time u16, node ID, life-time factor; the second row's missing values are 0
    expectBytes(bank1, 2048, {0xF4, 0x01, 3, 2, 0, 0, 0x7F, 0, 0, 0, 0, 0}, "node-guarding records");
    expectBytes(bank4, 57344, {0xF4, 0x01, 3, 2, 0, 0, 0x7F, 0}, "node-guarding table behind the six tables");
    // The front part of bank4.bin must be the same as bank2.bin, byte for byte, so a change to the
    // table layout has to reach both files.
    EXPECT_EQ(p.bank("bank2.bin"), bank4.left(57344));
    // Each address is 0x80000 plus the table's offset in the bank: client read at 32768, for
    // instance, gives 0x88000. Moving a table means changing its offset and its address together.
    const uint32_t addresses[] = {0x80000, 0x84000, 0x88000, 0x8A000, 0x8C000, 0x8D000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(u32At(bank3, 224 + 4 * i), addresses[i]) << "table address " << i;
    expectBytes(bank3, 96, {2, 0, 0, 2}, "second function bytes");
    expectBytes(bank3, 52, {0x10, 0x27}, "second application port copied");
    EXPECT_EQ(u32At(bank1, 2044), sumOf2044(bank1));
    EXPECT_EQ(u32At(bank3, 2044), sumOf2044(bank3));
}

// The same two files that fill fields for product 8 must neither stop the build nor leave a trace
// for product 24: bank1.bin keeps its 2048 bytes, and the bits, the count and the table address
// stay 0.
TEST(CanopenImage, ProductWithoutGuardingIgnoresItsFiles)
{
    ProjectFixture p(24);
    p.write("ReStart_CANopen.xml", "<Enable_ReStart_CANopen><row Enable_ReStart=\"Y\"/></Enable_ReStart_CANopen>");
    p.write("NodeGuard.xml", "<Node_Guarding><row NodeID=\"3\" GuardTime=\"500\" LifeTimeFactor=\"2\"/></Node_Guarding>");
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank1 = p.bank("bank1.bin");
    ASSERT_EQ(bank1.size(), 2048);
    EXPECT_EQ(byteAt(bank1, 540), 0);
    EXPECT_EQ(u32At(bank1, 556), 0u);
    EXPECT_EQ(u32At(bank1, 560), 0u);
}

// One key setting and the bytes it must produce. The bank comes last with a default, so just the
// cases that look into the second block have to name it.
struct CanopenKeyCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the list.
    const char* name;
    int product;
    QByteArray keys;
    qsizetype offset;
    std::vector<uint8_t> bytes;
    const char* bank = "bank1.bin";
};

class CanopenKeys : public ::testing::TestWithParam<CanopenKeyCase> {};

TEST_P(CanopenKeys, StoresTheField)
{
    const CanopenKeyCase& c = GetParam();
    ProjectFixture p(c.product);
    // The file is written even when the keys are empty, so those cases test the default of a
    // missing key, not of a missing file.
    p.write("ParGen.xml", parGen(c.keys));
    ASSERT_TRUE(compileProject(p.state));
    expectBytes(p.bank(c.bank), c.offset, c.bytes, c.name);
}

// Several fields are not stored as typed. A delay of 2 becomes 2000 (D0 07), ID and baud choice 4
// becomes 5, and the reserved port 34962 gives way to 10002 (12 27). The four option keys set one
// bit each: 1 + 4 + 8 + 32 = 0x2D. Product 33 keeps its station name at 80 instead of 680 and
// counts its table addresses from 0x56000.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanopenKeys,
    ::testing::Values(
        CanopenKeyCase{"rate_index_3", 24, "<CANopen_BAUDRATE>3</CANopen_BAUDRATE>", 0, {0xA0, 0x86, 0x01, 0x00}},
        CanopenKeyCase{"rate_index_9_falls_back", 24, "<CANopen_BAUDRATE>9</CANopen_BAUDRATE>", 0, {0x90, 0xD0, 0x03, 0x00}},
        CanopenKeyCase{"rate_in_second_twice", 8, "<CANopen_BAUDRATE>8</CANopen_BAUDRATE>", 0,
                {0x40, 0x42, 0x0F, 0, 0x40, 0x42, 0x0F, 0}, "bank3.bin"},
        CanopenKeyCase{"sync_time_default", 24, "", 360, {0x40, 0x42, 0x0F, 0x00}},
        CanopenKeyCase{"sync_time_in_second", 8, "", 1708, {0x40, 0x42, 0x0F, 0x00}, "bank3.bin"},
        CanopenKeyCase{"delay_in_ms", 24, "<CANopen_Delay>2</CANopen_Delay>", 164, {0xD0, 0x07, 0, 0}},
        CanopenKeyCase{"port_default", 24, "", 104, {0x12, 0x27}},
        CanopenKeyCase{"port_reserved", 24, "<PROFINET_PORT>34962</PROFINET_PORT>", 104, {0x12, 0x27}},
        CanopenKeyCase{"budgets", 24, "<PROFINET_NB_IN>16</PROFINET_NB_IN>", 116, {16, 0, 0, 0, 0xA0, 0x05, 0, 0}},
        CanopenKeyCase{"node_default", 24, "", 156, {1, 0, 0, 0}},
        CanopenKeyCase{"option_bits", 8,
                "<CANopen_Set_Operational>1</CANopen_Set_Operational><CANopen_Sync_Enable>1</CANopen_Sync_Enable>"
                "<CANopen_Enable_Restart>1</CANopen_Enable_Restart><CANopen_Triggered_SDO_Enable>1</CANopen_Triggered_SDO_Enable>",
                160, {0x2D, 0, 0, 0}},
        CanopenKeyCase{"restart_bit_only_for_8", 24, "<CANopen_Enable_Restart>1</CANopen_Enable_Restart>", 160, {0, 0, 0, 0}},
        CanopenKeyCase{"sdo_timeout_default", 24, "", 168, {0x10, 0x27, 0, 0}},
        CanopenKeyCase{"station_name", 24, "<PROFINET_NAME_STA>plc</PROFINET_NAME_STA>", 680, {'p', 'l', 'c', 0}},
        CanopenKeyCase{"agent_station_name_at_80", 33, "<PROFINET_NAME_STA>agent</PROFINET_NAME_STA>", 80, {'a', 'g', 'e', 'n', 't', 0}},
        CanopenKeyCase{"agent_no_name_at_680", 33, "", 680, {0, 0}},
        CanopenKeyCase{"agent_snmp_port", 33, "<SNMP_Port>1161</SNMP_Port><SNMP_Port_Trap>1162</SNMP_Port_Trap>", 716,
                {0x89, 0x04, 0x8A, 0x04}},
        CanopenKeyCase{"agent_snmp_contact", 33, "<SNMP_Contact>ops</SNMP_Contact>", 456, {'o', 'p', 's', 0}},
        CanopenKeyCase{"agent_snmp_v2", 33, "<SNMP_VERSION2>1</SNMP_VERSION2>", 432, {0x02, 0, 0, 0}},
        CanopenKeyCase{"agent_table_addresses", 33, "", 224,
                {0x00, 0x60, 0x05, 0, 0x00, 0xA0, 0x05, 0, 0x00, 0xE0, 0x05, 0, 0, 0, 6, 0, 0, 0x20, 6, 0, 0, 0x30, 6, 0}},
        CanopenKeyCase{"diagnostic_plus_one", 8,
                "<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC><PROFINET_DIAGNOSTIC_ADDRESS>9</PROFINET_DIAGNOSTIC_ADDRESS>"
                "<PROFINET_WHEN_NODE_IS_NOT_PRESENT>2</PROFINET_WHEN_NODE_IS_NOT_PRESENT>",
                300, {10, 0}},
        CanopenKeyCase{"node_not_present", 8,
                "<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC><PROFINET_WHEN_NODE_IS_NOT_PRESENT>2</PROFINET_WHEN_NODE_IS_NOT_PRESENT>",
                131, {2}},
        CanopenKeyCase{"heartbeat_in_second", 8, "<CANopen_HeartBeat_Time>300</CANopen_HeartBeat_Time>", 1790, {0x2C, 0x01}, "bank3.bin"},
        CanopenKeyCase{"timeout_sync_gated", 8,
                "<PROFINET_ENABLE_CANOPEN_TIMEOUT_SYNC>1</PROFINET_ENABLE_CANOPEN_TIMEOUT_SYNC>"
                "<PROFINET_CANOPEN_TIMEOUT_SYNC>700</PROFINET_CANOPEN_TIMEOUT_SYNC>",
                356, {0xBC, 0x02, 0, 0}},
        CanopenKeyCase{"reset_on_fault", 24, "<CANopen_Reset_Data_PROFINET_Fault>1</CANopen_Reset_Data_PROFINET_Fault>", 58, {0x00, 0x04}},
        CanopenKeyCase{"id_baud_plus_one", 24,
                "<CANopen_Enable_ID_Baud_ProfiNet>1</CANopen_Enable_ID_Baud_ProfiNet><CANopen_ID_Baud_ProfiNet>4</CANopen_ID_Baud_ProfiNet>",
                676, {5, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeats one row n times, to fill a table up to its limit and beyond.
QByteArray rows(int n, const char* row)
{
    QByteArray all;
    for (int i = 0; i < n; ++i) all += row;
    return all;
}

// Expects a fixture that has not been built yet: exactly one error box is allowed, and a bank from
// an earlier build would look like one written by this one. It returns void because a fatal
// assertion can be used only in such a function.
void expectStopped(ProjectFixture& p, const char* inMessage)
{
    EXPECT_FALSE(compileProject(p.state));
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_TRUE(p.ui.errors()[0].contains(QLatin1String(inMessage))) << p.ui.errors()[0].toStdString();
    EXPECT_FALSE(p.bankExists("bank1.bin"));
    EXPECT_FALSE(p.bankExists("bank2.bin"));
}

// The receive table spans 53248 - 49152 = 4096 bytes, which is 128 records, so 129 rows are one
// too many. The rows are valid in themselves, so the limit is the one reason to stop.
TEST(CanopenImage, MoreRowsThanATableHoldsStopTheBuild)
{
    ProjectFixture p(24);
    p.write("PDO_CANopen.xml", pdoFile(rows(129, "<row COB-ID=\"1\" Dimension=\"1\" Address_B1=\"0\" TimeOut=\"0\"/>"), ""));
    expectStopped(p, "128");
    EXPECT_TRUE(p.ui.errors()[0].contains(QLatin1String("PDO_CANopen.xml")));
}

TEST(CanopenImage, MoreGuardRowsThanTheTableHoldsStopTheBuild)
{
    // Product 8 is needed here, since product 24 ignores NodeGuard.xml and would build without an
    // error. The table takes 128 records, and the 129 rows are complete enough because missing
    // guard values count as 0.
    ProjectFixture p(8);
    p.write("NodeGuard.xml", "<Node_Guarding>" + rows(129, "<row NodeID=\"1\"/>") + "</Node_Guarding>");
    expectStopped(p, "NodeGuard.xml");
}

// A group that is present but empty means no rows, as SDO_Read does here; a group that is absent
// altogether is an error, and the message names it.
TEST(CanopenImage, MissingGroupStopsTheBuild)
{
    ProjectFixture p(24);
    p.write("SDO_Client_CANopen.xml", "<EtherNetIP_to_SDO_CANopen><SDO_Read/></EtherNetIP_to_SDO_CANopen>");
    expectStopped(p, "SDO_Write");
}

TEST(CanopenImage, MissingNumberStopsTheBuild)
{
    ProjectFixture p(24);
    // Dimension 2 makes Address_B2 necessary, and it is not there. The addresses past the
    // dimension may be missing, so the message must name B2 and nothing later.
    p.write("PDO_CANopen.xml", pdoFile("<row COB-ID=\"1\" Dimension=\"2\" Address_B1=\"0\" TimeOut=\"0\"/>", ""));
    expectStopped(p, "Address_B2");
}

} // namespace
