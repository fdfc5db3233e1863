#pragma once
// The Modbus slave products (5, 16, 26, 37): their ParGen.xml keys in the main block.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_806(BuildContext& c);  // also sets SNMP_Map_Type
void readModbusSlave(BuildContext& c);

} // namespace compiler
