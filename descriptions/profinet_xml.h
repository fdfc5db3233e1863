#pragma once
// The save step of "PROFINET XML": folder by save dialog, overwrite question, the product's writer.
#include "state/app_state.h"

#include <QString>

namespace descriptions {

// The error text for a file name that would leave the chosen folder.
QString gsdmlFileNameRefused();

// Asks for the folder (starting in Project_Path), asks message 196 before replacing a file, then writes
// the GSDML file named `Name_File_XML` there. Cancel or No writes nothing; errors show in the error box.
void Save_PROFINET_XML(state::AppState& state, const QString& Name_File_XML);

} // namespace descriptions
