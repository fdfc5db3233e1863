#pragma once
// Registers the shell's own dialogs (new project, open project, about box) with the main window,
// which makes them when first needed and owns them.
namespace shell {

class TFMekanoreFirmWare;

void createShellDialogs(TFMekanoreFirmWare& main);

} // namespace shell
