/*
 * Fills the main and second blocks from ParGen.xml, with one product test choosing between the
 * PROFINET and the SNMP agent form of the station name and byte counts.
 */
#include "compiler/ethernet_ip.h"

#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/snmp_fields.h"

namespace compiler {

void Read_ParGen_848(BuildContext& c)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    const bool snmp = products::isSnmpAgent(c.product);
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    // Returns before the first write, so without the file both blocks stay as they were.
    if (!k.exists()) return;

    writeBothAddresses(c, k);
    m.u16(104, 0);
    if (snmp) {
        // For an agent the name is written here to the second block alone.
        s.text(1396, 16, stationName(k));
        writeSnmpTexts(k, m, &s);
        writeSnmpV3(k, m, &s);
        writeSnmpPorts(k, m, &s);
    } else {
        writeStationName(k, StationField::Profinet, m, &s);
    }
    // Input bytes at 120, output bytes at 116.
    namespace key = tables::pargen::ethernet_ip;
    const uint32_t nbIn = uint32_t(k.integer(snmp ? key::NUM_BYTE_IN : key::NB_IN));
    const uint32_t nbOut = uint32_t(k.integer(snmp ? key::NUM_BYTE_OUT : key::NB_OUT));
    writeInterface(m, &s, readAddresses(k, tables::pargen::address::ETHERNET_IP));
    // Written through one call so that the two blocks hold the same counts.
    setBoth(c, {{120, Width::U32, nbIn}, {116, Width::U32, nbOut}});
}

void readEtherNetIp(BuildContext& c)
{
    Read_ParGen_848(c);
}

} // namespace compiler
