#pragma once
// The PROFINET slave beside an SNMP agent (product 20): its ParGen.xml keys in the main block.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_822(BuildContext& c);
void readProfinetSnmp(BuildContext& c);

} // namespace compiler
