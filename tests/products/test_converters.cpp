/*
 * Runs tables of input text through the product converters and compares each result with a
 * hand-written one. The tables cover text to code numbers, IP addresses to four bytes, and the
 * identifier check. Rejected input matters as much as accepted input here, since the converters
 * report it in different ways: a code of 0, an error flag, or a result of 1.
 */
#include "products/converters.h"

#include <QString>
#include <array>
#include <gtest/gtest.h>

namespace {

struct CodeCase {
    // A plain function pointer lets one loop drive all the code converters.
    int (*convert)(QStringView);
    const char* text;
    int code;
};

// Text that matches nothing gives 0, which is also the code of a valid first choice such as "Byte"
// or "MD5", so the result alone can't show a failure. All the converters ignore case, but only the
// SNMP ones trim: " auth priv " gives 2, while "Int 2 bytes " gives 0.
const CodeCase codeCases[] = {
    {products::Data_Type_Code, "Byte", 0},
    {products::Data_Type_Code, "Int 1 byte", 1},
    {products::Data_Type_Code, "Int 2 bytes", 2},
    {products::Data_Type_Code, "Int 4 bytes", 3},
    {products::Data_Type_Code, "Int 8 bytes", 4},
    {products::Data_Type_Code, "Octet String", 5},
    {products::Data_Type_Code, "Float to Int 1 byte", 6},
    {products::Data_Type_Code, "float to int 2 bytes", 7},
    {products::Data_Type_Code, "FLOAT TO INT 4 BYTES", 8},
    {products::Data_Type_Code, "Float to Int 8 bytes", 9},
    {products::Data_Type_Code, " Float to Int 8 bytes", 0},  // not trimmed
    {products::Data_Type_Code, "Int 2 bytes ", 0},
    {products::Data_Type_Code, " Byte", 0},
    {products::Data_Type_Code, "Octet", 0},
    {products::Data_Type_Code, "", 0},
    {products::SNMP_Security_Level_Code, "NoAuth NoPriv", 0},
    {products::SNMP_Security_Level_Code, "Auth NoPriv", 1},
    {products::SNMP_Security_Level_Code, "Auth Priv", 2},
    {products::SNMP_Security_Level_Code, " auth priv ", 2},
    {products::SNMP_Security_Level_Code, "AuthPriv", 0},
    {products::SNMP_Security_Level_Code, "", 0},
    {products::SNMP_Auth_Mode_Code, "MD5", 0},
    {products::SNMP_Auth_Mode_Code, " sha\t", 1},
    {products::SNMP_Auth_Mode_Code, "SHA1", 0},
    {products::SNMP_Priv_Mode_Code, "DES", 0},
    {products::SNMP_Priv_Mode_Code, "aes", 1},
    {products::SNMP_Map_Code, "Variable", 1},
    {products::SNMP_Map_Code, "  VARIABLE  ", 1},
    {products::SNMP_Map_Code, "Fixed", 0},
    {products::SNMP_Map_Code, "", 0},
};

TEST(Converters, TextToCode)
{
    for (const CodeCase& c : codeCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.convert(QString::fromUtf8(c.text)), c.code);
    }
}

TEST(Converters, UpperCasingTouchesOnlyAToZ)
{
    // U+0131 (dotless i) upper-cases to "I" in Unicode; it must not match "INT".
    EXPECT_EQ(products::Data_Type_Code(QString::fromUtf16(u"\u0131nt 8 bytes")), 0);
}

struct IpCase {
    const char* text;
    std::array<int, 4> bytes;
    bool error;
};

const IpCase ipCases[] = {
    {"192.168.2.205", {192, 168, 2, 205}, false},
    {"0.0.0.0", {0, 0, 0, 0}, false},
    {"255.255.255.255", {255, 255, 255, 255}, false},
    {"10.0.0.256", {10, 0, 0, 0}, true},
    {"192.168.1", {192, 168, 0, 1}, true},  // part 3 finds no "." and is empty
    {"1.2.3.4.5", {1, 2, 3, 0}, true},      // part 4 is "4.5"
    {"1..3.4", {1, 0, 3, 4}, true},
    {"a.2.3.4", {0, 2, 3, 4}, true},
    {"-1.2.3.4", {0, 2, 3, 4}, true},
    {"1.2.3.", {1, 2, 3, 0}, true},
    {"300.2.3.4", {0, 2, 3, 4}, true},
};

TEST(Converters, SplitIpAddress)
{
    for (const IpCase& c : ipCases) {
        SCOPED_TRACE(c.text);
        // The bytes start at 7, a value no row expects, so a byte left unwritten shows up even in
        // the error rows.
        uint8_t b[4] = {7, 7, 7, 7};
        EXPECT_EQ(products::Split_IP_Address(QString::fromUtf8(c.text), b[0], b[1], b[2], b[3]), c.error);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], c.bytes[size_t(i)]) << "byte " << i + 1;
    }
}

TEST(Converters, SplitIpAddressOfEmptyTextSetsNothing)
{
    uint8_t b[4] = {1, 2, 3, 4};
    // Empty text is the one error that leaves the caller's bytes as they were.
    EXPECT_TRUE(products::Split_IP_Address(QString(), b[0], b[1], b[2], b[3]));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(b[3], 4);
}

struct IdentifierCase {
    const char16_t* text;
    int mode;
    int result;
};

// Result 1 marks text with a character other than an ASCII letter or digit. Mode 1 also marks a
// first character that is a digit or a capital, so "Abc" gives 0 in mode 0 and 1 in mode 1.
const IdentifierCase identifierCases[] = {
    {u"1abc", 0, 0},
    {u"1abc", 1, 1},
    {u"abc1", 1, 0},
    {u"Abc", 1, 1},
    {u"Abc", 0, 0},
    {u"a_b", 0, 1},
    {u"a b", 0, 1},
    {u"a-b", 1, 1},
    {u"caf\u00E9", 0, 1},
    {u"", 0, 0},
    {u"", 1, 0},
    {u"zZ09", 1, 0},
};

TEST(Converters, CheckIdentifier)
{
    for (const IdentifierCase& c : identifierCases) {
        // The mode belongs in the trace because the same text appears under both modes.
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + " mode " + std::to_string(c.mode));
        EXPECT_EQ(products::Check_Identifier(QString::fromUtf16(c.text), c.mode), c.result);
    }
}

} // namespace
