#pragma once
// The CAN frame tables (CAN_Rec_Frames.xml, CAN_Send_Frames.xml): the editor's part (columns, checks)
// on the files' schemas in tables/can_frames.h.
#include "editors/table_editor.h"
#include "tables/can_frames.h"

namespace editors::can {

// Grid columns of the receive table.
enum ReceiveColumn { R_N = 0, R_Cob_Id, R_Type, R_Dimension, R_TimeOut, R_Mnemonic };
// Grid columns of the send table; Cob-ID, Type and Dimension lie where the receive table has them.
enum SendColumn { S_N = 0, S_Cob_Id, S_Type, S_Dimension, S_RTR, S_Send_Type, S_Timer_Send, S_Mnemonic };
static_assert(int(S_Cob_Id) == int(R_Cob_Id) && int(S_Type) == int(R_Type) && int(S_Dimension) == int(R_Dimension));
inline constexpr int kFramesTable = tables::can_frames::kFrames;

const FileSpec& receiveFramesFile();
const FileSpec& sendFramesFile();

} // namespace editors::can
