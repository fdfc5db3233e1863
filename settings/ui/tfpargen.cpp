/*
 * Builds and runs a modal-style settings dialog whose controls are looked up by object name, so
 * that tables of names can drive captions, layout and values. The constructor creates and connects
 * the controls, then FormCreate does a first layout and sets the texts; each show loads the
 * project's values and lays out again. Move_GroupBoxs picks the product's row in kRoutines, and
 * stack places the main box, one field box and the buttons from top to bottom. OK checks the
 * values and saves them, while Is_Change and loadFailed_ decide whether closing asks a question
 * and whether saving is allowed.
 */
#include "settings/ui/tfpargen.h"

#include "platform/form_behaviour.h"
#include "products/products.h"
#include "settings/pargen_checks.h"
#include "settings/project_counts.h"
#include "widgets/window_style.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace settings {

using products::Family;
using PS = products::ProductSet;

namespace {

// The maker's PROFINET Modbus masters show the full master box; the OEM editions run fixed polls.
const PS kMakerModbusMasters = PS::ofMaker(Family::ModbusMaster, products::EthernetSide::Profinet);
// Only the SNMP side's Modbus TCP slave swaps bytes; the PROFINET one's box ends above the option.
const PS kModbusTcpSlaveOnProfinet = PS::of(Family::ModbusTcpSlave, products::EthernetSide::Profinet);

// ---- captions ---------------------------------------------------------------------------------

// Consecutive message-table texts from `first` to the controls listed.
struct CaptionRun {
    // Index into Lang_Strings of the text for the first control in the run.
    int first;
    // Object names separated by spaces. Order matters, since each name takes the next text, so
    // inserting a name shifts the texts of all names after it in the run.
    const char* controls;
};

// A new row starts wherever the text numbers stop being consecutive. The run at 133, for example,
// goes on to 149 for Btn_OK and 150 for Btn_Cancel. Some numbers serve two rows, such as 964 for
// the contact label of the main box and for that of the SNMP box.
const CaptionRun kCaptions[] = {
    {87, "L_SW_Desc"},
    {89, "L_PROFINET_IP_Add L_PROFINET_Subnet_Mask CB_EN_GAT"},
    {94, "GB_Working_Mode_MBus RB_WM_Normal_Mbus RB_WM_Single_Slave_Mbus L_PROFINET_Byte_IN L_PROFINET_Byte_OUT"},
    {99, "GB_CAN L_CAN_Baud GB_DNET_Master L_DNM_IDDev L_DNM_Baud GB_DNET_Slave L_DNS_IDDev L_DNS_Baud "
         "L_DNS_Byte_IN L_DNS_Byte_OUT GB_PROFIBUS_Slave L_PROFIS_IDDev L_PROFIS_Baud L_PROFIS_Byte_IN "
         "L_PROFIS_Byte_OUT GB_Modbus_Master L_ModMaster_Serial L_ModMaster_Baud L_ModMaster_Par L_ModMaster_TO "
         "L_ModMaster_Idle GB_Modbus_Slave L_ModSlave_Serial L_ModSlave_Baud L_ModSlave_Par L_ModSlave_IDDev"},
    {1829, "L_ModSlave_StopBits"},
    {125, "GB_NMEA2000 L_NMEA_Baud L_NMEA_TO CB_En_Peer_NMEA2000 GB_J1939 L_J1939_Baud L_J1939_TO CB_En_Peer_J1939"},
    {1861, "CB_J1939_En_PROFINET_OK"},
    {133, "GB_CANopen L_CANopen_IDDev L_CANopen_Baud CB_Set_Ope_CANopen CB_Net_Ope_CANopen L_CANopen_SDOc_TO "
          "GB_Serial L_Ser_Serial L_Ser_Baud L_Ser_Par GB_MBus L_MBus_Baud L_MBus_Par L_MBus_CD L_MBus_NS1 "
          "L_MBus_NS2 Btn_OK Btn_Cancel"},
    {646, "GB_Modbus_TCP_Master L_ModbusTCPMaster_TimeOut L_ModbusTCPMaster_CyclicDelay GB_Modbus_TCP_Slave "
          "L_ModbusTCPSlave_Port"},
    {711, "CB_PROFINET_En_Diagnostic"},
    {713, "L_Modbus_TCP_Master_IP_Add L_Modbus_TCP_Master_SM_Add CB_En_GAT_Modbus_TCP_Master "
          "L_Modbus_TCP_Slave_IP_Add L_Modbus_TCP_Slave_SM_Add CB_En_GAT_Modbus_TCP_Slave"},
    {857, "CB_Auto_Calc_Bytes"},
    {861, "CB_SendBack_CAN_Mess CB_Reply_Tunnel_Port"},
    {880, "GB_EtherNetIP L_EIP_IP L_EIP_SM CB_EIP_EN_GAT L_EIP_Port"},
    {900, "L_Aux_Int_Dim"},
    {904, "CB_CANopen_En_Sync"},
    {917, "GB_SNMP L_SNMP_IP_Add L_SNMP_SM_Add CB_SNMP_En_Gat L_SNMP_Aux_Int_Dim"},
    {937, "GB_DMX L_DMX_Num_Channal"},
    {950, "L_DMX_DMX"},
    {957, "CB_PROFINET_En_Modbus_Poll"},
    {959, "L_ModMaster_Stop"},
    {964, "L_SNMP_PROFINET_Contact L_SNMP_PROFINET_Location CB_En_Poll_PROFI_OK_Modbus_Master"},
    {968, "CB_Read_IR CB_Modbus_TCP_Slave_Read_IR CB_PROFI_Slave_Reset_Data"},
    {864, "L_SNMP_Name_Of_Station"},
    {964, "L_SNMP_Contact L_SNMP_Location"},
    {974, "CB_PROFINET_CANopen_CMD CB_CANopen_En_Restart"},
    {977, "CB_CANopen_En_Reset_Data"},
    {1853, "CB_PROFINET_En_Status_Byte"},
    {1855, "CB_PROFINET_En_TimeOut_Sync"},
    {980, "L_PROFI_SNMP_Version"},
    {984, "L_PROFI_SNMP_User L_PROFI_SNMP_Secure_Lev L_PROFI_SNMP_Auth_Pass L_PROFI_SNMP_Auth_Mode "
          "L_PROFI_SNMP_Priv_Pass L_PROFI_SNMP_Priv_Mode"},
    {990, "CB_CANopen_En_TSDO L_CANopen_TSDO_Add_In L_CANopen_TSDO_Add_Out"},
    {997, "L_J1939_DeviceID"},
    {1800, "CB_PROFI_SNMP_Priv_Pass_Hex"},
    {1804, "CB_ModSlave_SwapBytes"},
    {980, "L_SNMP_Version"},
    {984, "L_SNMP_User L_SNMP_Secure_Lev L_SNMP_Auth_Pass L_SNMP_Auth_Mode L_SNMP_Priv_Pass L_SNMP_Priv_Mode"},
    {1800, "CB_SNMP_Priv_Pass_Hex"},
    {1805, "GB_Ethernet L_Ethernet_IP L_Ethernet_SM CB_Ethernet_En_GAT L_Ethernet_TCP_Port L_Ethernet_UDP_Port"},
    {1828, "CB_Modbus_TCP_SLave_SwapBytes"},
    {1831, "L_CANopen_HeartBeatTime"},
    {1833, "L_Ser_DataBits"},
    {1835, "CB_Clear_data_PROFI_Fault_Modbus_Master"},
    {1837, "L_PROFI_SNMP_Map"},
    {1840, "L_EIP_Byte_IN L_EIP_Byte_OUT"},
    {1844, "CB_CANopen_Reset_Data_PROFINET_Fault"},
    {1847, "CB_CANopen_ID_BAUD_Profinet"},
    {1852, "L_ModMaster_EnableMode"},
    {1858, "L_PROFINET_Node_Not_Present"},
    {1863, "L_PROFI_SNMP_Port L_PROFI_SNMP_Port_Trap L_SNMP_Port L_SNMP_Port_Trap"},
};

// The lists whose items come from the message table.
struct LangList {
    const char* control;
    // Text of the first item; Set_Lang always takes three items, so first + 1 and first + 2 must
    // be item texts as well.
    int first;
    int selected;  // -1: none
};
// Index 2 in the two version lists is the third item, the one placeVersionRows needs before it
// shows the user and password rows.
const LangList kLangLists[] = {{"CB_Aux_Int_Dim", 901, -1}, {"CB_PROFI_SNMP_Version", 981, 2}, {"CB_SNMP_Version", 981, 2}};

// Stems of the button names: "CAN" stands for Btn_CAN_Collapse and Btn_CAN_Expande. Set_Lang uses
// both buttons without a null check, so each stem must have the pair.
const char* const kBoxOrderForHints[] = {"PROFINET", "DNET_Master", "DNET_Slave", "PROFIBUS_Slave", "Modbus_Master",
                                         "Modbus_Slave", "NMEA2000", "J1939", "CANopen", "Serial", "MBus",
                                         "Modbus_TCP_Master", "Modbus_TCP_Slave", "EtherNetIP", "CAN", "SNMP", "DMX",
                                         "Ethernet"};

// ---- layout ------------------------------------------------------------------------------------

// The first row that holds the product names its field box.
struct Routine {
    PS products;
    const char* fieldBox;  // nullptr: the main box alone
};

// Order matters because the search stops at the first row that holds the product. An open-only
// product therefore gets the main box alone, even if a family row further down holds it too.
const Routine kRoutines[] = {
    {PS(products::isOpenOnly), nullptr},
    {PS::of(Family::CAN), "GB_CAN"},
    {PS::of(Family::DeviceNetMaster), "GB_DNET_Master"},
    {PS::of(Family::DeviceNetSlave), "GB_DNET_Slave"},
    {PS::of(Family::ProfibusSlave), "GB_PROFIBUS_Slave"},
    {PS::of(Family::ModbusMaster), "GB_Modbus_Master"},
    {PS::of(Family::ModbusSlave), "GB_Modbus_Slave"},
    {PS::of(Family::J1939), "GB_J1939"},
    {PS::of(Family::Nmea2000), "GB_NMEA2000"},
    {PS::of(Family::CANopen), "GB_CANopen"},
    {PS::of(Family::Serial), "GB_Serial"},
    {PS::of(Family::MBus), "GB_MBus"},
    {PS::of(Family::ModbusTcpMaster), "GB_Modbus_TCP_Master"},
    {PS::of(Family::ModbusTcpSlave), "GB_Modbus_TCP_Slave"},
    {PS::of(Family::EtherNetIP), "GB_EtherNetIP"},
    {PS::of(Family::SnmpAgent), "GB_SNMP"},
    {PS::of(Family::DMX), "GB_DMX"},
    {PS::of(Family::Ethernet), "GB_Ethernet"},
};

// The control whose bottom edge, plus 15, is the expanded box's height.
struct EndsAt {
    const char* box;
    const char* control;
    const char* agentControl = nullptr;  // where the box of an SNMP agent ends, when elsewhere
};

// The control named here must already be in its final place when stack measures it. For
// GB_Modbus_Slave on an SNMP agent the box ends at CB_ModSlave_SwapBytes, because stack hides
// CB_Read_IR there.
const EndsAt kEndsAt[] = {
    {"GB_CAN", "CAN_Baud"},
    {"GB_DNET_Master", "CB_Baud_DNET_Master"},
    {"GB_DNET_Slave", "E_NB_OUT_DNET_Slave"},
    {"GB_PROFIBUS_Slave", "CB_PROFI_Slave_Reset_Data"},
    {"GB_Modbus_Master", "CB_Clear_data_PROFI_Fault_Modbus_Master", "E_CD_Modbus_Master"},
    {"GB_Modbus_Slave", "CB_Read_IR", "CB_ModSlave_SwapBytes"},
    {"GB_J1939", "CB_J1939_En_PROFINET_OK", "E_J1939_En_Not_Std_Cancel_Data"},
    {"GB_NMEA2000", "CB_En_Peer_NMEA2000"},
    {"GB_CANopen", "E_CANopen_ID_BAUD_Profinet", "E_CANopen_HeartBeatTime"},
    {"GB_Serial", "CB_Ser_DataBits"},
    {"GB_MBus", "E_NSE_MBus"},
    {"GB_Modbus_TCP_Master", "E_CD_Modbus_TCP_Master"},
    {"GB_Modbus_TCP_Slave", "CB_Modbus_TCP_Slave_Read_IR", "CB_Modbus_TCP_SLave_SwapBytes"},
    {"GB_EtherNetIP", "E_EIP_PORT", "E_EIP_Byte_OUT"},
    {"GB_SNMP", "E_SNMP_Port_Trap"},
    {"GB_DMX", "E_DMX_Num_Channel"},
    {"GB_Ethernet", "E_Ethernet_UDP_Port"},
};

// Picks the agent's control when the row has one and the product is an SNMP agent, otherwise the
// common one. A box without a row gives nullptr, which bottom() cannot take; hasLayoutRoutine
// tests for that case.
const char* endsAt(const char* box, int product)
{
    for (const EndsAt& e : kEndsAt)
        if (qstrcmp(e.box, box) == 0) return e.agentControl && products::isSnmpAgent(product) ? e.agentControl : e.control;
    return nullptr;
}

// The controls of a box's first row, hidden while it is collapsed.
struct FirstRow {
    const char* box;
    std::initializer_list<const char*> controls;
};

// A collapsed box is still 26 high, so part of its first row would show below the title if these
// were not hidden. A box without a row here would collapse with its first row still showing.
const FirstRow kFirstRows[] = {
    {"GB_PROFINET", {"L_PROFINET_IP_Add"}},
    {"GB_CAN", {"L_CAN_Baud", "CAN_Baud"}},
    {"GB_DNET_Master", {"L_DNM_IDDev", "E_ID_DNET_Master"}},
    {"GB_DNET_Slave", {"L_DNS_IDDev", "E_ID_DNET_Slave"}},
    {"GB_PROFIBUS_Slave", {"L_PROFIS_IDDev", "E_ID_DEV_PROFI_Slave"}},
    {"GB_Modbus_Master", {"L_ModMaster_Serial", "CB_Serial_Modbus_Master"}},
    {"GB_Modbus_Slave", {"L_ModSlave_Serial", "CB_Serial_Modbus_Slave"}},
    {"GB_J1939", {"L_J1939_Baud", "CB_Baud_J1939"}},
    {"GB_NMEA2000", {"L_NMEA_Baud", "CB_Baud_NMEA2000"}},
    {"GB_CANopen", {"L_CANopen_IDDev", "E_ID_CANopen"}},
    {"GB_Serial", {"L_Ser_Serial", "CB_Serial_Serial"}},
    {"GB_MBus", {"L_MBus_Baud", "CB_Baud_Mbus"}},
    {"GB_Modbus_TCP_Master", {"L_Modbus_TCP_Master_IP_Add"}},
    {"GB_Modbus_TCP_Slave", {"L_Modbus_TCP_Slave_IP_Add"}},
    {"GB_EtherNetIP", {"L_EIP_IP"}},
    {"GB_SNMP", {"L_SNMP_IP_Add"}},
    {"GB_DMX", {"L_DMX_DMX", "CB_DMX_DMX"}},
    {"GB_Ethernet", {"L_Ethernet_IP"}},
};

} // namespace

// The SNMP version rows of the main box and of the SNMP box.
struct TFParGen::SnmpRows {
    const char* versionLabel;
    const char* version;
    int versionOffset;  // the version list stands this much above its label
    // Each pair is a label and its field. The order is fixed: placeVersionRows shows the first 0,
    // 2, 4 or 6 pairs and treats the odd indexes as lists, and placeHexOption takes row 4 as the
    // privacy password.
    const char* rows[6][2];  // user, level, authority, authority mode, privacy, privacy mode
    // The three names from here on repeat fields found in the rows above (indexes 4, 1 and 5), so
    // that code can reach them by role; keep both places in step.
    const char* priv;
    const char* level;
    const char* privMode;
    const char* hex;
};

namespace {

// The version list sits 1 above its label here and 3 above it in the SNMP box, which is the reason
// for versionOffset.
const TFParGen::SnmpRows kMainSnmpRows{"L_PROFI_SNMP_Version", "CB_PROFI_SNMP_Version", 1,
                             {{"L_PROFI_SNMP_User", "E_PROFI_SNMP_User"},
                              {"L_PROFI_SNMP_Secure_Lev", "CB_PROFI_SNMP_Secure_Lev"},
                              {"L_PROFI_SNMP_Auth_Pass", "E_PROFI_SNMP_Auth_Pass"},
                              {"L_PROFI_SNMP_Auth_Mode", "CB_PROFI_SNMP_Auth_Mode"},
                              {"L_PROFI_SNMP_Priv_Pass", "E_PROFI_SNMP_Priv_Pass"},
                              {"L_PROFI_SNMP_Priv_Mode", "CB_PROFI_SNMP_Priv_Mode"}},
                             "E_PROFI_SNMP_Priv_Pass", "CB_PROFI_SNMP_Secure_Lev", "CB_PROFI_SNMP_Priv_Mode",
                             "CB_PROFI_SNMP_Priv_Pass_Hex"};
const TFParGen::SnmpRows kBoxSnmpRows{"L_SNMP_Version", "CB_SNMP_Version", 3,
                            {{"L_SNMP_User", "E_SNMP_User"},
                             {"L_SNMP_Secure_Lev", "CB_SNMP_Secure_Lev"},
                             {"L_SNMP_Auth_Pass", "E_SNMP_Auth_Pass"},
                             {"L_SNMP_Auth_Mode", "CB_SNMP_Auth_Mode"},
                             {"L_SNMP_Priv_Pass", "E_SNMP_Priv_Pass"},
                             {"L_SNMP_Priv_Mode", "CB_SNMP_Priv_Mode"}},
                            "E_SNMP_Priv_Pass", "CB_SNMP_Secure_Lev", "CB_SNMP_Priv_Mode", "CB_SNMP_Priv_Pass_Hex"};

// Lists whose change re-runs the layout.
const char* const kLayoutLists[] = {"CB_SNMP_PROFINET_Map_Type", "CB_PROFI_SNMP_Secure_Lev", "CB_PROFI_SNMP_Version",
                                    "CB_PROFI_SNMP_Priv_Mode",   "CB_SNMP_Secure_Lev",       "CB_SNMP_Version",
                                    "CB_SNMP_Priv_Mode"};


} // namespace

// ---- creation -----------------------------------------------------------------------------------

TFParGen::TFParGen(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    // The order of the next calls counts: the handlers are attached by walking controls_ and
    // boxes_, and FormCreate looks controls up by name, so both need the controls to exist.
    widgets::styleWindow(this);
    createControls();
    connectHandlers();
    FormCreate();
}

void TFParGen::FormCreate()
{
    auto* desc = as<QLabel>("L_SW_Desc");
    QFont bold = desc->font();
    bold.setBold(true);
    desc->setFont(bold);
    QPalette grey = desc->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    desc->setPalette(grey);
    // The layout shows the main box and at most one field box and never hides the rest, so all of
    // them have to start hidden.
    for (auto& [name, b] : boxes_) b.box->hide();
    // Sets the expanded flags before the first layout, because stack reads them to choose between
    // full height and 26.
    Collapse_Expand_Creation();
    Move_GroupBoxs();
    // The SNMP agents take 15 characters, except the PROFIBUS slave's.
    const int p = state_.ProductIndex;
    const bool shortName = products::isSnmpAgent(p) && !products::inFamily(p, Family::ProfibusSlave);
    setMaxLength("E_Profinet_Name_Station", shortName ? 15 : 31);
    Set_Lang();
}

void TFParGen::Collapse_Expand_Creation()
{
    // Here visible means expanded, not shown on screen: a field box that the product does not use
    // is hidden but still has the flag set.
    for (auto& [name, b] : boxes_) {
        b.visible = true;
        b.collapse->show();
        b.expand->hide();
    }
}

void TFParGen::connectHandlers()
{
    for (QWidget* w : controls_) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // textChanged also fires when code sets the text, so loading marks the form as
            // changed; FormShow clears the mark after the last value.
            connect(e, &QLineEdit::textChanged, this, [this, e] { On_Change(e); });
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Only the user's choice counts as a change; a selection set by loading does not.
            connect(c, &QComboBox::activated, this, [this, c] { platform::guarded(state_.ui, [&] { On_Change(c); }); });
        } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
            // toggled fires for setChecked in code as well as for a click. Loading a ticked
            // CB_Auto_Calc_Bytes thus runs On_Click, and unticking it inside On_Click runs that
            // method again.
            connect(k, &QCheckBox::toggled, this, [this, k] { platform::guarded(state_.ui, [&] { On_Click(k); }); });
        }
    }
    // The working mode is not tracked as a change: Cancel after choosing only a mode asks nothing.
    connect(as<QRadioButton>("RB_WM_Single_Slave_Mbus"), &QRadioButton::toggled, this, [this](bool on) {
        // The signal comes for both directions; leaving the single slave mode needs no check.
        if (on) RB_WM_Single_Slave_MbusClick();
    });
    connect(as<QPushButton>("Btn_OK"), &QPushButton::clicked, this, [this] { platform::guarded(state_.ui, [&] { Btn_OK_Click(); }); });
    connect(as<QPushButton>("Btn_Cancel"), &QPushButton::clicked, this, [this] { Btn_Cancel_Click(); });
    platform::setCancelButton(as<QPushButton>("Btn_Cancel"));
    for (auto& [name, b] : boxes_) {
        // The lambdas hold their own copy of the name, since they run long after this loop has
        // ended.
        const QString boxName = name;
        connect(b.collapse, &QToolButton::clicked, this, [this, boxName] { Btn_GB_Collapse(boxName); });
        connect(b.expand, &QToolButton::clicked, this, [this, boxName] { Btn_GB_Expande(boxName); });
    }
}

QWidget* TFParGen::control(const QString& name) const
{
    // An unknown name gives a null pointer. The placing helpers use the result unchecked, so names
    // in the tables must match the object names exactly.
    return controls_.value(name);
}

TFParGen::Box& TFParGen::box(const QString& name)
{
    // Searches in order and returns the stored entry itself, so changes to its flags last. An
    // unknown name throws, because there is no entry to refer to.
    for (auto& [n, b] : boxes_)
        if (n == name) return b;
    throw std::invalid_argument("no group box " + name.toStdString());
}

// ---- captions -----------------------------------------------------------------------------------

void TFParGen::Set_Lang()
{
    const state::LangStrings& t = state_.Lang_Strings;
    const int p = state_.ProductIndex;
    const bool agent = products::isSnmpAgent(p);
    // Group boxes keep their caption in the title; labels, buttons, check boxes and radio buttons
    // all have a "text" property. A name without a control is skipped, yet its text number is
    // still used up, so the later names in the run keep their own texts.
    const auto caption = [this](const QString& name, const QString& text) {
        QWidget* w = control(name);
        if (auto* gb = qobject_cast<QGroupBox*>(w)) gb->setTitle(text);
        else if (w) w->setProperty("text", text);
    };
    setWindowTitle(t[86]);
    caption("GB_PROFINET", t[agent ? 863 : 88]);
    caption("L_PROFINET_Port", t[products::hasTunnelPort(p) ? 811 : 92]);
    caption("L_PROFINET_Name_Station", t[agent ? 864 : 93]);
    for (const CaptionRun& run : kCaptions) {
        // For the run at 89 this gives 89 to L_PROFINET_IP_Add, 90 to L_PROFINET_Subnet_Mask and
        // 91 to CB_EN_GAT.
        int n = run.first;
        for (const QString& name : QString::fromLatin1(run.controls).split(u' ', Qt::SkipEmptyParts)) caption(name, t[n++]);
    }
    for (const char* stem : kBoxOrderForHints) control(QStringLiteral("Btn_%1_Collapse").arg(stem))->setToolTip(t[978]);
    for (const char* stem : kBoxOrderForHints) control(QStringLiteral("Btn_%1_Expande").arg(stem))->setToolTip(t[979]);
    for (const LangList& l : kLangLists) {
        auto* c = as<QComboBox>(l.control);
        // Emptying the list first lets Set_Lang run again without doubling the items, but it also
        // loses the selection, which is then set from the table.
        c->clear();
        c->addItems({t[l.first], t[l.first + 1], t[l.first + 2]});
        // Setting the index in code does not emit activated, so this neither marks a change nor
        // starts a layout.
        c->setCurrentIndex(l.selected);
    }
}

// ---- layout -------------------------------------------------------------------------------------

void TFParGen::place(const char* name, int left, int top, int width)
{
    QWidget* w = control(QString::fromLatin1(name));
    w->move(left, top);
    // A negative width keeps the present one; the height is never changed.
    if (width >= 0) w->resize(width, w->height());
    // Placing a control also shows it. That is how rows hidden at the start of GB_PROFINET_Pos_Obj
    // come back, so anything not placed in a pass stays hidden.
    w->show();
}

void TFParGen::showControl(const char* name, bool on)
{
    control(QString::fromLatin1(name))->setVisible(on);
}

void TFParGen::row(const char* label, int labelTop, const char* field, int fieldTop, int fieldLeft)
{
    place(label, 16, labelTop);
    // The field always ends at x = 274, whatever its left edge: a field from 82 is 192 wide, one
    // from 148 is 126 wide.
    place(field, fieldLeft, fieldTop, 274 - fieldLeft);
}

int TFParGen::bottom(const char* name) const
{
    // The result is in the parent's coordinates, so it can serve directly as a height within the
    // box that holds the control.
    const QWidget* w = control(QString::fromLatin1(name));
    return w->y() + w->height();
}

bool hasLayoutRoutine(int productIndex)
{
    // Looks at the same first matching row as Move_GroupBoxs, and accepts it if it needs no field
    // box or if kEndsAt can tell where that box ends. A product in no row gives false.
    for (const Routine& r : kRoutines)
        if (r.products.contains(productIndex)) return !r.fieldBox || endsAt(r.fieldBox, productIndex);
    return false;
}

void TFParGen::Move_GroupBoxs()
{
    const int p = state_.ProductIndex;
    for (const Routine& r : kRoutines) {
        // A product that no row holds leaves the positions and the window size as they are.
        if (!r.products.contains(p)) continue;
        stack(r.fieldBox);
        return;
    }
}

void TFParGen::stack(const char* fieldBox)
{
    // With both boxes collapsed the main box covers 70 to 96, the field box starts at 102 and ends
    // at 128, the buttons stand at 141 and the window is 182 high.
    const int p = state_.ProductIndex;
    Box& main = box("GB_PROFINET");
    main.box->move(8, 70);
    main.box->show();
    // Runs even while the main box is collapsed, because GB_PROFINET_Pos_Obj also adjusts controls
    // in the field boxes through adjustFieldBoxes, and those must be settled before the field box
    // is measured.
    const int contentBottom = fieldBox ? GB_PROFINET_Pos_Obj() : GB_PROFINET_Pos_Obj_DRK();
    main.box->resize(296, main.visible ? contentBottom + 15 : 26);
    QWidget* last = main.box;
    if (fieldBox) {
        const bool agent = products::isSnmpAgent(p);
        // This and the following product cases come before the field box gets its height, since
        // they move or hide the controls at its lower end.
        if (products::inFamily(p, Family::J1939)) showControl("CB_J1939_En_PROFINET_OK", !agent);
        if (products::inFamily(p, Family::EtherNetIP))
            for (const char* n : {"L_EIP_Byte_IN", "E_EIP_Byte_IN", "L_EIP_Byte_OUT", "E_EIP_Byte_OUT"}) showControl(n, agent);
        if (products::inFamily(p, Family::ModbusSlave) && agent) {
            showControl("CB_Read_IR", false);
            place("CB_ModSlave_SwapBytes", 16, 194);
        }
        // The port rows in this box move with the chosen version and level, so they are placed
        // again before E_SNMP_Port_Trap is measured.
        if (products::inFamily(p, Family::SnmpAgent)) placeSnmpBox();
        Box& field = box(QString::fromLatin1(fieldBox));
        // Starts 6 below the main box, at whatever height that box has just been given, so the
        // main box must be sized first.
        field.box->move(8, main.box->y() + main.box->height() + 6);
        field.box->show();
        field.box->resize(296, field.visible ? bottom(endsAt(fieldBox, p)) + 15 : 26);
        last = field.box;
    }
    const int lastBottom = last->y() + last->height();
    control("Btn_OK")->move(68, lastBottom + 13);
    control("Btn_Cancel")->move(192, lastBottom + 13);
    // The width is the box's 296 plus a margin of 8 on either side. The fixed size is renewed in
    // each pass, so the window follows the boxes as they open and close.
    setFixedSize(312, lastBottom + 54);
}

void TFParGen::placePort(int top)
{
    place("L_PROFI_SNMP_Port", 16, top);
    place("E_PROFI_SNMP_Port", 184, top - 3, 90);
    place("L_PROFI_SNMP_Port_Trap", 16, top + 34);
    place("E_PROFI_SNMP_Port_Trap", 184, top + 31, 90);
}

int TFParGen::GB_PROFINET_Pos_Obj()
{
    // Hides every row of the main box and then places those the product uses. Returns the bottom
    // of the last one, to which stack adds 15 for the height. The order of the branches matters:
    // M-Bus and CAN have their own layouts and are tested before the general byte-count case, and
    // the agents with special layouts before the general agent case.
    const int p = state_.ProductIndex;
    const bool agent = products::isSnmpAgent(p);
    for (QWidget* w : mainRows_) w->hide();

    const state::LangStrings& t = state_.Lang_Strings;
    // Tunnel-port products outside the OEM editions get a port they can edit. The other products
    // that are not agents see the port row disabled, and the remaining agents have no port row
    // placed at all.
    if (products::hasTunnelPort(p) && !products::isOem(p)) {
        as<QLabel>("L_PROFINET_Port")->setText(t[151]);
        place("L_PROFINET_Port", 16, 191);
        place("E_PORT", 148, 188, 128);
        control("E_PORT")->setEnabled(true);
    } else if (!agent) {
        as<QLabel>("L_PROFINET_Port")->setText(t[92]);
        place("L_PROFINET_Port", 16, 191);
        place("E_PORT", 82, 188, 192);
        control("E_PORT")->setEnabled(false);
    }

    int result = 0;
    // Returns the lower edge of the name field, counting it as 21 high: a field at 242 ends at
    // 263.
    const auto nameRow = [this](int labelTop, int fieldTop) {
        row("L_PROFINET_Name_Station", labelTop, "E_Profinet_Name_Station", fieldTop, 16);
        return fieldTop + 21;
    };
    const auto contactRows = [this](int top) {
        row("L_SNMP_PROFINET_Contact", top, "E_SNMP_PROFINET_Contact", top - 3, 82);
        row("L_SNMP_PROFINET_Location", top + 34, "E_SNMP_PROFINET_Location", top + 31, 82);
    };
    // The field starts 3 above its label and counts as 21 high, so the row ends 18 below the given
    // top: 313 gives 331. The literal results further down follow the same sum, such as 347 + 18 =
    // 365.
    const auto bytes = [this](int labelLeft, int fieldLeft, bool in, int top) {
        const char* label = in ? "L_PROFINET_Byte_IN" : "L_PROFINET_Byte_OUT";
        place(label, labelLeft, top);
        place(in ? "E_NB_IN_PROFINET" : "E_NB_OUT_PROFINET", fieldLeft, top - 3, 274 - fieldLeft);
        return top + 18;
    };
    // The hex option is fitted in after the version rows, because it takes its height from the
    // privacy password row placed by them.
    const auto portsAfter = [this](int y) {
        placePort(y);
        placeHexOption();
        return bottom("E_PROFI_SNMP_Port_Trap");
    };

    if (products::inFamily(p, Family::MBus) && !agent) {
        nameRow(223, 242);
        place("GB_Working_Mode_MBus", 8, 272, 280);
        place("RB_WM_Normal_Mbus", 16, 24);
        place("RB_WM_Single_Slave_Mbus", 16, 52);
        place("CB_Auto_Calc_Bytes", 8, 370);
        result = bytes(8, 145, false, 404);
    } else if (products::inFamily(p, Family::CAN) && !agent) {
        place("CB_SendBack_CAN_Mess", 16, 225);
        place("CB_Reply_Tunnel_Port", 16, 259);
        nameRow(291, 308);
        bytes(16, 147, true, 345);
        bytes(16, 147, false, 379);
        row("CB_PROFINET_En_Diagnostic", 413, "E_PROFINET_Diagnostic_Address", 410, 147);
        result = 431;
        if (products::hasModbusPolls(p)) {
            // Set_Lang gives this check box text 957. FormCreate runs Set_Lang after its layout,
            // so it is the later pass in FormShow that leaves 1838 on the screen.
            as<QCheckBox>("CB_PROFINET_En_Modbus_Poll")->setText(t[1838]);
            row("CB_PROFINET_En_Modbus_Poll", 447, "E_PROFINET_ModPolls_Address", 444, 147);
            result = 465;
        }
    } else if (products::hasByteCounts(p)) {  // the CAN products above place theirs below the CAN options
        nameRow(223, 242);
        bytes(16, 147, true, 279);
        result = bytes(16, 147, false, 313);
        if (products::hasDiagnosticRow(p)) {
            row("CB_PROFINET_En_Diagnostic", 347, "E_PROFINET_Diagnostic_Address", 344, 147);
            result = 365;
        }
        // This row and the first CANopen command row both stand at 381, so a product may have one
        // or the other but not both.
        if (products::hasModbusPolls(p)) {
            row("CB_PROFINET_En_Modbus_Poll", 381, "E_PROFINET_ModPolls_Address", 378, 147);
            result = 399;
        }
        if (products::hasCanopenCommands(p)) {
            row("L_PROFINET_Node_Not_Present", 381, "E_PROFINET_Node_Not_Present", 378, 184);
            row("CB_PROFINET_CANopen_CMD", 415, "E_PROFINET_CANopen_CMD", 412, 147);
            row("CB_PROFINET_En_Status_Byte", 449, "E_PROFINET_En_Status_Byte", 446, 147);
            row("CB_PROFINET_En_TimeOut_Sync", 483, "E_PROFINET_TimeOut_Sync", 480, 147);
            result = 501;
        }
    } else if (products::inFamily(p, Family::CAN)) {
        place("CB_SendBack_CAN_Mess", 16, 225);
        place("CB_Reply_Tunnel_Port", 16, 259);
        nameRow(291, 308);
        contactRows(345);
        result = portsAfter(Show_SNMP_Ver3(true, 481));
    } else if (products::inFamily(p, Family::MBus)) {
        nameRow(191, 208);
        row("L_Aux_Int_Dim", 245, "CB_Aux_Int_Dim", 242, 184);
        contactRows(279);
        // With version index 2 and level index 2 the rows run from 347 and y comes back as 585, so
        // the map list stands at 585 and the ports at 619 and 653. With another version y is 381
        // and everything below moves up.
        int y = Show_SNMP_Ver3(true, 347);
        row("L_PROFI_SNMP_Map", y, "CB_PROFI_SNMP_Map", y - 3, 148);
        result = portsAfter(y + 34);
    } else if (products::inFamily(p, Family::ProfibusSlave) && agent) {
        result = nameRow(191, 208);
    } else if (agent) {
        nameRow(191, 208);
        contactRows(245);
        // The version rows begin at 347 below the map type row, or take that row's own place at
        // 313 when the product has none.
        int start = 347;
        auto* mapType = as<QComboBox>("CB_SNMP_PROFINET_Map_Type");
        if (products::hasMapTypeRow(p)) {
            row("L_SNMP_PROFINET_Map_Type", 313, "CB_SNMP_PROFINET_Map_Type", 310, 82);
        } else {
            // Index 1 is the map type that shows the version rows, so products without the list
            // always get them. Setting it in code emits no activated signal and so does not start
            // a second layout from within this one.
            mapType->setCurrentIndex(1);
            start = 313;
        }
        result = portsAfter(Show_SNMP_Ver3(mapType->currentIndex() == 1, start));
    } else {
        result = nameRow(223, 242);  // DMX and the products without byte counts
    }
    adjustFieldBoxes();
    return result;
}

int TFParGen::GB_PROFINET_Pos_Obj_DRK()
{
    for (QWidget* w : mainRows_) w->hide();
    // With no field box on show, adjustFieldBoxes is not needed here, and the end is measured from
    // the name field instead of being a fixed sum.
    row("L_PROFINET_Name_Station", 191, "E_Profinet_Name_Station", 210, 16);
    return bottom("E_Profinet_Name_Station");
}

void TFParGen::adjustFieldBoxes()
{
    const int p = state_.ProductIndex;
    showControl("CB_Read_IR", products::inFamily(p, Family::ModbusSlave) && !products::isSnmpAgent(p));
    showControl("CB_Modbus_TCP_Slave_Read_IR");
    showControl("CB_Modbus_TCP_SLave_SwapBytes", !kModbusTcpSlaveOnProfinet.contains(p));
    // Without the stop and enable mode rows, two rows of 34 are missing, so the timeout and idle
    // rows move up by 68, from 194 to 126 and from 228 to 160.
    const bool full = kMakerModbusMasters.contains(p);
    for (const char* n : {"L_ModMaster_Stop", "CB_Stop_Modbus_Master", "L_ModMaster_EnableMode", "CB_ModMaster_EnableMode",
                          "CB_En_Poll_PROFI_OK_Modbus_Master"})
        showControl(n, full);
    const int top = full ? 194 : 126;
    row("L_ModMaster_TO", top, "E_TO_Modbus_Master", top - 3, 148);
    place("L_ModMaster_Idle", 16, top + 34);
    place("E_CD_Modbus_Master", 200, top + 31, 74);
}

// Places the version rows of `rows` from `y` on; returns the next free row's top.
int TFParGen::placeVersionRows(const SnmpRows& rows, int y)
{
    // Reads the present selection, so the rows follow what the user chose last; a list with
    // nothing selected gives -1.
    const auto index = [this](const char* name) { return as<QComboBox>(QString::fromLatin1(name))->currentIndex(); };
    row(rows.versionLabel, y, rows.version, y - rows.versionOffset, 82);
    y += 34;
    // For any version index other than 2 the level does not matter and no further rows are shown.
    // At index 2, level 0 or no level leaves user and level, so the user can still choose a higher
    // one.
    const int version = index(rows.version);
    const int level = index(rows.level);
    // Rows shown: user and level for version "3"; authority rows for levels 1 and 2; privacy rows for level 2.
    const int shown = version != 2 ? 0 : level == 2 ? 6 : level == 1 ? 4 : 2;
    // Hidden rows do not advance y, so what follows closes up. From a start of 347 with four rows
    // shown, they stand at 381, 415, 449 and 483, and 517 is returned.
    for (int i = 0; i < 6; ++i) {
        const bool on = i < shown;
        if (on) {
            // Rows alternate between text field and list, and the lists are narrower because their
            // labels need more room.
            const bool list = i % 2 == 1;
            row(rows.rows[i][0], y, rows.rows[i][1], y - 3, list ? 148 : 82);
            y += 34;
        } else {
            showControl(rows.rows[i][0], false);
            showControl(rows.rows[i][1], false);
        }
    }
    return y;
}

int TFParGen::Show_SNMP_Ver3(bool visible, int startTop)
{
    if (!visible) {
        showControl(kMainSnmpRows.versionLabel, false);
        showControl(kMainSnmpRows.version, false);
        for (const auto& r : kMainSnmpRows.rows) {
            showControl(r[0], false);
            showControl(r[1], false);
        }
        // Returns the start unchanged, so the port rows take the place of the hidden version rows.
        return startTop;
    }
    return placeVersionRows(kMainSnmpRows, startTop);
}

void TFParGen::placeHexOption()
{
    // The test that follows uses isHidden because it is already right in FormCreate's layout,
    // before the window is on screen; isVisible would still be false then.
    const SnmpRows& r = kMainSnmpRows;
    // Only while the version rows are shown (an agent's fixed map hides them).
    if (control(r.version)->isHidden()) return;
    // The privacy password row exists only at version index 2 and level index 2; in other cases
    // there is nothing to fit the option into.
    if (as<QComboBox>(r.version)->currentIndex() != 2 || as<QComboBox>(r.level)->currentIndex() != 2) return;
    const int plain = products::snmpPrivacyLength(state_.ProductIndex);
    // Only the second privacy mode offers the password in hex. The check box then takes the space
    // from 62, and the field shrinks to run from 110 to 274.
    if (as<QComboBox>(r.privMode)->currentIndex() == 1) {
        place(r.hex, 62, control(r.rows[4][0])->y() - 1);
        place(r.priv, 110, control(r.priv)->y(), 164);
        // In hex each byte takes two digits, so a plain limit of 8 would become 16. Ticking the
        // box runs the layout again through On_Click, which brings the new limit into force.
        setMaxLength(r.priv, as<QCheckBox>(r.hex)->isChecked() ? 2 * plain : plain);
    } else {
        showControl(r.hex, false);
        place(r.priv, 82, control(r.priv)->y(), 192);
        setMaxLength(r.priv, plain);
    }
}

void TFParGen::placeSnmpBox()
{
    // The start at 315 is fixed by the rows above in this box. With all six rows shown, the ports
    // land at 553 and 587; with none, at 349 and 383.
    const int y = placeVersionRows(kBoxSnmpRows, 315);
    row("L_SNMP_Port", y, "E_SNMP_Port", y - 3, 184);
    row("L_SNMP_Port_Trap", y + 34, "E_SNMP_Port_Trap", y + 31, 184);
    showControl(kBoxSnmpRows.hex, false);
    showControl("L_SNMP_Aux_Int_Dim", false);
}

void TFParGen::Btn_GB_Collapse(const QString& name)
{
    box(name).box->resize(296, 26);
    setExpanded(name, false);
}

void TFParGen::Btn_GB_Expande(const QString& name)
{
    setExpanded(name, true);
}

// The rows below the first are cut off by the collapsed box's height; the first row is hidden.
void TFParGen::setExpanded(const QString& name, bool expanded)
{
    Box& b = box(name);
    for (const FirstRow& f : kFirstRows)
        if (name == QLatin1String(f.box))
            for (const char* c : f.controls) showControl(c, expanded);
    b.collapse->setVisible(expanded);
    b.expand->setVisible(!expanded);
    // Must be set before the layout pass below, which takes the box's height from this flag and
    // moves the field box, buttons and window edge to match.
    b.visible = expanded;
    Move_GroupBoxs();
}

// ---- values -------------------------------------------------------------------------------------

QString TFParGen::value(const std::string& name) const
{
    // Gives every control's state as text, in the form used for checking and saving: lists by
    // index, with "-1" for no selection, and boxes and radio buttons as "1" or "0". An unknown
    // name gives an empty string.
    QWidget* w = control(QString::fromStdString(name));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return QString::number(c->currentIndex());
    if (auto* k = qobject_cast<QCheckBox*>(w)) return k->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* r = qobject_cast<QRadioButton*>(w)) return r->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

void TFParGen::setValue(const std::string& name, const QString& v)
{
    // The counterpart of value(). Text that is not a number selects the first list item, and
    // anything but "1" clears a check box. The working mode is set through RB_WM_Single_Slave_Mbus
    // alone, where any other text chooses the normal mode; unknown names are ignored.
    QWidget* w = control(QString::fromStdString(name));
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(v);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(v.toInt());
    else if (auto* k = qobject_cast<QCheckBox*>(w)) k->setChecked(v == u"1");
    else if (name == "RB_WM_Single_Slave_Mbus")
        as<QRadioButton>(v == u"1" ? "RB_WM_Single_Slave_Mbus" : "RB_WM_Normal_Mbus")->setChecked(true);
}

// ---- loading and saving -------------------------------------------------------------------------

void TFParGen::FormShow()
{
    // ParGen.xml as the M-Bus editor's last save left it, finished if a kill cut it short.
    loadFailed_ = false;
    // Clears the result of an earlier show, so that a file that can now be read makes OK usable
    // again.
    loadError_.clear();
    products::ProjectRead read;
    // Every failed step leaves through here. The read is ended before the message appears, and the
    // controls have not been given any values yet.
    const auto stop = [this, &read](const QString& error) {
        read.done();
        // A file that cannot be read is reported and never overwritten with defaults.
        loadFailed_ = true;
        loadError_ = error;
        state_.ui.error(error);
    };
    if (!(read = products::settleProject(state_.Project_Path))) return stop(*read.why);
    const CountResult modbus = Read_Number_Modbus_Polls(state_.ProductIndex, state_.files);
    if (!modbus.ok()) return stop(modbus.error);
    // Kept for Controllo_Dati, which hands both poll counts to the checks when the user presses
    // OK.
    Num_Modbus_Polls = modbus.value;
    const CountResult can = Read_Number_CAN_Polls(state_.ProductIndex, state_.files);
    if (!can.ok()) return stop(can.error);
    Num_CAN_Polls = can.value;
    const tables::ParGenFile file = tables::ParGenFile::load(state_.files.FileName_ParGen);
    if (file.failed()) return stop(state_.files.FileName_ParGen + QStringLiteral(": ") + file.result.message);
    // All that is needed from the project is in memory by now, so the read can end before the
    // controls are filled.
    read.done();
    for (const auto& [name, v] : loadAssignments(state_.ProductIndex, file)) setValue(name, v);
    // Has to follow the last setValue, since text fields and check boxes report loaded values as
    // changes.
    Is_Change = false;
    // The lists report only the user's own choices, so loaded version, level and map type values
    // need this pass to bring up their rows.
    Move_GroupBoxs();
}

bool TFParGen::Controllo_Dati()
{
    CheckInputs in;
    in.read = [this](const std::string& name) { return value(name); };
    in.visible = [this](const std::string& name) {
        // An unknown name and a hidden control both count as not visible, so the checks can tell
        // which fields the layout offers for this product.
        const QWidget* w = control(QString::fromStdString(name));
        return w && !w->isHidden();
    };
    in.Num_CAN_Polls = Num_CAN_Polls;
    in.Num_Modbus_Polls = Num_Modbus_Polls;
    const std::optional<CheckFailure> failure = checkSettings(state_.ProductIndex, in);
    // At most one failure comes back, so the user sees one message at a time and the dialog stays
    // open.
    if (!failure) return true;
    state_.ui.error(failureMessage(*failure, state_.Lang_Strings));
    return false;
}

void TFParGen::Btn_OK_Click()
{
    // After a failed load the controls do not hold the file's values, and saving would write them
    // over it. The stored load error is shown again and nothing is written.
    if (loadFailed_) {
        state_.ui.error(loadError_);
        return;
    }
    if (!Controllo_Dati()) return;
    QString error;
    const auto keys = keyTexts(state_.ProductIndex, [this](const std::string& name) { return value(name); });
    // If the file cannot be written, the dialog stays open with the edits still in the controls.
    if (!saveParGen(state_.files.FileName_ParGen, state_.ProductIndex, keys, &error)) {
        state_.ui.error(error);
        return;
    }
    accept();
}

void TFParGen::Btn_Cancel_Click()
{
    // Goes through the override below, so the button asks about unsaved changes just as Escape
    // does.
    reject();
}

// Answering no to the question keeps the dialog open. After a failed load it closes without
// asking, as there is nothing that could be saved.
void TFParGen::reject()
{
    // Cancel and Escape come here.
    if (Is_Change && !loadFailed_ && !state_.ui.yesNo(state_.Lang_Strings[187])) return;
    QDialog::reject();
}

// Calls QDialog::done directly because the base class's closeEvent would go through reject and so
// bring up the question.
void TFParGen::closeEvent(QCloseEvent* event)
{
    // The title bar's close button drops the edits without a question.
    QDialog::done(Rejected);
    event->accept();
}

// ---- change tracking ----------------------------------------------------------------------------

void TFParGen::On_Change(QWidget* sender)
{
    Is_Change = true;
    // Only these lists decide which rows are shown; any other change leaves the layout alone, so
    // typing does not move anything.
    for (const char* name : kLayoutLists)
        if (sender->objectName() == QLatin1String(name)) return Move_GroupBoxs();
}

void TFParGen::On_Click(QCheckBox* sender)
{
    Is_Change = true;
    const QString name = sender->objectName();
    // Counting bytes automatically and the single slave mode exclude each other. This side refuses
    // the tick, while RB_WM_Single_Slave_MbusClick refuses the mode.
    if (name == u"CB_Auto_Calc_Bytes") {
        auto* out = as<QLineEdit>("E_NB_OUT_PROFINET");
        if (!sender->isChecked()) {
            out->setEnabled(true);
        } else if (as<QRadioButton>("RB_WM_Single_Slave_Mbus")->isChecked()) {
            state_.ui.error(state_.Lang_Strings[859]);
            // Unticking emits toggled again, so this method runs a second time inside this call
            // and takes the first branch, which leaves the byte field open for editing.
            sender->setChecked(false);
        } else {
            out->setEnabled(false);
            const CountResult count = Calcolate_Byte_Used_in_MBus_Configuration(state_.files.FileName_M_Bus);
            if (!count.ok()) {
                state_.ui.error(count.error);
                return;
            }
            // A disabled field still accepts text from code, and value() reads it in the same way
            // when saving.
            out->setText(QString::number(count.value));
        }
    } else if (name == u"CB_PROFI_SNMP_Priv_Pass_Hex") {
        // The layout pass sets the password field's length limit for the new state of the box.
        Move_GroupBoxs();
    }
}

void TFParGen::RB_WM_Single_Slave_MbusClick()
{
    // Choosing this mode is allowed as long as the byte count is entered by hand. Otherwise the
    // message appears and the selection goes back to the normal mode.
    if (!as<QCheckBox>("CB_Auto_Calc_Bytes")->isChecked()) return;
    state_.ui.error(state_.Lang_Strings[858]);
    as<QRadioButton>("RB_WM_Normal_Mbus")->setChecked(true);
}

// ---- window events ------------------------------------------------------------------------------

void TFParGen::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Values are read when the dialog is shown, not when it is built, so they match the files at
    // that moment.
    platform::guarded(state_.ui, [this] { FormShow(); });
    // Centres on the first show only, so a window that the user has moved keeps its place. It
    // comes after FormShow because the layout there sets the final height.
    if (!centred_) {
        centred_ = true;
        platform::centreOnScreen(this);
    }
    if (loadFailed_) platform::rejectWhenShown(this);
}

bool TFParGen::event(QEvent* e)
{
    // A window dragged above the screen's top edge comes back when it is next activated.
    if (e->type() == QEvent::WindowActivate && y() < 0) move(x(), 0);
    return QDialog::event(e);
}

} // namespace settings
