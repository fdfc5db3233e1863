#pragma once
// The DeviceNet master's network table (DNETM_Net.xml): up to 64 slaves with their byte counts.
#include "editors/table_editor.h"
#include "tables/dnetm_net.h"

namespace editors::devicenet {

enum NetColumn { N_N = 0, N_ID, N_NB_IN, N_NB_OUT, N_Reset_DeviceNet, N_Reset_PROFINET, N_Mnemonic };

const FileSpec& dnetNetFile();

} // namespace editors::devicenet
