#pragma once
// The five CANopen table files: SDO_Server_CANopen.xml, SDO_Client_CANopen.xml and PDO_CANopen.xml
// (root "EtherNetIP_to_SDO_CANopen", two groups each), ReStart_CANopen.xml and NodeGuard.xml (rows
// right under the root).
#include "tables/schema.h"

namespace tables::canopen {

// Attribute names shared by the SDO and PDO files.
inline constexpr const char* Index = "Index";
inline constexpr const char* SubIndex = "SubIndex";
inline constexpr const char* NByte = "NByte";
inline constexpr const char* Address_B[8] = {"Address_B1", "Address_B2", "Address_B3", "Address_B4",
                                             "Address_B5", "Address_B6", "Address_B7", "Address_B8"};
inline constexpr const char* Mnemonic = "Mnemonic";
inline constexpr const char* Device_ID = "Device_ID";
inline constexpr const char* Poll_Time = "Poll_Time";
inline constexpr const char* On_Change = "On_Change";
inline constexpr const char* COB_ID = "COB-ID";
inline constexpr const char* ADD_ID = "ADD_ID";
inline constexpr const char* Dimension = "Dimension";
inline constexpr const char* TimeOut = "TimeOut";
inline constexpr const char* Send_Time = "Send_Time";
inline constexpr const char* EnableSync = "EnableSync";
inline constexpr const char* NumSync = "NumSync";
inline constexpr const char* Enable_ReStart = "Enable_ReStart";
inline constexpr const char* NodeID = "NodeID";
inline constexpr const char* GuardTime = "GuardTime";
inline constexpr const char* LifeTimeFactor = "LifeTimeFactor";

// Groups of the SDO files ("SDO_Read", "SDO_Write") and of the PDO file ("Receive_PDO", "Transmit_PDO").
inline constexpr int kRead = 0;
inline constexpr int kWrite = 1;
inline constexpr int kReceive = 0;
inline constexpr int kTransmit = 1;

inline constexpr int kSdoServerRows = 500;
inline constexpr int kSdoClientRows = 256;
inline constexpr int kPdoRows = 30;
inline constexpr int kRestartRows = 127;
inline constexpr int kNodeGuardRows = 32;

const Schema& sdoServer();
const Schema& sdoClient();
const Schema& pdo();
const Schema& restart();
const Schema& nodeGuard();

} // namespace tables::canopen
