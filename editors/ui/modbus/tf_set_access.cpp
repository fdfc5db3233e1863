/*
 * Builds the Modbus master poll window over a SetAccessEditor handed to PollDialog, then forwards
 * row and check calls to that editor. The constructor fetches grids and sheets by table index
 * before FormCreate() sizes and labels the window.
 */
#include "editors/ui/modbus/tf_set_access.h"

#include <QTabWidget>

namespace editors::modbus {

namespace {
EditorLayout setAccessLayout()
{
    EditorLayout l = consecutiveSlots(247, 2);
    l.copyRowSlot = 1825;
    l.pasteRowSlot = 1826;
    l.exportCsv = true;
    return l;
}
} // namespace

TFSetAccess::TFSetAccess(state::AppState& state, QWidget* parent)
    : PollDialog(state, std::make_unique<SetAccessEditor>(state), setAccessLayout(), parent)
{
    setObjectName(QStringLiteral("FSetAccess"));
    ACG_Modbus_Read = grid(kReadTable);
    ACG_Modbus_Write = grid(kWriteTable);
    TS_Modbus_Read = tabSheet(kReadTable);
    TS_Modbus_Write = tabSheet(kWriteTable);
    FormCreate();
}

void TFSetAccess::FormCreate()
{
    Hide_Columns();
    Set_Lang();
}

void TFSetAccess::Set_Lang() { PollDialog::Set_Lang(); }

bool TFSetAccess::Controllo_dati() { return !editor().check(); }

void TFSetAccess::Insert_Row(int Num_Row, int app_SGA, bool First_Enable)
{
    editor().insertRow(app_SGA, Num_Row);
    // With First_Enable false, the Enable cell at Num_Row is blanked, which has to follow the
    // insertion to reach the inserted row.
    if (!First_Enable) editor().table(app_SGA).setCell(Num_Row, R_Enable, QString());
}

void TFSetAccess::Delete_Row(int Num_Row, int SGA) { Grid_Delete_Row(Num_Row, editor().table(SGA)); }

} // namespace editors::modbus
