/*
 * Builds the two-grid SNMP dialog and routes its grid events. The constructor fetches the grids
 * and tab pages the base class made, then FormCreate() hooks both grids to shared handlers.
 * Hide_Columns() runs at creation and again on every FormShow(), so columns and the write tab
 * follow the editor's current layout.
 */
#include "editors/ui/snmp/tf_snmp_trap_access.h"

#include <QTabWidget>

namespace editors::snmp {

namespace {
constexpr int kClientWidth = 1256;
constexpr int kClientHeight = 337;

EditorLayout trapLayout()
{
    EditorLayout l = consecutiveSlots(1000);
    l.copyRowSlot = 1006;
    l.pasteRowSlot = 1007;
    l.tabSlots = {1008, 1009};
    l.buttonHintsFrom = 1010;
    return l;
}
} // namespace

TFSNMP_Trap_Access::TFSNMP_Trap_Access(state::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<SnmpTrapEditor>(state), trapLayout(), parent)
{
    setObjectName(QStringLiteral("FSNMP_Trap_Access"));
    ACG_SNMP_Read = grid(kReadTable);
    ACG_SNMP_Write = grid(kWriteTable);
    TS_SNMP_Read = tabSheet(kReadTable);
    TS_SNMP_Write = tabSheet(kWriteTable);
    // Must come after the four assignments: it dereferences both grid pointers, which are null
    // until then.
    FormCreate();
}

void TFSNMP_Trap_Access::FormCreate()
{
    setClientSize(kClientWidth, kClientHeight);
    for (EditorGrid* g : {ACG_SNMP_Read, ACG_SNMP_Write}) {
        // Mnemonic takes the width the shown columns leave.
        g->stretchLastColumn();
        // `g` is captured by value, so each grid's handler keeps its own pointer after the loop
        // ends.
        g->onKeyPress = [this, g](int& Key) { SGA_KeyPress(*g, Key); };
        g->onDblClickCell = [this, g](int ARow, int ACol) { Grid_DblClickCell(*g, ARow, ACol); };
    }
    PageControl1->setCurrentIndex(kReadTable);
    Hide_Columns();
    Set_Lang();
}

void TFSNMP_Trap_Access::Set_Lang() { EditorDialog::Set_Lang(); }

void TFSNMP_Trap_Access::Hide_Columns()
{
    editor().Hide_Columns();
    // Setting a tab as it is lays the tab bar out anew all the same.
    const bool writeTab = editor().layout().writeTab;
    if (PageControl1->isTabVisible(kWriteTable) != writeTab) PageControl1->setTabVisible(kWriteTable, writeTab);
}

void TFSNMP_Trap_Access::FormShow()
{
    // The tab last shown stays active from one opening to the next.
    const int tab = PageControl1->currentIndex();
    EditorDialog::FormShow();
    Hide_Columns();
    // Hide_Columns() may just have hidden the remembered tab: with kWriteTable remembered and
    // writeTab false, the restore is skipped.
    if (PageControl1->isTabVisible(tab)) PageControl1->setCurrentIndex(tab);
}

bool TFSNMP_Trap_Access::Controllo_dati() { return !editor().check(); }

void TFSNMP_Trap_Access::ACG_SNMP_ReadCheckBoxClick(int table, int column)
{
    // The Enable column is looked up per table; any table but kReadTable counts as the write one.
    // Clicks in other columns leave the numbering alone.
    if (column == (table == kReadTable ? int(R_Enable) : int(W_Enable))) Index_Row_Build(table);
}

void TFSNMP_Trap_Access::SGA_KeyPress(EditorGrid& Sender, int& Key)
{
    Grid_Enter_Next_Cell(Sender, Key, state_.Opt_Jump_Field_Tables);
}

void TFSNMP_Trap_Access::Grid_DblClickCell(EditorGrid& Sender, int ARow, int ACol)
{
    Grid_DblClick_AutoSize(Sender, ARow, ACol, state_.Opt_Double_Click_Auto_Size);
}

} // namespace editors::snmp
