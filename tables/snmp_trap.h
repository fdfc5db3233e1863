#pragma once
// SNMP_Trap.xml, the SNMP objects of the agent products: root "SNMP_Trap", the groups "SNMP_Trap_Read"
// then "SNMP_Trap_Write", rows "row". Every attribute has a default, so no row is refused for a gap.
#include "tables/schema.h"

namespace tables::snmp_trap {

inline constexpr int kRead = 0;
inline constexpr int kWrite = 1;
inline constexpr int kRows = 256;

inline constexpr const char* Enable = "Enable";
inline constexpr const char* Community_Name = "Community_Name";
inline constexpr const char* Type = "Type";
inline constexpr const char* On_Change = "On_Change";    // read rows only
inline constexpr const char* On_Command = "On_Command";  // read rows only
inline constexpr const char* On_Timer = "On_Timer";      // read rows only
inline constexpr const char* Time = "Time";              // read rows only
inline constexpr const char* Position = "Position";
inline constexpr const char* Bit = "Bit";
inline constexpr const char* NumBits = "NumBits";
inline constexpr const char* Description = "Description";
inline constexpr const char* IP_Address = "IP_Address";  // read rows only
inline constexpr const char* Conversion = "Conversion";
inline constexpr const char* Mnemonic = "Mnemonic";

// Product 21 keeps its write group empty: nothing is loaded from it or saved into it.
bool hasWriteRows(int productIndex);

const Schema& schema();

} // namespace tables::snmp_trap
