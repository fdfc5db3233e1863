/*
 * Builds the two CAN byte-map schemas once each, on first call, and hands out references to them.
 * They share one row layout and differ only in root name and path.
 */
#include "tables/can_info.h"

namespace tables::can_info {

namespace {
Group rowsUnderRoot()
{
    Group g{.element = nullptr};
    for (const char* name : B) g.attributes.push_back({.name = name});
    return g;
}
} // namespace

const Schema& receiveSchema()
{
    static const Schema s{
        .root = "Receive_Frames_Info",
        .path = &products::ProjectFiles::FileName_CAN_Rec_Info,
        .groups = {rowsUnderRoot()},
    };
    return s;
}

const Schema& sendSchema()
{
    static const Schema s{
        .root = "Send_Frames_Info",
        .path = &products::ProjectFiles::FileName_CAN_Send_Info,
        .groups = {rowsUnderRoot()},
    };
    return s;
}

} // namespace tables::can_info
