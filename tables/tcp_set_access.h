#pragma once
// ModbusTCPM_SetAccess.xml, the Modbus TCP master poll tables: root "PROFINET_Master_to_Modbus_TCP_Master",
// the groups "Modbus_Read" then "Modbus_Write", rows "row". Every row is a poll (no Enable); the other
// attributes share their names with the serial poll table.
#include "tables/schema.h"
#include "tables/set_access.h"

namespace tables::tcp_set_access {

inline constexpr int kRead = 0;
inline constexpr int kWrite = 1;
inline constexpr int kRows = 480;

inline constexpr const char* IP_Address = "IP_Address";
inline constexpr const char* Port = "Port";
using namespace tables::set_access;

const Schema& schema();

} // namespace tables::tcp_set_access
