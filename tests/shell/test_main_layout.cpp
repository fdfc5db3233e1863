#include "shell/main_layout.h"

#include <gtest/gtest.h>

namespace {

using shell::mainCaption;

TEST(MainLayout, Captions)
{
    EXPECT_EQ(mainCaption(0), "Velmor - Mekanor GS48811 - PROFINET / CAN ");
    EXPECT_EQ(mainCaption(25), "Velmor - Mekanor GS489-K911 - PROFINET / Modbus m ");
    EXPECT_EQ(mainCaption(35), "Velmor - Mekanor GS48251 - SNMP Agent / EtherNet/IP Slave ");
    EXPECT_EQ(mainCaption(1018), "Brennholt - Mekanor QVX-DLT Desktop - Modbus Master / SNMP ");
    EXPECT_EQ(mainCaption(2004), "Dravik - Mekanor DX-QM27VT-220817 - PROFINET / Modbus m ");
    EXPECT_THROW(mainCaption(38), std::invalid_argument);
    EXPECT_THROW(shell::mainLayout(38), std::invalid_argument);
}

TEST(MainLayout, WebPages)
{
    const QString maker = "https://maker.test", oem = "https://oem.test/";
    EXPECT_EQ(shell::productWebPage(0, maker, oem), "https://maker.test/HOME/default.asp?frompg=GS48811");
    EXPECT_EQ(shell::productWebPage(29, maker + "/", oem), "https://maker.test/HOME/default.asp?frompg=GS489-K939");
    EXPECT_EQ(shell::productWebPage(3004, maker, oem), oem);
    EXPECT_EQ(shell::productWebPage(1018, maker, oem), "");
    EXPECT_EQ(shell::productWebPage(2004, maker, oem), "");
    EXPECT_EQ(shell::shownAddress("https://www.oem.test/"), "www.oem.test");
}

TEST(MainLayout, ScanCodes)
{
    EXPECT_EQ(shell::Get_XML_Code_Dev(10), 11);
    EXPECT_EQ(shell::Get_XML_Code_Dev(21), 20);
    EXPECT_EQ(shell::Get_XML_Code_Dev(3004), 0);
    EXPECT_EQ(shell::Get_Form_Type(), 0);
}

TEST(MainLayout, MapTypeOfSelectType)
{
    using shell::GatingInput;
    EXPECT_EQ(shell::snmpMapType(GatingInput{false, false, std::nullopt}), 1);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, false, std::nullopt}), 1);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, true, std::nullopt}), 0);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, true, QString("$2")}), 2);
    EXPECT_EQ(shell::snmpMapType(GatingInput{true, true, QString("abc")}), 0);
}

} // namespace
