#pragma once
// The Modbus TCP families: the master's ParGen.xml keys and poll table, the slave's keys.
#include "compiler/build_context.h"

namespace compiler {

inline constexpr int kModbusTcpPollRecords = 960;
inline constexpr int kModbusTcpPollRecordSize = 32;

void Read_ParGen_818(BuildContext& c);
// Fills the poll table image (always all 960 records) and its count at main and second offset 72.
void Read_ModbusTCPM_SetAccess(BuildContext& c);
void Read_ParGen_821(BuildContext& c);

void readModbusTcpMaster(BuildContext& c);
void readModbusTcpSlave(BuildContext& c);

} // namespace compiler
