/*
 * Describes the four PGN frame tables as schemas, each joining a root name, the ProjectFiles
 * member that holds the path, and one group of row attributes with their defaults. Each schema is
 * built at the first call of its function and shared by reference afterwards.
 */
#include "tables/pgn_frames.h"

namespace tables::pgn {

namespace {
const QString kNo = QStringLiteral("N");

Attribute empty(const char* name) { return {.name = name, .absent = QString()}; }
Attribute unchecked(const char* name) { return {.name = name, .absent = kNo}; }

// With no element name, StrictFile::group returns the parent itself, so the rows are the root's
// own children. The row count is fixed at 62 and no ParGen key changes it.
Group rows(std::vector<Attribute> attributes)
{
    return {.element = nullptr, .attributes = std::move(attributes), .rows = {.fixed = kMaxRows}};
}
} // namespace

const Schema& j1939Receive()
{
    static const Schema s{
        .root = "Receive_J1939",
        .path = &products::ProjectFiles::FileName_J1939_Rec_Frames,
        .groups = {rows({empty(DP), empty(PGN), empty(SA), unchecked(TP), empty(TP_Start), empty(TP_NByte),
                         unchecked(Delete), unchecked(OnRequest), {.name = OnReq_Time, .absent = QStringLiteral("1000")},
                         empty(Mnemonic)})},
    };
    return s;
}

// The root name is the same as in j1939Receive, so only path and attributes tell the two apart. A
// missing TP_NByte gives 8 here but an empty text there.
const Schema& j1939Send()
{
    static const Schema s{
        .root = "Receive_J1939",
        .path = &products::ProjectFiles::FileName_J1939_Send_Frames,
        .groups = {rows({empty(Priority), empty(DP), empty(PGN), empty(SA), {.name = TP_NByte, .absent = QStringLiteral("8")},
                         unchecked(On_Request), unchecked(On_Data_Change), unchecked(On_Timer), empty(SendTimer),
                         empty(Mnemonic)})},
    };
    return s;
}

const Schema& nmeaReceive()
{
    static const Schema s{
        .root = "Receive_NMEA_2000",
        .path = &products::ProjectFiles::FileName_NMEA_Rec_Frames,
        .groups = {rows({empty(PGN), empty(SA), unchecked(TP), unchecked(FP), empty(TP_Start), empty(TP_NByte),
                         unchecked(Delete), empty(Mnemonic)})},
    };
    return s;
}

// Unlike in j1939Send, a missing TP_NByte stays empty.
const Schema& nmeaSend()
{
    static const Schema s{
        .root = "Receive_NMEA_2000",
        .path = &products::ProjectFiles::FileName_NMEA_Send_Frames,
        .groups = {rows({empty(Priority), empty(PGN), empty(SA), unchecked(FP), empty(TP_NByte), unchecked(On_Request),
                         unchecked(On_Data_Change), unchecked(On_Timer), empty(SendTimer), empty(Mnemonic)})},
    };
    return s;
}

} // namespace tables::pgn
