#pragma once
// The Ethernet converter (31): its ParGen.xml keys in the Ethernet-model block.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_846(BuildContext& c);
void readEthernet(BuildContext& c);

} // namespace compiler
