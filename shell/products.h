#pragma once
// The product table: one row per product index. A new product is a row here, not a new branch.
#include <QString>
#include <span>

namespace shell {

enum class Family {
    CAN,
    DeviceNetMaster,
    DeviceNetSlave,
    ProfibusSlave,
    ModbusMaster,
    ModbusSlave,
    J1939,
    Nmea2000,
    CANopen,
    Serial,
    MBus,
    ModbusTcpMaster,
    ModbusTcpSlave,
    EtherNetIP,
    SnmpAgent,  // the PROFINET slave beside an SNMP agent (product 20)
    DMX,
    Ethernet,
};

struct ProductRow {
    int index;
    Family family;
    bool snmpAgent;  // the Ethernet side is an SNMP agent rather than a PROFINET device
    const char* familyName;
    const char* SW_Code;
    const char* SW_Desc;
    const char* SW_Version;
    const char* Device_Code;
    const char* Document_Code;
};

std::span<const ProductRow> productTable();
// The row of a product index; nullptr for an index that is not in the table.
const ProductRow* findProduct(int productIndex);
// The row of a product index that must exist (throws std::invalid_argument otherwise).
const ProductRow& product(int productIndex);
bool isSnmpAgent(int productIndex);

} // namespace shell
