#pragma once
// The DMX channel defaults (DMX_Default_Values.xml): one row per channel, as many as PROFINET_NB_IN
// asks (at most 512), every row used and saved, no row operations.
#include "editors/table_editor.h"
#include "tables/dmx_default_values.h"

namespace editors::dmx {

enum DmxColumn { D_Channel = 0, D_Default_Value, D_Mnemonic };

const FileSpec& dmxDefaultValuesFile();

} // namespace editors::dmx
