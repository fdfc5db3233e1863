/*
 * Builds the one schema of the Modbus TCP master poll file. Both groups start with the IP address
 * and port, which are required like the other attributes given no `absent` text; the swaps, the
 * data format and Force_F16 have defaults.
 */
#include "tables/tcp_set_access.h"

namespace tables::tcp_set_access {

namespace {
const QString kNo = QStringLiteral("N");

// Only the SNMP agent keeps a data format per poll.
Attribute formatSnmp()
{
    return {.name = Format_SNMP, .absent = QStringLiteral("Byte"), .onlyFor = products::ProductSet::of(products::Family::ModbusTcpMaster, products::EthernetSide::SnmpAgent)};
}

Group readGroup()
{
    // With no Enable and two columns for the host, Slave_ID is column 2 here, against 1 in the
    // serial table.
    return {
        .element = "Modbus_Read",
        .attributes = {{.name = IP_Address}, {.name = Port}, {.name = Slave_ID}, {.name = Type}, {.name = Address},
                       {.name = NPoint}, {.name = PollTime}, {.name = MaxError}, {.name = Position}, {.name = Bit},
                       {.name = Swap, .absent = kNo}, {.name = Swap_Word, .absent = kNo}, formatSnmp(),
                       {.name = Mnemonic}},
        .rows = {.fixed = kRows},
    };
}

Group writeGroup()
{
    return {
        .element = "Modbus_Write",
        .attributes = {{.name = IP_Address}, {.name = Port}, {.name = Slave_ID}, {.name = Type}, {.name = Address},
                       {.name = NPoint}, {.name = PollTime}, {.name = OnChange}, {.name = MaxError},
                       {.name = Position}, {.name = Bit}, {.name = Swap, .absent = kNo},
                       {.name = Swap_Word, .absent = kNo}, formatSnmp(), {.name = Force_F16, .absent = kNo},
                       {.name = Mnemonic}},
        .rows = {.fixed = kRows},
    };
}
} // namespace

// Hides the serial table's schema(), which the header's using-directive makes visible here as
// well.
const Schema& schema()
{
    static const Schema s{
        .root = "PROFINET_Master_to_Modbus_TCP_Master",
        .path = &products::ProjectFiles::FileName_ModbusTCPM_SetAccess,
        .groups = {readGroup(), writeGroup()},
    };
    return s;
}

} // namespace tables::tcp_set_access
