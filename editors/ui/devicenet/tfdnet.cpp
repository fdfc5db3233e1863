/*
 * Sets up the shared editor dialog with the DeviceNet network table as its one grid, then sets its
 * size and texts.
 */
#include "editors/ui/devicenet/tfdnet.h"

namespace editors::devicenet {

TFDNet::TFDNet(state::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<TableEditor>(dnetNetFile(), state), consecutiveSlots(546), parent)
{
    setObjectName(QStringLiteral("FDNet"));
    ASG = grid(0);
    FormCreate();
}

void TFDNet::FormCreate()
{
    setClientSize(784, 337);
    Set_Lang();
}

} // namespace editors::devicenet
