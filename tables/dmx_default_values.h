#pragma once
// DMX_Default_Values.xml: root "DMX_Default_Values", one "Row" per DMX channel directly under the root,
// as many as the DMX input size (pargen::dmx::NB_IN) says (512 without it).
#include "tables/schema.h"

namespace tables::dmx_default_values {

inline constexpr int kChannels = 512;

inline constexpr const char* Default_Value = "Default_Value";
inline constexpr const char* Mnemonic = "Mnemonic";

const Schema& schema();

} // namespace tables::dmx_default_values
