#include "compiler/ethernet.h"

#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"

namespace compiler {

void Read_ParGen_846(BuildContext& c)
{
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& e = c.ethernet;
    writeAddresses(e, readAddresses(k));
    e.text(80, 16, stationName(k));
    e.u32(120, uint32_t(k.integer("PROFINET_NB_IN", 1438)));
    e.u32(116, uint32_t(k.integer("PROFINET_NB_OUT", 1438)));
    writeAddresses(e, readAddresses(k, "Ethernet_", {192, 168, 0, 10}), 304);
    e.u16(54, uint32_t(k.integer("Ethernet_TCP_Port", 10001)));
    e.u16(104, uint32_t(k.integer("Ethernet_UDP_Port", 10001)));
}

void readEthernet(BuildContext& c) { Read_ParGen_846(c); }

} // namespace compiler
