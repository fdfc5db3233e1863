/*
 * Follows settings from a file through the control values to the key texts and back to a written
 * document. One group of tests starts from a path with no file and pins the new-project values,
 * the version of each product and the exact bytes written. The other group writes small files into
 * a temporary directory and checks what a product makes of them: values kept, replaced by a
 * default, fixed whatever the file says, or dropped. Several results depend on whether the file is
 * absent or merely lacks a key, so the tests keep those two states apart.
 */
#include "settings/pargen_model.h"
#include "tests/settings/new_project_cases.h"

#include "common/file.h"
#include "common/xml.h"
#include "products/products.h"

#include <QFile>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using settings::KeyText;
using namespace testing_support;


// Compares the joined key texts as one string, so a missing, extra or reordered key fails as well
// as a wrong value.
TEST(ParGenModel, NewProjectDefaultsPerFamily)
{
    // The path does not exist, which selects the values of a new project.
    const tables::ParGenFile none = tables::ParGenFile::load("/nonexistent/ParGen.xml");
    for (const auto& c : newProjectCases()) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(joined(settings::keyTexts(c.product, settings::loadControls(c.product, none))), c.keys);
        EXPECT_EQ(settings::versionOf(c.product), QString::fromLatin1(c.version));
    }
}

// Runs over the product table itself, so a product added there without keys or a version fails
// here even before it has expected values of its own.
TEST(ParGenModel, EveryProductHasKeysAndVersion)
{
    for (const auto& row : products::productTable()) {
        SCOPED_TRACE(row.index);
        EXPECT_FALSE(settings::productKeys(row.index).empty());
        EXPECT_FALSE(settings::versionOf(row.index).isEmpty());
        // Each key occurs once.
        std::set<std::string> seen;
        // insert returns false in its second member when the key is already in the set, and the
        // failure then prints that key.
        for (const auto& k : settings::productKeys(row.index)) EXPECT_TRUE(seen.insert(k.key).second) << k.key;
    }
}

// The version comment of every product, from the table of versions.
TEST(ParGenModel, VersionOfEveryProduct)
{
    // Listed by rising version, not by product index. A product added to the product table needs a
    // row here too, or the size check below fails.
    const std::pair<int, const char*> versions[] = {
        {23, "1.000"},
        {24, "1.000"},
        {26, "1.000"},
        {27, "1.000"},
        {29, "1.000"},
        {34, "1.000"},
        {35, "1.000"},
        {36, "1.000"},
        {37, "1.000"},
        {32, "1.001"},
        {3004, "1.001"},
        {22, "1.002"},
        {28, "1.002"},
        {30, "1.002"},
        {33, "1.002"},
        {25, "1.003"},
        {7, "1.004"},
        {31, "1.005"},
        {14, "1.100"},
        {13, "1.101"},
        {9, "1.102"},
        {1, "1.103"},
        {16, "1.103"},
        {2, "1.104"},
        {0, "1.115"},
        {17, "1.200"},
        {20, "1.200"},
        {15, "1.202"},
        {21, "1.202"},
        {3, "1.205"},
        {11, "1.205"},
        {5, "1.207"},
        {6, "1.209"},
        {12, "1.301"},
        {10, "1.310"},
        {19, "1.506"},
        {8, "1.512"},
        {18, "1.701"},
        {1018, "1.701"},
        {4, "1.817"},
        {2004, "1.817"},
    };
    // The loop alone would say nothing about a product left out of the list. Comparing the sizes
    // first exposes that, and ASSERT ends the test there.
    ASSERT_EQ(std::size(versions), products::productTable().size());
    for (const auto& [product, version] : versions) EXPECT_EQ(settings::versionOf(product), version) << product;
}

// Pins the file format byte for byte: no XML declaration, no white space between elements, the
// keys in the product's order, and the version as a comment after the root element, not inside it.
TEST(ParGenModel, WrittenDocumentOf3004)
{
    const tables::ParGenFile none = tables::ParGenFile::load("/nonexistent/ParGen.xml");
    pugi::xml_document doc;
    // The product index is needed twice, once to choose the keys and once for the version comment.
    settings::buildDocument(doc, 3004, settings::keyTexts(3004, settings::loadControls(3004, none)));
    const QByteArray expected =
        "<Par_Gen><PROFINET_IP1>192</PROFINET_IP1><PROFINET_IP2>168</PROFINET_IP2><PROFINET_IP3>0</PROFINET_IP3>"
        "<PROFINET_IP4>5</PROFINET_IP4><PROFINET_SM1>255</PROFINET_SM1><PROFINET_SM2>255</PROFINET_SM2>"
        "<PROFINET_SM3>255</PROFINET_SM3><PROFINET_SM4>0</PROFINET_SM4><PROFINET_GAT1>192</PROFINET_GAT1>"
        "<PROFINET_GAT2>168</PROFINET_GAT2><PROFINET_GAT3>0</PROFINET_GAT3><PROFINET_GAT4>1</PROFINET_GAT4>"
        "<PROFINET_EN_GAT>0</PROFINET_EN_GAT><PROFINET_PORT>2000</PROFINET_PORT>"
        "<PROFINET_NAME_STA>devicename1</PROFINET_NAME_STA><MODBUS_MASTER_NB_IN>512</MODBUS_MASTER_NB_IN>"
        "<MODBUS_MASTER_NB_OUT>512</MODBUS_MASTER_NB_OUT><PROFINET_ENABLE_DIAGNOSTIC>0</PROFINET_ENABLE_DIAGNOSTIC>"
        "<PROFINET_DIAGNOSTIC_ADDRESS>0</PROFINET_DIAGNOSTIC_ADDRESS>"
        "<PROFINET_ENABLE_MODBUS_POLLS>0</PROFINET_ENABLE_MODBUS_POLLS>"
        "<PROFINET_MODBUS_POLLS_ADDRESS>0</PROFINET_MODBUS_POLLS_ADDRESS><MODBUS_MASTER_SERIAL>0</MODBUS_MASTER_SERIAL>"
        "<MODBUS_MASTER_BAUDRATE>7</MODBUS_MASTER_BAUDRATE><MODBUS_MASTER_PARITY>0</MODBUS_MASTER_PARITY>"
        "<MODBUS_MASTER_STOPBITS>0</MODBUS_MASTER_STOPBITS><MODBUS_MASTER_TIMEOUT>1000</MODBUS_MASTER_TIMEOUT>"
        "<MODBUS_MASTER_CYCLICDELAY>100</MODBUS_MASTER_CYCLICDELAY><MODBUS_MASTER_ENABLE_POLL>0</MODBUS_MASTER_ENABLE_POLL>"
        "<MODBUS_MASTER_CLEAR_DATA>0</MODBUS_MASTER_CLEAR_DATA><MODBUS_MASTER_ENABLE_MODE>0</MODBUS_MASTER_ENABLE_MODE>"
        "</Par_Gen><!--SW_VERSION = 1.001-->";
    EXPECT_EQ(common::xmlBytes(doc), expected);
}

// googletest builds a new fixture for each test, so each has its own directory, which
// QTemporaryDir removes at the end. The helpers shorten the path from XML text to a single key's
// value.
class LoadedFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Always uses the same file name, so a second call replaces the file of the first. The tests
    // below finish with one result before they write the next.
    tables::ParGenFile write(const QByteArray& body)
    {
        const QString path = dir.filePath("ParGen.xml");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(common::writeFileAtomic(path, body));
        return tables::ParGenFile::load(path);
    }
    QString value(int product, const tables::ParGenFile& f, const char* key)
    {
        return settings::valueOf(product, f, key).value_or("<none>");
    }
};

// These keys hold a position in a list. Text that is no number falls back to the default, so "abc"
// gives 9, while 10 is a valid number that lies outside the list and gives -1 instead of that
// default.
TEST_F(LoadedFile, IndexKeys)
{
    EXPECT_EQ(value(0, write("<Par_Gen><CAN_BAUDRATE>abc</CAN_BAUDRATE></Par_Gen>"), "CAN_BAUDRATE"), "9");
    EXPECT_EQ(value(0, write("<Par_Gen><CAN_BAUDRATE>3</CAN_BAUDRATE></Par_Gen>"), "CAN_BAUDRATE"), "3");
    // Outside the list: no selection, written as -1.
    EXPECT_EQ(value(0, write("<Par_Gen><CAN_BAUDRATE>10</CAN_BAUDRATE></Par_Gen>"), "CAN_BAUDRATE"), "-1");
    // The PROFIBUS baud rate and the EtherNet/IP port never come from the file.
    EXPECT_EQ(value(3, write("<Par_Gen><PROFIBUS_SLAVE_BAUDRATE>5</PROFIBUS_SLAVE_BAUDRATE></Par_Gen>"),
                    "PROFIBUS_SLAVE_BAUDRATE"),
              "0");
    EXPECT_EQ(value(13, write("<Par_Gen><EtherNetIP_PORT>1</EtherNetIP_PORT></Par_Gen>"), "EtherNetIP_PORT"), "44818");
}

// One file is read for several products, because the same key can be free for one and fixed for
// another. Port 2001 is kept for product 0, but product 1 gives 34964; PROFINET_NB_OUT is 5 for
// product 10 and stays 1024 for product 21.
TEST_F(LoadedFile, PortAndFixedKeys)
{
    const auto f = write("<Par_Gen><PROFINET_PORT>2001</PROFINET_PORT><SNMP_MapType>0</SNMP_MapType>"
                         "<PROFINET_NB_OUT>5</PROFINET_NB_OUT><PROFINET_AUTO_CALC_BYTE>1</PROFINET_AUTO_CALC_BYTE></Par_Gen>");
    EXPECT_EQ(value(0, f, "PROFINET_PORT"), "2001");
    EXPECT_EQ(value(1, f, "PROFINET_PORT"), "34964");
    EXPECT_EQ(value(30, f, "SNMP_MapType"), "1");
    EXPECT_EQ(value(18, f, "SNMP_MapType"), "0");
    EXPECT_EQ(value(21, f, "PROFINET_NB_OUT"), "1024");
    EXPECT_EQ(value(21, f, "PROFINET_AUTO_CALC_BYTE"), "0");
    EXPECT_EQ(value(10, f, "PROFINET_NB_OUT"), "5");
    // Product 3004 has no CAN keys, so the lookup finds nothing instead of giving a default.
    EXPECT_EQ(value(3004, f, "CAN_BAUDRATE"), "<none>");
}

// The file has three version flags, but one selection comes out of them. With flags 1 and 3 both
// set, 3 wins and 1 is written back as 0. Item texts match without regard to case or outer blanks
// and come back in the list's spelling, so " auth priv " becomes "Auth Priv"; the unknown "XYZ"
// falls back to "DES".
TEST_F(LoadedFile, SnmpVersionAndItemTexts)
{
    const auto both = write("<Par_Gen><SNMP_VERSION1>1</SNMP_VERSION1><SNMP_VERSION3>1</SNMP_VERSION3>"
                            "<SNMP_VER3_SECURITY_LEVEL> auth priv </SNMP_VER3_SECURITY_LEVEL>"
                            "<SNMP_VER3_AUTHORITY_MODE>sha</SNMP_VER3_AUTHORITY_MODE>"
                            "<SNMP_VER3_PRIVACY_MODE>XYZ</SNMP_VER3_PRIVACY_MODE><SNMP_MAP>variable</SNMP_MAP></Par_Gen>");
    EXPECT_EQ(value(16, both, "SNMP_VERSION1"), "0");
    EXPECT_EQ(value(16, both, "SNMP_VERSION3"), "1");
    EXPECT_EQ(value(16, both, "SNMP_VER3_SECURITY_LEVEL"), "Auth Priv");
    EXPECT_EQ(value(16, both, "SNMP_VER3_AUTHORITY_MODE"), "SHA");
    EXPECT_EQ(value(16, both, "SNMP_VER3_PRIVACY_MODE"), "DES");
    EXPECT_EQ(value(21, both, "SNMP_MAP"), "Variable");
    const auto two = write("<Par_Gen><SNMP_VERSION2>1</SNMP_VERSION2></Par_Gen>");
    EXPECT_EQ(value(20, two, "SNMP_VERSION1"), "0");
    EXPECT_EQ(value(20, two, "SNMP_VERSION2"), "1");
    EXPECT_EQ(value(20, two, "SNMP_VERSION3"), "0");
}

// The DMX type decides which byte count is taken from the file, and the other is held at 1. Type 0
// keeps OUT at 100 and turns IN from 7 into 1; type 1 keeps IN and sets OUT to 1. An unreadable
// type counts as 1, as does a missing one.
TEST_F(LoadedFile, DmxDirection)
{
    const auto in = write("<Par_Gen><DMX_TYPE>0</DMX_TYPE><PROFINET_NB_IN>7</PROFINET_NB_IN>"
                          "<PROFINET_NB_OUT>100</PROFINET_NB_OUT></Par_Gen>");
    EXPECT_EQ(value(22, in, "PROFINET_NB_IN"), "1");
    EXPECT_EQ(value(22, in, "PROFINET_NB_OUT"), "100");
    EXPECT_EQ(value(22, in, "DMX_TYPE"), "0");
    const auto out = write("<Par_Gen><DMX_TYPE>x</DMX_TYPE><PROFINET_NB_IN>100</PROFINET_NB_IN></Par_Gen>");
    EXPECT_EQ(value(29, out, "PROFINET_NB_IN"), "100");
    EXPECT_EQ(value(29, out, "PROFINET_NB_OUT"), "1");
    EXPECT_EQ(value(29, out, "DMX_TYPE"), "1");
    const auto empty = write("<Par_Gen/>");
    EXPECT_EQ(value(22, empty, "PROFINET_NB_IN"), "512");
    EXPECT_EQ(value(22, empty, "DMX_TYPE"), "1");
}

// An existing file that lacks a key and a file that does not exist have separate defaults. The
// last octet EtherNetIP_IP4 is 5 in the first case and 10 in the second. Merging the two sets
// would change how existing files that lack a key are read.
TEST_F(LoadedFile, MissingKeyAndNoFileDefaultsDiffer)
{
    const auto empty = write("<Par_Gen><PROFINET_NAME_STA></PROFINET_NAME_STA></Par_Gen>");
    const auto none = tables::ParGenFile::load(dir.filePath("none.xml"));
    EXPECT_EQ(value(5, empty, "MODBUS_SLAVE_READ_INPUT_REG"), "0");
    EXPECT_EQ(value(5, none, "MODBUS_SLAVE_READ_INPUT_REG"), "1");
    EXPECT_EQ(value(13, empty, "EtherNetIP_IP4"), "5");
    EXPECT_EQ(value(13, none, "EtherNetIP_IP4"), "10");
    EXPECT_EQ(value(18, empty, "SNMP_MapType"), "0");
    EXPECT_EQ(value(18, none, "SNMP_MapType"), "1");
    // An empty element reads back as an empty field, not as the default.
    EXPECT_EQ(value(5, empty, "PROFINET_NAME_STA"), "");
    EXPECT_EQ(value(5, none, "PROFINET_NAME_STA"), "devicename1");
}

// A file that starts with an XML declaration counts as present but without keys, so the 9 in it is
// ignored and the default 5 is used. Documents from buildDocument carry no declaration and are
// read normally.
TEST_F(LoadedFile, LeadingDeclarationReadsAsEveryKeyMissing)
{
    const auto f = write("<?xml version=\"1.0\"?><Par_Gen><PROFINET_IP4>9</PROFINET_IP4></Par_Gen>");
    EXPECT_EQ(value(3004, f, "PROFINET_IP4"), "5");
    EXPECT_EQ(value(12, f, "Modbus_TCP_Slave_READ_INPUT_REG"), "0");
}

// Free text passes through unchanged, including the blanks around " name " and a time-out of
// "abc"; judging it is left to the settings checks. The result has the product's full 30 keys
// although the file names only a few, and CAN_BAUDRATE is dropped because 3004 has no such key.
TEST_F(LoadedFile, RoundTripKeepsTextsAndDropsForeignKeys)
{
    const auto f = write("<Par_Gen><PROFINET_IP1>10</PROFINET_IP1><PROFINET_EN_GAT>1</PROFINET_EN_GAT>"
                         "<PROFINET_NAME_STA> name </PROFINET_NAME_STA><CAN_BAUDRATE>2</CAN_BAUDRATE>"
                         "<MODBUS_MASTER_TIMEOUT>abc</MODBUS_MASTER_TIMEOUT></Par_Gen><!--x-->");
    const auto keys = settings::keyTexts(3004, settings::loadControls(3004, f));
    EXPECT_EQ(keys.size(), 30u);
    const QString all = joined(keys);
    EXPECT_TRUE(all.startsWith("PROFINET_IP1=10;"));
    // The semicolons on both sides pin the whole entry, so a value of 10 could not pass for 1.
    EXPECT_TRUE(all.contains(";PROFINET_EN_GAT=1;"));
    EXPECT_TRUE(all.contains(";PROFINET_NAME_STA= name ;"));
    EXPECT_TRUE(all.contains(";MODBUS_MASTER_TIMEOUT=abc;"));
    EXPECT_FALSE(all.contains("CAN_BAUDRATE"));
}

// Saving does not merge with the old file: the element Old is gone afterwards, and only the keys
// passed in are written, without the product's others. An empty text becomes an empty element, not
// a left-out key.
TEST_F(LoadedFile, SaveReplacesWholeFile)
{
    const QString path = dir.filePath("ParGen.xml");
    ASSERT_TRUE(common::writeFileAtomic(path, "<Par_Gen><Old>1</Old></Par_Gen>"));
    ASSERT_TRUE(settings::saveParGen(path, 22, {{"PROFINET_NB_IN", "100"}, {"PROFINET_NB_OUT", ""}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<Par_Gen><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT/></Par_Gen>"
                              "<!--SW_VERSION = 1.002-->");
    QString error;
    // The parent directory does not exist, so the write must fail, return false and fill in the
    // error text. The error argument is optional, as the first save shows.
    EXPECT_FALSE(settings::saveParGen(dir.filePath("missing/ParGen.xml"), 22, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
