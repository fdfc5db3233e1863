/*
 * Builds the one schema of the serial Modbus master poll file from a read and a write group. An
 * attribute with an `absent` text may be missing from a row; one without it is required.
 */
#include "tables/set_access.h"

namespace tables::set_access {

namespace {
// Copied into the groups when schema() first runs, so that call must come after this file's
// constants are initialised.
const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");

// Only the SNMP agents' polls carry a data format.
Attribute formatSnmp() { return {.name = Format_SNMP, .absent = QStringLiteral("Byte"), .onlyFor = products::ProductSet::of(products::Family::ModbusMaster, products::EthernetSide::SnmpAgent)}; }

Group readGroup()
{
    return {
        .element = "Modbus_Read",
        .attributes = {{.name = Enable, .absent = kYes}, {.name = Slave_ID}, {.name = Type}, {.name = Address},
                       {.name = NPoint}, {.name = PollTime}, {.name = MaxError}, {.name = Position},
                       {.name = Bit}, {.name = Swap, .absent = kNo}, {.name = Swap_Word, .absent = kNo},
                       formatSnmp(), {.name = Mnemonic}},
        .rows = {.fixed = 512},
    };
}

Group writeGroup()
{
    // OnChange stands before MaxError, so from there the columns shift: Position is column 7 in
    // the read group and 8 here.
    return {
        .element = "Modbus_Write",
        .attributes = {{.name = Enable, .absent = kYes}, {.name = Slave_ID}, {.name = Type}, {.name = Address},
                       {.name = NPoint}, {.name = PollTime}, {.name = OnChange}, {.name = MaxError},
                       {.name = Position}, {.name = Bit}, {.name = Swap, .absent = kNo},
                       {.name = Swap_Word, .absent = kNo}, formatSnmp(), {.name = Force_F16, .absent = kNo},
                       {.name = Mnemonic}},
        .rows = {.fixed = 512},
    };
}
} // namespace

const Schema& schema()
{
    // The groups' order must match kRead and kWrite, which index it.
    static const Schema s{
        .root = "EtherNetIP_to_Modbus",
        .path = &products::ProjectFiles::FileName_ModbusM_SetAccess,
        .groups = {readGroup(), writeGroup()},
    };
    return s;
}

} // namespace tables::set_access
