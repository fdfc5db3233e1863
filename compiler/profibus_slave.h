#pragma once
// The PROFIBUS slaves: product 3 in its PROFIBUS block, product 23 (with SNMP agent) in the main block.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_809(BuildContext& c);
void Read_ParGen_271(BuildContext& c);
void readProfibusSlave(BuildContext& c);

} // namespace compiler
