#pragma once
// The CANopen family: its ParGen.xml keys in the blocks, the six SDO and PDO tables, the node-guarding
// table and the restart bit map.
#include "compiler/build_context.h"

namespace compiler {

inline constexpr int kCanopenRecordSize = 32;
inline constexpr int kCanopenTablesSize = 57344;
inline constexpr int kNodeGuardRecords = 128;

void Read_ParGen_812(BuildContext& c);
void Read_CANopen_Files(BuildContext& c);
// Both readers in the order the build runs them.
void readCanopen(BuildContext& c);

} // namespace compiler
