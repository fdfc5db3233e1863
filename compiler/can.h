#pragma once
// The CAN family: its ParGen.xml keys in the blocks and the CAN frame table (receive frames, then send
// frames, with their byte maps).
#include "compiler/build_context.h"

namespace compiler {

inline constexpr int kCanFrameRecords = 1024;
inline constexpr int kCanFrameRecordSize = 32;

void Read_ParGen_811(BuildContext& c);
// Fills the frame table image and its count at main and second offset 112.
void Read_CAN_Frames(BuildContext& c);
// Both readers in the order the build runs them.
void readCan(BuildContext& c);

} // namespace compiler
