/*
 * Fills the Ethernet-model block from ParGen.xml and leaves it untouched when that file is absent.
 */
#include "compiler/ethernet.h"

#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"

namespace compiler {

void Read_ParGen_846(BuildContext& c)
{
    namespace key = tables::pargen::ethernet;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& e = c.ethernet;
    writeAddresses(e, readAddresses(k));
    e.text(80, 16, stationName(k));
    // Inputs go to 120 and outputs to 116.
    e.u32(120, uint32_t(k.integer(key::NB_IN)));
    e.u32(116, uint32_t(k.integer(key::NB_OUT)));
    // A second address set, read through the ETHERNET keys; the 304 keeps it apart from the first.
    writeAddresses(e, readAddresses(k, tables::pargen::address::ETHERNET), 304);
    e.u16(54, uint32_t(k.integer(key::TCP_PORT)));
    e.u16(104, uint32_t(k.integer(key::UDP_PORT)));
}

void readEthernet(BuildContext& c) { Read_ParGen_846(c); }

} // namespace compiler
