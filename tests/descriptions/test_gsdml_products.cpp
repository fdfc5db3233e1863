// Every product's GSDML file: identity, encoding, structure, lengths and station name, against the
// values of the product tables worked out by hand.
#include "products/products.h"
#include "tests/descriptions/gsdml_test_support.h"

#include <gtest/gtest.h>

using namespace descriptions;
using namespace gsdml_test;

namespace {

// One row per product, filled by position. Several bool columns stand side by side, so a field
// added or moved here must be moved in every row too; two swapped flags would still compile.
struct Expected {
    int index;
    // Whether the file begins with the UTF-8 byte order mark. It does not follow from the encoding
    // column: rows 9 and 36 declare UTF-8 and have none.
    bool bom;
    const char* encoding;
    const char* deviceId;
    const char* family;      // ProductFamily
    const char* order;       // DAP OrderNumber
    // When set, both station attributes are expected to read SERIAL, and the tests ignore
    // stationBare and the escaped name.
    bool serial;             // "SERIAL" whatever the project's station name
    const char* subslot1;
    // When set, MaxDataLength is expected to read as empty; otherwise the limits are 1440 each way
    // and 2880 together. Product 3 alone has it set.
    bool smallIo;            // IOConfigData 250 / 250
    // Chooses which attribute of ModuleItemRef holds slot 1: AllowedInSlots when set, FixedInSlots
    // when not. The other one must be missing.
    bool allowed;            // AllowedInSlots
    bool ar2;                // NumberOfAR "2"
    bool shortRatio;         // "1 2 4 8 16 32"
    const char* ident;       // ModuleIdentNumber of IDM_1
    // Chooses the text ids without a number, IDT_Input and IDT_Output, over IDT_Input_1 and
    // IDT_Output_1. In the table this flag, allowed and shortRatio are set in the same rows: 4, 5,
    // 25, 26 and 3004.
    bool four;               // IDT_Input / IDT_Output
    const char* nameDap1;
    const char* infoDap1;
    const char* infoM1;
    // Input and output have separate values because they can differ: product 10 has 1 and 4. Zero
    // stands for a data item that is left out.
    int inBare, outBare;     // lengths without ParGen.xml
    // Used only where serial is not set, for example gx48806 for products 5 and 26 and devicefl
    // for product 10.
    const char* stationBare; // station name without ParGen.xml
    // Input often takes the key ending in OUT: product 4 gets input 222 from MODBUS_MASTER_NB_OUT
    // and output 111 from MODBUS_MASTER_NB_IN. Products such as 1 and 9 go straight, with 101 in
    // and 202 out. Some lengths keep their bare value, as with output 4 of product 10.
    int inKeys, outKeys;     // lengths with kKeys below
};

// Every key a reader may take, each with its own value, DMX_TYPE "0", a station name that needs escaping.
const QByteArray kKeys =
    "<PROFINET_NB_IN>101</PROFINET_NB_IN><PROFINET_NB_OUT>202</PROFINET_NB_OUT>"
    "<DNETS_NB_IN>303</DNETS_NB_IN><DNETS_NB_OUT>404</DNETS_NB_OUT>"
    "<PROFIBUS_SLAVE_NB_IN>55</PROFIBUS_SLAVE_NB_IN><PROFIBUS_SLAVE_NB_OUT>66</PROFIBUS_SLAVE_NB_OUT>"
    "<MODBUS_MASTER_NB_IN>111</MODBUS_MASTER_NB_IN><MODBUS_MASTER_NB_OUT>222</MODBUS_MASTER_NB_OUT>"
    "<MODBUS_SLAVE_NB_IN>333</MODBUS_SLAVE_NB_IN><MODBUS_SLAVE_NB_OUT>444</MODBUS_SLAVE_NB_OUT>"
    "<MODBUS_TCP_MASTER_NB_IN>121</MODBUS_TCP_MASTER_NB_IN><MODBUS_TCP_MASTER_NB_OUT>212</MODBUS_TCP_MASTER_NB_OUT>"
    "<MODBUS_TCP_Slave_NB_IN>131</MODBUS_TCP_Slave_NB_IN><MODBUS_TCP_Slave_NB_OUT>313</MODBUS_TCP_Slave_NB_OUT>"
    "<DMX_TYPE>0</DMX_TYPE>"
    "<PROFINET_NAME_STA>plant&lt;1&gt;&amp;\"x\"</PROFINET_NAME_STA>";
// The same name as it must stand in the attribute.
const char* const kEscapedStation = R"(plant&lt;1&gt;&amp;&quot;x&quot;)";

constexpr bool Y = true;
constexpr bool N = false;
const char* const ISO = "iso-8859-1";
const char* const UTF = "UTF-8";
// In every row of the table this number goes with subslot "1" and ar2 set, and X1 goes with
// subslot "0" and ar2 clear.
const char* const X2 = "0x00000002";
const char* const X1 = "0x00000001";

// clang-format off
const Expected kExpected[] = {
 // idx bom enc  DeviceID  family        order         SER  sub  small allow AR  short ident four  NAME_DAP1         INFO_DAP1                            INFO_M1                bare in/out   station     keys in/out
    {0,  N, ISO, "0x0071", "GX48811",    "GX48811-A1", N, "1", N, N, Y, N, X2, N, "CAN",            "Profinet CAN Adapter",              "device CAN",          1438, 1438, "SERIAL",   202, 101},
    {1,  Y, ISO, "0x0073", "GX48814",    "GX48814-A1", Y, "1", N, N, Y, N, X2, N, "DEVICENET",      "Profinet DEVICENET Master Adapter", "device DEVICENET",    1438, 1438, "SERIAL",   101, 202},
    {2,  Y, ISO, "0x0074", "GX48815",    "GX48815-A1", Y, "1", N, N, Y, N, X2, N, "DEVICENET",      "Profinet DEVICENET Slave Adapter",  "device DEVICENET",    455,  455,  "SERIAL",   404, 303},
    {3,  Y, ISO, "0x0076", "GX48809",    "GX48809-A1", Y, "1", Y, N, Y, N, X2, N, "PROFIBUSslave",  "PROFIBUS Adapter",                  "device PROFIBUSSlave", 0,   0,    "SERIAL",   66,  55},
    {4,  Y, ISO, "0x0078", "GX48805",    "GX48805-A1", N, "1", N, Y, Y, Y, X2, Y, "Serial",         "Profinet MODBUS Master Adapter",    "dispositivo MODBUS",  512,  512,  "SERIAL",   222, 111},
    {5,  N, ISO, "0x0079", "GX48806",    "GX48806-A1", N, "0", N, Y, N, Y, X1, Y, "Serial",         "Profinet MODBUS Slave Adapter",     "dispositivo MODBUS",  512,  512,  "gx48806",  444, 333},
    {6,  Y, ISO, "0x007A", "GX48817",    "GX48817",    N, "0", N, N, N, N, X1, N, "J1939Device",    "Profinet J1939 Adapter",            "device J1939",        1,    1,    "SERIAL",   1,   1},
    {7,  Y, ISO, "0x007B", "GX48802",    "GX48802",    N, "0", N, N, N, N, X1, N, "NMEA2000Device", "Profinet NMEA2000 Adapter",         "device NMEA2000",     1,    1,    "SERIAL",   1,   1},
    {8,  Y, ISO, "0x007F", "GX48812",    "GX48812",    Y, "1", N, N, Y, N, X2, N, "CANOPEN",        "Profinet CANOPEN Adapter",          "CANOPEN Device",      1440, 1440, "SERIAL",   202, 101},
    {9,  N, UTF, "0x0080", "GX48803",    "GX48803",    N, "0", N, N, N, N, X1, N, "Serial",         "Profinet SerialPort  Adapter",      "device SerialPort ",  500,  500,  "SERIAL",   101, 202},
    {10, Y, ISO, "0x0081", "GX48226",    "GX48226-B2", N, "1", N, N, Y, N, X2, N, "MBmaster",       "Profinet MBUS master Adapter",      "dispositivo MBUS",    1,    4,    "devicefl", 202, 4},
    {11, Y, ISO, "0x00D5", "GX48818",    "GX48818",    N, "1", N, N, Y, N, X2, N, "TCPmaster",      "Modbus TCP Master Adapter",         "Modbus TCP Device",   512,  512,  "SERIAL",   212, 121},
    {12, Y, ISO, "0x00D6", "GX48821",    "GX48821-A1", N, "1", N, N, Y, N, X2, N, "TCPSlave",       "Modbus TCP Slave Adapter",          "device ModBusTCPSlave", 512, 512, "SERIAL",   313, 131},
    {13, Y, ISO, "0x00FD", "GX48848",    "GX48848-A1", Y, "1", N, N, Y, N, X2, N, "EtherNet/IP",    "Profinet EtherNet/IP Adapter",      "device EtherNet/IP",  496,  496,  "SERIAL",   202, 101},
    {14, Y, ISO, "0x00E7", "GX48347",    "GX48347",    Y, "1", N, N, Y, N, X2, N, "J1939Device",    "Profinet J1939 Adapter",            "device J1939",        1,    1,    "SERIAL",   1,   1},
    {20, Y, ISO, "0x00E8", "GX48822",    "GX48822-A1", N, "1", N, N, Y, N, X2, N, "SNMPAgent",      "SNMP Agent Adapter",                "device SNMPAgent",    1024, 1024, "SERIAL",   101, 202},
    {22, Y, ISO, "0x012B", "GX48824",    "GX48824-A1", Y, "1", N, N, Y, N, X2, N, "DMXSlave",       "DMX Adapter",                       "device DMXSlave",     1,    512,  "SERIAL",   202, 1},
    {24, Y, ISO, "0x0151", "GX48334",    "GX48334",    N, "1", N, N, Y, N, X2, N, "CANOPEN",        "Profinet CANOPEN Adapter",          "CANOPEN Device",      1440, 1440, "SERIAL",   202, 101},
    {25, Y, ISO, "0x01AB", "GX489-K911", "GX489-K911", N, "1", N, Y, Y, Y, X2, Y, "Serial",         "Profinet MODBUS Master Adapter",    "dispositivo MODBUS",  512,  512,  "SERIAL",   222, 111},
    {26, N, ISO, "0x01AC", "GX489-K912", "GX489-K912", N, "0", N, Y, N, Y, X1, Y, "Serial",         "Profinet MODBUS Slave Adapter",     "dispositivo MODBUS",  512,  512,  "gx48806",  444, 333},
    {27, N, ISO, "0x01BF", "GX48323",    "GX48323",    N, "1", N, N, Y, N, X2, N, "CAN",            "Profinet CAN Adapter",              "device CAN",          1438, 1438, "SERIAL",   202, 101},
    {28, N, ISO, "0x01E1", "GX48353",    "GX48353",    N, "0", N, N, N, N, X1, N, "NMEA2000Device", "Profinet NMEA 2000 Adapter",        "device NMEA 2000",    1,    1,    "SERIAL",   1,   1},
    {29, Y, ISO, "0x028A", "GX489-K939", "GX489-K939", Y, "1", N, N, Y, N, X2, N, "DMXSlave",       "DMX Adapter",                       "device DMXSlave",     1,    512,  "SERIAL",   202, 1},
    {31, Y, ISO, "0x0247", "GX48846",    "GX48846",    N, "0", N, N, N, N, X1, N, "ETHERNETDevice", "Profinet ETHERNET Adapter",         "device ETHERNET",     512,  512,  "SERIAL",   202, 101},
    {36, N, UTF, "0x01C5", "GX489-K933", "GX489-K933", N, "0", N, N, N, N, X1, N, "Serial",         "Profinet SerialPort  Adapter",      "device SerialPort ",  500,  500,  "SERIAL",   101, 202},
    {3004, Y, ISO, "0x0078", "GX48805",  "GX48805-A1", N, "1", N, Y, Y, Y, X2, Y, "Serial",         "Profinet MODBUS Master Adapter",    "dispositivo MODBUS",  512,  512,  "SERIAL",   222, 111},
};
// clang-format on

std::string text(const pugi::xml_document& doc, const char* id)
{
    // The id is pasted between single quotes, so it must not contain one. When no Text element
    // matches, pugixml hands back a null node whose attribute reads as an empty string, which is
    // how the tests check that a text is absent.
    const std::string xpath = std::string("//Text[@TextId='") + id + "']";
    return doc.select_node(xpath.c_str()).node().attribute("Value").value();
}

class GsdmlProductFile : public ::testing::TestWithParam<Expected> {};

TEST_P(GsdmlProductFile, CarriesItsIdentityEncodingAndStructure)
{
    const Expected& e = GetParam();
    Project project;
    // These bytes come from a project without ParGen.xml. The raw-text checks, including the one
    // for the empty line near the end, use them and not the second document built further down.
    const QByteArray bytes = project.document(e.index);

    EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), e.bom);
    const std::string declaration = std::string(R"(<?xml version="1.0" encoding=")") + e.encoding + "\"?>\r\n";
    EXPECT_TRUE(withoutBom(bytes).startsWith(declaration.c_str()));
    EXPECT_TRUE(bytes.endsWith("</ISO15745Profile>\r\n"));
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));  // every line ends in CR LF, no bare LF

    pugi::xml_document doc;
    ASSERT_TRUE(parse(bytes, doc));
    // Product 3004 repeats row 4 in every column but the index; what tells the two apart in these
    // checks is the vendor name, while VendorID is the same for all rows.
    const char* vendor = e.index == 3004 ? "Solvanta" : "Velmor";
    EXPECT_EQ(attrAt(doc, "//DeviceIdentity", "VendorID"), "0x01A2");
    EXPECT_EQ(attrAt(doc, "//DeviceIdentity", "DeviceID"), e.deviceId);
    EXPECT_EQ(attrAt(doc, "//DeviceIdentity/VendorName", "Value"), vendor);
    EXPECT_EQ(attrAt(doc, "//DeviceAccessPointItem/ModuleInfo/VendorName", "Value"), vendor);
    EXPECT_EQ(text(doc, "IDT_INFO_Device"), std::string(vendor) + " Gateways");
    EXPECT_EQ(attrAt(doc, "//Family", "ProductFamily"), e.family);
    EXPECT_EQ(attrAt(doc, "//DeviceAccessPointItem/ModuleInfo/OrderNumber", "Value"), e.order);

    EXPECT_EQ(attrAt(doc, "//SubslotItem[@TextId='IDT_SUBSLOT_1']", "SubslotNumber"), e.subslot1);
    const pugi::xml_node io = doc.select_node("//IOConfigData").node();
    // pugixml returns an empty string for a missing attribute, so the "" expected for
    // MaxDataLength below matches a file that leaves the attribute out.
    EXPECT_STREQ(io.attribute("MaxInputLength").value(), e.smallIo ? "250" : "1440");
    EXPECT_STREQ(io.attribute("MaxOutputLength").value(), e.smallIo ? "250" : "1440");
    EXPECT_STREQ(io.attribute("MaxDataLength").value(), e.smallIo ? "" : "2880");
    const pugi::xml_node ref = doc.select_node("//ModuleItemRef").node();
    EXPECT_STREQ(ref.attribute(e.allowed ? "AllowedInSlots" : "FixedInSlots").value(), "1");
    // A pugixml attribute converts to false when it is missing, so this fails if both slot
    // attributes are written.
    EXPECT_FALSE(ref.attribute(e.allowed ? "FixedInSlots" : "AllowedInSlots"));
    EXPECT_EQ(attrAt(doc, "//ApplicationRelations", "NumberOfAR"), e.ar2 ? "2" : "");
    EXPECT_EQ(attrAt(doc, "//TimingProperties", "ReductionRatio"),
              e.shortRatio ? "1 2 4 8 16 32" : "1 2 4 8 16 32 64 128 256 512");
    EXPECT_EQ(attrAt(doc, "//ModuleItem[@ID='IDM_1']", "ModuleIdentNumber"), e.ident);
    // Both lengths have to be above 0, since product 3's default of 0 would leave nothing for the
    // DataItem checks to find.
    project.parGen("<PROFIBUS_SLAVE_NB_IN>1</PROFIBUS_SLAVE_NB_IN><PROFIBUS_SLAVE_NB_OUT>1</PROFIBUS_SLAVE_NB_OUT>");
    // doc is filled a second time here, so io and ref, which belong to the first tree, must not be
    // used after this line.
    ASSERT_TRUE(parse(project.document(e.index), doc));  // product 3 has no data items without it
    EXPECT_EQ(attrAt(doc, "//Input/DataItem", "TextId"), e.four ? "IDT_Input" : "IDT_Input_1");
    EXPECT_EQ(attrAt(doc, "//Output/DataItem", "TextId"), e.four ? "IDT_Output" : "IDT_Output_1");
    EXPECT_EQ(text(doc, e.four ? "IDT_Output" : "IDT_Output_1"), e.four ? "Output byte" : "Output word");
    EXPECT_EQ(text(doc, "IDT_INFO_S2"), e.four ? "Description of submodule 2" : "");
    // The empty line after the parameter's Ref element belongs to the four-text writers.
    EXPECT_EQ(bytes.contains("ID=\"IDT_REF_reaction_to_cpu_stop\"/>\r\n\r\n"), e.four);

    EXPECT_EQ(text(doc, "IDT_NAME_DAP1"), e.nameDap1);
    EXPECT_EQ(text(doc, "IDT_INFO_DAP1"), e.infoDap1);
    EXPECT_EQ(text(doc, "IDT_INFO_M1"), e.infoM1);
}

TEST_P(GsdmlProductFile, TakesDefaultsWithoutParGen)
{
    const Expected& e = GetParam();
    Project project;  // no ParGen.xml, no frame tables
    pugi::xml_document doc;
    ASSERT_TRUE(parse(project.document(e.index), doc));
    // A length of 0 leaves its data item out.
    EXPECT_EQ(attrAt(doc, "//Input/DataItem", "Length"), e.inBare ? std::to_string(e.inBare) : "");
    EXPECT_EQ(attrAt(doc, "//Output/DataItem", "Length"), e.outBare ? std::to_string(e.outBare) : "");
    const std::string station = e.serial ? "SERIAL" : e.stationBare;
    EXPECT_EQ(attrAt(doc, "//DeviceAccessPointItem", "ImplementationType"), station);
    EXPECT_EQ(attrAt(doc, "//DeviceAccessPointItem", "DNS_CompatibleName"), station);
}

TEST_P(GsdmlProductFile, TakesLengthsAndEscapedStationFromParGen)
{
    const Expected& e = GetParam();
    Project project;
    // The lengths in kKeys all differ from one another, so reading the wrong key shows up as a
    // wrong length.
    project.parGen(kKeys);
    const QByteArray bytes = project.document(e.index);
    pugi::xml_document doc;
    ASSERT_TRUE(parse(bytes, doc));
    EXPECT_EQ(attrAt(doc, "//Input/DataItem", "Length"), std::to_string(e.inKeys));
    EXPECT_EQ(attrAt(doc, "//Output/DataItem", "Length"), std::to_string(e.outKeys));
    const std::string station = e.serial ? "SERIAL" : kEscapedStation;
    // The raw bytes are searched because parsing would turn the entities back into characters and
    // hide a missing escape. The match also fixes the layout: both attributes side by side in this
    // order, with one space between.
    EXPECT_TRUE(bytes.contains(("ImplementationType=\"" + station + "\" DNS_CompatibleName=\"" + station + "\"").c_str()));
}

// The index is unique in the table and gives test names such as Product3004; gtest needs each name
// to be unique and allows no punctuation in it.
INSTANTIATE_TEST_SUITE_P(EveryProductWithTheStep, GsdmlProductFile, ::testing::ValuesIn(kExpected),
                         [](const auto& info) { return "Product" + std::to_string(info.param.index); });

TEST(GsdmlProducts, TheTableHoldsExactlyTheProductsWithTheStep)
{
    std::vector<int> indexes;
    for (const GsdmlProduct& p : gsdmlProducts()) indexes.push_back(p.index);
    std::vector<int> expected;
    for (const Expected& e : kExpected) expected.push_back(e.index);
    // The vectors are compared in order, so a row that is missing, doubled or moved in either
    // table fails, and both tables have to be changed together.
    EXPECT_EQ(indexes, expected);
    // These indexes must give a null pointer, so a caller has to test the result before using it.
    // Product 15 is among them although a file name can still be composed for it.
    for (int none : {15, 16, 17, 18, 19, 21, 23, 30, 32, 33, 34, 35, 37, 1018, 2004}) EXPECT_EQ(gsdmlProduct(none), nullptr);
}

// The wizard shows PROFINET XML for the products the product table says have a GSDML writer.
TEST(GsdmlProducts, EveryProductWithTheStepHasItsRow)
{
    // Comparing the two answers as booleans catches a mismatch either way: a writer flag without a
    // row, or a row without the flag. Only indexes in the product table are visited.
    for (const products::ProductRow& row : products::productTable())
        EXPECT_EQ(gsdmlProduct(row.index) != nullptr, products::hasGsdmlWriter(row.index)) << row.index;
}

} // namespace
