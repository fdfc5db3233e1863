#include "compiler/profibus_slave.h"

#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "shell/products.h"

namespace compiler {

namespace {
constexpr Width U32 = Width::U32;
} // namespace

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
    if (k.flag("PROFIBUS_SLAVE_RESET_DATA")) p.setBits(80, U32, 1u << 6);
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

void readProfibusSlave(BuildContext& c)
{
    if (shell::isSnmpAgent(c.product))
        Read_ParGen_271(c);
    else
        Read_ParGen_809(c);
}

} // namespace compiler
