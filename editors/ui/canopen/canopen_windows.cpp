/*
 * Builds the CANopen windows on the shared editor dialog. The SDO and PDO windows show two tables
 * through BudgetDialog, while the restart and node-guarding windows use a single grid. Each window
 * hands the base class an editor and a text layout, then picks up the grids made for its tables.
 * Texts are set once the widgets that receive them exist.
 */
#include "editors/ui/canopen/canopen_windows.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace editors::canopen {

namespace {
constexpr int kClientHeight = 337;
} // namespace

// The editor passed in must have both tables, because a grid is fetched for each of them.
BudgetDialog::BudgetDialog(state::AppState& state, std::unique_ptr<BudgetEditor> editor, EditorLayout layout,
                           int clientWidth, QWidget* parent)
    : EditorDialog(state, std::move(editor), std::move(layout), parent)
{
    sga = grid(kFirstTable);
    sgb = grid(kSecondTable);
    setClientSize(clientWidth, kClientHeight);
    Set_Lang();
}

TFSet_SDO_Server_Access::TFSet_SDO_Server_Access(state::AppState& state, QWidget* parent)
    : BudgetDialog(state, sdoServerEditor(state), consecutiveSlots(502, 2), 798, parent)
{
    setObjectName(QStringLiteral("FSet_SDO_Server_Access"));
    TS_SDO_Read = tabSheet(kFirstTable);
    TS_SDO_Write = tabSheet(kSecondTable);
}

TFSet_SDO_Client_Access::TFSet_SDO_Client_Access(state::AppState& state, QWidget* parent)
    : BudgetDialog(state, sdoClientEditor(state), consecutiveSlots(451, 2), 798, parent)
{
    setObjectName(QStringLiteral("FSet_SDO_Client_Access"));
    TS_SDO_Read = tabSheet(kFirstTable);
    TS_SDO_Write = tabSheet(kSecondTable);
}

TFSet_PDO_Access::TFSet_PDO_Access(state::AppState& state, QWidget* parent)
    : BudgetDialog(state, pdoEditor(state), consecutiveSlots(392, 2), 1000, parent)
{
    setObjectName(QStringLiteral("FSet_PDO_Access"));
    TS_Receive_PDO = tabSheet(kFirstTable);
    TS_Transmit_PDO = tabSheet(kSecondTable);
}

namespace {
const EditorLayout kRestartLayout{.captionSlot = 1600, .descSlot = 1601, .okSlot = 1602, .cancelSlot = 1603};
} // namespace

TFReStart_Devices::TFReStart_Devices(state::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<RestartEditor>(state), kRestartLayout, parent)
{
    setObjectName(QStringLiteral("FReStart_Devices"));
    sga = grid(0);
    // A fixed list: no row operations.
    Btn_DelRow->hide();
    Btn_InsRow->hide();
    // The cast relies on EditorDialog giving its button panel a QHBoxLayout.
    auto* buttons = static_cast<QHBoxLayout*>(P_Button->layout());
    Btn_SelectAll = new QPushButton(P_Button);
    Btn_SelectAll->setObjectName(QStringLiteral("Btn_SelectAll"));
    Btn_ClearAll = new QPushButton(P_Button);
    Btn_ClearAll->setObjectName(QStringLiteral("Btn_ClearAll"));
    // Both buttons go in at position 0, so the one inserted last ends up leftmost: Select All,
    // then Clear All.
    buttons->insertWidget(0, Btn_ClearAll);
    buttons->insertWidget(0, Btn_SelectAll);
    for (QPushButton* b : {Btn_SelectAll, Btn_ClearAll})
        connect(b, &QPushButton::clicked, this, [this, b] { Select_Clear_All_Click(b); });
    setClientSize(798, kClientHeight);
    // Set_Lang writes to the two added buttons, so it has to come after they are made.
    Set_Lang();
}

void TFReStart_Devices::Set_Lang()
{
    EditorDialog::Set_Lang();
    Btn_SelectAll->setText(state_.Lang_Strings[1604]);
    Btn_ClearAll->setText(state_.Lang_Strings[1605]);
}

// Select All passes true to the editor; a different sender passes false and clears the list.
void TFReStart_Devices::Select_Clear_All_Click(QObject* sender) { editor().selectAll(sender == Btn_SelectAll); }

TFNodeGuard::TFNodeGuard(state::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<TableEditor>(nodeGuardFile(), state), consecutiveSlots(1700), parent)
{
    setObjectName(QStringLiteral("FNodeGuard"));
    ASG = grid(0);
    setClientSize(700, kClientHeight);
    Set_Lang();
}

} // namespace editors::canopen
