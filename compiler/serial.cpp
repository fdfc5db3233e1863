#include "compiler/serial.h"

#include "compiler/kit/baud_rates.h"
#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/serial_line.h"

namespace compiler {

void Read_ParGen_803(BuildContext& c)
{
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    copyPortAndFunctions(c);
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    writeBothAddresses(c, k);
    writeStationName(k, StationField::Profinet, m, &s);
    setBoth(c, {{116, Width::U32, uint32_t(k.integer("PROFINET_NB_IN", 500))},
                {120, Width::U32, uint32_t(k.integer("PROFINET_NB_OUT", 500))}});
    // Selects the serial port: "0" in the settings is the device's port 1.
    const uint32_t serial = k.text("SERIAL_SERIAL") == QStringLiteral("0") ? 9 : 8;
    m.u8(97, serial);
    s.u8(97, serial);
    const uint32_t baud = kSerialLineBaud.at(k.integer("SERIAL_BAUDRATE", 7));
    writeLine(LineField::Baud, baud, &m, &s);
    writeLine(LineField::Parity, uint32_t(k.integer("SERIAL_PARITY", 0)), &m, &s);
    writeLine(LineField::StopBits, 1, nullptr, &s);
    writeLine(LineField::DataBits, k.integer("SERIAL_DATABITS", 0) == 1 ? 7 : 8, &m, &s);
}

void readSerial(BuildContext& c) { Read_ParGen_803(c); }

} // namespace compiler
