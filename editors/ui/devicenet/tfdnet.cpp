#include "editors/ui/devicenet/tfdnet.h"

namespace editors::devicenet {

namespace {
EditorLayout netLayout()
{
    EditorLayout l;
    l.captionSlot = 546;
    l.descSlot = 547;
    l.okSlot = 548;
    l.cancelSlot = 549;
    l.delRowSlot = 550;
    l.insRowSlot = 551;
    return l;
}
} // namespace

TFDNet::TFDNet(shell::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<TableEditor>(dnetNetFile(), state), netLayout(), parent)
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
