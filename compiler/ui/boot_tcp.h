#pragma once
// The update dialog: the device address with its ping, then the update options and Execute, which
// writes the updater's job file and starts the updater.
#include "platform/icmp.h"
#include "platform/process.h"
#include "state/app_state.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace compiler {

class TFBootTCP : public QDialog {
    Q_OBJECT
public:
    using Starter = std::function<platform::StartResult(const QString& program, const QStringList& arguments,
                                                         const QString& folder)>;

    TFBootTCP(state::AppState& state, QWidget* parent = nullptr);
    ~TFBootTCP() override;

    void Set_Lang();
    void FormShow();
    void LbButton1Click();  // Ping
    void LbButton2Click();  // Next
    void LbButton4Click();  // Execute

    // Tests script the echo, the clock and the program start.
    void setPinger(platform::Pinger* pinger);
    void setClock(std::function<qint64()> now);
    void setStarter(Starter starter);

    bool Esegui_Ping = false;
    int map_type_265 = 0;

    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* L_IP_Address;
    QLineEdit* E_IP1;
    QLineEdit* E_IP2;
    QLineEdit* E_IP3;
    QLineEdit* E_IP4;
    QLabel* L_Ping;
    QPushButton* Btn_Ping;
    QLabel* LPing;
    QLabel* L_Options;
    QCheckBox* CB_Firmware;
    QCheckBox* CB_Read_Firm;
    QCheckBox* CB_Conf;
    QCheckBox* CB_Read_Conf;
    QPushButton* Btn_Cancel;
    QPushButton* Btn_Next;
    QPushButton* Btn_Update;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString deviceAddress() const;
    void showAddressPage(bool on);
    void showPingText(int slot, const QString& color);
    void execute();
    void updaterStillRuns(QObject* updater);

    state::AppState& state_;
    std::unique_ptr<platform::Pinger> ownPinger_;
    platform::Pinger* pinger_;
    std::function<qint64()> now_;
    Starter starter_;
    QList<QWidget*> addressPage_;
    QList<QWidget*> optionsPage_;
    QPointer<QObject> updater_;  // an updater started here that outlived the wait
};

} // namespace compiler
