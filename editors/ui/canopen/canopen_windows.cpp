#include "editors/ui/canopen/canopen_windows.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace editors::canopen {

namespace {
constexpr int kClientHeight = 337;

// Caption, description, OK, Cancel, Delete Row, Insert Row from `first` on, then the two tab sheets.
EditorLayout layoutFrom(int first)
{
    EditorLayout l = consecutiveSlots(first);
    l.tabSlots = {first + 6, first + 7};
    return l;
}
} // namespace

BudgetDialog::BudgetDialog(shell::AppState& state, std::unique_ptr<BudgetEditor> editor, EditorLayout layout,
                           int clientWidth, QWidget* parent)
    : EditorDialog(state, std::move(editor), std::move(layout), parent)
{
    sga = grid(kFirstTable);
    sgb = grid(kSecondTable);
    setClientSize(clientWidth, kClientHeight);
    Set_Lang();
}

TFSet_SDO_Server_Access::TFSet_SDO_Server_Access(shell::AppState& state, QWidget* parent)
    : BudgetDialog(state, sdoServerEditor(state), layoutFrom(502), 798, parent)
{
    setObjectName(QStringLiteral("FSet_SDO_Server_Access"));
    TS_SDO_Read = tabSheet(kFirstTable);
    TS_SDO_Write = tabSheet(kSecondTable);
}

TFSet_SDO_Client_Access::TFSet_SDO_Client_Access(shell::AppState& state, QWidget* parent)
    : BudgetDialog(state, sdoClientEditor(state), layoutFrom(451), 798, parent)
{
    setObjectName(QStringLiteral("FSet_SDO_Client_Access"));
    TS_SDO_Read = tabSheet(kFirstTable);
    TS_SDO_Write = tabSheet(kSecondTable);
}

TFSet_PDO_Access::TFSet_PDO_Access(shell::AppState& state, QWidget* parent)
    : BudgetDialog(state, pdoEditor(state), layoutFrom(392), 1000, parent)
{
    setObjectName(QStringLiteral("FSet_PDO_Access"));
    TS_Receive_PDO = tabSheet(kFirstTable);
    TS_Transmit_PDO = tabSheet(kSecondTable);
}

namespace {
EditorLayout restartLayout()
{
    EditorLayout l;
    l.captionSlot = 1600;
    l.descSlot = 1601;
    l.okSlot = 1602;
    l.cancelSlot = 1603;
    return l;
}
} // namespace

TFReStart_Devices::TFReStart_Devices(shell::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<RestartEditor>(state), restartLayout(), parent)
{
    setObjectName(QStringLiteral("FReStart_Devices"));
    sga = grid(0);
    // A fixed list: no row operations.
    Btn_DelRow->hide();
    Btn_InsRow->hide();
    auto* buttons = static_cast<QHBoxLayout*>(P_Button->layout());
    Btn_SelectAll = new QPushButton(P_Button);
    Btn_SelectAll->setObjectName(QStringLiteral("Btn_SelectAll"));
    Btn_ClearAll = new QPushButton(P_Button);
    Btn_ClearAll->setObjectName(QStringLiteral("Btn_ClearAll"));
    buttons->insertWidget(0, Btn_ClearAll);
    buttons->insertWidget(0, Btn_SelectAll);
    for (QPushButton* b : {Btn_SelectAll, Btn_ClearAll})
        connect(b, &QPushButton::clicked, this, [this, b] { Select_Clear_All_Click(b); });
    setClientSize(798, kClientHeight);
    Set_Lang();
}

void TFReStart_Devices::Set_Lang()
{
    EditorDialog::Set_Lang();
    Btn_SelectAll->setText(state_.Lang_Strings[1604]);
    Btn_ClearAll->setText(state_.Lang_Strings[1605]);
}

void TFReStart_Devices::Select_Clear_All_Click(QObject* sender) { editor().selectAll(sender == Btn_SelectAll); }

namespace {
EditorLayout nodeGuardLayout()
{
    EditorLayout l = layoutFrom(1700);
    l.tabSlots.clear();
    return l;
}
} // namespace

TFNodeGuard::TFNodeGuard(shell::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<TableEditor>(nodeGuardFile(), state), nodeGuardLayout(), parent)
{
    setObjectName(QStringLiteral("FNodeGuard"));
    ASG = grid(0);
    setClientSize(700, kClientHeight);
    Set_Lang();
}

} // namespace editors::canopen
