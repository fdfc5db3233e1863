#pragma once
// The DMX family: its ParGen.xml keys in the second block and the 512 channel defaults.
#include "compiler/build_context.h"

namespace compiler {

inline constexpr int kDmxChannels = 512;

void Read_ParGen_824(BuildContext& c);
// The 512-byte table: byte i from the root's child i of DMX_Default_Values.xml, the rest 0.
void Read_DMX_Default_Values(BuildContext& c);
void readDmx(BuildContext& c);

} // namespace compiler
