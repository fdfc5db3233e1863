#pragma once
// The DeviceNet master (product 1): its node table and byte maps from DNETM_Net.xml and
// DNETM_DefOff.xml, and its ParGen.xml keys in the main block.
#include "compiler/build_context.h"

namespace compiler {

inline constexpr int kDnetmNodes = 64;
inline constexpr int kDnetmNodeSize = 16;
inline constexpr int kDnetmMapEntries = 1536;
// Node table, 1024 zero bytes, input map, output map.
inline constexpr int kDnetmTablesSize = 2 * kDnetmNodes * kDnetmNodeSize + 2 * kDnetmMapEntries * 4;

void Read_DNETM_Files(BuildContext& c);
void Read_ParGen_814(BuildContext& c);
// Both readers in the order the build runs them.
void readDeviceNetMaster(BuildContext& c);

} // namespace compiler
