/*
 * Checks what the main window shows and opens for a product, without creating a window. The
 * functions under test take a product index and give the caption, the web page, the scan code or
 * the wizard rows; snmpMapType instead works on facts read from the project. The expected captions
 * are put together from the software code in the product table and a list of endings.
 */
#include "products/products.h"
#include "shell/main_layout.h"

#include <gtest/gtest.h>

namespace {

using shell::mainCaption;

// The captions end with a blank, which is part of the expected text.
TEST(MainLayout, Captions)
{
    EXPECT_EQ(mainCaption(0), "Velmor - Mekanor GS48811 - PROFINET / CAN ");
    EXPECT_EQ(mainCaption(25), "Velmor - Mekanor GS489-K911 - PROFINET / Modbus m ");
    EXPECT_EQ(mainCaption(35), "Velmor - Mekanor GS48251 - SNMP Agent / EtherNet/IP Slave ");
    EXPECT_EQ(mainCaption(1018), "Brennholt - Mekanor QVX-DLT Desktop - Modbus Master / SNMP ");
    EXPECT_EQ(mainCaption(2004), "Dravik - Mekanor DX-QM27VT-220817 - PROFINET / Modbus m ");
    // An unknown index throws here, unlike findProduct, which returns null. Both functions must
    // refuse it, so no window is built for a product that does not exist.
    EXPECT_THROW(mainCaption(38), std::invalid_argument);
    EXPECT_THROW(shell::mainLayout(38), std::invalid_argument);
}

TEST(MainLayout, WebPages)
{
    const QString maker = "https://maker.test", oem = "https://oem.test/";
    EXPECT_EQ(shell::productWebPage(0, maker, oem), "https://maker.test/HOME/default.asp?frompg=GS48811");
    // The maker's address may end with a slash or not. The function puts exactly one between it
    // and the page, as this line and the one before show.
    EXPECT_EQ(shell::productWebPage(29, maker + "/", oem), "https://maker.test/HOME/default.asp?frompg=GS489-K939");
    // Product 3004 leads to the second address unchanged, with no page or code added. 1018 and
    // 2004 have no page, and the empty text tells the window to show no link.
    EXPECT_EQ(shell::productWebPage(3004, maker, oem), oem);
    EXPECT_EQ(shell::productWebPage(1018, maker, oem), "");
    EXPECT_EQ(shell::productWebPage(2004, maker, oem), "");
    // The text shown to the user drops the scheme and the closing slash.
    EXPECT_EQ(shell::shownAddress("https://www.oem.test/"), "www.oem.test");
}

TEST(MainLayout, ScanCodes)
{
    // The scan code is a number of its own and not the product index: 10 gives 11 and 21 gives 20.
    // Product 3004 has no scan and gives 0.
    EXPECT_EQ(shell::Get_XML_Code_Dev(10), 11);
    EXPECT_EQ(shell::Get_XML_Code_Dev(21), 20);
    EXPECT_EQ(shell::Get_XML_Code_Dev(3004), 0);
    EXPECT_EQ(shell::Get_Form_Type(), 0);
}

TEST(MainLayout, MapTypeOfSelectType)
{
    using shell::GatingInput;
    // While one of the two flags is false the type is 1. With both set the text decides, and a
    // missing text gives 0.
    EXPECT_EQ(shell::snmpMapType(GatingInput{false, false, std::nullopt}), 1);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, false, std::nullopt}), 1);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, true, std::nullopt}), 0);
    // A leading dollar sign is accepted before the number, so "$2" gives 2. A text that is no
    // number counts as 0, not as the 1 used when nothing could be read.
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, true, QString("$2")}), 2);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, true, QString("abc")}), 0);
}

// The maker's products: "Velmor - Mekanor " + software code + " - " + the product's tail.
TEST(MainLayout, CaptionOfEveryMakerProduct)
{
    const std::pair<int, const char*> tails[] = {
        {0, "PROFINET / CAN "},
        {27, "PROFINET / CAN "},
        {1, "PROFINET / DeviceNet m "},
        {2, "PROFINET / DeviceNet s "},
        {3, "PROFINET / PROFIBUS s "},
        {4, "PROFINET / Modbus m "},
        {25, "PROFINET / Modbus m "},
        {5, "PROFINET / Modbus s "},
        {26, "PROFINET / Modbus s "},
        {6, "PROFINET / J1939 "},
        {14, "PROFINET / J1939 "},
        {7, "PROFINET / NMEA 2000 "},
        {28, "PROFINET / NMEA 2000 "},
        {8, "PROFINET / CANopen "},
        {24, "PROFINET / CANopen "},
        {9, "PROFINET / Serial "},
        {36, "PROFINET / Serial "},
        {10, "PROFINET / M-Bus "},
        {11, "PROFINET / Modbus TCP Master "},
        {12, "PROFINET / Modbus TCP Slave "},
        {13, "PROFINET / EtherNet/IP "},
        {15, "CAN / SNMP "},
        {16, "Modbus Slave / SNMP "},
        {17, "Modbus TCP Slave / SNMP "},
        {18, "Modbus Master / SNMP "},
        {19, "Modbus TCP Master / SNMP "},
        {20, "PROFINET Slave / SNMP "},
        {21, "M-Bus Master / SNMP Agent "},
        {22, "DMX / PROFINET "},
        {29, "DMX / PROFINET "},
        {23, "PROFIBUS slave / SNMP Agent "},
        {30, "Modbus Master / SNMP Agent "},
        {31, "Ethernet / PROFINET "},
        {32, "J1939 / SNMP Agent "},
        {33, "CANopen / SNMP Agent "},
        {34, "CAN / SNMP Agent "},
        {35, "SNMP Agent / EtherNet/IP Slave "},
        {37, "Modbus Slave / SNMP Agent "},
    };
    // 38 is the table's 41 products less 1018, 2004 and 3004, whose captions begin differently.
    ASSERT_EQ(std::size(tails), 38u);
    for (const auto& [index, tail] : tails) {
        // The code comes from the product table, so the list above holds nothing but the endings
        // and a changed code does not have to be repeated here.
        EXPECT_EQ(mainCaption(index),
                  QString("Velmor - Mekanor ") + products::product(index).SW_Code + " - " + tail)
            << index;
    }
    // Product 3004 breaks the pattern: there is no "Mekanor" between the brand and the code.
    EXPECT_EQ(mainCaption(3004), "Solvanta - SWQLT417 - PROFINET Converter ");
}

TEST(MainLayout, EveryProductHasItsWizardRows)
{
    // Catches a product that was added to the table but given no steps.
    for (const products::ProductRow& row : products::productTable()) EXPECT_TRUE(shell::hasWizardRows(row.index)) << row.index;
}

} // namespace
