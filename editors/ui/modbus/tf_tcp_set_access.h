#pragma once
// The Modbus TCP master poll editor: read and write polls on two tab sheets, saved to ModbusTCPM_SetAccess.xml.
#include "editors/grid_rows.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/ui/modbus/poll_dialog.h"

namespace editors::modbus {

class TFModbus_TCP_Master_Set_Access : public PollDialog {
    Q_OBJECT
public:
    explicit TFModbus_TCP_Master_Set_Access(state::AppState& state, QWidget* parent = nullptr);

    bool Controllo_dati() { return !editor().check(); }
    void Insert_Row(int Num_Row, int app_SGA) { editor().insertRow(app_SGA, Num_Row); }
    void Delete_Row(int Num_Row, int SGA) { Grid_Delete_Row(Num_Row, editor().table(SGA)); }

    TcpSetAccessEditor& editor() const { return static_cast<TcpSetAccessEditor&>(tableEditor()); }

    EditorGrid* ACG_Modbus_Read = nullptr;
    EditorGrid* ACG_Modbus_Write = nullptr;
    QWidget* TS_Modbus_Read = nullptr;
    QWidget* TS_Modbus_Write = nullptr;
};

} // namespace editors::modbus
