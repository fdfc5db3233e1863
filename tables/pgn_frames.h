#pragma once
// The PGN tables of the J1939 and NMEA 2000 products: J1939_Rec_Frames.xml and J1939_Send_Frames.xml
// (both with root "Receive_J1939"), NMEA_Rec_Frames.xml and NMEA_Send_Frames.xml (both "Receive_NMEA_2000").
// Rows lie directly under the root, written "row" and read whatever their name; every attribute has a default.
#include "tables/schema.h"

namespace tables::pgn {

inline constexpr int kRows = 0;  // the one group of every file
inline constexpr int kMaxRows = 62;

// Attribute names, for every reader of the four files.
inline constexpr const char* Priority = "Priority";  // send files
inline constexpr const char* DP = "DP";              // J1939 only
inline constexpr const char* PGN = "PGN";
inline constexpr const char* SA = "SA";
inline constexpr const char* TP = "TP";  // receive files
inline constexpr const char* FP = "FP";  // NMEA 2000 only
inline constexpr const char* TP_Start = "TP_Start";  // receive files
inline constexpr const char* TP_NByte = "TP_NByte";
inline constexpr const char* Delete = "Delete";          // receive files
inline constexpr const char* OnRequest = "OnRequest";    // J1939 receive
inline constexpr const char* OnReq_Time = "OnReq_Time";  // J1939 receive
inline constexpr const char* On_Request = "On_Request";  // send files
inline constexpr const char* On_Data_Change = "On_Data_Change";
inline constexpr const char* On_Timer = "On_Timer";
inline constexpr const char* SendTimer = "SendTimer";
inline constexpr const char* Mnemonic = "Mnemonic";
// The older J1939 send files carry this one text in place of the three sending flags.
inline constexpr const char* T_Type = "T_Type";

const Schema& j1939Receive();
const Schema& j1939Send();
const Schema& nmeaReceive();
const Schema& nmeaSend();

} // namespace tables::pgn
