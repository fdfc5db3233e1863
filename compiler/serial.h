#pragma once
// The serial converters (9, 36): their ParGen.xml keys in the main and second blocks.
#include "compiler/build_context.h"

namespace compiler {

void Read_ParGen_803(BuildContext& c);
void readSerial(BuildContext& c);

} // namespace compiler
