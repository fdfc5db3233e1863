#pragma once
// The SNMP object editor: read objects (also sent as traps) and write objects on two tab sheets,
// saved to SNMP_Trap.xml. The step "Set SNMP Access" shows it for every agent product.
#include "editors/snmp/snmp_trap_table.h"
#include "editors/ui/editor_dialog.h"

namespace editors::snmp {

class TFSNMP_Trap_Access : public EditorDialog {
    Q_OBJECT
public:
    explicit TFSNMP_Trap_Access(state::AppState& state, QWidget* parent = nullptr);

    void FormShow() override;
    void Set_Lang() override;
    bool Controllo_dati();
    // On CMD, Conversion and the write tab for the product and its map type.
    void Hide_Columns();
    void Index_Row_Build(int app_SGA) { editor().Index_Row_Build(app_SGA); }
    // A click into a check cell of a grid; one into Enable renumbers it.
    void ACG_SNMP_ReadCheckBoxClick(int table, int column);
    // Both grids': Enter to the next cell and a header double-click sizing its column, as the
    // options say.
    void SGA_KeyPress(EditorGrid& Sender, int& Key);
    void Grid_DblClickCell(EditorGrid& Sender, int ARow, int ACol);

    SnmpTrapEditor& editor() const { return static_cast<SnmpTrapEditor&>(tableEditor()); }

    EditorGrid* ACG_SNMP_Read = nullptr;
    EditorGrid* ACG_SNMP_Write = nullptr;
    QWidget* TS_SNMP_Read = nullptr;
    QWidget* TS_SNMP_Write = nullptr;

private:
    void FormCreate();
};

} // namespace editors::snmp
