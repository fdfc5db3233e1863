#pragma once
// The Modbus master poll editor: read and write polls on two tab sheets, saved to ModbusM_SetAccess.xml.
#include "editors/modbus/set_access_table.h"
#include "editors/ui/modbus/poll_dialog.h"

namespace editors::modbus {

class TFSetAccess : public PollDialog {
    Q_OBJECT
public:
    explicit TFSetAccess(state::AppState& state, QWidget* parent = nullptr);

    void Set_Lang() override;
    // OK: checks, saves and closes.
    void bitbtn1Click() { Btn_OKClick(); }
    void Btn_InsertRowClick() { Btn_InsRowClick(); }
    bool Controllo_dati();
    // Row shifts of one table (kReadTable or kWriteTable) without a question.
    void Insert_Row(int Num_Row, int app_SGA, bool First_Enable);
    void Delete_Row(int Num_Row, int SGA);

    SetAccessEditor& editor() const { return static_cast<SetAccessEditor&>(tableEditor()); }
    int NByte_IN() const { return editor().NByte_IN(); }
    int NByte_OUT() const { return editor().NByte_OUT(); }
    int Select_Type_Map() const { return editor().Select_Type_Map(); }

    EditorGrid* ACG_Modbus_Read = nullptr;
    EditorGrid* ACG_Modbus_Write = nullptr;
    QWidget* TS_Modbus_Read = nullptr;
    QWidget* TS_Modbus_Write = nullptr;

private:
    void FormCreate();
};

} // namespace editors::modbus
