/*
 * Turns the Modbus master's settings and poll list into block fields and a table of poll records.
 * Most settings go into both the main and the second block, often at different offsets or bits.
 * After the part shared by all products, an SNMP agent and the other products each get a tail of
 * their own. The settings must be read before the polls, because the SNMP map type they leave in
 * the context helps to choose the record format.
 */
#include "compiler/modbus_master.h"

#include "common/bytes.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/poll_record.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/serial_line.h"
#include "compiler/kit/snmp_fields.h"
#include "products/converters.h"
#include "tables/row_reader.h"
#include "tables/set_access.h"

#include <cstring>

namespace compiler {

namespace {
namespace key = tables::pargen::modbus_master;
namespace pn = tables::pargen::profinet;
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

void readModbusMasterTail(BuildContext& c, const ParGenKeys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    setBoth(c, {{116, U32, uint32_t(k.integer(key::NB_IN))},
                {120, U32, uint32_t(k.integer(key::NB_OUT))}});
    if (k.flag(key::ENABLE_POLL)) {
        // The same switch has different places: bit 3 of the word at 58 in the main block, bit 7
        // of the byte at 97 in the second.
        m.setBits(58, U16, 1u << 3);
        s.setBits(97, U8, 1u << 7);
    }
    if (k.flag(key::CLEAR_DATA)) {
        m.setBits(58, U16, 1u << 10);
        // Read_ParGen_805 has already stored the serial port choice in this word. Adding a bit
        // keeps it, and writing the port after this would erase the bit.
        s.setBits(1520, U32, 1u << 5);
    }
    if (k.flag(key::ENABLE_MODE)) {
        m.setBits(98, U8, 1u << 6);
        s.setBits(98, U8, 1u << 6);
    }
    // The device takes these addresses one higher than entered, so that 0 means off.
    if (k.flag(pn::ENABLE_DIAGNOSTIC)) m.u16(300, uint32_t(k.integer(pn::DIAGNOSTIC_ADDRESS) + 1));
    // Copied from the main block whether or not diagnostics are on, so with the switch off both
    // hold the value the main block had before.
    s.u16(384, m.get(300, U16));
    // Unlike the diagnostic address, this one is cleared when its switch is off. An entered
    // address of 0 is stored as 1.
    m.u32(436, k.flag(pn::ENABLE_MODBUS_POLLS) ? uint32_t(k.integer(pn::MODBUS_POLLS_ADDRESS) + 1) : 0);
    s.u32(1696, m.get(436, U32));
}
} // namespace

// Without ParGen.xml the blocks stay untouched and the map type becomes 1, which rules out the
// SNMP record format for the polls.
void Read_ParGen_805(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) {
        c.SNMP_Map_Type = 1;
        return;
    }
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool snmp = products::isSnmpAgent(c.product);

    writeBothAddresses(c, k);
    const uint32_t port = snmp ? 0 : profinetPort(k, key::PORT);
    m.u16(104, port);
    s.u16(104, port);
    writeStationName(k, snmp ? StationField::Agent : StationField::Profinet, m, &s);
    if (snmp) {
        writeSnmpV3(k, m, &s);
        writeSnmpPorts(k, m, &s);
    }

    // Selects the serial port: "0" in the settings is the device's port 1.
    const uint32_t serial = k.text(key::SERIAL) == QStringLiteral("0") ? 1 : 0;
    // Writes the whole fields, so it has to run before the tail adds its bits to the second
    // block's word at 1520.
    m.u8(97, serial);
    s.u32(1520, serial);

    const uint32_t baud = kSerialBaud.at(k.integer(key::BAUDRATE));
    writeLine(LineField::Baud, baud, &m, &s);
    writeLine(LineField::Parity, uint32_t(k.integer(key::PARITY)), &m, &s);
    if (!snmp) {
        int32_t stopBits = k.integer(key::STOPBITS);
        // An entered 1 is sent as 2, and other values pass unchanged. Agents get no stop bits
        // here.
        if (stopBits == 1) stopBits = 2;
        writeLine(LineField::StopBits, uint32_t(stopBits), &m, &s);
    }

    const uint32_t timeout = uint32_t(k.integer(key::TIMEOUT));
    m.u32(32, timeout);
    s.u32(32, timeout);
    const uint32_t delay = uint32_t(k.integer(key::CYCLICDELAY));
    m.u32(36, delay);
    s.u32(36, delay);

    if (snmp)
        readSnmpAgentTail(c, k);
    else
        readModbusMasterTail(c, k);
}

namespace {
namespace sa = tables::set_access;
} // namespace

void Read_ModbusM_SetAccess(BuildContext& c)
{
    const tables::StrictFile file(sa::schema(), c.files, raiseBuildError);
    RecordTable polls(c.tables[Table::ModbusPolls], kModbusPollRecordSize, kModbusPollRecords, file.fileName(),
                      QStringLiteral("polls"));
    // Needs both a product whose map can be chosen and a map type of 0, so Read_ParGen_805 must
    // have run.
    const bool snmpFormat = products::snmpMapType(c.product) == products::SnmpMapType::Chosen && c.SNMP_Map_Type == 0;
    if (file.exists()) {
        // The read group goes first, so its records come before the write group's in the shared
        // table.
        for (const auto& [g, group] : {std::pair{sa::kRead, PollGroup::Read}, {sa::kWrite, PollGroup::Write}}) {
            int number = 0;
            for (pugi::xml_node node : file.group(g).children()) {
                if (node.type() != pugi::node_element) continue;
                // Counts disabled rows too and starts again in each group, so the number is the
                // row's place in its group.
                ++number;
                const pugi::xml_attribute enable = node.attribute(sa::Enable);
                // A row without the attribute is enabled; with it, only the exact text "Y" keeps
                // the row.
                if (enable && std::strcmp(enable.value(), "Y") != 0) continue;
                writePollRecord(polls.next(), PollTable::Serial, group, file.row(g, node, number), snmpFormat);
            }
        }
    }
    // Written even without a file, so that the count matches the table.
    c.main.u32(72, polls.count());
    c.second.u32(72, polls.count());
}

void readModbusMaster(BuildContext& c)
{
    // Clears the type first, so a value already in the context cannot decide the poll format.
    c.SNMP_Map_Type = 0;
    Read_ParGen_805(c);
    Read_ModbusM_SetAccess(c);
}

} // namespace compiler
