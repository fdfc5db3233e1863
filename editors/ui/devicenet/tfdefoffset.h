#pragma once
// The DeviceNet offsets window: a slave list beside the input and output byte grids, saved to
// DNETM_DefOff.xml. The logic is editors/devicenet/def_offset.h.
#include "editors/devicenet/def_offset.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace editors::devicenet {

class TFDefOffset : public QDialog {
    Q_OBJECT
public:
    explicit TFDefOffset(state::AppState& state, QWidget* parent = nullptr);

    void FormShow();
    void Set_Lang();
    // The slave grid's click, also run when the keyboard moves its row; grid row 1 is the first slave.
    void ACG_DN_SlavesClick(int row);
    // OK: stores the shown slave, checks, saves and closes.
    void bitbtn1Click();

    DefOffset& model() { return model_; }
    int Slave_Before_Select = -1;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QTableWidget* ACG_DN_Slaves = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QTableWidget* ACG_ByteIN = nullptr;
    QTableWidget* ACG_ByteOUT = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void Update_Slave_DN();
    void Save_Data_ByteIN_ByteOUT();
    state::AppState& state_;
    DefOffset model_;
};

} // namespace editors::devicenet
