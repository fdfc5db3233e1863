#pragma once
// ModbusM_SetAccess.xml, the Modbus master poll tables: root "EtherNetIP_to_Modbus", the groups
// "Modbus_Read" then "Modbus_Write", rows "row".
#include "tables/schema.h"

namespace tables::set_access {

inline constexpr int kRead = 0;
inline constexpr int kWrite = 1;

// Attribute names, for every reader of the file.
inline constexpr const char* Enable = "Enable";
inline constexpr const char* Slave_ID = "Slave_ID";
inline constexpr const char* Type = "Type";
inline constexpr const char* Address = "Address";
inline constexpr const char* NPoint = "NPoint";
inline constexpr const char* PollTime = "PollTime";
inline constexpr const char* OnChange = "OnChange";  // write polls only
inline constexpr const char* MaxError = "MaxError";
inline constexpr const char* Position = "Position";
inline constexpr const char* Bit = "Bit";
inline constexpr const char* Swap = "Swap";
inline constexpr const char* Swap_Word = "Swap_Word";
inline constexpr const char* Format_SNMP = "Format_SNMP";
inline constexpr const char* Force_F16 = "Force_F16";  // write polls only
inline constexpr const char* Mnemonic = "Mnemonic";

const Schema& schema();

} // namespace tables::set_access
