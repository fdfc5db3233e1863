#pragma once
// The DeviceNet network window: the master's slaves, saved to DNETM_Net.xml.
#include "editors/devicenet/dnet_net_table.h"
#include "editors/grid_rows.h"
#include "editors/ui/editor_dialog.h"

namespace editors::devicenet {

class TFDNet : public EditorDialog {
    Q_OBJECT
public:
    explicit TFDNet(state::AppState& state, QWidget* parent = nullptr);

    // OK: checks, saves and closes.
    void bitbtn1Click() { Btn_OKClick(); }
    bool controllo_dati() { return !tableEditor().check(); }
    void Insert_Row(int Num_Row) { tableEditor().insertRow(0, Num_Row); }
    void Delete_Row(int Num_Row) { Grid_Delete_Row(Num_Row, tableEditor().table(0)); }

    TableEditor& editor() const { return tableEditor(); }

    EditorGrid* ASG = nullptr;

private:
    void FormCreate();
};

} // namespace editors::devicenet
