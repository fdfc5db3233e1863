/*
 * Builds the parameter blocks of the Modbus, DeviceNet, PROFIBUS, serial and Ethernet products
 * from ParGen.xml, passing a default along with most keys. Each reader loads the file itself and
 * returns early when it is missing, so the block then keeps its earlier content apart from what
 * was set before that check. The functions at the end are the entry points; the PROFIBUS one picks
 * its reader by product, and the Modbus one resets the SNMP map type first and acts on it
 * afterwards.
 */
#include "compiler/slave_blocks.h"

#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/snmp_fields.h"
#include "shell/products.h"

namespace compiler {

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

// This agent always takes its SNMP tables from SNMP_Trap.xml, whatever its SNMP_MapType says.
constexpr int kAlwaysTrapTables = 37;

// For settings a block holds more than once: one call writes every copy, so they cannot drift
// apart.
void putU32(ParameterBlock& b, std::initializer_list<size_t> offsets, uint32_t v)
{
    for (size_t off : offsets) b.u32(off, v);
}
void putU8(ParameterBlock& b, std::initializer_list<size_t> offsets, uint32_t v)
{
    for (size_t off : offsets) b.u8(off, v);
}
} // namespace

void Read_ParGen_806(BuildContext& c)
{
    const bool snmp = shell::isSnmpAgent(c.product);
    // Set before the file check, so this product has type 1 even without ParGen.xml.
    if (c.product == kAlwaysTrapTables) c.SNMP_Map_Type = 1;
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
    m.u8(97, k.text("MODBUS_SLAVE_SERIAL") == QStringLiteral("0") ? 65 : 64);
    // The key is an index into the rate table, 7 by default, and the rate it selects goes to both
    // places.
    putU32(m, {12, 60}, kModbusSlaveBaud.at(k.integer("MODBUS_SLAVE_BAUDRATE", 7)));
    const uint32_t parity = uint32_t(k.integer("MODBUS_SLAVE_PARITY", 0));
    m.u16(18, parity);
    m.u16(66, parity);
    m.u32(24, uint32_t(k.integer("MODBUS_SLAVE_IDDEVICE", 1)));
    if (snmp) {
        if (k.flag("MODBUS_SLAVE_SWAPBYTES")) m.setBits(97, U8, 1u << 3);
        // An agent gets fixed sizes here instead of the NB_IN and NB_OUT keys.
        m.set({{116, U32, 1024}, {120, U32, 1024}, {300, U16, 0}});
        writeSnmpTexts(k, m, nullptr);
        const uint32_t mapType = uint32_t(k.integer("SNMP_MapType", 0));
        // Repeats the exception made at the top, which the value from the file would otherwise
        // overwrite.
        c.SNMP_Map_Type = c.product == kAlwaysTrapTables ? 1 : mapType;
        // Agents end here; the stop bits, input register and byte count keys below are read for
        // the other products only.
        return;
    }
    int32_t stopBits = k.integer("MODBUS_SLAVE_STOPBITS", 0);
    // The setting 1 is stored as 2 stop bits, while 0 and other values pass through unchanged.
    if (stopBits == 1) stopBits = 2;
    putU32(m, {20, 68}, uint32_t(stopBits));
    if (k.flag("MODBUS_SLAVE_READ_INPUT_REG")) m.setBits(58, U16, 1u << 0);
    m.u32(116, uint32_t(k.integer("MODBUS_SLAVE_NB_IN", 512)));
    m.u32(120, uint32_t(k.integer("MODBUS_SLAVE_NB_OUT", 512)));
}

void Read_ParGen_815(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    writeAddresses(m, readAddresses(k));
    writeStationName(k, StationField::Profinet, m, nullptr);
    m.u32(28, uint32_t(k.integer("DNETS_ID_DEV", 10)));
    // An index into the DeviceNet rate table, 2 by default.
    m.u32(0, kDeviceNetBaud.at(k.integer("DNETS_BAUDRATE", 2)));
    m.u32(116, uint32_t(k.integer("DNETS_NB_IN", 455)));
    m.u32(120, uint32_t(k.integer("DNETS_NB_OUT", 455)));
}

void Read_ParGen_809(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& p = c.profibus;
    writeAddresses(p, readAddresses(k));
    p.text(976, 32, stationName(k));
    p.u8(58, uint32_t(k.integer("PROFIBUS_SLAVE_ID_DEV", 0)));
    p.u32(368, uint32_t(k.integer("PROFIBUS_SLAVE_NB_IN", 0)));
    p.u32(372, uint32_t(k.integer("PROFIBUS_SLAVE_NB_OUT", 0)));
    // This can only add 0x40; with the key off, the word keeps what it held.
    if (k.flag("PROFIBUS_SLAVE_RESET_DATA")) p.setBits(80, U32, 1u << 6);
}

void Read_ParGen_803(BuildContext& c)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    // These bytes and the word at 52 are copied before the file check, so both blocks agree on
    // them even without ParGen.xml.
    for (size_t off : {96, 97, 99}) s.u8(off, m.get(off, U8));
    s.u16(52, m.get(52, U16));
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    const Addresses addresses = readAddresses(k);
    writeAddresses(m, addresses);
    writeAddresses(s, addresses);
    writeStationName(k, StationField::Profinet, m, &s);
    const uint32_t nbIn = uint32_t(k.integer("PROFINET_NB_IN", 500));
    const uint32_t nbOut = uint32_t(k.integer("PROFINET_NB_OUT", 500));
    for (ParameterBlock* b : {&m, &s}) {
        b->u32(116, nbIn);
        b->u32(120, nbOut);
    }
    // Selects the serial port: "0" in the settings is the device's port 1.
    const uint32_t serial = k.text("SERIAL_SERIAL") == QStringLiteral("0") ? 9 : 8;
    // Replaces byte 97 in both blocks, including the copy made at the top.
    m.u8(97, serial);
    s.u8(97, serial);
    const uint32_t baud = kSerialLineBaud.at(k.integer("SERIAL_BAUDRATE", 7));
    putU32(m, {12, 60}, baud);
    // The blocks lay out the line settings differently: two copies in the main block, three in the
    // second.
    putU32(s, {400, 412, 416}, baud);
    const uint32_t parity = uint32_t(k.integer("SERIAL_PARITY", 0));
    m.u16(18, parity);
    m.u16(66, parity);
    // One byte per copy here against 16 bits in the main block, hence the mask.
    putU8(s, {424, 427, 428}, parity & 0xFF);
    // A fixed value with no key behind it; nothing matching is written to the main block.
    putU8(s, {430, 433, 434}, 1);
    // The key is a choice, not a count: 1 means 7 bits, and other values mean 8.
    const uint32_t dataBits = k.integer("SERIAL_DATABITS", 0) == 1 ? 7 : 8;
    m.u16(16, dataBits);
    m.u16(64, dataBits);
    putU8(s, {436, 439, 440}, dataBits);
}

void Read_ParGen_271(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    writeAddresses(m, readAddresses(k));
    m.u16(104, 0);
    m.text(80, 16, stationName(k));
    m.u8(129, uint32_t(k.integer("PROFIBUS_SLAVE_ID_DEV", 10)));
    // The device takes the PROFIBUS input size at 120 and the output size at 116.
    m.u32(120, uint32_t(k.integer("PROFIBUS_SLAVE_NB_IN", 244)));
    m.u32(116, uint32_t(k.integer("PROFIBUS_SLAVE_NB_OUT", 244)));
}

void Read_ParGen_846(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& e = c.ethernet;
    writeAddresses(e, readAddresses(k));
    e.text(80, 16, stationName(k));
    // The input size goes to 120 and the output size to 116, the reverse of Read_ParGen_803.
    e.u32(120, uint32_t(k.integer("PROFINET_NB_IN", 1438)));
    e.u32(116, uint32_t(k.integer("PROFINET_NB_OUT", 1438)));
    // A second set of addresses, from the keys with the Ethernet_ prefix; the offset 304 keeps it
    // apart from the set written above.
    writeAddresses(e, readAddresses(k, "Ethernet_", {192, 168, 0, 10}), 304);
    // Both ports default to 10001 without a clash, because TCP and UDP number their ports
    // separately.
    e.u16(54, uint32_t(k.integer("Ethernet_TCP_Port", 10001)));
    e.u16(104, uint32_t(k.integer("Ethernet_UDP_Port", 10001)));
}

void readModbusSlave(BuildContext& c)
{
    // Read_ParGen_806 leaves the type alone when there is no ParGen.xml, except for product 37,
    // and the test after the call depends on it. An agent with type 0 therefore gets 416 and 420
    // cleared.
    c.SNMP_Map_Type = 0;
    Read_ParGen_806(c);
    // SNMP tables of the agents come from SNMP_Trap.xml only with map type 1.
    if (shell::isSnmpAgent(c.product) && c.SNMP_Map_Type != 1) c.main.set({{416, U32, 0}, {420, U32, 0}});
}

void readDeviceNetSlave(BuildContext& c) { Read_ParGen_815(c); }

void readProfibusSlave(BuildContext& c)
{
    // The two readers fill different blocks, so the choice also decides which block carries the
    // settings.
    if (shell::isSnmpAgent(c.product))
        Read_ParGen_271(c);
    else
        Read_ParGen_809(c);
}

void readSerial(BuildContext& c) { Read_ParGen_803(c); }
void readEthernet(BuildContext& c) { Read_ParGen_846(c); }

} // namespace compiler
