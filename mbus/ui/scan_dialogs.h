#pragma once
// The scan window's small dialogs: a wireless meter's key, the start register when adding to a
// network, and the start address of each node.
#include "crypto/aes.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace state {
class AppState;
}

namespace mbus {

class KeyField;

class TFInsertKeyWireless : public QDialog {
    Q_OBJECT
public:
    explicit TFInsertKeyWireless(state::AppState& state, QWidget* parent = nullptr);
    void Set_Lang();
    void Btn_OKClick();
    static bool Check_Data(QStringView key);
    // The key entered; the field is left empty, with no undo history to bring the key back.
    crypto::Key takeKey();
    void done(int r) override;

    QLabel* L_InsKey = nullptr;
    KeyField* E_Key = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    // A key once typed is not offered to the next meter: the field starts empty at every showing.
    void showEvent(QShowEvent* event) override;

private:
    state::AppState& state_;
};

class TFScanModbusStart : public QDialog {
    Q_OBJECT
public:
    explicit TFScanModbusStart(state::AppState& state, QWidget* parent = nullptr);
    void Set_Lang();
    void Btn_OKClick();

    int StartModAdd = 1;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_StartModAdd = nullptr;
    QLineEdit* E_StartModAdd = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    state::AppState& state_;
};

class TFModbusStartAdd_SD : public QDialog {
    Q_OBJECT
public:
    explicit TFModbusStartAdd_SD(state::AppState& state, QWidget* parent = nullptr);
    void Set_Lang();
    void Btn_OKClick();
    bool Check_Data();
    QStringList startAddresses() const;  // column 1 of the data rows

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QCheckBox* CB_En_NodeState = nullptr;
    QCheckBox* CB_En_IndNum = nullptr;
    QTableWidget* sga = nullptr;  // no header row of its own: rows are the data rows
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    state::AppState& state_;
};

} // namespace mbus
