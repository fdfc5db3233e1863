#pragma once
// Creates the shell's own dialogs (new project, open project, about box) and registers them with
// the main window, which owns them.
namespace shell {

class TFMekanoreFirmWare;

void createShellDialogs(TFMekanoreFirmWare& main);

} // namespace shell
