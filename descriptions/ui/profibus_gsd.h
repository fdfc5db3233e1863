#pragma once
// The "PROFIBUS GSD" step: lengths from ParGen.xml, the save dialog, the overwrite question, the file.
#include "state/app_state.h"

namespace descriptions {

// Message 336 without ParGen.xml; lengths DP cannot carry are refused; Cancel or No writes nothing.
void Create_GSD_File(state::AppState& state);

} // namespace descriptions
