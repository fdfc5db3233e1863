#pragma once
// The Modbus master family: its ParGen.xml keys in the blocks and its poll table.
#include "compiler/build_context.h"

namespace compiler {

inline constexpr int kModbusPollRecords = 1024;
inline constexpr int kModbusPollRecordSize = 32;

void Read_ParGen_805(BuildContext& c);
// Fills the poll table image and its count at main and second offset 72.
void Read_ModbusM_SetAccess(BuildContext& c);
// Both readers in the order the build runs them.
void readModbusMaster(BuildContext& c);

} // namespace compiler
