/*
 * Writes the serial converters' addresses, station name, data sizes and line settings from
 * ParGen.xml into both blocks. The copy from copyPortAndFunctions comes before the file check, so
 * it is made even without the file.
 */
#include "compiler/serial.h"

#include "compiler/kit/baud_rates.h"
#include "compiler/kit/block_pair.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/serial_line.h"

namespace compiler {

void Read_ParGen_803(BuildContext& c)
{
    namespace key = tables::pargen::serial;
    ParameterBlock& m = c.main;
    ParameterBlock& s = c.second;
    copyPortAndFunctions(c);
    const ParGenKeys k = ParGenKeys::load(c.files.FileName_ParGen);
    if (!k.exists()) return;
    writeBothAddresses(c, k);
    writeStationName(k, StationField::Profinet, m, &s);
    setBoth(c, {{116, Width::U32, uint32_t(k.integer(key::NB_IN))},
                {120, Width::U32, uint32_t(k.integer(key::NB_OUT))}});
    // Selects the serial port: "0" in the settings is the device's port 1.
    const uint32_t serial = k.text(key::SERIAL) == QStringLiteral("0") ? 9 : 8;
    m.u8(97, serial);
    s.u8(97, serial);
    // The key is an index into the rate table, not the rate itself.
    const uint32_t baud = kSerialLineBaud.at(k.integer(key::BAUDRATE));
    writeLine(LineField::Baud, baud, &m, &s);
    writeLine(LineField::Parity, uint32_t(k.integer(key::PARITY)), &m, &s);
    // Fixed at 1 with no key behind it, and written to the second block only.
    writeLine(LineField::StopBits, 1, nullptr, &s);
    // The key is a choice, not a count: 1 means 7 bits, and other values mean 8.
    writeLine(LineField::DataBits, k.integer(key::DATABITS) == 1 ? 7 : 8, &m, &s);
}

void readSerial(BuildContext& c) { Read_ParGen_803(c); }

} // namespace compiler
