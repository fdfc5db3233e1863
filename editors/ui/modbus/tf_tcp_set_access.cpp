/*
 * Builds the Modbus TCP master poll window: the base constructor receives a TcpSetAccessEditor,
 * which the static_cast in editor() relies on, before grids and sheets are fetched by table index.
 */
#include "editors/ui/modbus/tf_tcp_set_access.h"

namespace editors::modbus {

TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(state::AppState& state, QWidget* parent)
    : PollDialog(state, std::make_unique<TcpSetAccessEditor>(state), consecutiveSlots(654, 2), parent)
{
    setObjectName(QStringLiteral("FModbus_TCP_Master_Set_Access"));
    ACG_Modbus_Read = grid(kTcpReadTable);
    ACG_Modbus_Write = grid(kTcpWriteTable);
    TS_Modbus_Read = tabSheet(kTcpReadTable);
    TS_Modbus_Write = tabSheet(kTcpWriteTable);
    Hide_Columns();
    Set_Lang();
}

} // namespace editors::modbus
