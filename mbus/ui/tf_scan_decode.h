#pragma once
// The scan window: how the gateway is reached and the line is scanned, the addresses being probed,
// the slaves found with their records in a tree to tick, and the save into the project's M_Bus.xml.
// The scan runs on the engine host; the window sees it only through queued statuses and takes the
// slave list once, at the end.
#include "mbus/link_frames.h"
#include "mbus/result_model.h"
#include "mbus/result_writer.h"
#include "mbus/scan_engine.h"
#include "mbus/wireless_view.h"
#include "platform/engine_host.h"

#include <QDialog>
#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace state {
class AppState;
}

namespace mbus {

class TFInsertKeyWireless;
class TFModbusStartAdd_SD;
class TFScanModbusStart;
struct ScanControl;
struct ScanDone;

// Draws every node of the scan trees with the image of its level: 0 a meter, 1 a record, 2 a detail.
class TreeImages : public QStyledItemDelegate {
public:
    explicit TreeImages(QObject* parent);
    const QIcon& imageOf(const QModelIndex& node) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QIcon images_[3];
};

// Where the scan goes; tests point it at a responder on loopback and shorten every wait.
struct ScanLinks {
    uint16_t gatewayPort = kGatewayPort;
    int timeScalePercent = 100;
    int timeoutScalePercent = 0;  // 0: as timeScalePercent
};

class TFScanDecode : public QDialog {
    Q_OBJECT
public:
    TFScanDecode(state::AppState& state, ScanLinks links = {}, QWidget* parent = nullptr);
    ~TFScanDecode() override;

    // The main window's Scan & Decode step: the three fields, then the window modally.
    void showScan(int xmlCodeDev, const QString& fileNameMBus, int formType);

    void FormShow();
    void FormClose();
    void BtnClick(QObject* Sender);
    void CB_HardwareTypeChange();
    void Btn_COM_ListClick() { Update_List_of_COM_Port(); }
    void T_InScanTimer();
    void Set_Lang();
    void Move_Object_Type_Form();
    void Form_Style(int Index);
    void Update_List_of_COM_Port();
    void Select_Scan();
    void StartScan();
    void StopScan();
    void AbortScan();
    void NewScan();
    void Show_Slave_in_Tree();
    void Cancel_Device_List();
    void Select_SaveXML(int Type_SaveXML);
    void Carica_Dati_Modbus_Start_Add();
    void SaveXML(bool Append, int Start_Modbus, int Start_Modbus_node);
    void Update_Slave_List(const ScanEvent& e);  // one progress event, on the window's thread

    // The wireless view: the listener's meters in a grid, the records of one in a tree, their keys.
    void StarScanWireless();
    void SaveXMLWireless(bool Append, int Start_Modbus, int Start_Modbus_node);
    void Colomns_Width_Init();
    void Cancel_Grid_Wireless();
    void Cancel_Device_List_Wireless();
    // Rows as the grid counts them: 0 is the header, meter i is row i + 1.
    void ASG_WirelessClickCell(int ARow, int ACol);
    void ASG_WirelessDblClickCell(int ARow, int ACol);
    void Show_Slave_in_Tree_Wireless(int Index);
    void VST_WirelessChecked(QTreeWidgetItem* Node);
    void UpdateListWirelessSlave(const WirelessRow& row);  // the row callback, on the window's thread

    bool scanRunning() const;
    int formStyle() const { return formStyle_; }
    bool wirelessSelected() const;

    int XML_Code_Dev = 0;
    QString FileName_MBus;
    int Form_Type = 0;
    std::vector<TSlave_MBus> Slave_List_MBus;  // the last valid result; the window's own copy
    WirelessMeters Slave_List_wMBus;           // copies of the listener's meters, as it reported them

    // Runs a dialog modally; tests answer it instead.
    std::function<bool(QDialog&)> execDialog;

    TFInsertKeyWireless* FInsertKeyWireless = nullptr;
    TFScanModbusStart* FScanModbusStart = nullptr;
    TFModbusStartAdd_SD* FModbusStartAdd_SD = nullptr;

    QWidget* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QWidget* P_Main = nullptr;
    QLabel* L_ScanBy = nullptr;
    QComboBox* CB_ScanBy = nullptr;
    QLabel* L_ScanMethod = nullptr;
    QComboBox* CB_ScanMethod = nullptr;
    QLabel* L_HardwareType = nullptr;
    QComboBox* CB_HardwareType = nullptr;
    QLabel* L_IP = nullptr;
    QLineEdit* E_IP1 = nullptr;
    QLineEdit* E_IP2 = nullptr;
    QLineEdit* E_IP3 = nullptr;
    QLineEdit* E_IP4 = nullptr;
    QLabel* L_IP_Dot1 = nullptr;
    QLabel* L_IP_Dot2 = nullptr;
    QLabel* L_IP_Dot3 = nullptr;
    QLabel* L_ComPort = nullptr;
    QComboBox* CB_ComPort = nullptr;
    QPushButton* Btn_COM_List = nullptr;
    QLabel* L_Port = nullptr;
    QLineEdit* E_Port = nullptr;
    QLabel* L_MBus_ParGen = nullptr;
    QLabel* L_MBus_Baud = nullptr;
    QComboBox* CB_MBus_Baud = nullptr;
    QLabel* L_MBus_Parity = nullptr;
    QComboBox* CB_MBus_Parity = nullptr;
    QLabel* L_wMBus_Mode = nullptr;
    QComboBox* CB_wMBus_Mode = nullptr;
    QLabel* L_wMBus_Radio_Channel = nullptr;
    QComboBox* CB_wMBus_Radio_Channel = nullptr;
    QLabel* L_Option_Scan = nullptr;
    QCheckBox* CB_Opt_App_Reset = nullptr;
    QLineEdit* E_Opt_App_Reset_Byte = nullptr;
    QCheckBox* CB_Opt_SND_NKE = nullptr;
    QLabel* L_Opt_Cut_After = nullptr;
    QLineEdit* E_Opt_Cut_After = nullptr;
    QCheckBox* CB_Opt_Use_Fix_C_Field = nullptr;
    QComboBox* CB_Opt_Use_Fix_C_Field_Value = nullptr;
    QCheckBox* CB_Opt_Check_BCD_to_Int = nullptr;
    QCheckBox* CB_Opt_Enable_Remote_Scan = nullptr;
    QWidget* P_TreeView = nullptr;
    QLabel* L_ScanProgress = nullptr;
    QLabel* L_Num_Slave = nullptr;
    QLabel* L_AvailableDevice = nullptr;
    QListWidget* LB_AvailableDevice = nullptr;
    QTreeWidget* VST = nullptr;
    QWidget* P_View_Wireless = nullptr;
    QWidget* P_W_Title = nullptr;
    QWidget* P_W_Table = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* P_W_Tree = nullptr;
    QTableWidget* ASG_Wireless = nullptr;
    QTreeWidget* VST_Wireless = nullptr;
    QWidget* P_Button = nullptr;
    QPushButton* Btn_StartScan = nullptr;
    QPushButton* Btn_StopScan = nullptr;
    QPushButton* Btn_AbortScan = nullptr;
    QPushButton* Btn_NewScan = nullptr;
    QPushButton* Btn_SaveConf = nullptr;
    QPushButton* Btn_SaveConfManual = nullptr;
    QTimer* T_InScan = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void createMain();
    void createResults();
    void createButtons();
    void createWireless();
    void layoutPanels(int clientHeight);
    QString gatewayAddress() const;
    TSaveConfXML saveConf(bool Append, int Start_Modbus, int Start_Modbus_node) const;
    void startHost(platform::LinkFactory link, platform::EngineFactory engine);
    void status(const QVariant& s);
    void takeTreeChecks();
    // A record under its node in either tree, ticked or not, with its details below it.
    static void addRecordItem(QTreeWidgetItem* node, const QString& caption, const TVariable_MBus& v, bool ticked);
    void endScan();

    state::AppState& state_;
    ScanLinks links_;
    std::unique_ptr<platform::EngineHost> host_;
    std::shared_ptr<ScanControl> control_;
    std::unique_ptr<ScanDone> done_;
    bool openFailed_ = false, closed_ = true, dropResult_ = false;
    int formStyle_ = 0;
    bool wirelessScan_ = false;  // the running (or last) scan is the wireless listener
    uint16_t wirelessPort_ = 0;
    std::optional<WirelessEnd> wirelessEnd_;
    int treeMeter_ = -1;  // the meter the wireless tree shows
    bool fillingTree_ = false;
};

} // namespace mbus
