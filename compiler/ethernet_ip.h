#pragma once
// The EtherNet/IP family (PROFINET or an SNMP agent beside an EtherNet/IP adapter): its ParGen.xml keys.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_848(BuildContext& c);
void readEtherNetIp(BuildContext& c);

} // namespace compiler
