/*
 * Fills the main block for the DeviceNet slave from ParGen.xml alone, with no tables to build.
 */
#include "compiler/devicenet_slave.h"

#include "compiler/kit/baud_rates.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"

namespace compiler {

void Read_ParGen_815(BuildContext& c)
{
    namespace key = tables::pargen::devicenet_slave;
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    // Without the file the block keeps what it held before; no defaults are set here, unlike in
    // the master's reader.
    if (!k.exists()) return;
    ParameterBlock& m = c.main;
    writeAddresses(m, readAddresses(k));
    writeStationName(k, StationField::Profinet, m, nullptr);
    m.u32(28, uint32_t(k.integer(key::ID_DEV)));
    m.u32(0, kDeviceNetBaud.at(k.integer(key::BAUDRATE)));
    m.u32(116, uint32_t(k.integer(key::NB_IN)));
    m.u32(120, uint32_t(k.integer(key::NB_OUT)));
}

void readDeviceNetSlave(BuildContext& c) { Read_ParGen_815(c); }

} // namespace compiler
