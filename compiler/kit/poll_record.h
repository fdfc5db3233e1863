#pragma once
// The 32-byte Modbus poll record that the serial and the TCP master tables share. Bytes 14..23 are
// the caller's (zero in the serial table, the slave's port and address in the TCP table).
#include "tables/row_reader.h"

#include <cstdint>
#include <span>

namespace compiler {

enum class PollGroup { Read, Write };

// The serial table reads an unknown type as registers and takes a bit only on the bit functions; the
// TCP table gives an unknown type function 0, takes a bit on every row and compares the type and
// OnChange untrimmed.
enum class PollTable { Serial, Tcp };

// Position, bit, poll time, slave, function, address, points, max errors, data type, byte count and
// flags from a poll row. `snmpFormat`: the row's Format_SNMP goes to offset 28.
void writePollRecord(std::span<uint8_t> rec, PollTable t, PollGroup g, const tables::Row& row, bool snmpFormat);

} // namespace compiler
