#include "compiler/modbus_master.h"

#include "common/bytes.h"
#include "compiler/build.h"
#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/snmp_fields.h"
#include "shell/converters.h"
#include "tables/row_reader.h"
#include "tables/set_access.h"

#include <cstring>

namespace compiler {

using shell::Data_Type_Code;

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;
constexpr Width U32 = Width::U32;

void readSnmpAgentTail(BuildContext& c, const ParGenKeys& k)
{
    c.main.set({{116, U32, 1024}, {120, U32, 1024}, {300, U16, 0}});
    c.second.set({{116, U32, 1024}, {120, U32, 1024}, {384, U16, 0}});
    writeSnmpTexts(k, c.main, &c.second);
    c.SNMP_Map_Type = shell::snmpMapType(c.product) == shell::SnmpMapType::Chosen ? uint32_t(k.integer("SNMP_MapType", 0)) : 1u;
}

void readModbusMasterTail(BuildContext& c, const ParGenKeys& k)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const uint32_t nbIn = uint32_t(k.integer("MODBUS_MASTER_NB_IN", 512));
    const uint32_t nbOut = uint32_t(k.integer("MODBUS_MASTER_NB_OUT", 512));
    m.u32(116, nbIn);
    s.u32(116, nbIn);
    m.u32(120, nbOut);
    s.u32(120, nbOut);
    if (k.flag("MODBUS_MASTER_ENABLE_POLL")) {
        m.setBits(58, U16, 1u << 3);
        s.setBits(97, U8, 1u << 7);
    }
    if (k.flag("MODBUS_MASTER_CLEAR_DATA")) {
        m.setBits(58, U16, 1u << 10);
        s.setBits(1520, U32, 1u << 5);
    }
    if (k.flag("MODBUS_MASTER_ENABLE_MODE")) {
        m.setBits(98, U8, 1u << 6);
        s.setBits(98, U8, 1u << 6);
    }
    // The device takes these addresses one higher than entered, so that 0 means off.
    if (k.flag("PROFINET_ENABLE_DIAGNOSTIC")) m.u16(300, uint32_t(k.integer("PROFINET_DIAGNOSTIC_ADDRESS", -1) + 1));
    s.u16(384, m.get(300, U16));
    m.u32(436, k.flag("PROFINET_ENABLE_MODBUS_POLLS") ? uint32_t(k.integer("PROFINET_MODBUS_POLLS_ADDRESS", -1) + 1) : 0);
    s.u32(1696, m.get(436, U32));
}
} // namespace

void Read_ParGen_805(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) {
        c.SNMP_Map_Type = 1;
        return;
    }
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool snmp = shell::isSnmpAgent(c.product);

    const Addresses addresses = readAddresses(k);
    writeAddresses(m, addresses);
    writeAddresses(s, addresses);
    const uint32_t port = snmp ? 0 : profinetPort(k, 10001);
    m.u16(104, port);
    s.u16(104, port);
    writeStationName(k, snmp ? StationField::Agent : StationField::Profinet, m, &s);
    if (snmp) {
        writeSnmpV3(k, m, &s);
        writeSnmpPorts(k, m, &s);
    }
    s.u32(1452, m.get(432, U32));

    // Selects the serial port: "0" in the settings is the device's port 1.
    const uint32_t serial = k.text("MODBUS_MASTER_SERIAL") == QStringLiteral("0") ? 1 : 0;
    m.u8(97, serial);
    s.u32(1520, serial);

    const uint32_t baud = kSerialBaud.at(k.integer("MODBUS_MASTER_BAUDRATE", 7));
    for (size_t off : {12, 60}) m.u32(off, baud);
    for (size_t off : {400, 412, 416}) s.u32(off, baud);

    const uint32_t parity = uint32_t(k.integer("MODBUS_MASTER_PARITY", 0));
    m.u16(18, parity);
    m.u16(66, parity);
    for (size_t off : {424, 427, 428}) s.u8(off, parity);

    if (!snmp) {
        int32_t stopBits = k.integer("MODBUS_MASTER_STOPBITS", 0);
        if (stopBits == 1) stopBits = 2;
        m.u32(20, uint32_t(stopBits));
        m.u32(68, uint32_t(stopBits));
        for (size_t off : {430, 433, 434}) s.u8(off, uint32_t(stopBits));
    }

    const uint32_t timeout = uint32_t(k.integer("MODBUS_MASTER_TIMEOUT", 1000));
    m.u32(32, timeout);
    s.u32(32, timeout);
    const uint32_t delay = uint32_t(k.integer("MODBUS_MASTER_CYCLICDELAY", 100));
    m.u32(36, delay);
    s.u32(36, delay);

    if (snmp)
        readSnmpAgentTail(c, k);
    else
        readModbusMasterTail(c, k);
}

namespace {
namespace sa = tables::set_access;
using tables::Row;

enum class Group { Read, Write };

// Function code from the row's type; the write functions also depend on the number of points.
uint8_t functionCode(Group g, const Row& row, int32_t points)
{
    row.require(sa::Type);
    if (g == Group::Read) {
        if (row.choiceIs(sa::Type, "COIL STATUS")) return 1;
        if (row.choiceIs(sa::Type, "INPUT STATUS")) return 2;
        if (row.choiceIs(sa::Type, "HOLDING REGISTER")) return 3;
        return 4;
    }
    if (row.choiceIs(sa::Type, "COIL STATUS")) return points == 1 ? 5 : 15;
    return points == 1 ? 6 : 16;
}

bool bitFunction(uint8_t f)
{
    return f == 1 || f == 2 || f == 5 || f == 15;
}

void putRecord(std::span<uint8_t> rec, Group g, const Row& row, int product, uint32_t snmpMapType)
{
    const int32_t points = row.required(sa::NPoint);
    common::putU8(rec, 8, uint32_t(row.required(sa::Slave_ID)));
    common::putU16(rec, 10, uint32_t(row.required(sa::Address)));
    common::putU16(rec, 12, uint32_t(points));
    uint8_t function = functionCode(g, row, points);
    common::putU32(rec, 4, uint32_t(row.required(sa::PollTime)));
    common::putU32(rec, 24, uint32_t(row.required(sa::MaxError)));
    common::putU16(rec, 0, uint32_t(row.required(sa::Position)));
    if (bitFunction(function)) {
        common::putU16(rec, 2, uint32_t(row.required(sa::Bit)));
        common::putU8(rec, 30, uint32_t((points + 7) / 8));
    } else {
        common::putU8(rec, 30, uint32_t(2 * points));
    }
    uint8_t flags = 0;
    if (g == Group::Write && row.requiredChoiceIs(sa::OnChange, "Y")) flags |= 1;
    if (row.equals(sa::Swap, "Y")) flags |= 1 << 2;
    if (row.equals(sa::Swap_Word, "Y")) flags |= 1 << 3;
    common::putU8(rec, 31, flags);
    if (shell::snmpMapType(product) == shell::SnmpMapType::Chosen && snmpMapType == 0) common::putU8(rec, 28, uint32_t(Data_Type_Code(row.text(sa::Format_SNMP))));
    if (g == Group::Write && row.upperIs(sa::Force_F16, "Y")) {
        if (function == 5) function = 15;
        if (function == 6) function = 16;
    }
    common::putU8(rec, 9, function);
}
} // namespace

void Read_ModbusM_SetAccess(BuildContext& c)
{
    const tables::StrictFile file(sa::schema(), c.files, raiseBuildError);
    RecordTable polls(c.tables[Table::ModbusPolls], kModbusPollRecordSize, kModbusPollRecords, file.fileName(),
                      QStringLiteral("polls"));
    if (file.exists()) {
        for (const auto& [g, group] : {std::pair{sa::kRead, Group::Read}, {sa::kWrite, Group::Write}}) {
            int number = 0;
            for (pugi::xml_node node : file.group(g).children()) {
                if (node.type() != pugi::node_element) continue;
                ++number;
                const pugi::xml_attribute enable = node.attribute(sa::Enable);
                if (enable && std::strcmp(enable.value(), "Y") != 0) continue;
                putRecord(polls.next(), group, file.row(g, node, number), c.product, c.SNMP_Map_Type);
            }
        }
    }
    c.main.u32(72, polls.count());
    c.second.u32(72, polls.count());
}

void readModbusMaster(BuildContext& c)
{
    c.SNMP_Map_Type = 0;
    Read_ParGen_805(c);
    Read_ModbusM_SetAccess(c);
}

} // namespace compiler
