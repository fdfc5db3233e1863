/*
 * Fills the main and second parameter blocks for the Modbus TCP master and slave families from the
 * ParGen.xml keys, and packs the master's read and write requests into a table of fixed-size
 * records. Both families begin with openParGen for the presets and shared addresses, then branch
 * on whether the product is an SNMP agent. For the master, the keys must be read before the poll
 * table, because the record format depends on the map type they leave in the context.
 */
#include "compiler/modbus_tcp.h"

#include "common/bytes.h"
#include "common/text.h"
#include "compiler/build.h"
#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/poll_record.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/snmp_fields.h"
#include "tables/row_reader.h"
#include "tables/tcp_set_access.h"

namespace compiler {

namespace {
constexpr Width U8 = Width::U8;
constexpr Width U16 = Width::U16;

// The presets of both families, then the file with the converter's own addresses in both blocks.
ParGenKeys openParGen(BuildContext& c)
{
    // Cleared before the file check, so it is 0 even without ParGen.xml; the slave may set bit 0
    // here later.
    c.main.u16(58, 0);
    copyPortAndFunctions(c);
    ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    // The callers test exists() again on the returned keys and stop, so a missing file leaves just
    // the presets made above.
    if (!k.exists()) return k;
    writeBothAddresses(c, k);
    setBoth(c, {{104, U16, 0}});
    return k;
}

// Data bytes at 116 and 120 of both blocks.
void dataSizes(BuildContext& c, const ParGenKeys& k, const ParGenKeys::Key& key116, const ParGenKeys::Key& key120)
{
    setBoth(c, {{116, Width::U32, uint32_t(k.integer(key116))}, {120, Width::U32, uint32_t(k.integer(key120))}});
}
} // namespace

void Read_ParGen_818(BuildContext& c)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool snmp = products::isSnmpAgent(c.product);
    namespace key = tables::pargen::modbus_tcp_master;
    namespace pn = tables::pargen::profinet;
    const ParGenKeys k = openParGen(c);
    if (!k.exists()) return;

    if (snmp) {
        writeStationName(k, StationField::Agent, m, nullptr);
        writeSnmpV3(k, m, nullptr);
        writeSnmpPorts(k, m, &s);
    } else {
        writeStationName(k, StationField::Profinet, m, &s);
    }
    setBoth(c, {{32, Width::U32, uint32_t(k.integer(key::TIMEOUT))},
                {36, Width::U32, uint32_t(k.integer(key::CYCLIC))}});
    if (snmp) {
        // An agent gets fixed sizes, so NB_IN and NB_OUT are not read for it.
        m.set({{116, Width::U32, 1024}, {120, Width::U32, 1024}, {300, U16, 0}});
        writeSnmpTexts(k, m, nullptr);
        c.SNMP_Map_Type = uint32_t(k.integer(tables::pargen::snmp::MAP_TYPE));
    } else {
        dataSizes(c, k, key::NB_IN, key::NB_OUT);
    }
    writeInterface(m, &s, readAddresses(k, tables::pargen::address::MODBUS_TCP_MASTER));
    if (!snmp) {
        // The device takes the address one higher than entered, so that 0 means off.
        if (k.flag(pn::ENABLE_DIAGNOSTIC)) m.u16(300, uint32_t(k.integer(pn::DIAGNOSTIC_ADDRESS) + 1));
        // Copies whatever the main block holds at 300, so with diagnostics off the second block
        // takes over the earlier value there.
        s.u16(384, m.get(300, U16));
    }
}

namespace {
namespace tsa = tables::tcp_set_access;

// a.b.c.d as a x 2^24 + b x 2^16 + c x 2^8 + d; each part trimmed, its low byte the octet.
uint32_t ipValue(const tables::Row& row)
{
    row.require(tsa::IP_Address);
    const QString text = row.text(tsa::IP_Address);
    const QStringView all(text);
    uint32_t value = 0;
    int parts = 0;
    for (qsizetype from = 0; from <= all.size(); ++parts) {
        qsizetype dot = all.indexOf(u'.', from);
        if (dot < 0) dot = all.size();
        const auto octet = common::parseInt(common::trim(all.sliced(from, dot - from)));
        // A fifth part is rejected here, before it could shift the first octet out of the 32 bits;
        // too few parts are caught after the loop.
        if (!octet || parts == 4) row.reject(tsa::IP_Address, "is not an IPv4 address");
        value = value << 8 | (uint32_t(*octet) & 0xFF);
        from = dot + 1;
    }
    if (parts != 4) row.reject(tsa::IP_Address, "is not an IPv4 address");
    return value;
}

void putTcpRecord(std::span<uint8_t> rec, PollGroup g, const tables::Row& row, bool snmpFormat)
{
    writePollRecord(rec, PollTable::Tcp, g, row, snmpFormat);
    // A row without a numeric port takes 502, the registered Modbus TCP port.
    common::putU16(rec, 14, uint32_t(row.number(tsa::Port).value_or(502)));
    common::putU32(rec, 16, ipValue(row));
}
} // namespace

void Read_ModbusTCPM_SetAccess(BuildContext& c)
{
    const tables::StrictFile file(tsa::schema(), c.files, raiseBuildError);
    QByteArray& image = c.tables[Table::ModbusTcpPolls];
    RecordTable polls(image, kModbusTcpPollRecordSize, kModbusTcpPollRecords, file.fileName(), QStringLiteral("polls"));
    // Needs the map type that Read_ParGen_818 has stored; with a type other than 0 an agent uses
    // the same record format as the other products.
    const bool snmpFormat = products::isSnmpAgent(c.product) && c.SNMP_Map_Type == 0;
    if (file.exists()) {
        // Read rows are packed before write rows, whatever the order of the two groups in the
        // file.
        for (const auto& [g, group] : {std::pair{tsa::kRead, PollGroup::Read}, {tsa::kWrite, PollGroup::Write}}) {
            // Counts elements only and restarts in each group, so a row's number is its place
            // within its own group.
            int number = 0;
            for (pugi::xml_node node : file.group(g).children()) {
                if (node.type() != pugi::node_element) continue;
                putTcpRecord(polls.next(), group, file.row(g, node, ++number), snmpFormat);
            }
        }
    }
    // The number of records taken from the file, not the 960 that the padding below brings the
    // image to.
    c.main.u32(72, polls.count());
    c.second.u32(72, polls.count());
    // The device reads the whole table, used or not.
    image.resize(kModbusTcpPollRecords * kModbusTcpPollRecordSize, '\0');
}

void Read_ParGen_821(BuildContext& c)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool snmp = products::isSnmpAgent(c.product);
    namespace key = tables::pargen::modbus_tcp_slave;
    const ParGenKeys k = openParGen(c);
    if (!k.exists()) return;

    if (snmp) {
        writeStationName(k, StationField::Agent, m, nullptr);
        // writeStationName is given no second block for an agent, so the name is put there
        // directly.
        s.text(80, 16, stationName(k));
        writeSnmpV3(k, m, &s);
        writeSnmpPorts(k, m, &s);
        readSnmpAgentTail(c, k);
    } else {
        writeStationName(k, StationField::Profinet, m, &s);
        dataSizes(c, k, key::NB_IN, key::NB_OUT);
    }
    writeInterface(m, &s, readAddresses(k, tables::pargen::address::MODBUS_TCP_SLAVE));
    setBoth(c, {{54, U16, uint32_t(k.integer(key::PORT))}});
    // This bit and bit 0 of main offset 58 work as opposites: holding registers keep it set, and
    // READ_INPUT_REG clears it and sets the other.
    s.setBits(97, U8, 1u << 6);
    if (k.flag(key::READ_INPUT_REG)) {
        m.setBits(58, U16, 1u);
        // Masks out 0x40 and writes the rest back, so 0x49 becomes 0x09.
        s.u8(97, s.get(97, U8) & ~(1u << 6));
    }
    if (snmp && k.flag(key::SWAPBYTES)) {
        m.setBits(97, U8, 1u << 3);
        s.setBits(97, U8, 1u << 3);
    }
}

void readModbusTcpMaster(BuildContext& c)
{
    // Read_ParGen_818 sets the type just for an agent that has a ParGen.xml, and the table reader
    // tests it in either case.
    c.SNMP_Map_Type = 0;
    Read_ParGen_818(c);
    Read_ModbusTCPM_SetAccess(c);
}

void readModbusTcpSlave(BuildContext& c)
{
    // Reset before the keys are read, so without ParGen.xml the type stays 0.
    c.SNMP_Map_Type = 0;
    Read_ParGen_821(c);
}

} // namespace compiler
