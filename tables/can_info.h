#pragma once
// The CAN byte maps: CAN_Rec_Info.xml (root "Receive_Frames_Info") and CAN_Send_Info.xml (root
// "Send_Frames_Info"), one row per frame of the frame file, by position, directly under the root.
// B1..B8 give the process-data byte of each CAN data byte; 65535 maps none.
#include "tables/schema.h"

#include <array>

namespace tables::can_info {

inline constexpr int kRows = 0;  // the only group, the root itself
inline constexpr int kBytes = 8;
inline constexpr uint16_t kNone = 0xFFFF;

// B1 .. B8, for CAN data bytes 1 .. 8.
inline constexpr std::array<const char*, kBytes> B = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"};

const Schema& receiveSchema();
const Schema& sendSchema();

} // namespace tables::can_info
