#pragma once
// The program's windows after the main window: registered with the main window for its steps and
// its language changes, made when first needed and then kept, owned by it.
#include <QByteArray>
#include <QString>

namespace shell {
class TFMekanoreFirmWare;
}
namespace advance {
struct Ports;
}

namespace configurator {

void createWindows(shell::TFMekanoreFirmWare& main);
// The same with the advanced functions' ports given (the program keeps the window's own).
void createWindows(shell::TFMekanoreFirmWare& main, const advance::Ports& advancePorts);

// The product the program starts with: the build's, unless `override` (the environment's
// PRODUCT_INDEX) names another product of the table. `problem` says why an override was refused.
int startProductIndex(const QByteArray& override, int buildDefault, QString* problem = nullptr);

} // namespace configurator
