/*
 * Fills the main block with the Modbus slave's settings from ParGen.xml and leaves the second
 * block alone. An SNMP agent takes fixed data sizes and a map type, and the other products take
 * stop bits and sizes from the file. The map type left in the context then decides whether the
 * SNMP table counts are cleared.
 */
#include "compiler/modbus_slave.h"

#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/serial_line.h"
#include "compiler/kit/snmp_fields.h"
#include "products/products.h"

namespace compiler {

namespace {
namespace key = tables::pargen::modbus_slave;
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;
} // namespace

void Read_ParGen_806(BuildContext& c)
{
    const bool snmp = products::isSnmpAgent(c.product);
    const bool tablesAlways = products::takesSnmpTablesAlways(c.product);
    // Set before the file is looked for, so that it also holds without ParGen.xml.
    if (tablesAlways) c.SNMP_Map_Type = 1;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    writeAddresses(m, readAddresses(k));
    writeStationName(k, snmp ? StationField::Agent : StationField::Profinet, m, nullptr);
    if (snmp) {
        writeSnmpV3(k, m, nullptr);
        writeSnmpPorts(k, m, nullptr);
    }
    // Selects the serial port: "0" in the settings is the device's port 1.
    m.u8(97, k.text(key::SERIAL) == QStringLiteral("0") ? 65 : 64);
    writeLine(LineField::Baud, kModbusSlaveBaud.at(k.integer(key::BAUDRATE)), &m, nullptr);
    writeLine(LineField::Parity, uint32_t(k.integer(key::PARITY)), &m, nullptr);
    m.u32(24, uint32_t(k.integer(key::IDDEVICE)));
    if (snmp) {
        // Must follow the write to byte 97, which replaces the whole byte: 65 becomes 73 with the
        // swap bit.
        if (k.flag(key::SWAPBYTES)) m.setBits(97, U8, 1u << 3);
        m.set({{116, U32, 1024}, {120, U32, 1024}, {300, U16, 0}});
        writeSnmpTexts(k, m, nullptr);
        const uint32_t mapType = uint32_t(k.integer(tables::pargen::snmp::MAP_TYPE));
        // Products that take the tables always keep type 1, whatever the file says.
        c.SNMP_Map_Type = tablesAlways ? 1 : mapType;
        return;
    }
    int32_t stopBits = k.integer(key::STOPBITS);
    // An entered 1 is stored as 2; other values are kept.
    if (stopBits == 1) stopBits = 2;
    writeLine(LineField::StopBits, uint32_t(stopBits), &m, nullptr);
    if (k.flag(key::READ_INPUT_REG)) m.setBits(58, U16, 1u << 0);
    m.u32(116, uint32_t(k.integer(key::NB_IN)));
    m.u32(120, uint32_t(k.integer(key::NB_OUT)));
}

void readModbusSlave(BuildContext& c)
{
    // For an agent without ParGen.xml the type stays 0 unless its product takes the tables always,
    // and the counts are then cleared below.
    c.SNMP_Map_Type = 0;
    Read_ParGen_806(c);
    // SNMP tables of the agents come from SNMP_Trap.xml only with map type 1.
    if (products::isSnmpAgent(c.product) && c.SNMP_Map_Type != 1) c.main.set({{416, U32, 0}, {420, U32, 0}});
}

} // namespace compiler
