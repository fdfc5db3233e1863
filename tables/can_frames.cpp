/*
 * Describes the two CAN frame files as data: the root element, the ProjectFiles member holding the
 * path, and one group of rows with its attributes.
 */
#include "tables/can_frames.h"

namespace tables::can_frames {

const Schema& receiveSchema()
{
    // Built on the first call and then shared, so the returned reference stays valid after the
    // call.
    static const Schema s{
        .root = "PROFINET_to_Receive_CAN",
        .path = &products::ProjectFiles::FileName_CAN_Rec_Frames,
        .groups = {{
            .element = "Receive_Frames",
            .attributes = {{.name = Cob_Id}, {.name = Type}, {.name = Dimension}, {.name = TimeOut}, {.name = Mnemonic}},
            .rows = {.fixed = kRows},
        }},
    };
    return s;
}

const Schema& sendSchema()
{
    // RTR is the one attribute here given an absent value, "N".
    static const Schema s{
        .root = "PROFINET_to_Send_CAN",
        .path = &products::ProjectFiles::FileName_CAN_Send_Frames,
        .groups = {{
            .element = "Send_Frames",
            .attributes = {{.name = Cob_Id}, {.name = Type}, {.name = Dimension},
                           {.name = RTR, .absent = QStringLiteral("N")}, {.name = Send_Type},
                           {.name = Timer_Send}, {.name = Mnemonic}},
            .rows = {.fixed = kRows},
        }},
    };
    return s;
}

} // namespace tables::can_frames
