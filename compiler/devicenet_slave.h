#pragma once
// The DeviceNet slave (product 2): its ParGen.xml keys in the main block.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_815(BuildContext& c);
void readDeviceNetSlave(BuildContext& c);

} // namespace compiler
