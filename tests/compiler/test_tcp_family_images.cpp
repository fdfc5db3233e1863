// Images of the Modbus TCP, EtherNet/IP, PROFINET/SNMP and DMX products, checked against bytes worked
// out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {

// Wraps a value in one ParGen element, so several keys can be joined with + before parGen takes
// them. The value goes in unescaped and must hold no markup characters.
QByteArray key(const char* name, const char* value)
{
    return QByteArray("<") + name + ">" + value + "</" + name + ">";
}

// QByteArray::mid cuts at the end of the data, so a bank that is too short gives a shorter slice
// and a failed comparison, not a read past its end.
QByteArray slice(const QByteArray& b, qsizetype from, qsizetype n)
{
    return b.mid(from, n);
}

// Appends byte by byte, so zeros inside a record are kept; building from a C string would stop at
// the first one.
QByteArray bytes(std::initializer_list<uint8_t> v)
{
    QByteArray out;
    for (uint8_t b : v) out.append(char(b));
    return out;
}

// Both group elements are written even when their rows are empty, because a file without
// Modbus_Write stops the build. Read rows take the first records and write rows follow them, so
// with no read rows the first write row is record 0.
QByteArray tcpPolls(const QByteArray& readRows, const QByteArray& writeRows)
{
    return "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + readRows + "</Modbus_Read><Modbus_Write>" +
           writeRows + "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.205-->";
}

// The blanks in the address, the lower-case type and the port other than 502 are deliberate
// inputs. Other tests derive their rows by replacing exact pieces of this text, such as the spaced
// address, the Bit attribute or "Mnemonic="; if the spelling changes, those replacements silently
// do nothing.
const QByteArray kReadRow =
    "<row IP_Address=\" 192 . 168 . 1 . 20\" Port=\"503\" Slave_ID=\"7\" Type=\"input register\" Address=\"256\""
    " NPoint=\"4\" PollTime=\"1000\" MaxError=\"3\" Position=\"10\" Bit=\"0\" Swap=\"Y\" Mnemonic=\"t\"/>";
// Has no Port attribute, which is how the default of 502 gets tested. OnChange and Swap_Word
// together give the flag byte 0x09 (1 + 8), against 0x04 for Swap in the read row.
const QByteArray kWriteRow =
    "<row IP_Address=\"10.0.0.1\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"5\" NPoint=\"3\""
    " PollTime=\"100\" OnChange=\"Y\" MaxError=\"0\" Position=\"2\" Bit=\"0\" Swap_Word=\"Y\" Force_F16=\"N\""
    " Mnemonic=\"\"/>";

// Runs the build itself, so call it once per fixture and do not compile beforehand. Messages are
// cleared first, which leaves just those of this build. The check has to be an EXPECT, since
// ASSERT cannot be used in a function that returns a value.
QString buildError(ProjectFixture& p)
{
    p.ui.clear();
    EXPECT_FALSE(compileProject(p.state));
    return p.ui.errors().join(u'\n');
}
} // namespace

TEST(ModbusTcpMasterImage, PollRecordsCarryPortAndAddress)
{
    ProjectFixture p(11);
    p.write("ParGen.xml", parGen(key("Modbus_TCP_Master_IP4", "7")));
    p.write("ModbusTCPM_SetAccess.xml", tcpPolls(kReadRow, kWriteRow));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray main = p.bank("bank1.bin");
    const QByteArray polls = p.bank("bank2.bin");
    const QByteArray second = p.bank("bank3.bin");
    // 30720 bytes are 960 records of 32 bytes, the same 960 that limits the number of rows.
    ASSERT_EQ(polls.size(), 30720);
    ASSERT_EQ(second.size(), 2048);

    // Read row: position 10, bit 0, poll 1000, slave 7, "input register" upper-cased: function 4, address 256,
    // 4 points, port 503, IP 192.168.1.20 low byte first, 3 errors, 8 bytes, swap bytes (bit 2).
    EXPECT_EQ(slice(polls, 0, 32), bytes({0x0A, 0, 0, 0, 0xE8, 0x03, 0, 0, 7, 4, 0x00, 0x01, 4, 0, 0xF7, 0x01,
                                          0x14, 0x01, 0xA8, 0xC0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 8, 0x04}));
    // Write row: position 2, poll 100, slave 1, 3 registers: function 16, address 5, no port: 502,
    // IP 10.0.0.1, 0 errors, 6 bytes, on change + swap words.
    EXPECT_EQ(slice(polls, 32, 32), bytes({2, 0, 0, 0, 100, 0, 0, 0, 1, 16, 5, 0, 3, 0, 0xF6, 0x01,
                                           1, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0x09}));
    // Two records of 32 bytes are in use; the remaining 958 must stay zero.
    EXPECT_EQ(polls.mid(64), QByteArray(30720 - 64, '\0'));

    // One read row plus one write row: the count covers both groups and is stored in both blocks.
    EXPECT_EQ(u32At(main, 72), 2u);
    EXPECT_EQ(u32At(second, 72), 2u);
    EXPECT_EQ(u16At(main, 52), 5000u);
    EXPECT_EQ(u16At(second, 52), 5000u);
    // Within a block, offsets 76 and 196 carry the same address, but the two blocks differ:
    // 0x58000 in the main one, 0x80000 in the second.
    EXPECT_EQ(u32At(main, 76), 0x58000u);
    EXPECT_EQ(u32At(main, 196), 0x58000u);
    EXPECT_EQ(u32At(second, 76), 0x80000u);
    EXPECT_EQ(u32At(second, 196), 0x80000u);
    EXPECT_EQ(u32At(main, 116), 512u) << "MODBUS_TCP_MASTER_NB_IN default";
    EXPECT_EQ(u32At(main, 32), 1000u) << "time-out default";
    // Modbus TCP interface: 192.168.0.7 at main 304 and second 388, no gateway enabled: 255 x 4.
    EXPECT_EQ(slice(main, 304, 4), bytes({192, 168, 0, 7}));
    EXPECT_EQ(slice(second, 388, 4), bytes({192, 168, 0, 7}));
    EXPECT_EQ(slice(main, 312, 4), bytes({255, 255, 255, 255}));
    EXPECT_EQ(slice(second, 396, 4), bytes({255, 255, 255, 255}));
}

// Product 19 keeps everything in one bank: 24576 bytes of SNMP tables, the 2048-byte main block,
// then the poll table. The test writes no ParGen.xml and no poll file, and the space is still laid
// out in full.
TEST(ModbusTcpMasterImage, AgentTableFollowsTheMainBlock)
{
    ProjectFixture p(19);
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    ASSERT_EQ(bank.size(), 24576 + 2048 + 30720);
    EXPECT_EQ(u16At(bank, 24576 + 52), 10000u);
    // The bank begins at 0x62000, so the poll table lies at 0x62000 + 0x6000 (24576) + 0x800
    // (2048) = 0x68800.
    EXPECT_EQ(u32At(bank, 24576 + 76), 0x68800u);
    EXPECT_EQ(u32At(bank, 24576 + 196), 0x68800u);
    EXPECT_EQ(byteAt(bank, 24576 + 96), 3u);
}

TEST(ModbusTcpMasterImage, AgentFormatOnlyWithoutTheSnmpMap)
{
    // Slips a Format_SNMP attribute in ahead of Mnemonic and leaves the rest of the row as it was.
    const QByteArray row = QByteArray(kReadRow).replace("Mnemonic=", "Format_SNMP=\"Int 8 bytes\" Mnemonic=");
    // Map type 0 (also without ParGen.xml): the poll's own data type, Int 8 bytes = 4, at record offset 28.
    const std::pair<QByteArray, uint8_t> cases[] = {
        {{}, 4}, {parGen(key("SNMP_MapType", "0")), 4}, {parGen(key("SNMP_MapType", "1")), 0}};
    for (const auto& [keys, code] : cases) {
        ProjectFixture p(19);
        // The empty case writes no ParGen.xml at all, which must act like map type 0.
        if (!keys.isEmpty()) p.write("ParGen.xml", keys);
        p.write("ModbusTCPM_SetAccess.xml", tcpPolls(row, {}));
        ASSERT_TRUE(compileProject(p.state));
        const QByteArray bank = p.bank("bank.bin");
        const qsizetype table = 24576 + 2048;
        EXPECT_EQ(byteAt(bank, table + 28), code) << keys.toStdString();
        // The poll is counted under either map type; just its format code is dropped when the map
        // is on.
        EXPECT_EQ(u32At(bank, 24576 + 72), 1u);
    }
}

// An unknown type is function 0 in both groups; the type is upper-cased, not trimmed. The bit is stored
// on every row.
TEST(ModbusTcpMasterImage, TypeAndBitOfEachRow)
{
    const auto row = [](const char* type, int points, int bit, const char* extra) {
        return QByteArray("<row IP_Address=\"10.0.0.1\" Slave_ID=\"1\" Type=\"") + type + "\" Address=\"0\" NPoint=\"" +
               QByteArray::number(points) + "\" PollTime=\"0\" MaxError=\"0\" Position=\"0\" Bit=\"" +
               QByteArray::number(bit) + "\" " + extra + "/>";
    };
    // Each case fills one group with a single row, so the result is always record 0. Registers and
    // unknown types take 2 bytes a point, so 9 points of the unrecognised " Coil Status" give 18.
    // A recognised coil write packs 8 points to a byte, so 9 points give 2.
    const struct {
        const char* name;
        QByteArray read, write;
        uint8_t function, bytes;
        uint16_t bit;
    } cases[] = {
        {"read xyz", row("xyz", 4, 3, ""), {}, 0, 8, 3},
        {"read holding register", row("Holding Register", 2, 5, ""), {}, 3, 4, 5},
        {"read coil status after a blank", row(" Coil Status", 9, 1, ""), {}, 0, 18, 1},
        {"read input register with a trailing blank", row("INPUT REGISTER ", 2, 1, ""), {}, 0, 4, 1},
        {"read input register in lower case", row("input register", 2, 1, ""), {}, 4, 4, 1},
        {"write holding register after a blank", {}, row(" Holding Register", 3, 0, "OnChange=\"N\""), 0, 6, 0},
        {"write xyz, one point, forced", {}, row("xyz", 1, 0, "OnChange=\"N\" Force_F16=\"Y\""), 0, 2, 0},
        {"write xyz", {}, row("xyz", 3, 7, "OnChange=\"N\""), 0, 6, 7},
        {"write coil status", {}, row("Coil Status", 9, 2, "OnChange=\"N\""), 15, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFixture p(11);
        p.write("ModbusTCPM_SetAccess.xml", tcpPolls(c.read, c.write));
        ASSERT_TRUE(compileProject(p.state)) << p.ui.errors().join(u'\n').toStdString();
        const QByteArray polls = p.bank("bank2.bin");
        // Offsets inside the 32-byte record: bit position at 2, function at 9, byte count at 30.
        EXPECT_EQ(byteAt(polls, 9), c.function);
        EXPECT_EQ(byteAt(polls, 30), c.bytes);
        EXPECT_EQ(u16At(polls, 2), c.bit);
    }
}

TEST(ModbusTcpMasterImage, BadTablesStopTheBuild)
{
    // 961 rows is one more than the table holds, the smallest number that must be refused.
    QByteArray many;
    for (int i = 0; i < 961; ++i) many += kReadRow;
    // Each case breaks one thing: too many rows, a missing group, an address of three octets, a
    // first octet that is no number, and a row without Bit. The text beside it must appear in the
    // reported error, so the user can tell what to correct.
    const struct {
        QByteArray file;
        const char* message;
    } cases[] = {
        {tcpPolls(many, {}), "more than 960"},
        {"<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read/></PROFINET_Master_to_Modbus_TCP_Master>", "Modbus_Write"},
        {tcpPolls(QByteArray(kReadRow).replace(" 192 . 168 . 1 . 20", "192.168.1"), {}), "IP_Address"},
        {tcpPolls(QByteArray(kReadRow).replace("192 ", "x"), {}), "IP_Address"},
        // Every row carries a bit position, register rows too.
        {tcpPolls(QByteArray(kReadRow).replace(" Bit=\"0\"", ""), {}), "Bit"},
    };
    for (const auto& c : cases) {
        ProjectFixture p(11);
        p.write("ModbusTCPM_SetAccess.xml", c.file);
        EXPECT_TRUE(buildError(p).contains(QLatin1String(c.message))) << c.message;
        // A refused table must leave no poll bank behind, even though other parts of the project
        // were fine.
        EXPECT_FALSE(p.bankExists("bank2.bin")) << c.message;
    }
}

TEST(ModbusTcpSlaveImage, ReadInputRegisterGates)
{
    // The two bits are opposites: the key set to 1 sets bit 0 of the main word at 58 and clears
    // bit 6 of the second block's byte 97; without the key it is the other way round.
    const struct {
        QByteArray keys;
        bool bit0;
        bool bit6;
    } cases[] = {{key("Modbus_TCP_Slave_READ_INPUT_REG", "1"), true, false}, {{}, false, true}};
    for (const auto& c : cases) {
        ProjectFixture p(17);
        p.write("ParGen.xml", parGen(c.keys));
        ASSERT_TRUE(compileProject(p.state));
        const QByteArray main = p.bank("bank.bin");
        const QByteArray second = p.bank("bank1.bin");
        EXPECT_EQ(u16At(main, 58) & 1u, c.bit0 ? 1u : 0u);
        EXPECT_EQ((byteAt(second, 97) >> 6) & 1u, c.bit6 ? 1u : 0u);
        EXPECT_EQ(u16At(main, 54), 502u);
        EXPECT_EQ(u32At(main, 116), 1024u);
        EXPECT_EQ(u32At(second, 120), 1024u);
        // 17's station name: 16 bytes at main 440 and second 80.
        EXPECT_EQ(slice(second, 80, 12), QByteArray("devicename1\0", 12));
    }
}

TEST(EtherNetIpImage, AdapterAddressDefaults)
{
    // A missing key and an unreadable one have different fallbacks: no EtherNetIP_IP4 gives 10,
    // "x" gives 5, and a readable number is taken as it is.
    const struct {
        QByteArray keys;
        uint8_t ip4;
    } cases[] = {{{}, 10}, {key("EtherNetIP_IP4", "x"), 5}, {key("EtherNetIP_IP4", "33"), 33}};
    for (const auto& c : cases) {
        ProjectFixture p(13);
        p.write("ParGen.xml", parGen(c.keys + key("PROFINET_NB_IN", "100") + key("PROFINET_NB_OUT", "200")));
        ASSERT_TRUE(compileProject(p.state));
        const QByteArray main = p.bank("bank.bin");
        const QByteArray second = p.bank("bank1.bin");
        // The last octet of the interface address, which starts at 304 in the main block and at
        // 388 in the second: 304 + 3 and 388 + 3.
        EXPECT_EQ(byteAt(main, 307), c.ip4);
        EXPECT_EQ(byteAt(second, 391), c.ip4);
        // Inputs at 120, outputs at 116, both blocks.
        EXPECT_EQ(u32At(main, 120), 100u);
        EXPECT_EQ(u32At(second, 116), 200u);
        EXPECT_EQ(u16At(second, 52), 5000u);
    }
}

TEST(EtherNetIpImage, AgentStationNameOnlyInSecondBlock)
{
    ProjectFixture p(35);
    p.write("ParGen.xml", parGen(key("PROFINET_NAME_STA", "abcdef")));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray main = p.bank("bank.bin");
    const QByteArray second = p.bank("bank1.bin");
    // Seven bytes are compared so that the zero ending the six-letter name is checked too.
    EXPECT_EQ(slice(second, 1396, 7), QByteArray("abcdef\0", 7));
    // The name must not reach the main block: its 32 bytes at 680 stay zero.
    EXPECT_EQ(slice(main, 680, 32), QByteArray(32, '\0'));
    EXPECT_EQ(u32At(main, 120), 496u) << "EtherNetIP_Num_Byte_In default";
}

TEST(ProfinetSnmpImage, DataSizesAreFixed)
{
    ProjectFixture p(20);
    // Sizes other than 1024 are given on purpose; both fields must still read 1024, which shows
    // that the keys are ignored for this product.
    p.write("ParGen.xml", parGen(key("PROFINET_NB_IN", "100") + key("PROFINET_NB_OUT", "7")));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray main = p.bank("bank.bin");
    EXPECT_EQ(u32At(main, 116), 1024u);
    EXPECT_EQ(u32At(main, 120), 1024u);
    EXPECT_EQ(u16At(main, 54), 44818u);
    EXPECT_EQ(byteAt(main, 307), 10u) << "SNMP_IP4 missing";
    EXPECT_EQ(slice(main, 440, 10), QByteArray("snmpname1\0", 10));
}

TEST(DmxImage, TypeSelectsTheChannelSide)
{
    ProjectFixture p(22);
    // With type 0 the 24 channels show up at 120 and 476. The opposite side gets 1 at 116 but 0 at
    // 478, so the two fields of a side are not plain copies of each other.
    p.write("ParGen.xml", parGen(key("DMX_TYPE", "0") + key("PROFINET_NB_OUT", "24")));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank("bank.bin");
    ASSERT_EQ(bank.size(), 2048 + 512);
    EXPECT_EQ(u32At(bank, 120), 24u);
    EXPECT_EQ(u16At(bank, 476), 24u);
    EXPECT_EQ(u32At(bank, 116), 1u);
    EXPECT_EQ(u16At(bank, 478), 0u);
    EXPECT_EQ(u32At(bank, 480), 0x68800u);
    EXPECT_EQ(u16At(bank, 52), 5000u);
}

TEST(DmxImage, DefaultTable)
{
    // Row 0 holds 300, row i (from 1) holds i mod 256.
    const auto rows = [](int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i) out += "<Row Default_Value=\"" + QByteArray::number(i == 0 ? 300 : i % 256) + "\"/>";
        return out;
    };
    // 600 rows run past the 512 channels and the surplus is dropped without an error; 10 rows
    // leave channels 10 to 511 at zero.
    const struct {
        QByteArray rows;
        int filled;
    } cases[] = {{rows(600), 512}, {rows(10), 10}};
    for (const auto& c : cases) {
        ProjectFixture p(29);
        p.write("DMX_Default_Values.xml", "<DMX_Default_Values>" + c.rows + "</DMX_Default_Values>");
        ASSERT_TRUE(compileProject(p.state));
        const QByteArray table = p.bank("bank2.bin");
        ASSERT_EQ(table.size(), 512);
        EXPECT_EQ(byteAt(table, 0), 44u) << "300 cut to its byte";
        // Starts at 1 because row 0 is checked above. In the long case channel 300 expects 44 (300
        // - 256). ASSERT ends the test at the first wrong channel instead of reporting hundreds.
        for (int i = 1; i < 512; ++i) ASSERT_EQ(byteAt(table, i), i < c.filled ? uint8_t(i % 256) : 0u) << i;
    }
}
