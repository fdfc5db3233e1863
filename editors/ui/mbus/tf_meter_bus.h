#pragma once
// The M-Bus network window: the meter tree beside the Nodes and Variables pages, and its two dialogs
// (the address of a pasted node, the SNMP entries). The logic lives in editors/mbus.
#include "editors/mbus/meter_bus.h"
#include "editors/table_model.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace editors {
class EditorGrid;
}

namespace editors::mbus {

// Widens a combo box's drop-down list to its widest item plus a margin and `extra` pixels, and a
// scroll bar when the list scrolls.
inline constexpr int kItemMargin = 12, kToDExtra = 30, kVifeExtra = 65;
void Select_Width_ComboBox(QComboBox* box, int extra);

class TFNewIDNode : public QDialog {
    Q_OBJECT
public:
    TFNewIDNode(state::AppState& state, QWidget* parent = nullptr);
    void Set_Lang();
    // OK: closes only when the address is in range and free for its type.
    void LbButton2Click();
    void setChecker(MeterBus* editor) { editor_ = editor; }

    QRadioButton* RB_ID_Primary = nullptr;
    QRadioButton* RB_ID_Secondary = nullptr;
    QLineEdit* E_New_Node_ID_Pri = nullptr;
    QLineEdit* E_New_Node_ID_Sec = nullptr;
    QLabel* L_SW_Desc = nullptr;

private:
    state::AppState& state_;
    MeterBus* editor_ = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
};

class TFSNMP_Trap_Access_MBus : public QDialog {
    Q_OBJECT
public:
    TFSNMP_Trap_Access_MBus(state::AppState& state, QWidget* parent = nullptr);
    void Set_Lang();
    void Btn_OKClick();
    // Enter to the next cell and a header double-click sizing its column, as the options say.
    void ACG_SNMP_ReadKeyPress(int& Key);
    void ACG_SNMP_ReadDblClickCell(int ARow, int ACol);
    TableModel& grid() { return model_; }
    EditorGrid* ACG_SNMP_Read = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

private:
    state::AppState& state_;
    TableModel model_;
};

class TFMeter_Bus : public QDialog {
    Q_OBJECT
public:
    TFMeter_Bus(state::AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Set_Lang();
    void TWClick();
    void btn_Add_NodeClick();
    void btn_Add_VarClick();
    void btn_Delete_ItemClick();
    void CopyVariable1Click();
    void PasteVariable1Click();
    void CopyNode1Click();
    void PasteNode1Click();
    void Btn_ImportNetClick();
    void Btn_Export_MapClick();
    void Btn_SNMPClick();
    void LbButton2Click();  // OK
    void LbButton4Click();  // Cancel
    void CB_Var_ToDChange();
    void CB_Var_DimChange();
    void Sposta_Oggetti_Var(int varType);

    MeterBus& editor() { return editor_; }
    // How the two dialogs are run; tests answer them without a modal loop.
    std::function<bool(QDialog&)> runDialog;

    QTreeWidget* TW = nullptr;
    QTabWidget* AdvPageControl1 = nullptr;
    QLabel* L_MBus_NumByte = nullptr;
    // Nodes page
    QCheckBox* CB_Enable_Node = nullptr;
    QLineEdit* E_New_Node_Desc = nullptr;
    QRadioButton* RB_ID_Primary = nullptr;
    QRadioButton* RB_ID_Secondary = nullptr;
    QLineEdit* E_New_Node_ID_Pri = nullptr;
    QLineEdit* E_New_Node_ID_Sec = nullptr;
    QCheckBox* CB_Node_State = nullptr;
    QCheckBox* CB_Ident_Num = nullptr;
    QComboBox* CB_Swap_IN = nullptr;
    QCheckBox* CB_BCDtoINT_IN = nullptr;
    QCheckBox* CB_SND_NKE = nullptr;
    QCheckBox* CB_Reset_App = nullptr;
    QComboBox* CB_Var_Type = nullptr;
    QComboBox* CB_Cut_After = nullptr;
    QPushButton* btn_Add_Node = nullptr;
    // Variables page
    QCheckBox* CB_Var_En = nullptr;
    QLineEdit* E_New_Var_Desc = nullptr;
    QComboBox* CB_Var_ToD = nullptr;
    QLineEdit* E_VIF_ASCII = nullptr;
    QComboBox* CB_Var_FF = nullptr;
    QComboBox* CB_Var_Dim = nullptr;
    QLineEdit* E_Length = nullptr;
    QComboBox* CB_Var_Unit = nullptr;
    QCheckBox* CB_Scale = nullptr;
    QLineEdit* E_Sto_Num = nullptr;
    QLineEdit* E_Tariff = nullptr;
    QComboBox* CB_VIFE = nullptr;
    QCheckBox* CB_BCDtoINT = nullptr;
    QCheckBox* CB_SWAP = nullptr;
    QCheckBox* CB_TP_MR = nullptr;
    QCheckBox* CB_ForceInt32 = nullptr;
    QCheckBox* CB_Float = nullptr;
    QComboBox* CB_PostOpe = nullptr;
    QLineEdit* E_Position = nullptr;
    QPushButton* btn_Add_Var = nullptr;
    QPushButton* Btn_SNMP = nullptr;
    TFNewIDNode* FNewIDNode = nullptr;
    TFSNMP_Trap_Access_MBus* FSNMP_Trap_Access_MBus = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The title bar's close box drops the changes without asking.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTree();
    void appendNodeItem(size_t node);
    QTreeWidgetItem* nodeItem(int node) const;
    // A node's item with its variables', in no tree yet.
    QTreeWidgetItem* nodeItemOf(size_t node) const;
    void afterChange();
    void Aggiorna_Label();
    void resetVariablePage();
    void showNode(const Node& n);
    void showVariable(const Variable& v);
    NodeEntry nodeEntry() const;
    VariableEntry variableEntry() const;
    void refresh();

    state::AppState& state_;
    MeterBus editor_;
    QFormLayout* varForm_ = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_Cut_After = nullptr;  // "Cut after" before the list
    QLabel* L_Frames = nullptr;     // "frames" after it
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_ImportNet = nullptr;
    QPushButton* Btn_Export_Map = nullptr;
};

} // namespace editors::mbus
