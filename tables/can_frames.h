#pragma once
// The CAN frame tables: CAN_Rec_Frames.xml (root "PROFINET_to_Receive_CAN", group "Receive_Frames")
// and CAN_Send_Frames.xml (root "PROFINET_to_Send_CAN", group "Send_Frames"), rows "row".
#include "tables/schema.h"

namespace tables::can_frames {

inline constexpr int kFrames = 0;  // the only group of either file
inline constexpr int kRows = 500;

// Attribute names, for every reader of the files.
inline constexpr const char* Cob_Id = "Cob_Id";
inline constexpr const char* Type = "Type";
inline constexpr const char* Dimension = "Dimension";
inline constexpr const char* TimeOut = "TimeOut";        // receive frames only
inline constexpr const char* RTR = "RTR";                // send frames only
inline constexpr const char* Send_Type = "Send_Type";    // send frames only
inline constexpr const char* Timer_Send = "Timer_Send";  // send frames only
inline constexpr const char* Mnemonic = "Mnemonic";

// The Type item of a 29-bit identifier, as the list writes it.
inline constexpr const char* kExtendedType = "2.0B (29 bits)";

const Schema& receiveSchema();
const Schema& sendSchema();

} // namespace tables::can_frames
