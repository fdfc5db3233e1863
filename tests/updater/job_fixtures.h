/*
 * Builds the XML text of a product 3004 job in memory. job3004 has operationXml fill one template
 * for each of its five operations, joins the results and wraps them in the global keys. A test can
 * vary the address, the two folders and the application port; the rest is fixed. The UTF-8 result
 * can be written to a file or edited as text first, so the exact spelling of the tags matters to
 * tests that cut a key out.
 */
#pragma once
// Job files as the configurator writes them, for the updater's tests.
#include <QByteArray>
#include <QString>

namespace updater_tests {

// Values are text, so a width such as 0x07000 reaches the XML as written. All members share one
// type and job3004 fills them by position, so two swapped values would still compile.
struct OperationText {
    QString enabled, fileName, start, bankType, readBack, writeCss, addressCss, commandCss, goToAppAfter;
};

inline QByteArray operationXml(const OperationText& o)
{
    // One arg call with all nine values fills the places in a single pass, so a % inside a file
    // name is not taken for a place marker.
    return QStringLiteral(
               "<Operation><Ope_Protection_Enabled>%1</Ope_Protection_Enabled><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
               "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address></Ope_IP_Address><Ope_Port>2008</Ope_Port>"
               "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory><Ope_FileName>%2</Ope_FileName>"
               "<Ope_Start_Address>%3</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
               "<Ope_Bank_Type>%4</Ope_Bank_Type><Ope_Read_Back>%5</Ope_Read_Back><Ope_Write_CSS>%6</Ope_Write_CSS>"
               "<Ope_Address_CSS>%7</Ope_Address_CSS><Ope_Command_CSS>%8</Ope_Command_CSS>"
               "<Ope_Write_Internal_Data>0</Ope_Write_Internal_Data><Ope_WID_Address>0x78300</Ope_WID_Address>"
               "<Ope_WID_Command>0x0B</Ope_WID_Command><Ope_WID_Data></Ope_WID_Data>"
               "<Ope_GoToApp_After>%9</Ope_GoToApp_After></Operation>")
        .arg(o.enabled, o.fileName, o.start, o.bankType, o.readBack, o.writeCss, o.addressCss, o.commandCss,
             o.goToAppAfter)
        .toUtf8();
}

// Product 3004 with firmware, configuration and both read-backs ticked: F1, F2, C1, C2, C3.
inline QByteArray job3004(const QString& ip, const QString& master, const QString& bin, quint16 appPort = 5000)
{
    QByteArray ops;
    ops += operationXml({"0x78", master + "/Sim48805.sim", "0x8000", "1", "1", "1", "0x78100", "0x0B", "0"});
    ops += operationXml({"0x49A", master + "/Sim48805_K64.sim", "0x8000", "1", "1", "1", "0x7A00", "0x02", "0"});
    // Go-to-app is 1 on the last operation of a protection ID: here for 0x78, and at bank2.bin for
    // 0x49A. bank1.bin has 0 because bank2.bin still follows.
    ops += operationXml({"0x78", bin + "/bank.bin", "0x68000", "2", "1", "0", "0x50100", "0x0B", "1"});
    ops += operationXml({"0x49A", bin + "/bank1.bin", "0x07000", "2", "1", "0", "0x50100", "0x0B", "0"});
    ops += operationXml({"0x49A", bin + "/bank2.bin", "0x80000", "2", "1", "0", "0x50100", "0x0B", "1"});
    return QByteArray("<Ferrolift><Version>1000</Version><Title>www.solvanta.example - SWQLT417 - Ferrolift Tool</Title>")
           + "<IP_Address_Dev>" + ip.toUtf8() + "</IP_Address_Dev><Application_Port>" + QByteArray::number(appPort)
           + "</Application_Port><Boot_Port>2008</Boot_Port><Boot_Port_Sec>2007</Boot_Port_Sec>"
             "<Address_Protection>0x78000</Address_Protection><Address_Protection_Sec>0x07800</Address_Protection_Sec>"
             "<Protections><Protection>0x78</Protection><Protection>0x49A</Protection></Protections>"
             "<Operations>" + ops + "</Operations></Ferrolift>";
}

} // namespace updater_tests
