#pragma once
// The CANopen editor windows: SDO server, SDO client and PDO tables on two tab sheets, the restart
// list with Select All / Clear All, and the node-guarding list.
#include "editors/canopen/canopen_tables.h"
#include "editors/ui/editor_dialog.h"

class QPushButton;

namespace editors::canopen {

// The two-table windows: read (receive) sheet `TS_..._Read`, write (transmit) sheet, grids sga and sgb.
class BudgetDialog : public EditorDialog {
    Q_OBJECT
public:
    BudgetDialog(state::AppState& state, std::unique_ptr<BudgetEditor> editor, EditorLayout layout, int clientWidth,
                 QWidget* parent);

    bool Controllo_dati() { return !tableEditor().check(); }
    // Row shifts of one grid (kFirstTable or kSecondTable) without a question.
    void Insert_Row(int Num_Row, int app_SGA) { tableEditor().insertRow(app_SGA, Num_Row); }
    void Delete_Row(int Num_Row, int app_SGA) { Grid_Delete_Row(Num_Row, tableEditor().table(app_SGA)); }

    BudgetEditor& editor() const { return static_cast<BudgetEditor&>(tableEditor()); }
    int PROFINET_NByte_IN() const { return editor().PROFINET_NByte_IN(); }
    int PROFINET_NByte_OUT() const { return editor().PROFINET_NByte_OUT(); }

    EditorGrid* sga = nullptr;
    EditorGrid* sgb = nullptr;
};

class TFSet_SDO_Server_Access : public BudgetDialog {
    Q_OBJECT
public:
    explicit TFSet_SDO_Server_Access(state::AppState& state, QWidget* parent = nullptr);
    QWidget* TS_SDO_Read = nullptr;
    QWidget* TS_SDO_Write = nullptr;
};

class TFSet_SDO_Client_Access : public BudgetDialog {
    Q_OBJECT
public:
    explicit TFSet_SDO_Client_Access(state::AppState& state, QWidget* parent = nullptr);
    QWidget* TS_SDO_Read = nullptr;
    QWidget* TS_SDO_Write = nullptr;
};

class TFSet_PDO_Access : public BudgetDialog {
    Q_OBJECT
public:
    explicit TFSet_PDO_Access(state::AppState& state, QWidget* parent = nullptr);
    QWidget* TS_Receive_PDO = nullptr;
    QWidget* TS_Transmit_PDO = nullptr;
};

class TFReStart_Devices : public EditorDialog {
    Q_OBJECT
public:
    explicit TFReStart_Devices(state::AppState& state, QWidget* parent = nullptr);

    void Set_Lang() override;
    // Both buttons call it; the sender tells them apart.
    void Select_Clear_All_Click(QObject* sender);

    RestartEditor& editor() const { return static_cast<RestartEditor&>(tableEditor()); }
    EditorGrid* sga = nullptr;
    QPushButton* Btn_SelectAll = nullptr;
    QPushButton* Btn_ClearAll = nullptr;
};

class TFNodeGuard : public EditorDialog {
    Q_OBJECT
public:
    explicit TFNodeGuard(state::AppState& state, QWidget* parent = nullptr);

    bool Controllo_dati() { return !tableEditor().check(); }
    TableEditor& editor() const { return tableEditor(); }
    EditorGrid* ASG = nullptr;
};

} // namespace editors::canopen
