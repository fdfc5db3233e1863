// The CAN family's images, checked against bytes worked out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
// Puts the rows into the group from which the receive table is read. The version comment has to
// stand behind the root: the root must be the first node, and a frame file that opens with a
// declaration instead is reported as missing its group.
QByteArray receiveFile(const QByteArray& rows)
{
    return "<PROFINET_to_Receive_CAN><Receive_Frames>" + rows + "</Receive_Frames></PROFINET_to_Receive_CAN>"
           "<!--SW_VERSION = 1.115-->";
}
// Send counterpart of receiveFile, with the same order of root first and version comment last.
QByteArray sendFile(const QByteArray& rows)
{
    return "<PROFINET_to_Send_CAN><Send_Frames>" + rows + "</Send_Frames></PROFINET_to_Send_CAN><!--SW_VERSION = 1.115-->";
}
// Values go in as text, so a case can pass hex, decimal or something that is no number. Nothing is
// escaped: a quote or an angle bracket in an argument would break the XML.
QByteArray recRow(const char* cob, const char* type, const char* dim, const char* timeout)
{
    return QByteArray("<row Cob_Id=\"") + cob + "\" Type=\"" + type + "\" Dimension=\"" + dim + "\" TimeOut=\"" +
           timeout + "\" Mnemonic=\"m\"/>";
}
// The timer is written for every send type, even where the build drops it: a frame sent on data
// change with timer 500 ends up with period 0.
QByteArray sendRow(const char* cob, const char* type, const char* dim, const char* rtr, const char* sendType,
                   const char* timer)
{
    return QByteArray("<row Cob_Id=\"") + cob + "\" Type=\"" + type + "\" Dimension=\"" + dim + "\" RTR=\"" + rtr +
           "\" Send_Type=\"" + sendType + "\" Timer_Send=\"" + timer + "\" Mnemonic=\"m\"/>";
}
// The CAN products keep their keys under a root of their own.
QByteArray canParGen(const QByteArray& keys)
{
    // Empty keys still give a ParGen.xml that exists, and that matters for defaults: product 0
    // then gets bit rate 1000000, but 125000 when there is no file at all.
    return "<PROFINET_to_CAN>" + keys + "</PROFINET_to_CAN><!--SW_VERSION = 1.115-->";
}

// Copies n bytes from off and stops at the end of the bank. A bank that is too short gives a
// shorter vector, so the comparison fails instead of reading past the end. The offset must not be
// negative.
std::vector<uint8_t> bytesAt(const QByteArray& b, qsizetype off, qsizetype n)
{
    std::vector<uint8_t> v;
    for (qsizetype i = off; i < off + n && i < b.size(); ++i) v.push_back(byteAt(b, i));
    return v;
}

constexpr uint8_t kFF = 0xFF;
// Sixteen bytes are the eight 16-bit positions B1 to B8, each 0xFFFF when the byte is not mapped.
// The round brackets matter: with braces the vector would hold just the two values 16 and 255.
const std::vector<uint8_t> kNoPositions(16, kFF);
} // namespace

TEST(CanImage, ProjectWithoutCanFilesHasAnEmptyFrameTable)
{
    ProjectFixture p(0);
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank1 = p.bank("bank1.bin");
    const QByteArray bank3 = p.bank("bank3.bin");
    ASSERT_EQ(bank1.size(), 2048);
    ASSERT_EQ(bank3.size(), 2048);
    // A table without frames is still written as a file of length 0, so existence is checked apart
    // from the size.
    ASSERT_TRUE(p.bankExists("bank2.bin"));
    EXPECT_EQ(p.bank("bank2.bin").size(), 0);
    // The frame count lies at 112 in both blocks, and each copy has to agree with the number of
    // records in bank2.bin.
    EXPECT_EQ(u32At(bank1, 112), 0u);
    EXPECT_EQ(u32At(bank3, 112), 0u);
    EXPECT_EQ(u32At(bank1, 0), 125000u) << "main bit rate without ParGen.xml";
    EXPECT_EQ(u16At(bank1, 52), 5000u);
    EXPECT_EQ(u16At(bank3, 52), 5000u) << "port copied to the second block";
    EXPECT_EQ(bytesAt(bank1, 96, 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(bytesAt(bank3, 96, 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(u32At(bank3, 200), 0x80000u) << "table base";
}

// Each product has its own set of banks. Without frame files bank2.bin is empty throughout, while
// products 15 and 34 carry 24576 more bytes behind the 2048-byte block in bank1.bin.
TEST(CanImage, BankFilesPerProduct)
{
    const struct {
        int product;
        std::vector<std::pair<const char*, qsizetype>> banks;
    } cases[] = {
        {0, {{"bank1.bin", 2048}, {"bank2.bin", 0}, {"bank3.bin", 2048}}},
        {27, {{"bank1.bin", 2048}, {"bank2.bin", 0}}},
        {15, {{"bank1.bin", 2048 + 24576}, {"bank2.bin", 0}}},
        {34, {{"bank1.bin", 2048 + 24576}, {"bank2.bin", 0}}},
    };
    for (const auto& c : cases) {
        ProjectFixture p(c.product);
        ASSERT_TRUE(compileProject(p.state)) << c.product;
        for (const auto& [name, size] : c.banks) {
            EXPECT_TRUE(p.bankExists(name)) << c.product << " " << name;
            EXPECT_EQ(p.bank(name).size(), size) << c.product << " " << name;
        }
        // Looks for the first bank number past the expected set: bank4.bin where three files are
        // due, bank3.bin where two are.
        EXPECT_FALSE(p.bankExists(c.banks.size() == 3 ? "bank4.bin" : "bank3.bin")) << c.product;
    }
}

// Records are 32 bytes long, receive frames first and send frames after them, each group in file
// order. Within a record the COB-ID is at 0, the period at 4, the time-out at 8, the flags at 13,
// the length at 14 and the eight positions from 16.
TEST(CanImage, TwoReceiveAndOneSendFrameWithoutInfo)
{
    ProjectFixture p(0);
    // The COB-ID is accepted in both notations: 0x180 is stored as 80 01, decimal 256 as 00 01.
    p.write("CAN_Rec_Frames.xml", receiveFile(recRow("0x180", "2.0A (11 bits)", "8", "100") +
                                              recRow("256", "2.0B (29 bits)", "2", "0")));
    p.write("CAN_Send_Frames.xml", sendFile(sendRow("0x7FF", "2.0A (11 bits)", "3", "Y", "On Timer", "500")));
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray t = p.bank("bank2.bin");
    // Three frames of 32 bytes make 96, so the table ends with its last record and is not padded
    // to a fixed size.
    ASSERT_EQ(t.size(), 96);
    // record 0: COB-ID 0x180, period 0, time-out 100, 0, flags 0, length 8, 0, no positions
    std::vector<uint8_t> r0 = {0x80, 0x01, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 8, 0};
    r0.insert(r0.end(), kNoPositions.begin(), kNoPositions.end());
    // The length is 8, yet all positions stay 0xFFFF: they come from the info file, which this
    // project does not have.
    EXPECT_EQ(bytesAt(t, 0, 32), r0);
    // record 1: 256 with bit 31 for 29 bits, length 2
    std::vector<uint8_t> r1 = {0x00, 0x01, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
    r1.insert(r1.end(), kNoPositions.begin(), kNoPositions.end());
    EXPECT_EQ(bytesAt(t, 32, 32), r1);
    // record 2: 0x7FF, period 500, time-out 0, flags send + RTR = 0x11, length 3
    std::vector<uint8_t> r2 = {0xFF, 0x07, 0, 0, 0xF4, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x11, 3, 0};
    r2.insert(r2.end(), kNoPositions.begin(), kNoPositions.end());
    EXPECT_EQ(bytesAt(t, 64, 32), r2);
    EXPECT_EQ(u32At(p.bank("bank1.bin"), 112), 3u);
    EXPECT_EQ(u32At(p.bank("bank3.bin"), 112), 3u);
}

// Info rows belong to frames by their order in the file. The frame's length decides how many of
// the B values are taken, and the rest of the positions stay 0xFFFF.
TEST(CanImage, SendFieldsAndByteMaps)
{
    ProjectFixture p(27);
    // Length 3 takes B1 to B3 from the first info row, so the sevens in B4 to B8 must not show up.
    // The second info row has no frame and adds no record.
    p.write("CAN_Rec_Frames.xml", receiveFile(recRow("1", "2.0A (11 bits)", "3", "5")));
    p.write("CAN_Rec_Info.xml", "<Receive_Frames_Info><row B1=\"0\" B2=\"0x10\" B3=\"65535\" B4=\"7\" B5=\"7\" B6=\"7\""
                                " B7=\"7\" B8=\"7\"/><row B1=\"1\"/></Receive_Frames_Info><!--SW_VERSION = 1.000-->");
    // Type "x" is not the 29-bit type, so bit 31 of the COB-ID stays clear. The timer value 500
    // must disappear because this frame is sent on data change.
    p.write("CAN_Send_Frames.xml", sendFile(sendRow("2", "x", "1", "n", "on data change", "500") +
                                            sendRow("3", "2.0A (11 bits)", "0", "N", "On Timer", "20")));
    // The "x" in B2 would not convert to a number, but the frame has length 1 and the build never
    // gets to it.
    p.write("CAN_Send_Info.xml", "<Send_Frames_Info><row B1=\"300\" B2=\"x\"/></Send_Frames_Info>");
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray t = p.bank("bank2.bin");
    ASSERT_EQ(t.size(), 96);
    // receive frame, length 3: B1 = 0, B2 = 16, B3 = 65535, the others unmapped
    EXPECT_EQ(bytesAt(t, 16, 16), (std::vector<uint8_t>{0, 0, 0x10, 0, kFF, kFF, kFF, kFF, kFF, kFF, kFF, kFF, kFF, kFF, kFF, kFF}));
    // send frame on data change: period 0, flags 1 (RTR "n" is no), length 1, B1 = 300 (B2 is not read)
    EXPECT_EQ(bytesAt(t, 32, 16), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}));
    // The second record starts at 32, so its positions start at 48. 300 is 0x012C, stored low byte
    // first as 2C 01, and the next position is unmapped.
    EXPECT_EQ(bytesAt(t, 48, 4), (std::vector<uint8_t>{0x2C, 0x01, kFF, kFF}));
    // second send frame: no info row, period 20, length 0
    EXPECT_EQ(bytesAt(t, 64, 16), (std::vector<uint8_t>{3, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(bytesAt(t, 80, 16), kNoPositions);
}

TEST(CanImage, ParGenKeys)
{
    const struct {
        int product;
        QByteArray keys;
        const char* bank;
        qsizetype offset;
        int width;
        uint32_t expected;
    } cases[] = {
        {0, "<CAN_BAUDRATE>6</CAN_BAUDRATE>", "bank1.bin", 0, 4, 250000},
        {0, "<CAN_BAUDRATE>6</CAN_BAUDRATE>", "bank3.bin", 0, 4, 250000},
        {0, "<CAN_BAUDRATE>6</CAN_BAUDRATE>", "bank3.bin", 4, 4, 250000},
        {0, "<CAN_BAUDRATE>0</CAN_BAUDRATE>", "bank1.bin", 0, 4, 10000},
        {0, "<CAN_BAUDRATE>12</CAN_BAUDRATE>", "bank1.bin", 0, 4, 1000000},
        {0, "<CAN_BAUDRATE>-1</CAN_BAUDRATE>", "bank1.bin", 0, 4, 1000000},
        {0, "", "bank1.bin", 0, 4, 1000000},
        {0, "<PROFINET_PORT>34963</PROFINET_PORT>", "bank1.bin", 104, 2, 2000},
        {0, "<PROFINET_PORT>502</PROFINET_PORT>", "bank3.bin", 104, 2, 502},
        {0, "", "bank1.bin", 104, 2, 2000},
        {0, "<PROFINET_GAT1>10</PROFINET_GAT1>", "bank1.bin", 48, 4, 0xFFFFFFFF},
        {0, "<PROFINET_EN_GAT>1</PROFINET_EN_GAT><PROFINET_GAT1>10</PROFINET_GAT1>", "bank1.bin", 48, 4, 0x0100A8'0A},
        {0, "<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC><PROFINET_DIAGNOSTIC_ADDRESS>99</PROFINET_DIAGNOSTIC_ADDRESS>", "bank1.bin", 300, 2, 100},
        {0, "<PROFINET_ENABLE_DIAGNOSTIC>1</PROFINET_ENABLE_DIAGNOSTIC><PROFINET_DIAGNOSTIC_ADDRESS>99</PROFINET_DIAGNOSTIC_ADDRESS>", "bank3.bin", 384, 2, 100},
        {0, "<PROFINET_ENABLE_MODBUS_POLLS>1</PROFINET_ENABLE_MODBUS_POLLS><PROFINET_MODBUS_POLLS_ADDRESS>9</PROFINET_MODBUS_POLLS_ADDRESS>", "bank1.bin", 672, 4, 10},
        {0, "<PROFINET_ENABLE_MODBUS_POLLS>1</PROFINET_ENABLE_MODBUS_POLLS><PROFINET_MODBUS_POLLS_ADDRESS>9</PROFINET_MODBUS_POLLS_ADDRESS>", "bank3.bin", 1748, 4, 10},
        {0, "<PROFINET_NB_IN>100</PROFINET_NB_IN>", "bank1.bin", 116, 4, 100},
        {0, "<PROFINET_NB_OUT>x</PROFINET_NB_OUT>", "bank3.bin", 120, 4, 1440},
        // byte 99: send back bit 0, tunnel port reply bit 1, copied whole
        {0, "<PROFINET_SEND_BACK_CAN_MESS>1</PROFINET_SEND_BACK_CAN_MESS><PROFINET_SEND_REPLAY_TUNNEL_PORT>1</PROFINET_SEND_REPLAY_TUNNEL_PORT>", "bank3.bin", 99, 1, 3},
        {27, "<PROFINET_SEND_REPLAY_TUNNEL_PORT>1</PROFINET_SEND_REPLAY_TUNNEL_PORT>", "bank1.bin", 99, 1, 2},
        // "ab" at 680, no terminator
        {27, "<PROFINET_NAME_STA>ab</PROFINET_NAME_STA>", "bank1.bin", 680, 4, 0x00006261},
        {15, "<PROFINET_NB_IN>100</PROFINET_NB_IN>", "bank1.bin", 116, 4, 1024},
        {15, "<PROFINET_NB_OUT>100</PROFINET_NB_OUT>", "bank1.bin", 120, 4, 1024},
        {15, "", "bank1.bin", 52, 2, 10000},
        {34, "<CAN_BAUDRATE>7</CAN_BAUDRATE>", "bank1.bin", 0, 4, 500000},
        {34, "<SNMP_Port>x</SNMP_Port>", "bank1.bin", 716, 2, 161},
        {34, "<SNMP_VERSION1>1</SNMP_VERSION1><SNMP_VERSION3>1</SNMP_VERSION3>", "bank1.bin", 432, 4, 0x05},
        // a station name longer than the agent's 16-byte field is cut there
        {15, "<PROFINET_NAME_STA>0123456789abcdefXY</PROFINET_NAME_STA>", "bank1.bin", 452, 4, 0x66656463},
        {15, "<PROFINET_NAME_STA>0123456789abcdefXY</PROFINET_NAME_STA>", "bank1.bin", 456, 2, 0},
        {34, "<SNMP_Contact>me</SNMP_Contact>", "bank1.bin", 456, 2, 0x656D},
    };
    for (const auto& c : cases) {
        ProjectFixture p(c.product);
        p.write("ParGen.xml", canParGen(c.keys));
        ASSERT_TRUE(compileProject(p.state)) << c.keys.constData();
        const QByteArray b = p.bank(c.bank);
        // The width picks the reader: 4 or 2 bytes as one number, and any other width as a single
        // byte.
        const uint32_t v = c.width == 4 ? u32At(b, c.offset) : c.width == 2 ? u16At(b, c.offset) : byteAt(b, c.offset);
        EXPECT_EQ(v, c.expected) << c.product << " " << c.keys.constData() << " " << c.bank << "@" << c.offset;
    }
}

// The limit of 1024 applies to both files together: 500 receive and 525 send frames make 1025,
// though neither file exceeds it alone. The receive frames are counted first, so the message names
// the send file.
TEST(CanImage, MoreFramesThanTheTableHoldsStopsTheBuild)
{
    ProjectFixture p(0);
    QByteArray rec, send;
    for (int i = 0; i < 500; ++i) rec += recRow("1", "2.0A (11 bits)", "1", "0");
    for (int i = 0; i < 525; ++i) send += sendRow("2", "2.0A (11 bits)", "1", "N", "On Timer", "1");
    p.write("CAN_Rec_Frames.xml", receiveFile(rec));
    p.write("CAN_Send_Frames.xml", sendFile(send));
    EXPECT_FALSE(compileProject(p.state));
    ASSERT_EQ(p.ui.errors().size(), 1);
    const QString text = p.ui.errors().front();
    EXPECT_TRUE(text.contains(QStringLiteral("CAN_Send_Frames.xml"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1024"))) << text.toStdString();
    EXPECT_FALSE(p.bankExists("bank1.bin"));
    EXPECT_FALSE(p.bankExists("bank2.bin"));
}

// In order: a missing group, a receive row without TimeOut, a send row without Send_Type, a COB-ID
// that is no number, and a file cut off in the middle. Each must stop the build with one error box
// and leave no frame table.
TEST(CanImage, BrokenTablesStopTheBuild)
{
    const struct {
        const char* file;
        QByteArray text;
    } cases[] = {
        {"CAN_Rec_Frames.xml", "<PROFINET_to_Receive_CAN></PROFINET_to_Receive_CAN>"},
        {"CAN_Rec_Frames.xml", receiveFile("<row Cob_Id=\"1\" Type=\"x\" Dimension=\"1\"/>")},
        {"CAN_Send_Frames.xml", sendFile("<row Cob_Id=\"1\" Type=\"x\" Dimension=\"1\" Timer_Send=\"1\" RTR=\"N\"/>")},
        {"CAN_Send_Frames.xml", sendFile("<row Cob_Id=\"z\" Type=\"x\" Dimension=\"1\" Timer_Send=\"1\" RTR=\"N\" Send_Type=\"a\"/>")},
        {"CAN_Send_Frames.xml", "<PROFINET_to_Send_CAN><Send_Frames>"},
    };
    for (const auto& c : cases) {
        // A fresh project for each case keeps the error count at one and rules out banks left by
        // an earlier case.
        ProjectFixture p(0);
        p.write(c.file, c.text);
        EXPECT_FALSE(compileProject(p.state)) << c.text.constData();
        EXPECT_EQ(p.ui.errors().size(), 1) << c.text.constData();
        EXPECT_FALSE(p.bankExists("bank2.bin")) << c.text.constData();
    }
}

// Nothing of one project may leak into the next build. The first project sets a bit rate, an input
// size and two receive frames; the second has none of these, so any value carried over would show
// as a difference.
TEST(CanImage, BuildAfterAnotherGivesTheSameBytes)
{
    ProjectFixture p(0);
    p.openProject(QStringLiteral("Big"));
    p.write("ParGen.xml", canParGen("<CAN_BAUDRATE>2</CAN_BAUDRATE><PROFINET_NB_IN>20</PROFINET_NB_IN>"));
    p.write("CAN_Rec_Frames.xml", receiveFile(recRow("5", "2.0B (29 bits)", "8", "9") + recRow("6", "x", "8", "9")));
    ASSERT_TRUE(compileProject(p.state));
    p.openProject(QStringLiteral("Small"));
    p.write("CAN_Send_Frames.xml", sendFile(sendRow("7", "x", "2", "Y", "On Timer", "3")));
    ASSERT_TRUE(compileProject(p.state));
    // Builds the second project's images once more in memory, to compare them with those of a
    // fixture that never opened the first project.
    const Banks after = Build_Banks(p.state);

    ProjectFixture alone(0);
    alone.write("CAN_Send_Frames.xml", sendFile(sendRow("7", "x", "2", "Y", "On Timer", "3")));
    const Banks fresh = Build_Banks(alone.state);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(after.files.size(), fresh.files.size());
    for (size_t i = 0; i < fresh.files.size(); ++i)
        EXPECT_EQ(after.files[i].bytes, fresh.files[i].bytes) << fresh.files[i].name.toStdString();
    // One send frame gives one 32-byte record; receive frames kept from the first project would
    // make it 96.
    EXPECT_EQ(p.bank("bank2.bin").size(), 32);
}
