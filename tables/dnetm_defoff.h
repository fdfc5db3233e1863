#pragma once
// DNETM_DefOff.xml, where each DeviceNet slave byte lies in the PROFINET data: root "Define_Offset",
// one "Nodo_DNET" per slave (by position in DNETM_Net.xml), each holding the groups "ByteIN" then
// "ByteOUT" with one "row" per byte.
#include "tables/schema.h"

namespace tables::dnetm_defoff {

inline constexpr int kByteIn = 0;
inline constexpr int kByteOut = 1;

inline constexpr const char* Slave = "Nodo_DNET";
inline constexpr const char* Offset = "Offset";  // "None" or the PROFINET byte offset
inline constexpr const char* Mnemonic = "Mnemonic";
inline constexpr const char* None = "None";

// The groups lie under each slave element, not under the root.
const Schema& schema();

} // namespace tables::dnetm_defoff
