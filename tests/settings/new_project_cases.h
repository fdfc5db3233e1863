/*
 * Supplies the expected settings of a new project as plain strings, one case for each product
 * covered. Small helpers build the parts that many products share, such as an address block, the
 * opening PROFINET keys and the SNMP keys, and each case joins them with its own keys. Another
 * helper turns a list of real keys into the same form, so that a test can compare two strings.
 * Such a comparison covers names, values and order at once, which means that a key moved in the
 * written output needs the same move here.
 */
#pragma once
// The keys a new project of one product of every family writes on OK, worked out by hand from the
// key tables (no-file defaults), and the version of its comment.
#include "settings/pargen_model.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace testing_support {

// "K=v;K=v" in the written order.
inline QString joined(const std::vector<settings::KeyText>& keys)
{
    // An empty list gives an empty string, and a key without a value still shows as "K=". Nothing
    // is escaped, so a value with a semicolon in it would read like the start of another key.
    QStringList parts;
    for (const auto& [k, v] : keys) parts << QString::fromStdString(k) + u'=' + v;
    // The separator stands only between keys. The expected strings therefore must not end in a
    // semicolon either.
    return parts.join(u';');
}

// Gives the thirteen keys of one address block: four bytes each of IP address, mask and gateway,
// then the gateway switch. Only the prefix and the last IP byte vary. The prefix must bring its
// own underscore: address("SNMP_", "11") starts with SNMP_IP1=192, has SNMP_IP4=11 and ends with
// SNMP_EN_GAT=0. There is no semicolon at the end, so a caller that adds more keys has to write
// one.
inline QString address(const QString& prefix, const QString& ip4)
{
    // Each %1 in the text is replaced by the prefix and %2 by the last byte. Passing both to one
    // arg call fills them in a single pass, so neither text is searched for markers again.
    return QStringLiteral("%1IP1=192;%1IP2=168;%1IP3=0;%1IP4=%2;%1SM1=255;%1SM2=255;%1SM3=255;%1SM4=0;"
                          "%1GAT1=192;%1GAT2=168;%1GAT3=0;%1GAT4=1;%1EN_GAT=0")
        .arg(prefix, ip4);
}

// Gives the keys that open each case: the PROFINET address ending in 5, the port and the station
// name. Unlike the address block and the SNMP block, this one ends with a semicolon, so the
// product's own keys follow it directly. A case made of this part alone would end in a stray
// separator.
inline QString common(const QString& port)
{
    return address("PROFINET_", "5") + ";PROFINET_PORT=" + port + ";PROFINET_NAME_STA=devicename1;";
}

// Version 3 is on and versions 1 and 2 are off, with no security level in use. The block has no
// semicolon at either end, so the cases write ";" after it. Product 20 spells its SNMP keys out
// instead, because its list has no SNMP_VER3_PRIVACY_HEX and sets contact and location ahead of
// the versions. Changing a default here changes the cases that use the block, but not that one.
inline const QString kSnmpBlock =
    "SNMP_VERSION1=0;SNMP_VERSION2=0;SNMP_VERSION3=1;SNMP_VER3_USER=;SNMP_VER3_SECURITY_LEVEL=NoAuth NoPriv;"
    "SNMP_VER3_AUTHORITY=;SNMP_VER3_AUTHORITY_MODE=MD5;SNMP_VER3_PRIVACY=;SNMP_VER3_PRIVACY_MODE=DES;"
    "SNMP_VER3_PRIVACY_HEX=0;SNMP_Port=161;SNMP_Port_Trap=162";

struct NewProjectCase {
    // The index of the product in the product table, which also holds the OEM numbers such as 2004
    // and 3004.
    int product;
    // The complete text in the form that joined gives, with no separator at the end.
    QString keys;
    // The software version of that product in the product table, so a new version there needs the
    // same change here.
    const char* version;
};

// Worked out from the key tables: the window's no-file defaults as OK writes them.
inline std::vector<NewProjectCase> newProjectCases()
{
    // The port depends on the product. Cases that start with p2000 are those of products with a
    // tunnel port: 0, 8, 15, 24, 2004 and 3004. The others use 34964. Family doesn't settle it:
    // product 15, an SNMP agent, has 2000, while product 16, also an agent, has 34964.
    const QString p34964 = common("34964");
    const QString p2000 = common("2000");
    // The cases are not sorted by index, so a test should go by the product field and not by
    // position. The shared parts differ in their ends: after p34964 or p2000 the next key follows
    // at once, but after kSnmpBlock or an address block a ";" comes first, as in product 13, where
    // ";EtherNetIP_PORT=44818" follows the address. Cases that look alike still need their own
    // entry: 2004 and 3004 have the same keys but different versions, and 24 lacks several CANopen
    // keys that 8 has, such as CANopen_Enable_Restart.
    return {
        {3004, p2000 + "MODBUS_MASTER_NB_IN=512;MODBUS_MASTER_NB_OUT=512;PROFINET_ENABLE_DIAGNOSTIC=0;"
                       "PROFINET_DIAGNOSTIC_ADDRESS=0;PROFINET_ENABLE_MODBUS_POLLS=0;PROFINET_MODBUS_POLLS_ADDRESS=0;"
                       "MODBUS_MASTER_SERIAL=0;MODBUS_MASTER_BAUDRATE=7;MODBUS_MASTER_PARITY=0;MODBUS_MASTER_STOPBITS=0;"
                       "MODBUS_MASTER_TIMEOUT=1000;MODBUS_MASTER_CYCLICDELAY=100;MODBUS_MASTER_ENABLE_POLL=0;"
                       "MODBUS_MASTER_CLEAR_DATA=0;MODBUS_MASTER_ENABLE_MODE=0",
         "1.001"},
        {0, p2000 + "PROFINET_SEND_BACK_CAN_MESS=0;PROFINET_SEND_REPLAY_TUNNEL_PORT=0;PROFINET_NB_IN=1439;"
                    "PROFINET_NB_OUT=1439;PROFINET_ENABLE_DIAGNOSTIC=0;PROFINET_DIAGNOSTIC_ADDRESS=0;"
                    "PROFINET_ENABLE_MODBUS_POLLS=0;PROFINET_MODBUS_POLLS_ADDRESS=0;CAN_BAUDRATE=9",
         "1.115"},
        {1, p34964 + "PROFINET_NB_IN=1439;PROFINET_NB_OUT=1439;PROFINET_ENABLE_DIAGNOSTIC=0;"
                     "PROFINET_DIAGNOSTIC_ADDRESS=0;DNETM_ID_DEV=0;DNETM_BAUDRATE=2",
         "1.103"},
        {2, p34964 + "DNETS_ID_DEV=10;DNETS_BAUDRATE=2;DNETS_NB_IN=455;DNETS_NB_OUT=455", "1.104"},
        {3, p34964 + "PROFIBUS_SLAVE_ID_DEV=10;PROFIBUS_SLAVE_BAUDRATE=0;PROFIBUS_SLAVE_NB_IN=244;"
                     "PROFIBUS_SLAVE_NB_OUT=244;PROFIBUS_SLAVE_RESET_DATA=0",
         "1.205"},
        {5, p34964 + "MODBUS_SLAVE_NB_IN=512;MODBUS_SLAVE_NB_OUT=512;MODBUS_SLAVE_SERIAL=0;MODBUS_SLAVE_BAUDRATE=7;"
                     "MODBUS_SLAVE_PARITY=0;MODBUS_SLAVE_STOPBITS=0;MODBUS_SLAVE_IDDEVICE=10;"
                     "MODBUS_SLAVE_READ_INPUT_REG=1",
         "1.207"},
        {6, p34964 + "J1939_BAUDRATE=5;J1939_TIMEOUT=0;J1939_PEER_TO_PEER=0;J1939_ID=0;"
                     "J1939_EN_NOT_STANDARD_CANCEL_DATA=0;J1939_NOT_STANDARD_CANCEL_DATA_VALUE=255;"
                     "J1939_EN_WHEN_PROFINET_OK=0",
         "1.209"},
        {7, p34964 + "NMEA2000_BAUDRATE=5;NMEA2000_TIMEOUT=0;NMEA2000_PEER_TO_PEER=0", "1.004"},
        {8, p2000 + "PROFINET_NB_IN=1439;PROFINET_NB_OUT=1439;PROFINET_ENABLE_DIAGNOSTIC=0;"
                    "PROFINET_DIAGNOSTIC_ADDRESS=0;PROFINET_WHEN_NODE_IS_NOT_PRESENT=0;PROFINET_ENABLE_CANOPEN_CMD=0;"
                    "PROFINET_CANOPEN_CMD_INDEX=0;PROFINET_ENABLE_CANOPEN_STATUS_BYTE=0;PROFINET_CANOPEN_STATUS_BYTE=0;"
                    "PROFINET_ENABLE_CANOPEN_TIMEOUT_SYNC=0;PROFINET_CANOPEN_TIMEOUT_SYNC=1000;CANopen_IDDev=1;"
                    "CANopen_BAUDRATE=5;CANopen_Set_Operational=0;CANopen_Network_Start=0;CANopen_Delay=0;"
                    "CANopen_SDO_TimeOut=10000;CANopen_Sync_Enable=0;CANopen_Sync_Time=1000;CANopen_Enable_Restart=0;"
                    "CANopen_Enable_Reset_Data=0;CANopen_Triggered_SDO_Enable=0;CANopen_Triggered_SDO_Address_Input=0;"
                    "CANopen_Triggered_SDO_Address_Output=0;CANopen_HeartBeat_Time=1000;"
                    "CANopen_Reset_Data_PROFINET_Fault=0;CANopen_Enable_ID_Baud_ProfiNet=0;CANopen_ID_Baud_ProfiNet=0",
         "1.512"},
        {9, p34964 + "PROFINET_NB_IN=500;PROFINET_NB_OUT=500;SERIAL_SERIAL=0;SERIAL_BAUDRATE=7;SERIAL_PARITY=0;"
                     "SERIAL_DATABITS=0",
         "1.102"},
        {10, p34964 + "PROFINET_NB_OUT=1439;PROFINET_AUTO_CALC_BYTE=0;Working_mode=0;Meter_Baud=0;Meter_Par=2;"
                      "Meter_Req_Delay=100;Meter_NS_Error_Code=0",
         "1.310"},
        {11, p34964 + "MODBUS_TCP_MASTER_NB_IN=512;MODBUS_TCP_MASTER_NB_OUT=512;PROFINET_ENABLE_DIAGNOSTIC=0;"
                      "PROFINET_DIAGNOSTIC_ADDRESS=0;Modbus_TCP_Master_TimeOut=1000;Modbus_TCP_Master_Cyclic=100;" +
                 address("Modbus_TCP_Master_", "5"),
         "1.205"},
        {12, p34964 + "MODBUS_TCP_Slave_NB_IN=512;MODBUS_TCP_Slave_NB_OUT=512;Modbus_TCP_Slave_Port=502;" +
                 address("Modbus_TCP_Slave_", "5") + ";Modbus_TCP_Slave_READ_INPUT_REG=1",
         "1.301"},
        {13, p34964 + "PROFINET_NB_IN=496;PROFINET_NB_OUT=496;" + address("EtherNetIP_", "10") + ";EtherNetIP_PORT=44818",
         "1.101"},
        {15, p2000 + kSnmpBlock + ";PROFINET_SEND_BACK_CAN_MESS=0;PROFINET_SEND_REPLAY_TUNNEL_PORT=0;"
                                  "SNMP_AUX_INT_DIM=0;SNMP_Contact=;SNMP_Location=;CAN_BAUDRATE=9",
         "1.202"},
        {16, p34964 + kSnmpBlock + ";MODBUS_SLAVE_SERIAL=0;MODBUS_SLAVE_BAUDRATE=7;MODBUS_SLAVE_PARITY=0;"
                                   "MODBUS_SLAVE_IDDEVICE=10;MODBUS_SLAVE_SWAPBYTES=0;SNMP_Contact=;SNMP_Location=;"
                                   "SNMP_MapType=0",
         "1.103"},
        {18, p34964 + kSnmpBlock + ";SNMP_Contact=;SNMP_Location=;SNMP_MapType=1;MODBUS_MASTER_SERIAL=0;"
                                   "MODBUS_MASTER_BAUDRATE=7;MODBUS_MASTER_PARITY=0;MODBUS_MASTER_TIMEOUT=1000;"
                                   "MODBUS_MASTER_CYCLICDELAY=100",
         "1.701"},
        {20, p34964 + "PROFINET_NB_IN=1023;PROFINET_NB_OUT=1023;" + address("SNMP_", "11") +
                 ";SNMP_Name_of_Station=snmpname1;SNMP_Contact=;SNMP_Location=;SNMP_VERSION1=0;SNMP_VERSION2=0;"
                 "SNMP_VERSION3=1;SNMP_VER3_USER=;SNMP_VER3_SECURITY_LEVEL=NoAuth NoPriv;SNMP_VER3_AUTHORITY=;"
                 "SNMP_VER3_AUTHORITY_MODE=MD5;SNMP_VER3_PRIVACY=;SNMP_VER3_PRIVACY_MODE=DES;SNMP_Port=161;"
                 "SNMP_Port_Trap=162",
         "1.200"},
        {21, p34964 + "SNMP_Contact=;SNMP_Location=;" + kSnmpBlock +
                 ";SNMP_MAP=Fixed;PROFINET_NB_OUT=1024;PROFINET_AUTO_CALC_BYTE=0;Working_mode=0;Meter_Baud=0;"
                 "Meter_Par=2;Meter_Req_Delay=100;Meter_NS_Error_Code=0;SNMP_AUX_INT_DIM=0",
         "1.202"},
        {22, p34964 + "PROFINET_NB_IN=512;PROFINET_NB_OUT=1;DMX_TYPE=1", "1.002"},
        {31, p34964 + "PROFINET_NB_IN=1439;PROFINET_NB_OUT=1439;" + address("Ethernet_", "10") +
                 ";Ethernet_TCP_Port=2000;Ethernet_UDP_Port=2000",
         "1.005"},
        {17, p34964 + kSnmpBlock + ";Modbus_TCP_Slave_Port=502;" + address("Modbus_TCP_Slave_", "5") +
                 ";Modbus_TCP_Slave_READ_INPUT_REG=1;SNMP_Contact=;SNMP_Location=;SNMP_MapType=0;"
                 "Modbus_TCP_Slave_SWAPBYTES=0",
         "1.200"},
        {19, p34964 + kSnmpBlock + ";SNMP_Contact=;SNMP_Location=;SNMP_MapType=0;Modbus_TCP_Master_TimeOut=1000;"
                                   "Modbus_TCP_Master_Cyclic=100;" + address("Modbus_TCP_Master_", "5"),
         "1.506"},
        {23, p34964 + kSnmpBlock + ";PROFIBUS_SLAVE_ID_DEV=10;PROFIBUS_SLAVE_BAUDRATE=0;PROFIBUS_SLAVE_NB_IN=244;"
                                   "PROFIBUS_SLAVE_NB_OUT=244",
         "1.000"},
        {24, p2000 + "PROFINET_NB_IN=1439;PROFINET_NB_OUT=1439;CANopen_IDDev=1;CANopen_BAUDRATE=5;"
                     "CANopen_Set_Operational=0;CANopen_Network_Start=0;CANopen_Delay=0;CANopen_SDO_TimeOut=10000;"
                     "CANopen_Sync_Enable=0;CANopen_Sync_Time=1000;CANopen_Triggered_SDO_Enable=0;"
                     "CANopen_Triggered_SDO_Address_Input=0;CANopen_Triggered_SDO_Address_Output=0;"
                     "CANopen_HeartBeat_Time=1000;CANopen_Reset_Data_PROFINET_Fault=0;CANopen_Enable_ID_Baud_ProfiNet=0;"
                     "CANopen_ID_Baud_ProfiNet=0",
         "1.000"},
        {30, p34964 + kSnmpBlock + ";SNMP_Contact=;SNMP_Location=;SNMP_MapType=1;MODBUS_MASTER_SERIAL=0;"
                                   "MODBUS_MASTER_BAUDRATE=7;MODBUS_MASTER_PARITY=0;MODBUS_MASTER_TIMEOUT=1000;"
                                   "MODBUS_MASTER_CYCLICDELAY=100",
         "1.002"},
        {33, p34964 + kSnmpBlock + ";SNMP_Contact=;SNMP_Location=;PROFINET_NB_IN=1439;PROFINET_NB_OUT=1439;"
                                   "CANopen_IDDev=1;CANopen_BAUDRATE=5;CANopen_Set_Operational=0;CANopen_Network_Start=0;"
                                   "CANopen_Delay=0;CANopen_SDO_TimeOut=10000;CANopen_Sync_Enable=0;CANopen_Sync_Time=1000;"
                                   "CANopen_Enable_Restart=0;CANopen_Enable_Reset_Data=0;CANopen_Triggered_SDO_Enable=0;"
                                   "CANopen_Triggered_SDO_Address_Input=0;CANopen_Triggered_SDO_Address_Output=0;"
                                   "CANopen_HeartBeat_Time=1000",
         "1.002"},
        {32, p34964 + kSnmpBlock + ";SNMP_Contact=;SNMP_Location=;J1939_BAUDRATE=5;J1939_TIMEOUT=0;J1939_PEER_TO_PEER=0;"
                                   "J1939_ID=0;J1939_EN_NOT_STANDARD_CANCEL_DATA=0;J1939_NOT_STANDARD_CANCEL_DATA_VALUE=255;"
                                   "J1939_EN_WHEN_PROFINET_OK=0",
         "1.001"},
        {35, p34964 + kSnmpBlock + ";SNMP_Contact=;SNMP_Location=;PROFINET_NB_IN=496;PROFINET_NB_OUT=496;" + address("EtherNetIP_", "10") +
                 ";EtherNetIP_PORT=44818;EtherNetIP_Num_Byte_In=500;EtherNetIP_Num_Byte_Out=496",
         "1.000"},
        {2004, p2000 + "MODBUS_MASTER_NB_IN=512;MODBUS_MASTER_NB_OUT=512;PROFINET_ENABLE_DIAGNOSTIC=0;"
                       "PROFINET_DIAGNOSTIC_ADDRESS=0;PROFINET_ENABLE_MODBUS_POLLS=0;PROFINET_MODBUS_POLLS_ADDRESS=0;"
                       "MODBUS_MASTER_SERIAL=0;MODBUS_MASTER_BAUDRATE=7;MODBUS_MASTER_PARITY=0;MODBUS_MASTER_STOPBITS=0;"
                       "MODBUS_MASTER_TIMEOUT=1000;MODBUS_MASTER_CYCLICDELAY=100;MODBUS_MASTER_ENABLE_POLL=0;"
                       "MODBUS_MASTER_CLEAR_DATA=0;MODBUS_MASTER_ENABLE_MODE=0",
         "1.817"},
    };
}

} // namespace testing_support
