/*
 * Checks the M-Bus network model in three ways: reading XML into nodes and variables, writing it
 * back, and counting the bytes a network takes. Most tests pass an XML text through readText and
 * look at the network, and some then write it out again and search the bytes. The product number
 * goes into both read and write, because it decides which attributes are taken from the file and
 * which are put into it. The column test instead compares the field lists with the schema.
 */
#include "tables/mbus.h"

#include "common/xml.h"

#include <gtest/gtest.h>

namespace {
using namespace tables::mbus;

// EXPECT_TRUE is used since ASSERT_TRUE cannot return from a function with a result. After a parse
// failure the test is marked failed, but read still runs on the document.
LoadResult readText(const char* xml, int product)
{
    pugi::xml_document doc;
    EXPECT_TRUE(common::loadXmlText(xml, doc));
    return read(doc, product);
}

TEST(MBusModel, IdOverridesByAddressingType)
{
    // ID wins over the two specific attributes, and the addressing type picks its target. Node a
    // has type 1, so 7 becomes the secondary address and the primary is 1, not the 9 in the file.
    // Node b has no type, so 8 becomes the primary address and its ID_Secondary of 9 gives way to
    // 1.
    const auto r = readText("<M-Bus_Network><Nodo Descrizione=\"a\" ID=\"7\" Node_ID_Type=\"1\" ID_Primary=\"9\"/>"
                            "<Nodo Descrizione=\"b\" ID=\"8\" ID_Secondary=\"9\"/></M-Bus_Network>", 10);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.network.nodes.size(), 2u);
    EXPECT_EQ(r.network.nodes[0].idSecondary, 7);
    EXPECT_EQ(r.network.nodes[0].idPrimary, 1);
    EXPECT_EQ(r.network.nodes[0].ownAddress(), 7);
    EXPECT_EQ(r.network.nodes[1].idPrimary, 8);
    EXPECT_EQ(r.network.nodes[1].idSecondary, 1);
}

TEST(MBusModel, DefaultsAndProductOnlyAttributes)
{
    const char* xml = "<M-Bus_Network><Nodo Descrizione=\"a\" NS_Timer=\"5\"><Variabile Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\""
                      " Conv_Float=\"1\"/></Nodo></M-Bus_Network>";
    // One text is read for two products, so a difference between the results comes from the
    // product number alone.
    const auto r10 = readText(xml, 10);
    const auto r21 = readText(xml, 21);
    // Stops here on a failed load, since the lines below index nodes[0] and vars[0] without a size
    // check.
    ASSERT_TRUE(r10.ok() && r21.ok());
    const Node& n = r10.network.nodes[0];
    EXPECT_TRUE(n.enable);                 // no Enable_Node: enabled
    EXPECT_FALSE(n.vars[0].enable);        // no Enable: disabled
    EXPECT_EQ(n.vars[0].position, 1);
    EXPECT_EQ(n.ns.timer, 0);              // not read for 10
    EXPECT_FALSE(n.vars[0].convFloat);
    EXPECT_EQ(r21.network.nodes[0].ns.timer, 5);
    EXPECT_TRUE(r21.network.nodes[0].ns.onChange);  // missing NS_OnChange: set
    EXPECT_TRUE(r21.network.nodes[0].vars[0].convFloat);
}

TEST(MBusModel, StorageNumberRoundTrips)
{
    // 4294967295 is 2^32 - 1, the largest unsigned 32-bit value; a signed 32-bit read could not
    // hold it.
    const auto r = readText("<M-Bus_Network><Nodo Descrizione=\"a\"><Variabile Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\""
                            " StoNumber=\"4294967295\"/></Nodo></M-Bus_Network>", 10);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.network.nodes[0].vars[0].storageNumber, 0xFFFFFFFFu);
    pugi::xml_document out;
    write(out, r.network, 10);
    const QByteArray bytes = common::xmlBytes(out);
    EXPECT_TRUE(bytes.contains("StoNumber=\"4294967295\""));
    // The input node had just a description, so write has filled in the enable flag and both
    // addresses from the defaults. The order of the attributes is part of the check.
    EXPECT_TRUE(bytes.startsWith("<M-Bus_Network><Nodo Enable_Node=\"1\" ID_Primary=\"1\" ID_Secondary=\"1\" Descrizione=\"a\""));
    // The version comment comes after the root's closing tag, with nothing behind it, not even a
    // line break.
    EXPECT_TRUE(bytes.endsWith("</M-Bus_Network><!--SW_VERSION = 1.310-->"));
    EXPECT_FALSE(bytes.contains("NS_") || bytes.contains("Conv_Float"));
}

TEST(MBusModel, ScannerFileLoadsWithDefaults)
{
    // Node_Enable, ModReg and ModScale are not names the reader takes: Node_Enable="0" leaves the
    // node enabled, and the other two leave tpModRegs and scale false. Writing the network again
    // therefore drops all three.
    const auto r = readText("<M-Bus_Network><Nodo Node_Enable=\"0\" ID_Primary=\"3\" ID_Secondary=\"44\" Node_ID_Type=\"0\""
                            " Descrizione=\"m\" Cut_After=\"4\"><Variabile Enable=\"1\" Position=\"2\" Desc=\"v\" Type=\"20\""
                            " Fun_Field=\"0\" Dim=\"3\" ModReg=\"1\" ModScale=\"1\"/></Nodo></M-Bus_Network>", 21);
    ASSERT_TRUE(r.ok());
    const Node& n = r.network.nodes[0];
    EXPECT_TRUE(n.enable);
    EXPECT_EQ(n.idPrimary, 3);
    EXPECT_EQ(n.idSecondary, 44);
    EXPECT_EQ(n.cutAfter, 4);
    EXPECT_FALSE(n.vars[0].tpModRegs);
    EXPECT_FALSE(n.vars[0].scale);
    pugi::xml_document out;
    write(out, r.network, 21);
    const QByteArray bytes = common::xmlBytes(out);
    EXPECT_FALSE(bytes.contains("Node_Enable") || bytes.contains("ModReg") || bytes.contains("ModScale"));
    EXPECT_TRUE(bytes.contains("Var_Mnemonic=\"\""));
}

TEST(MBusModel, RequiredAttributeStopsTheLoad)
{
    // The second variable's Type is x, which is no number. The load stops there, keeping node a
    // with its first variable, and node b is not reached.
    const auto r = readText("<M-Bus_Network><Nodo Descrizione=\"a\"><Variabile Desc=\"v\" Type=\"1\" Fun_Field=\"0\" Dim=\"2\"/>"
                            "<Variabile Desc=\"w\" Type=\"x\" Fun_Field=\"0\" Dim=\"2\"/></Nodo><Nodo Descrizione=\"b\"/></M-Bus_Network>", 10);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("\"Type\""));
    ASSERT_EQ(r.network.nodes.size(), 1u);  // what was read before stays
    EXPECT_EQ(r.network.nodes[0].vars.size(), 1u);
    // A node without its description is not added at all, unlike the node above, which stays when
    // one of its variables fails.
    const auto noDesc = readText("<M-Bus_Network><Nodo/></M-Bus_Network>", 10);
    EXPECT_FALSE(noDesc.ok());
    EXPECT_TRUE(noDesc.network.nodes.empty());
}

TEST(MBusModel, BytesUsed)
{
    Network net;
    // The 1 of an empty network is a minimum, not a fixed addend: further down, 191 bytes and one
    // for scale give 192, not 193.
    EXPECT_EQ(bytesUsed(net, 10), 1);
    net.nodes.push_back({.nodeState = 1, .identNum = 1});
    EXPECT_EQ(bytesUsed(net, 10), 1);  // without an enabled variable the node is not in the image
    Variable v{.enable = true, .dimension = 7, .length = 191};
    v.scale = true;
    net.nodes[0].vars.push_back(v);
    EXPECT_EQ(bytesUsed(net, 10), 197);  // 1 + 4 + 191 + scale
    EXPECT_EQ(bytesUsed(net, 21), 196);  // the agent's image keeps no scale byte
    // Clearing both node values takes off the 1 + 4 bytes counted above, so 197 becomes 192.
    net.nodes[0].nodeState = net.nodes[0].identNum = 0;
    EXPECT_EQ(bytesUsed(net, 10), 192);  // 191 + scale
    Variable tp{.enable = true, .typeOfData = kTimePoint, .dimension = 3, .tpModRegs = true};
    EXPECT_EQ(valueBytes(tp), 6);
    // A disabled node counts for nothing even though its variable is still enabled, so the total
    // falls back to the minimum.
    net.nodes[0].enable = false;
    EXPECT_EQ(bytesUsed(net, 10), 1);
}

// The image compiler reads a raw row's cells at the columns the lists give; the rows are found by the
// schema's groups, so both must place every attribute alike.
TEST(MBusModel, TheListsPlaceEveryAttributeWhereItsGroupDoes)
{
    // ID is not among the group's own attributes and is passed as an extra column. It lands last,
    // which is why the size is its index plus one.
    const tables::Columns nodes(schema().groups[kNodes], {ID}), variables(schema().groups[kVariables]);
    ASSERT_EQ(nodes.size(), nodeColumn(ID) + 1);
    for (int c = 0; c < nodes.size(); ++c) EXPECT_EQ(nodeColumn(nodes.name(c)), c) << nodes.name(c);
    ASSERT_EQ(variables.size(), int(std::size(kVariableFields) + std::size(kSnmpFields)));
    for (int c = 0; c < variables.size(); ++c) EXPECT_EQ(variableColumn(variables.name(c)), c) << variables.name(c);
    // The SNMP names must lie side by side and in the same order in both tables, so that a field's
    // column is the first one's plus i.
    for (size_t i = 0; i < std::size(kSnmpFields); ++i) {
        EXPECT_EQ(nodeColumn(kInNames[i]), nodeColumn(kInNames[0]) + int(i));
        EXPECT_EQ(variableColumn(kVarNames[i]), variableColumn(kVarNames[0]) + int(i));
    }
    // Desc belongs to variables and Descrizione to nodes. Asking the wrong table throws instead of
    // giving a column that would read another cell.
    EXPECT_THROW(nodeColumn(Desc), std::out_of_range);
    EXPECT_THROW(variableColumn(Descrizione), std::out_of_range);
}

} // namespace

// This test stands outside the unnamed namespace but still sees readText and the model's names,
// since an unnamed namespace's contents are visible in the scope around it.
TEST(MBusModel, SavedFileLoadsBackUnchanged)
{
    for (int product : {10, 21}) {
        SCOPED_TRACE(product);
        Network net;
        // The description holds characters that XML must escape, so the round trip also covers
        // escaping.
        Node n{.enable = false, .description = QStringLiteral("a&<\""), .idPrimary = 3, .idSecondary = 12345678,
               .sendSnk = 1, .resetApp = 1, .nodeState = 1, .identNum = 1, .bcdToIntIn = 1, .swapIdent = 1,
               .idType = 1, .varListType = 1, .cutAfter = 249};
        n.ns = {QStringLiteral("public"), false, true, 500, QStringLiteral("d"), QStringLiteral("10.0.0.1"), QStringLiteral("m")};
        // convFloat is set for 21 alone, because read does not take Conv_Float for 10.
        n.vars.push_back({.enable = true, .description = QStringLiteral("v"), .typeOfData = 21, .functionField = 3,
                          .dimension = 7, .unita = 10, .scale = true, .storageNumber = 0xFFFFFFFF, .tariff = 0xFFFFF,
                          .vife = 125, .bcdToInt = true, .swap = 1, .length = 191, .vifAscii = QStringLiteral("abc"),
                          .tpModRegs = true, .position = 100, .forceInteger32 = true, .postOperation = 12,
                          .convFloat = product == 21});
        net.nodes.push_back(n);
        pugi::xml_document first;
        write(first, net, product);
        const QByteArray bytes = common::xmlBytes(first);
        const auto back = readText(bytes.constData(), product);
        ASSERT_TRUE(back.ok()) << back.error.toStdString();
        pugi::xml_document second;
        write(second, back.network, product);
        // Comparing the two written files covers the fields write puts out for this product,
        // without needing an equality test on the structs.
        EXPECT_EQ(common::xmlBytes(second), bytes);
        EXPECT_EQ(bytes.contains("IN_Mnemonic"), product == 21);
    }
}
