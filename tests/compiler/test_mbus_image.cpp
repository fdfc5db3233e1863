// The M-Bus images, checked against bytes worked out by hand.
#include "common/parameter_block.h"
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;
using common::Width;

namespace {
const QByteArray kKeys = "<Meter_Baud>5</Meter_Baud><Meter_Par>2</Meter_Par><Meter_Req_Delay>100</Meter_Req_Delay>";

// One node, primary address 5, addressed by primary, no Enable_Node; one variable, Dim 2 with scale.
const QByteArray kOneNode =
    "<M-Bus_Network><Nodo ID_Primary=\"5\" Node_ID_Type=\"0\" Descrizione=\"m\">"
    "<Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"1\" Dim=\"2\" Scale=\"1\"/>"
    "<Variabile Enable=\"0\" Desc=\"off\" Type=\"1\" Fun_Field=\"0\" Dim=\"3\"/></Nodo>"
    "<Nodo Descrizione=\"nothing taken\"><Variabile Desc=\"w\" Type=\"1\" Fun_Field=\"0\" Dim=\"1\"/></Nodo>"
    "</M-Bus_Network>";

// The node image from S = `s`: header, one node record, one variable record, the trailer.
std::vector<uint8_t> oneNodeImage(uint32_t s)
{
    const uint32_t add = s + 8 + 23, trailer = add + 26;
    auto le = [](uint32_t v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; };
    std::vector<uint8_t> out;
    auto put = [&](const std::vector<uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); };
    put(le(s + 8));    // S: first node record
    put(le(trailer));  // S + 4: trailer
    // node: ID type 0, ID 5 most significant first, 1 variable, Add, SND_NKE, Reset, Node_State,
    // Add_NS u16, Ident, Add_IN u16, BCD, swap, list type, Cut_After missing -> 250
    put({0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x00});
    put(le(add));
    put({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFA});
    // variable: type 1, Fun_Field 1 stored as 2, data field code 4, value at 0, scale 1, scale at 4,
    // unit 0, storage u32 0, tariff u32 0, VIFE 0, options 0, length 0, VIF length 0
    put({0x01, 0x02, 0x04, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    put(le(trailer));  // VIF text address: right after the records (no text)
    put({0x01});       // position
    // trailer: IP 192.168.0.5, mask 255.255.255.0, gateway 192.168.0.1 as read, EN_GAT 0, 34964,
    // NB_OUT 1439, baud code 5, parity code 2, delay 100, 1 node, working mode 0, NS error 0
    put({0xC0, 0xA8, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0x00, 0x94, 0x88, 0x9F, 0x05,
         0x05, 0x02, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});
    return out;
}

std::vector<uint8_t> bytesOf(const QByteArray& b, qsizetype from)
{
    return {b.begin() + from, b.end()};
}

TEST(MBusImage, OneNodeInBothBanks)
{
    ProjectFixture p(10);
    p.write("ParGen.xml", parGen(kKeys));
    p.write("M_Bus.xml", kOneNode);
    ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
    const QByteArray bank2 = p.bank("bank2.bin");
    ASSERT_EQ(bank2.size(), 1 + 83);  // 8 header + 23 node + 26 variable + 26 trailer
    EXPECT_EQ(byteAt(bank2, 0), 0xC0);
    EXPECT_EQ(bytesOf(bank2, 1), oneNodeImage(1));

    const QByteArray bank = p.bank("bank.bin");
    ASSERT_EQ(bank.size(), 2048 + 1 + 83);
    EXPECT_EQ(byteAt(bank, 2048), 0xC0);
    EXPECT_EQ(u32At(bank, 2049), 2057u);
    EXPECT_EQ(u32At(bank, 2049 + 8 + 7), 2080u);
    EXPECT_EQ(bytesOf(bank, 2049), oneNodeImage(2049));
    // head block: Meter_Baud 5 -> 9600 at 12 and 60, Meter_Par 2 -> 3 at 18 and 66, ports 34964,
    // input size 4, NB_OUT default 1439, gateway off, product byte 192 at 58 and 96
    EXPECT_EQ(u32At(bank, 12), 9600u);
    EXPECT_EQ(u32At(bank, 60), 9600u);
    EXPECT_EQ(u16At(bank, 18), 3u);
    EXPECT_EQ(u16At(bank, 66), 3u);
    EXPECT_EQ(u16At(bank, 54), 34964u);
    EXPECT_EQ(u16At(bank, 56), 34964u);
    EXPECT_EQ(u32At(bank, 116), 4u);
    EXPECT_EQ(u32At(bank, 120), 1439u);
    EXPECT_EQ(u32At(bank, 40), 0x0500A8C0u);
    EXPECT_EQ(u32At(bank, 48), 0xFFFFFFFFu);
    EXPECT_EQ(u16At(bank, 58), 192u);
    EXPECT_EQ(byteAt(bank, 96), 192);
    EXPECT_EQ(u32At(bank, 2044), sumOf2044(bank));

    const QByteArray bank1 = p.bank("bank1.bin");
    ASSERT_EQ(bank1.size(), 2048);
    EXPECT_EQ(u32At(bank1, 508), 9600u);
    EXPECT_EQ(byteAt(bank1, 523), 3);
    EXPECT_EQ(u16At(bank1, 54), 502u);
    EXPECT_EQ(u32At(bank1, 360), 4u);
    EXPECT_EQ(u32At(bank1, 364), 1439u);
    EXPECT_EQ(u32At(bank1, 596), 0x68800u);
    EXPECT_EQ(byteAt(bank1, 570), 191);
    EXPECT_EQ(u32At(bank1, 2044), sumOf2044(bank1));
    EXPECT_TRUE(p.bankExists("bank3.bin"));
    EXPECT_TRUE(p.bank("bank3.bin").isEmpty());
}

// Cut_After is stored one higher; missing or not a number counts as 249.
TEST(MBusImage, CutAfter)
{
    const std::pair<const char*, uint8_t> cases[] = {{" Cut_After=\"9\"", 10}, {" Cut_After=\"abc\"", 250}, {"", 250}};
    for (const auto& [attribute, stored] : cases) {
        SCOPED_TRACE(attribute);
        ProjectFixture p(10);
        p.write("ParGen.xml", parGen(kKeys));
        p.write("M_Bus.xml", QByteArray(kOneNode).replace("Descrizione=\"m\"", QByteArray("Descrizione=\"m\"") + attribute));
        ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
        EXPECT_EQ(byteAt(p.bank("bank2.bin"), 9 + 22), stored);  // the node record's last byte
    }
}

TEST(MBusImage, WithoutFilesTheTrailerIsStillThere)
{
    // the trailer's output size at 15, low byte first: 1439 for 10, the agent's 1024 for 21
    const struct {
        int product;
        uint8_t sizeLow, sizeHigh;
    } cases[] = {{10, 0x9F, 0x05}, {21, 0x00, 0x04}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        ProjectFixture p(c.product);
        ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
        const QByteArray bank2 = p.bank("bank2.bin");
        ASSERT_EQ(bank2.size(), 1 + 8 + 26);
        EXPECT_EQ(u32At(bank2, 1), 9u);
        EXPECT_EQ(u32At(bank2, 5), 9u);  // the trailer follows the header at once
        EXPECT_EQ(byteAt(bank2, 9 + 15), c.sizeLow);
        EXPECT_EQ(byteAt(bank2, 9 + 16), c.sizeHigh);
        // default line settings: baud code 3 (2400), parity 0, delay 0, no nodes
        EXPECT_EQ(byteAt(bank2, 9 + 17), 3);
        EXPECT_EQ(byteAt(bank2, 9 + 23), 0);
        const QByteArray bank = p.bank("bank.bin");
        EXPECT_EQ(u32At(bank, 40), 0xCD02A8C0u);  // 192.168.2.205: the head block's defaults
        EXPECT_EQ(u16At(bank, 54), 10001u);
        EXPECT_EQ(u32At(bank, 120), 0u);  // no key read: the blocks keep theirs
        EXPECT_EQ(u32At(p.bank("bank1.bin"), 364), 0u);
    }
}

struct KeyCase {
    const char* name;
    int product;
    QByteArray keys;
    bool second;  // the field is in bank1.bin, else in bank.bin
    qsizetype offset;
    Width width;
    uint32_t value;
};

TEST(MBusImage, Keys)
{
    const QByteArray v3 = "<SNMP_VERSION3>1</SNMP_VERSION3><SNMP_VER3_SECURITY_LEVEL>AUTH PRIV</SNMP_VER3_SECURITY_LEVEL>"
                          "<SNMP_VER3_AUTHORITY_MODE>SHA</SNMP_VER3_AUTHORITY_MODE><SNMP_VER3_PRIVACY_MODE>AES</SNMP_VER3_PRIVACY_MODE>"
                          "<SNMP_VER3_PRIVACY>41zz</SNMP_VER3_PRIVACY><SNMP_VER3_PRIVACY_HEX>1</SNMP_VER3_PRIVACY_HEX>";
    const KeyCase cases[] = {
        {"baud code 9 is 2400", 10, "<Meter_Baud>9</Meter_Baud><Meter_Par>0</Meter_Par><Meter_Req_Delay>0</Meter_Req_Delay>", true, 508, Width::U32, 2400},
        {"parity 0 stays 0", 10, "<Meter_Baud>1</Meter_Baud><Meter_Par>0</Meter_Par><Meter_Req_Delay>0</Meter_Req_Delay>", false, 18, Width::U16, 0},
        {"NB_OUT 0 is 1", 10, kKeys + "<PROFINET_NB_OUT>0</PROFINET_NB_OUT>", false, 120, Width::U32, 1},
        {"NB_OUT 1500 is 1439", 10, kKeys + "<PROFINET_NB_OUT>1500</PROFINET_NB_OUT>", true, 364, Width::U32, 1439},
        {"NB_OUT 65537 is 1", 10, kKeys + "<PROFINET_NB_OUT>65537</PROFINET_NB_OUT>", false, 120, Width::U32, 1},
        {"product 21 always 1024", 21, kKeys + "<PROFINET_NB_OUT>10</PROFINET_NB_OUT>", true, 364, Width::U32, 1024},
        {"gateway on keeps octets", 10, kKeys + "<PROFINET_EN_GAT>2</PROFINET_EN_GAT><PROFINET_GAT1>10</PROFINET_GAT1>", true, 48, Width::U8, 10},
        {"aux dim 1 is 4", 21, kKeys + "<SNMP_AUX_INT_DIM>1</SNMP_AUX_INT_DIM>", false, 324, Width::U32, 4},
        {"aux dim 3 is 2", 21, kKeys + "<SNMP_AUX_INT_DIM>3</SNMP_AUX_INT_DIM>", false, 324, Width::U32, 2},
        {"aux dim missing is 2", 21, kKeys, false, 324, Width::U32, 2},
        {"aux dim not a number is 2", 21, kKeys + "<SNMP_AUX_INT_DIM>x</SNMP_AUX_INT_DIM>", false, 324, Width::U32, 2},
        {"aux dim not for 10", 10, kKeys + "<SNMP_AUX_INT_DIM>1</SNMP_AUX_INT_DIM>", false, 324, Width::U32, 0},
        // 4 (v3) + 16 (auth) + 32 (priv) + 128 (SHA) + 512 (AES)
        {"v3 auth priv SHA AES", 21, kKeys + v3, true, 776, Width::U32, 692},
        {"hex privacy: 41 then an invalid pair", 21, kKeys + v3, true, 816, Width::U16, 0x0041},
        {"SNMP_MAP variable", 21, kKeys + "<SNMP_MAP> variable </SNMP_MAP>", true, 876, Width::U8, 1},
        {"product byte of 21", 21, kKeys, true, 59, Width::U8, 224},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFixture p(c.product);
        p.write("ParGen.xml", parGen(c.keys));
        ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
        const QByteArray b = p.bank(c.second ? "bank1.bin" : "bank.bin");
        const uint32_t got = c.width == Width::U8 ? byteAt(b, c.offset) : c.width == Width::U16 ? u16At(b, c.offset) : u32At(b, c.offset);
        EXPECT_EQ(got, c.value);
    }
}

TEST(MBusImage, ProblemsStopTheBuild)
{
    QByteArray many = "<M-Bus_Network>";
    for (int i = 0; i < 256; ++i)
        many += "<Nodo Descrizione=\"n\"><Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"0\"/></Nodo>";
    many += "</M-Bus_Network>";
    const struct {
        const char* name;
        QByteArray parGen, network, message;
    } cases[] = {
        {"missing Meter_Par", parGen("<Meter_Baud>5</Meter_Baud><Meter_Req_Delay>1</Meter_Req_Delay>"), {}, "Meter_Par"},
        {"Meter_Req_Delay not a number", parGen("<Meter_Baud>5</Meter_Baud><Meter_Par>1</Meter_Par><Meter_Req_Delay>x</Meter_Req_Delay>"), {}, "Meter_Req_Delay"},
        {"taken variable without Dim", parGen(kKeys),
         "<M-Bus_Network><Nodo Descrizione=\"n\"><Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\"/></Nodo></M-Bus_Network>", "Dim"},
        {"256 nodes", parGen(kKeys), many, "255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectFixture p(10);
        p.write("ParGen.xml", c.parGen);
        if (!c.network.isEmpty()) p.write("M_Bus.xml", c.network);
        EXPECT_FALSE(compileProject(p.state));
        EXPECT_TRUE(p.ui.texts().join('\n').contains(QString::fromLatin1(c.message)));
        EXPECT_FALSE(p.bankExists("bank.bin"));
    }
}

TEST(MBusImage, VariableSnmpMapTakesTheAgentTables)
{
    ProjectFixture p(21);
    p.write("ParGen.xml", parGen(kKeys + "<SNMP_MAP>VARIABLE</SNMP_MAP>"));
    p.write("M_Bus.xml", kOneNode);
    p.write("SNMP_Trap.xml", "<SNMP_Trap><SNMP_Trap_Read>"
                             "<row Enable=\"Y\" Community_Name=\"public\" Type=\"Int\" Position=\"10\" NumBits=\"8\"/>"
                             "<row Enable=\"Y\" Community_Name=\"public\" Type=\"Int\" Position=\"11\" NumBits=\"8\"/>"
                             "</SNMP_Trap_Read><SNMP_Trap_Write/></SNMP_Trap>");
    ASSERT_TRUE(compileProject(p.state)) << p.ui.errors().join('|').toStdString();
    const QByteArray bank3 = p.bank("bank3.bin");
    ASSERT_EQ(bank3.size(), 24576);
    EXPECT_EQ(byteAt(bank3, 0), 10);  // the first read record's position
    EXPECT_EQ(byteAt(bank3, 48), 11);
    const QByteArray second = p.bank("bank1.bin");
    EXPECT_EQ(u32At(second, 760), 2u);  // read records
    EXPECT_EQ(u32At(second, 764), 0u);  // product 21 has no write records
    EXPECT_EQ(u32At(second, 768), 0x80000u);
    EXPECT_EQ(u32At(second, 772), 0x80000u);
}

TEST(MBusImage, NodeMapModeAndSnmpMap)
{
    ProjectFixture p(21);
    p.write("ParGen.xml", parGen(kKeys));
    p.write("M_Bus.xml",
            "<M-Bus_Network><Nodo Descrizione=\"m\" ID_Primary=\"2\" Node_State=\"1\" Ident_Num=\"1\" NS_OnTimer=\"1\""
            " NS_Timer=\"500\" NS_Community_Name=\"public\" NS_Desc=\"state\" NS_IP_Add=\"10.0.0.9\">"
            "<Variabile Enable=\"1\" Desc=\"a\" Type=\"21\" VIF_ASCII=\"abc\" Fun_Field=\"2\" Dim=\"2\" Scale=\"1\"/>"
            "<Variabile Enable=\"1\" Desc=\"b\" Type=\"1\" VIF_ASCII=\"abc\" Fun_Field=\"3\" Dim=\"0\"/></Nodo></M-Bus_Network>");
    ASSERT_TRUE(compileProject(p.state)) << p.ui.texts().join('\n').toStdString();
    const QByteArray bank2 = p.bank("bank2.bin");
    // node at 9: Add_NS 0 at 14, Add_IN 3 at 17; variables of 27 bytes from 32
    EXPECT_EQ(u16At(bank2, 9 + 14), 0u);
    EXPECT_EQ(u16At(bank2, 9 + 17), 3u);
    EXPECT_EQ(byteAt(bank2, 32 + 1), 1);      // Fun_Field 2 stored as 1
    EXPECT_EQ(u16At(bank2, 32 + 3), 11u);     // first value after state (3) and ident (8)
    EXPECT_EQ(byteAt(bank2, 32 + 5), 0);      // no scale byte for 21
    EXPECT_EQ(byteAt(bank2, 32 + 20), 3);     // VIF text length
    EXPECT_EQ(u32At(bank2, 32 + 21), 86u);    // text after 2 x 27 bytes of records
    EXPECT_EQ(bank2.mid(86, 3), QByteArray("cba"));
    EXPECT_EQ(byteAt(bank2, 59 + 1), 3);      // Fun_Field 3 stays
    EXPECT_EQ(u16At(bank2, 59 + 3), 31u);
    EXPECT_EQ(byteAt(bank2, 59 + 20), 0);     // type 1: no VIF text
    EXPECT_EQ(u32At(bank2, 5), 89u);          // trailer after the text

    const QByteArray map = p.bank("bank3.bin");
    ASSERT_EQ(map.size(), 4 * 48);
    const uint32_t positions[] = {0, 3, 11, 31}, bits[] = {24, 64, 160, 160};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(u16At(map, i * 48), positions[i]);
        EXPECT_EQ(u16At(map, i * 48 + 4), bits[i]);
    }
    EXPECT_EQ(byteAt(map, 7), 4);              // on timer
    EXPECT_EQ(u32At(map, 8), 500u);
    EXPECT_EQ(map.mid(12, 7), QByteArray("public\0", 7));
    EXPECT_EQ(map.mid(28, 6), QByteArray("state\0", 6));
    EXPECT_EQ(u32At(map, 44), 0x0A000009u);    // 10.0.0.9 as a * 2^24 + ... + d
    EXPECT_EQ(u32At(map, 48 + 44), 0u);  // no IN_IP_Add: 0.0.0.0, not the previous entry's address
    const QByteArray bank1 = p.bank("bank1.bin");
    EXPECT_EQ(u32At(bank1, 760), 4u);
    EXPECT_EQ(u32At(bank1, 768), 0x80000u);
    EXPECT_EQ(u32At(bank1, 772), 0x80000u);
}

} // namespace
