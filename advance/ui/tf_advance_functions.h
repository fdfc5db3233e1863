#pragma once
// The advanced device functions: reads and writes which Modbus polls the converter runs, reads their
// error counters, reads and sets the transparent mode, and enables or disables the polls of one
// slave or one poll, over UDP on the converter's application port.
#include "advance/advance_commands.h"
#include "platform/udp_transport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace state {
class AppState;
}

namespace advance {

struct Ports {
    quint16 local = 5000;   // the dialog's own port while it is open
    quint16 device = 5000;  // the converter's application port
};

class TFAdvanceFunctions : public QDialog {
    Q_OBJECT
public:
    TFAdvanceFunctions(state::AppState& state, Ports ports, QWidget* parent = nullptr);

    void FormShow();
    void FormClose();
    void Set_Lang();
    void Btn_Read_StatusClick();
    void Btn_Write_StatusClick();
    void Btn_CopyClick();
    void Btn_Read_ErrorsClick();
    void Btn_Read_Status_Transparent_ModeClick();
    void Btn_Write_Status_Transparent_ModeClick();
    void Btn_B5_WriteClick();
    void Btn_B6_WriteClick();
    void IdUDPS1UDPRead(const QByteArray& datagram, const QString& from, quint16 fromPort);
    quint16 localPort() const { return bound_ ? IdUDPS1.sendingPort() : unbound.sendingPort(); }

    int Last_CMD = -1;
    int pollCount = 0;
    // Sends from the local port and receives there, in the window's thread.
    platform::UdpTransport IdUDPS1;
    // When the local port cannot be had, commands still go out, from a port of the system's choice.
    platform::UdpTransport unbound;

    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QLabel* L_IP_Address = nullptr;
    QLineEdit* E_IP_Address = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QPushButton* Btn_Read_Status = nullptr;
    QPushButton* Btn_Write_Status = nullptr;
    QPushButton* Btn_Copy = nullptr;
    TextGrid* ACG = nullptr;
    QPushButton* Btn_Read_Errors = nullptr;
    TextGrid* ACG2 = nullptr;
    QLabel* L_RS_TransparentMode = nullptr;
    QPushButton* Btn_Read_Status_Transparent_Mode = nullptr;
    QLabel* L_Status_TransparenMode = nullptr;
    QLabel* L_WS_TransparentMode = nullptr;
    QComboBox* CB_WS_TransparentMode = nullptr;
    QPushButton* Btn_Write_Status_Transparent_Mode = nullptr;
    QLabel* L_Title_B5 = nullptr;
    QLabel* L_B5_IDDlave = nullptr;
    QLineEdit* E_B5_IDSlave = nullptr;
    QComboBox* CB_B5_EnableDisable = nullptr;
    QPushButton* Btn_B5_Write = nullptr;
    QLabel* L_Title_B6 = nullptr;
    QLabel* L_B6_NumPoll = nullptr;
    QLineEdit* E_B6_NumPoll = nullptr;
    QComboBox* CB_B6_EnableDisable = nullptr;
    QPushButton* Btn_B6_Write = nullptr;
    QPushButton* Btn_Exit = nullptr;

signals:
    void datagramHandled();  // after each datagram received while open, taken or not

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QTableView* addGrid(QWidget* tab, TextGrid* grid, std::initializer_list<int> widths);
    void createTabs();
    void send(const QByteArray& datagram, int command);
    void sendEnable(Command command, QLineEdit* edit, QComboBox* combo, int low, int high, const QString& error);
    state::AppState& state_;
    Ports ports_;
    platform::UdpTransport& link() { return bound_ ? IdUDPS1 : unbound; }

    QString device_;  // where the last command went; empty before the first
    bool bound_ = false;
};

} // namespace advance
