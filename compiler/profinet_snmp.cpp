/*
 * Fills the main block for a PROFINET device with an SNMP agent from ParGen.xml, with a second set
 * of addresses for the SNMP interface.
 */
#include "compiler/profinet_snmp.h"

#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/snmp_fields.h"

namespace compiler {

void Read_ParGen_822(BuildContext& c)
{
    ParameterBlock& m = c.main;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;

    writeAddresses(m, readAddresses(k));
    m.u16(104, 0);
    writeStationName(k, StationField::Profinet, m, nullptr);
    writeInterface(m, nullptr, readAddresses(k, tables::pargen::address::SNMP));
    m.text(440, 16, k.textOr(tables::pargen::profinet_snmp::NAME_OF_STATION));
    writeSnmpTexts(k, m, nullptr);
    writeSnmpV3(k, m, nullptr);
    writeSnmpPorts(k, m, nullptr);
    // The device's data areas are fixed; the byte-count keys do not reach it.
    m.u32(116, 1024);
    m.u32(120, 1024);
}

void readProfinetSnmp(BuildContext& c)
{
    // Read_ParGen_822 does not change the type, so it is 0 for this product with or without
    // ParGen.xml.
    c.SNMP_Map_Type = 0;
    Read_ParGen_822(c);
}

} // namespace compiler
