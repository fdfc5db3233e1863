#pragma once
// The main window's "Update Device" step: build, write the bank files, then the update dialog.
#include "state/app_state.h"

class QWidget;

namespace compiler {

class TFBootTCP;

// Shows the dialog only when every bank file was written; false (after the error box) otherwise.
bool Update_Device(state::AppState& state, TFBootTCP& dialog);
// The same with a dialog made for this one showing.
bool Update_Device(state::AppState& state, QWidget* parent = nullptr);

} // namespace compiler
