#pragma once
// DNETM_Net.xml, the DeviceNet master's slaves: root "DNET_Net", rows "row" under the root.
#include "tables/schema.h"

namespace tables::dnetm_net {

inline constexpr int kSlaves = 0;
inline constexpr int kMaxSlaves = 64;

inline constexpr const char* ID = "ID";
inline constexpr const char* NB_IN = "NB_IN";
inline constexpr const char* NB_OUT = "NB_OUT";
inline constexpr const char* Reset_DeviceNet = "Reset_DeviceNet";
inline constexpr const char* Reset_PROFINET = "Reset_PROFINET";
inline constexpr const char* Mnemonic = "Mnemonic";

const Schema& schema();

} // namespace tables::dnetm_net
