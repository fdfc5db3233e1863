// The one-block products' images, checked against bytes worked out by hand.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
// Checks the products whose main image is bank.bin: first which files a build writes and how long
// they are, then single settings at their offsets. A case names the product, the ParGen.xml keys
// and the expected bytes; the test builds a fresh project and reads the named bank back. Products
// 9 and 36 also write bank_K64.bin, where the same setting can appear at other offsets and more
// than once. A last test feeds a broken ParGen.xml and expects no bank at all.
struct FilesCase {
    int product;
    std::vector<std::pair<const char*, qsizetype>> files;  // name, size
};

class SlaveBankFiles : public ::testing::TestWithParam<FilesCase> {};

TEST_P(SlaveBankFiles, WrittenWithTheirSizes)
{
    const FilesCase& c = GetParam();
    ProjectFixture p(c.product);
    ASSERT_TRUE(compileProject(p.state));
    // The name goes into the failure message, so a wrong size can be traced to one file of a
    // product that writes two.
    for (const auto& [name, size] : c.files) EXPECT_EQ(p.bank(QString::fromLatin1(name)).size(), size) << name;
    // bank1.bin is the main image of the J1939 and NMEA 2000 products; finding it here would mean
    // that the product number was sent down the wrong path.
    EXPECT_FALSE(p.bankExists(QStringLiteral("bank1.bin")));
}

// Products 16 and 37 write a longer image, 2048 + 24576 = 26624 bytes. The second file of products
// 9 and 36 is a block of 2048 bytes, as long as the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlaveBankFiles,
    ::testing::Values(FilesCase{2, {{"bank.bin", 2048}}}, FilesCase{3, {{"bank.bin", 2048}}},
                      FilesCase{5, {{"bank.bin", 2048}}}, FilesCase{26, {{"bank.bin", 2048}}},
                      FilesCase{16, {{"bank.bin", 2048 + 24576}}}, FilesCase{37, {{"bank.bin", 2048 + 24576}}},
                      FilesCase{9, {{"bank.bin", 2048}, {"bank_K64.bin", 2048}}},
                      FilesCase{36, {{"bank.bin", 2048}, {"bank_K64.bin", 2048}}}, FilesCase{23, {{"bank.bin", 2048}}},
                      FilesCase{31, {{"bank.bin", 2048}}}));

struct KeyCase {
    int product;
    // Three inputs are told apart: nullptr writes no file, an empty text writes a file without
    // keys, and anything else becomes the content of the root element.
    const char* keys;  // nullptr: no ParGen.xml
    const char* file;
    qsizetype offset;
    std::vector<uint8_t> bytes;
};

class SlaveKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SlaveKeys, StoredAtItsOffset)
{
    const KeyCase& c = GetParam();
    ProjectFixture p(c.product);
    // This must happen before the build. The test for nullptr also keeps a null pointer from being
    // appended to the byte array.
    if (c.keys) p.write("ParGen.xml", QByteArray("<Parametri_Generali>") + c.keys + "</Parametri_Generali>");
    ASSERT_TRUE(compileProject(p.state));
    const QByteArray bank = p.bank(QString::fromLatin1(c.file));
    // Comparing byte by byte reports every wrong byte with its own offset, not only the first one.
    for (size_t i = 0; i < c.bytes.size(); ++i) {
        // The range check is fatal because the next line reads that byte; a bank that is missing
        // or too short ends the test here.
        ASSERT_LT(c.offset + qsizetype(i), bank.size());
        EXPECT_EQ(byteAt(bank, c.offset + qsizetype(i)), c.bytes[i])
            << "product " << c.product << " " << (c.keys ? c.keys : "(no file)") << " at " << c.offset + qsizetype(i);
    }
}

const char* const B = "bank.bin";
const char* const K64 = "bank_K64.bin";

INSTANTIATE_TEST_SUITE_P(
    Cases, SlaveKeys,
    ::testing::Values(
        // Modbus slaves: serial port "0" is 65 at 97, byte swap adds bit 3 on the agents
        KeyCase{5, "<MODBUS_SLAVE_SERIAL>0</MODBUS_SLAVE_SERIAL>", B, 97, {65}},
        KeyCase{26, "<MODBUS_SLAVE_SERIAL>1</MODBUS_SLAVE_SERIAL>", B, 96, {2, 64, 0, 0}},
        KeyCase{16, "<MODBUS_SLAVE_SERIAL>0</MODBUS_SLAVE_SERIAL><MODBUS_SLAVE_SWAPBYTES>1</MODBUS_SLAVE_SWAPBYTES>", B, 97, {73}},
        KeyCase{37, "<MODBUS_SLAVE_SERIAL>0</MODBUS_SLAVE_SERIAL><MODBUS_SLAVE_SWAPBYTES>1</MODBUS_SLAVE_SWAPBYTES>", B, 97, {73}},
        KeyCase{5, "<MODBUS_SLAVE_SWAPBYTES>1</MODBUS_SLAVE_SWAPBYTES>", B, 97, {64}},
        KeyCase{16, nullptr, B, 96, {0, 0, 0, 0}},
        KeyCase{16, nullptr, B, 52, {0x10, 0x27}},  // 10000
        KeyCase{5, nullptr, B, 52, {0x88, 0x13}},   // 5000
        // bit rate at 12 and 60: 9 = 460800, 10 = 9600, missing = 115200
        KeyCase{5, "<MODBUS_SLAVE_BAUDRATE>9</MODBUS_SLAVE_BAUDRATE>", B, 12, {0x00, 0x08, 0x07, 0x00}},
        KeyCase{5, "<MODBUS_SLAVE_BAUDRATE>10</MODBUS_SLAVE_BAUDRATE>", B, 60, {0x80, 0x25, 0x00, 0x00}},
        KeyCase{16, "", B, 12, {0x00, 0xC2, 0x01, 0x00}},
        KeyCase{5, "<MODBUS_SLAVE_PARITY>2</MODBUS_SLAVE_PARITY>", B, 18, {2, 0}},
        KeyCase{5, "<MODBUS_SLAVE_PARITY>2</MODBUS_SLAVE_PARITY>", B, 66, {2, 0}},
        KeyCase{5, "", B, 24, {1, 0, 0, 0}},  // own Modbus address
        KeyCase{5, "<MODBUS_SLAVE_STOPBITS>1</MODBUS_SLAVE_STOPBITS>", B, 20, {2, 0, 0, 0}},
        KeyCase{5, "<MODBUS_SLAVE_READ_INPUT_REG>1</MODBUS_SLAVE_READ_INPUT_REG>", B, 58, {1, 0}},
        KeyCase{26, "<MODBUS_SLAVE_NB_IN>100</MODBUS_SLAVE_NB_IN>", B, 116, {100, 0, 0, 0, 0x00, 0x02, 0, 0}},
        KeyCase{16, "<MODBUS_SLAVE_NB_IN>100</MODBUS_SLAVE_NB_IN>", B, 116, {0, 4, 0, 0, 0, 4, 0, 0}},
        KeyCase{16, "<PROFINET_NAME_STA>agent-name-longer-than-16</PROFINET_NAME_STA>", B, 440,
                {'a', 'g', 'e', 'n', 't', '-', 'n', 'a', 'm', 'e', '-', 'l', 'o', 'n', 'g', 'e', 0}},
        KeyCase{5, "<PROFINET_NAME_STA>s</PROFINET_NAME_STA>", B, 680, {'s', 0}},
        KeyCase{16, "<SNMP_Contact>me</SNMP_Contact>", B, 456, {'m', 'e', 0}},
        KeyCase{37, "<SNMP_Port>2161</SNMP_Port>", B, 716, {0x71, 0x08}},
        KeyCase{5, "<PROFINET_EN_GAT>0</PROFINET_EN_GAT><PROFINET_GAT1>10</PROFINET_GAT1><PROFINET_GAT2>0</PROFINET_GAT2>"
                   "<PROFINET_GAT3>0</PROFINET_GAT3><PROFINET_GAT4>1</PROFINET_GAT4>",
                B, 40, {192, 168, 0, 5, 255, 255, 255, 0, 255, 255, 255, 255}},
        // DeviceNet slave: 0 = 125000, 1 = 250000, 2 and 7 = 500000
        KeyCase{2, "<DNETS_BAUDRATE>0</DNETS_BAUDRATE>", B, 0, {0x48, 0xE8, 0x01, 0x00}},
        KeyCase{2, "<DNETS_BAUDRATE>1</DNETS_BAUDRATE>", B, 0, {0x90, 0xD0, 0x03, 0x00}},
        KeyCase{2, "<DNETS_BAUDRATE>7</DNETS_BAUDRATE>", B, 0, {0x20, 0xA1, 0x07, 0x00}},
        KeyCase{2, "", B, 28, {10, 0, 0, 0}},
        KeyCase{2, "<DNETS_NB_OUT>3</DNETS_NB_OUT>", B, 116, {0xC7, 0x01, 0, 0, 3, 0, 0, 0}},  // 455, 3
        KeyCase{2, nullptr, B, 96, {192, 0, 0, 4}},
        // serial converters: 10 = 921600 in both blocks, 7 data bits from 1 only
        KeyCase{9, "<SERIAL_BAUDRATE>10</SERIAL_BAUDRATE>", B, 12, {0x00, 0x10, 0x0E, 0x00}},
        KeyCase{36, "<SERIAL_BAUDRATE>10</SERIAL_BAUDRATE>", K64, 412, {0x00, 0x10, 0x0E, 0x00, 0x00, 0x10, 0x0E, 0x00}},
        KeyCase{9, "<SERIAL_DATABITS>1</SERIAL_DATABITS>", B, 16, {7, 0}},
        KeyCase{9, "<SERIAL_DATABITS>1</SERIAL_DATABITS>", K64, 436, {7, 8, 8, 7, 7}},
        KeyCase{36, "<SERIAL_DATABITS>2</SERIAL_DATABITS>", B, 64, {8, 0}},
        KeyCase{9, "<SERIAL_PARITY>2</SERIAL_PARITY>", K64, 424, {2, 0, 0, 2, 2, 0, 1, 0, 0, 1, 1}},
        KeyCase{9, "<SERIAL_SERIAL>0</SERIAL_SERIAL>", K64, 96, {2, 9, 0, 0}},
        KeyCase{9, nullptr, K64, 96, {2, 8, 0, 0}},
        KeyCase{9, nullptr, K64, 52, {0x10, 0x27}},
        KeyCase{9, "<PROFINET_NB_IN>7</PROFINET_NB_IN>", K64, 116, {7, 0, 0, 0, 0xF4, 0x01, 0, 0}},  // 7, 500
        KeyCase{9, "<PROFINET_NAME_STA>ser</PROFINET_NAME_STA>", K64, 1012, {'s', 'e', 'r', 0}},
        KeyCase{9, "<PROFINET_IP4>9</PROFINET_IP4>", K64, 40, {192, 168, 0, 9}},
        // PROFIBUS slave 3 in its own block
        KeyCase{3, "<PROFIBUS_SLAVE_RESET_DATA>1</PROFIBUS_SLAVE_RESET_DATA>", B, 80, {96, 0, 0, 0}},
        KeyCase{3, "<PROFIBUS_SLAVE_RESET_DATA>yes</PROFIBUS_SLAVE_RESET_DATA>", B, 80, {32, 0, 0, 0}},
        KeyCase{3, "<PROFIBUS_SLAVE_ID_DEV>7</PROFIBUS_SLAVE_ID_DEV>", B, 58, {7, 192}},
        KeyCase{3, "<PROFIBUS_SLAVE_NB_IN>100</PROFIBUS_SLAVE_NB_IN><PROFIBUS_SLAVE_NB_OUT>20</PROFIBUS_SLAVE_NB_OUT>", B,
                368, {100, 0, 0, 0, 20, 0, 0, 0}},
        KeyCase{3, "<PROFINET_NAME_STA>pb</PROFINET_NAME_STA>", B, 976, {'p', 'b', 0}},
        // PROFIBUS slave with SNMP agent: NB_OUT at 116, NB_IN at 120
        KeyCase{23, "<PROFIBUS_SLAVE_NB_IN>100</PROFIBUS_SLAVE_NB_IN><PROFIBUS_SLAVE_NB_OUT>20</PROFIBUS_SLAVE_NB_OUT>", B,
                116, {20, 0, 0, 0, 100, 0, 0, 0}},
        KeyCase{23, "", B, 128, {0, 10}},
        KeyCase{23, "<PROFINET_NAME_STA>0123456789abcdefXYZ</PROFINET_NAME_STA>", B, 94, {'e', 'f', 0}},
        KeyCase{23, "", B, 52, {0x10, 0x27}},
        // Ethernet converter
        KeyCase{31, "<PROFINET_NB_IN>5</PROFINET_NB_IN>", B, 116, {0x9E, 0x05, 0, 0, 5, 0, 0, 0}},  // 1438, 5
        KeyCase{31, "", B, 304, {192, 168, 0, 10, 255, 255, 255, 0, 255, 255, 255, 255}},
        KeyCase{31, "<Ethernet_EN_GAT>1</Ethernet_EN_GAT><Ethernet_IP1>300</Ethernet_IP1>", B, 304,
                {44, 168, 0, 10, 255, 255, 255, 0, 192, 168, 0, 1}},
        KeyCase{31, "<Ethernet_TCP_Port>502</Ethernet_TCP_Port>", B, 54, {0xF6, 0x01}},
        KeyCase{31, "", B, 104, {0x11, 0x27}},
        KeyCase{31, "<PROFINET_NAME_STA>eth</PROFINET_NAME_STA>", B, 80, {'e', 't', 'h', 0}},
        // without ParGen.xml the Ethernet block keeps its defaults; byte sum: 250000: 355, 9600 twice: 330,
        // 192.168.2.205: 567, mask: 765, gateway: 1020, 5000: 155, 10001 twice: 112 -> 3304
        KeyCase{31, nullptr, B, 2044, {0xE8, 0x0C, 0, 0}}));

TEST(SlaveImages, BrokenParGenStopsTheBuild)
{
    ProjectFixture p(9);
    // Neither the key nor the root element is closed, so the text is not well-formed XML. This is
    // stricter than a missing ParGen.xml, with which product 9 still builds from its defaults.
    p.write("ParGen.xml", "<Parametri_Generali><SERIAL_BAUDRATE>1");
    EXPECT_FALSE(compileProject(p.state));
    // The build has to fail before bank.bin is written, so no image made from half-read settings
    // is left behind.
    EXPECT_FALSE(p.bankExists(QStringLiteral("bank.bin")));
}
} // namespace
