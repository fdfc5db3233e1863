/*
 * Copies the PROFIBUS slave keys from ParGen.xml into one parameter block: the main block for an
 * SNMP agent, the PROFIBUS block otherwise, at different offsets. readProfibusSlave picks the
 * reader by product, and without the file neither block is touched.
 */
#include "compiler/profibus_slave.h"

#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "products/products.h"

namespace compiler {

namespace {
constexpr Width U32 = Width::U32;
} // namespace

void Read_ParGen_809(BuildContext& c)
{
    namespace key = tables::pargen::profibus_slave;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& p = c.profibus;
    writeAddresses(p, readAddresses(k));
    p.text(976, 32, stationName(k));
    // The three onProfinet keys are separate from the ones Read_ParGen_271 reads for the same
    // settings.
    p.u8(58, uint32_t(k.integer(key::onProfinet::ID_DEV)));
    p.u32(368, uint32_t(k.integer(key::onProfinet::NB_IN)));
    p.u32(372, uint32_t(k.integer(key::onProfinet::NB_OUT)));
    // This can only add 0x40; with the key off, the word keeps what it held.
    if (k.flag(key::RESET_DATA)) p.setBits(80, U32, 1u << 6);
}

void Read_ParGen_271(BuildContext& c)
{
    namespace key = tables::pargen::profibus_slave;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    writeAddresses(m, readAddresses(k));
    m.u16(104, 0);
    m.text(80, 16, stationName(k));
    m.u8(129, uint32_t(k.integer(key::ID_DEV)));
    // The device takes the PROFIBUS input size at 120 and the output size at 116.
    m.u32(120, uint32_t(k.integer(key::NB_IN)));
    m.u32(116, uint32_t(k.integer(key::NB_OUT)));
}

void readProfibusSlave(BuildContext& c)
{
    if (products::isSnmpAgent(c.product))
        Read_ParGen_271(c);
    else
        Read_ParGen_809(c);
}

} // namespace compiler
