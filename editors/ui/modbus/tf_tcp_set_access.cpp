#include "editors/ui/modbus/tf_tcp_set_access.h"

namespace editors::modbus {

namespace {
constexpr int kClientHeight = 337;

} // namespace

TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(shell::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<TcpSetAccessEditor>(state), consecutiveSlots(654, 2), parent)
{
    setObjectName(QStringLiteral("FModbus_TCP_Master_Set_Access"));
    ACG_Modbus_Read = grid(kTcpReadTable);
    ACG_Modbus_Write = grid(kTcpWriteTable);
    TS_Modbus_Read = tabSheet(kTcpReadTable);
    TS_Modbus_Write = tabSheet(kTcpWriteTable);
    Hide_Columns();
    Set_Lang();
}

void TFModbus_TCP_Master_Set_Access::Hide_Columns()
{
    editor().Hide_Columns();
    setClientSize(editor().clientWidth(), kClientHeight);
}

void TFModbus_TCP_Master_Set_Access::FormShow()
{
    EditorDialog::FormShow();
    setClientSize(editor().clientWidth(), kClientHeight);
}

} // namespace editors::modbus
