// The controls of the communication settings window, box by box, at their design places. The main
// box's rows are placed by the layout for each product.
#include "settings/ui/tfpargen.h"

#include "platform/form_behaviour.h"
#include "state/app_state.h"
#include "widgets/window_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace settings {

namespace {

// The kind decides which widget class createControls makes and, through heightOf, how tall it is.
// A new kind needs a case in both switches.
enum class K { Label, Edit, Combo, Check, Radio, Box };

// One control of a box, placed relative to the group box that holds it. Rows left at 0, 0 have no
// fixed place in the table, as with the main box's rows, which the layout places.
struct Def {
    K kind;
    const char* name;
    int left = 0;
    int top = 0;
    // Both defaults end at the same right edge for a row starting at 16: 16 + 258 = 274.
    int width = 0;               // 0: edit fields and lists end at 274, the others take the row
    const char* text = nullptr;  // a caption that no language changes
};

// One group box with its controls. The two label names are used only when address is set, so boxes
// without an address block leave all three null.
struct BoxDef {
    const char* name;
    const char* parent;  // nullptr: the window
    const AddressBlock* address;
    const char* ipLabel;
    const char* maskLabel;
    // A view, not a copy: the array behind it lives as long as kBoxes because the table is
    // initialised as one static aggregate. A BoxDef filled by assignment inside a function would
    // be left pointing at a dead array.
    std::initializer_list<Def> controls;
};

// Control names, looked up after the boxes are built; a name added here must also stand in kBoxes
// as an Edit.
const char* const kPasswordFields[] = {"E_PROFI_SNMP_Auth_Pass", "E_PROFI_SNMP_Priv_Pass", "E_SNMP_Auth_Pass",
                                       "E_SNMP_Priv_Pass"};

// Fixed maximum lengths; the station name's and the main privacy field's change with the layout.
const std::pair<const char*, int> kMaxLengths[] = {
    {"E_SNMP_Name_Of_Station", 15}, {"E_SNMP_PROFINET_Contact", 16}, {"E_SNMP_PROFINET_Location", 16},
    {"E_SNMP_Contact", 16},        {"E_SNMP_Location", 16},          {"E_PROFI_SNMP_User", 19},
    {"E_SNMP_User", 19},           {"E_PROFI_SNMP_Auth_Pass", 15},   {"E_PROFI_SNMP_Priv_Pass", 15},
    {"E_SNMP_Auth_Pass", 15},      {"E_SNMP_Priv_Pass", 15},
};

// Order matters: a box that names a parent must come after that parent, since createControls looks
// the parent up among the controls already made. GB_Working_Mode_MBus appears twice on purpose: as
// a Box row of GB_PROFINET, which creates and places it, and as an entry of its own, which fills
// it with the radio buttons. The names are also the keys by which the model's controls and list
// items are found, so renaming one here alone breaks that link.
const BoxDef kBoxes[] = {
    {"GB_PROFINET", nullptr, &kMainAddress, "L_PROFINET_IP_Add", "L_PROFINET_Subnet_Mask",
     {{K::Label, "L_PROFINET_Port"}, {K::Edit, "E_PORT"}, {K::Label, "L_PROFINET_Name_Station"},
      {K::Edit, "E_Profinet_Name_Station"}, {K::Box, "GB_Working_Mode_MBus", 8, 272, 280},
      {K::Check, "CB_Auto_Calc_Bytes"}, {K::Label, "L_PROFINET_Byte_IN"}, {K::Edit, "E_NB_IN_PROFINET"},
      {K::Label, "L_PROFINET_Byte_OUT"}, {K::Edit, "E_NB_OUT_PROFINET"}, {K::Check, "CB_PROFINET_En_Diagnostic"},
      {K::Edit, "E_PROFINET_Diagnostic_Address"}, {K::Check, "CB_PROFINET_En_Modbus_Poll"},
      {K::Edit, "E_PROFINET_ModPolls_Address"}, {K::Label, "L_PROFINET_Node_Not_Present"},
      {K::Edit, "E_PROFINET_Node_Not_Present"}, {K::Check, "CB_PROFINET_CANopen_CMD"},
      {K::Edit, "E_PROFINET_CANopen_CMD"}, {K::Check, "CB_PROFINET_En_Status_Byte"},
      {K::Edit, "E_PROFINET_En_Status_Byte"}, {K::Check, "CB_PROFINET_En_TimeOut_Sync"},
      {K::Edit, "E_PROFINET_TimeOut_Sync"}, {K::Check, "CB_SendBack_CAN_Mess"}, {K::Check, "CB_Reply_Tunnel_Port"},
      {K::Label, "L_Aux_Int_Dim"}, {K::Combo, "CB_Aux_Int_Dim"}, {K::Label, "L_SNMP_PROFINET_Contact"},
      {K::Edit, "E_SNMP_PROFINET_Contact"}, {K::Label, "L_SNMP_PROFINET_Location"},
      {K::Edit, "E_SNMP_PROFINET_Location"}, {K::Label, "L_SNMP_PROFINET_Map_Type", 0, 0, 0, "Map Type"},
      {K::Combo, "CB_SNMP_PROFINET_Map_Type"}, {K::Label, "L_PROFI_SNMP_Map"}, {K::Combo, "CB_PROFI_SNMP_Map"},
      {K::Label, "L_PROFI_SNMP_Version"}, {K::Combo, "CB_PROFI_SNMP_Version"}, {K::Label, "L_PROFI_SNMP_User"},
      {K::Edit, "E_PROFI_SNMP_User"}, {K::Label, "L_PROFI_SNMP_Secure_Lev"}, {K::Combo, "CB_PROFI_SNMP_Secure_Lev"},
      {K::Label, "L_PROFI_SNMP_Auth_Pass"}, {K::Edit, "E_PROFI_SNMP_Auth_Pass"},
      {K::Label, "L_PROFI_SNMP_Auth_Mode"}, {K::Combo, "CB_PROFI_SNMP_Auth_Mode"},
      {K::Label, "L_PROFI_SNMP_Priv_Pass"}, {K::Check, "CB_PROFI_SNMP_Priv_Pass_Hex", 0, 0, 46},
      {K::Edit, "E_PROFI_SNMP_Priv_Pass"}, {K::Label, "L_PROFI_SNMP_Priv_Mode"},
      {K::Combo, "CB_PROFI_SNMP_Priv_Mode"}, {K::Label, "L_PROFI_SNMP_Port"}, {K::Edit, "E_PROFI_SNMP_Port"},
      {K::Label, "L_PROFI_SNMP_Port_Trap"}, {K::Edit, "E_PROFI_SNMP_Port_Trap"}}},
    {"GB_Working_Mode_MBus", "GB_PROFINET", nullptr, nullptr, nullptr,
     {{K::Radio, "RB_WM_Normal_Mbus", 16, 24, 250}, {K::Radio, "RB_WM_Single_Slave_Mbus", 16, 52, 250}}},
    {"GB_CAN", nullptr, nullptr, nullptr, nullptr, {{K::Label, "L_CAN_Baud", 16, 24}, {K::Combo, "CAN_Baud", 82, 21}}},
    {"GB_DNET_Master", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_DNM_IDDev", 16, 24}, {K::Edit, "E_ID_DNET_Master", 82, 21}, {K::Label, "L_DNM_Baud", 16, 58},
      {K::Combo, "CB_Baud_DNET_Master", 82, 55}}},
    {"GB_DNET_Slave", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_DNS_IDDev", 16, 24}, {K::Edit, "E_ID_DNET_Slave", 82, 21}, {K::Label, "L_DNS_Baud", 16, 58},
      {K::Combo, "CB_Baud_DNET_Slave", 82, 55}, {K::Label, "L_DNS_Byte_IN", 16, 92},
      {K::Edit, "E_NB_IN_DNET_Slave", 148, 89}, {K::Label, "L_DNS_Byte_OUT", 16, 126},
      {K::Edit, "E_NB_OUT_DNET_Slave", 148, 123}}},
    {"GB_PROFIBUS_Slave", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_PROFIS_IDDev", 16, 24}, {K::Edit, "E_ID_DEV_PROFI_Slave", 82, 21},
      {K::Label, "L_PROFIS_Baud", 16, 58}, {K::Combo, "CB_Baud_PROFI_Slave", 82, 55},
      {K::Label, "L_PROFIS_Byte_IN", 16, 92}, {K::Edit, "E_B_IN_PROFI_Slave", 148, 89},
      {K::Label, "L_PROFIS_Byte_OUT", 16, 126}, {K::Edit, "E_B_OUT_PROFI_Slave", 148, 123},
      {K::Check, "CB_PROFI_Slave_Reset_Data", 16, 160}}},
    {"GB_Modbus_Master", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_ModMaster_Serial", 16, 24}, {K::Combo, "CB_Serial_Modbus_Master", 82, 21},
      {K::Label, "L_ModMaster_Baud", 16, 58}, {K::Combo, "CB_Baud_Modbus_Master", 82, 55},
      {K::Label, "L_ModMaster_Par", 16, 92}, {K::Combo, "CB_Par_Modbus_Master", 82, 89},
      {K::Label, "L_ModMaster_Stop", 16, 126}, {K::Combo, "CB_Stop_Modbus_Master", 82, 123},
      {K::Label, "L_ModMaster_EnableMode", 16, 160}, {K::Combo, "CB_ModMaster_EnableMode", 82, 157},
      {K::Label, "L_ModMaster_TO", 16, 194}, {K::Edit, "E_TO_Modbus_Master", 148, 191},
      {K::Label, "L_ModMaster_Idle", 16, 228}, {K::Edit, "E_CD_Modbus_Master", 200, 225, 74},
      {K::Check, "CB_En_Poll_PROFI_OK_Modbus_Master", 16, 262},
      {K::Check, "CB_Clear_data_PROFI_Fault_Modbus_Master", 16, 296}}},
    {"GB_Modbus_Slave", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_ModSlave_Serial", 16, 24}, {K::Combo, "CB_Serial_Modbus_Slave", 82, 21},
      {K::Label, "L_ModSlave_Baud", 16, 58}, {K::Combo, "CB_Baud_Modbus_Slave", 82, 55},
      {K::Label, "L_ModSlave_Par", 16, 92}, {K::Combo, "CB_Par_Modbus_Slave", 82, 89},
      {K::Label, "L_ModSlave_StopBits", 16, 126}, {K::Combo, "CB_Stop_Modbus_Slave", 82, 123},
      {K::Label, "L_ModSlave_IDDev", 16, 160}, {K::Edit, "E_ID_Modbus_Slave", 82, 157},
      {K::Check, "CB_Read_IR", 16, 194}, {K::Check, "CB_ModSlave_SwapBytes", 16, 228}}},
    {"GB_NMEA2000", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_NMEA_Baud", 16, 24}, {K::Combo, "CB_Baud_NMEA2000", 82, 21}, {K::Label, "L_NMEA_TO", 16, 58},
      {K::Edit, "E_TO_NMEA2000", 148, 55}, {K::Check, "CB_En_Peer_NMEA2000", 16, 92}}},
    {"GB_J1939", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_J1939_Baud", 16, 24}, {K::Combo, "CB_Baud_J1939", 82, 21}, {K::Label, "L_J1939_TO", 16, 58},
      {K::Edit, "E_TO_J1939", 148, 55}, {K::Check, "CB_En_Peer_J1939", 16, 92},
      {K::Label, "L_J1939_DeviceID", 16, 126}, {K::Edit, "E_J1939_DeviceID", 148, 123},
      {K::Check, "CB_J1939_En_Not_Std_Cancel_Data", 16, 160, 211, "Enable Not Standard Cancel Data"},
      {K::Edit, "E_J1939_En_Not_Std_Cancel_Data", 231, 158, 43}, {K::Check, "CB_J1939_En_PROFINET_OK", 16, 194}}},
    {"GB_CANopen", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_CANopen_IDDev", 16, 24}, {K::Edit, "E_ID_CANopen", 82, 21},
      {K::Label, "L_CANopen_Baud", 16, 58}, {K::Combo, "CB_Baud_CANopen", 82, 55},
      {K::Check, "CB_Set_Ope_CANopen", 16, 92}, {K::Check, "CB_Net_Ope_CANopen", 16, 126, 219},
      {K::Edit, "E_NO_Delay_CANopen", 239, 124, 35}, {K::Label, "L_CANopen_SDOc_TO", 16, 160},
      {K::Edit, "E_SDO_TO_CANopen", 197, 157, 77}, {K::Check, "CB_CANopen_En_Sync", 16, 194, 128},
      {K::Edit, "E_CANopen_Sync_Time", 148, 192}, {K::Check, "CB_CANopen_En_Restart", 16, 228},
      {K::Check, "CB_CANopen_En_Reset_Data", 16, 262}, {K::Check, "CB_CANopen_En_TSDO", 16, 296},
      {K::Label, "L_CANopen_TSDO_Add_In", 16, 330}, {K::Edit, "E_CANopen_TSDO_Add_In", 214, 327, 60},
      {K::Label, "L_CANopen_TSDO_Add_Out", 16, 364}, {K::Edit, "E_CANopen_TSDO_Add_Out", 214, 361, 60},
      {K::Label, "L_CANopen_HeartBeatTime", 16, 398}, {K::Edit, "E_CANopen_HeartBeatTime", 148, 395},
      {K::Check, "CB_CANopen_Reset_Data_PROFINET_Fault", 16, 432},
      {K::Check, "CB_CANopen_ID_BAUD_Profinet", 16, 466, 194}, {K::Edit, "E_CANopen_ID_BAUD_Profinet", 214, 464, 60}}},
    {"GB_Serial", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_Ser_Serial", 16, 24}, {K::Combo, "CB_Serial_Serial", 82, 21}, {K::Label, "L_Ser_Baud", 16, 58},
      {K::Combo, "CB_Baud_Serial", 82, 55}, {K::Label, "L_Ser_Par", 16, 92}, {K::Combo, "CB_Parity_Serial", 82, 89},
      {K::Label, "L_Ser_DataBits", 16, 126}, {K::Combo, "CB_Ser_DataBits", 82, 123}}},
    {"GB_MBus", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_MBus_Baud", 16, 24}, {K::Combo, "CB_Baud_Mbus", 82, 21}, {K::Label, "L_MBus_Par", 16, 58},
      {K::Combo, "CB_Parity_Mbus", 82, 55}, {K::Label, "L_MBus_CD", 16, 92}, {K::Edit, "E_CD_Mbus", 148, 89},
      {K::Label, "L_MBus_NS1", 16, 126}, {K::Label, "L_MBus_NS2", 16, 145, 62}, {K::Edit, "E_NSE_MBus", 82, 142}}},
    {"GB_Modbus_TCP_Master", nullptr, &kModbusTcpMasterAddress, "L_Modbus_TCP_Master_IP_Add",
     "L_Modbus_TCP_Master_SM_Add",
     {{K::Label, "L_ModbusTCPMaster_TimeOut", 16, 191}, {K::Edit, "E_TO_Modbus_TCP_Master", 148, 188},
      {K::Label, "L_ModbusTCPMaster_CyclicDelay", 16, 225}, {K::Edit, "E_CD_Modbus_TCP_Master", 148, 222}}},
    {"GB_Modbus_TCP_Slave", nullptr, &kModbusTcpSlaveAddress, "L_Modbus_TCP_Slave_IP_Add",
     "L_Modbus_TCP_Slave_SM_Add",
     {{K::Label, "L_ModbusTCPSlave_Port", 16, 191}, {K::Edit, "E_Port_Modbus_TCP_Slave", 82, 188},
      {K::Check, "CB_Modbus_TCP_Slave_Read_IR", 16, 225}, {K::Check, "CB_Modbus_TCP_SLave_SwapBytes", 16, 259}}},
    {"GB_EtherNetIP", nullptr, &kEtherNetIpAddress, "L_EIP_IP", "L_EIP_SM",
     {{K::Label, "L_EIP_Port", 16, 191}, {K::Edit, "E_EIP_PORT", 82, 188}, {K::Label, "L_EIP_Byte_IN", 16, 225},
      {K::Edit, "E_EIP_Byte_IN", 148, 222}, {K::Label, "L_EIP_Byte_OUT", 16, 259},
      {K::Edit, "E_EIP_Byte_OUT", 148, 256}}},
    {"GB_SNMP", nullptr, &kSnmpAddress, "L_SNMP_IP_Add", "L_SNMP_SM_Add",
     {{K::Label, "L_SNMP_Name_Of_Station", 16, 191}, {K::Edit, "E_SNMP_Name_Of_Station", 16, 210},
      {K::Label, "L_SNMP_Contact", 16, 247}, {K::Edit, "E_SNMP_Contact", 82, 244},
      {K::Label, "L_SNMP_Location", 16, 281}, {K::Edit, "E_SNMP_Location", 82, 278},
      {K::Label, "L_SNMP_Version"}, {K::Combo, "CB_SNMP_Version"}, {K::Label, "L_SNMP_User"},
      {K::Edit, "E_SNMP_User"}, {K::Label, "L_SNMP_Secure_Lev"}, {K::Combo, "CB_SNMP_Secure_Lev"},
      {K::Label, "L_SNMP_Auth_Pass"}, {K::Edit, "E_SNMP_Auth_Pass"}, {K::Label, "L_SNMP_Auth_Mode"},
      {K::Combo, "CB_SNMP_Auth_Mode"}, {K::Label, "L_SNMP_Priv_Pass"}, {K::Check, "CB_SNMP_Priv_Pass_Hex", 0, 0, 46},
      {K::Edit, "E_SNMP_Priv_Pass"}, {K::Label, "L_SNMP_Priv_Mode"}, {K::Combo, "CB_SNMP_Priv_Mode"},
      {K::Label, "L_SNMP_Port"}, {K::Edit, "E_SNMP_Port"}, {K::Label, "L_SNMP_Port_Trap"},
      {K::Edit, "E_SNMP_Port_Trap"}, {K::Label, "L_SNMP_Aux_Int_Dim"}}},
    {"GB_DMX", nullptr, nullptr, nullptr, nullptr,
     {{K::Label, "L_DMX_DMX", 16, 24}, {K::Combo, "CB_DMX_DMX", 82, 21}, {K::Label, "L_DMX_Num_Channal", 16, 58},
      {K::Edit, "E_DMX_Num_Channel", 148, 55}}},
    {"GB_Ethernet", nullptr, &kEthernetAddress, "L_Ethernet_IP", "L_Ethernet_SM",
     {{K::Label, "L_Ethernet_TCP_Port", 16, 191}, {K::Edit, "E_Ethernet_TCP_Port", 82, 188},
      {K::Label, "L_Ethernet_UDP_Port", 16, 225}, {K::Edit, "E_Ethernet_UDP_Port", 82, 222}}},
};

// Heights are fixed per kind, so the table need not give them. They also explain the offsets in
// the table: a label at top 24 has its middle at 30.5, and the edit beside it at top 21 has its
// middle at 31.5. The return after the switch only serves a value outside the enum.
int heightOf(K kind)
{
    switch (kind) {
    case K::Edit: return 21;
    case K::Combo: return 22;
    case K::Check:
    case K::Radio: return 17;
    case K::Box: return 90;
    case K::Label: return 13;
    }
    return 13;
}

} // namespace

// Works in two passes: first the table is turned into widgets, then settings that reach controls
// by name are applied, which is possible only once the widgets exist. Captions are mostly left
// empty here; the table gives a text only where no language changes it. state_ must already hold
// the product, because the title is built from it.
void TFParGen::createControls()
{
    // Each named control goes through here, so the object name and the key in controls_ are the
    // same text and must be unique in the window. The Qt parent given at construction owns the
    // widget. The return type is plain QWidget, which is why callers needing the real class cast
    // it back.
    const auto add = [this](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        controls_.insert(w->objectName(), w);
        return w;
    };
    for (const BoxDef& b : kBoxes) {
        // A parent that is not made yet would be looked up as null, and the group box would then
        // become a window of its own instead of a nested box.
        QWidget* parent = b.parent ? controls_.value(QString::fromLatin1(b.parent)) : this;
        // Finds a nested box that its parent's Box row has already created. Without this lookup a
        // second, empty-named-alike box would be made and the radio buttons would not land in the
        // one placed at 8, 272.
        auto* gb = qobject_cast<QGroupBox*>(controls_.value(QString::fromLatin1(b.name)));
        if (!gb) gb = static_cast<QGroupBox*>(add(new QGroupBox(parent), b.name));
        // Only boxes standing directly in the window can be folded and are recorded in boxes_. A
        // nested box keeps the geometry its row in the parent gave it.
        if (!b.parent) {
            // These boxes all start at the same place with a height of 26, so they lie on top of
            // one another until they are arranged; nothing in this method spreads them.
            gb->setGeometry(8, 70, 296, 26);
            Box state;
            state.box = gb;
            // Drops the leading "GB_", so GB_CAN gives the stem CAN and the buttons
            // Btn_CAN_Collapse and Btn_CAN_Expande. A box name in the table therefore has to begin
            // with exactly three characters of prefix.
            const QString stem = QString::fromLatin1(b.name).mid(3);
            // The tuples carry the addresses of the two members of state, so one loop body can
            // make both buttons and store each in its own member. Both buttons get the same
            // rectangle.
            for (auto [button, suffix, glyph] : {std::tuple{&state.collapse, "_Collapse", "-"}, {&state.expand, "_Expande", "+"}}) {
                auto* t = new QToolButton(gb);
                t->setText(QString::fromLatin1(glyph));
                t->setGeometry(280, 10, 11, 11);
                // The joined name is a temporary that lives to the end of this statement; that is
                // long enough, as add copies it into a QString.
                add(t, ("Btn_" + stem + suffix).toLatin1().constData());
                *button = t;
            }
            // Comes after the button loop because state is copied into boxes_; a button set later
            // would be missing from the stored copy.
            boxes_.emplace_back(gb->objectName(), state);
        }
        // The address block fills the box from top 24 to 154 + 21 = 175, which is why the other
        // controls of the address boxes with fixed places start at 191.
        if (b.address) {
            add(new QLabel(gb), b.ipLabel)->setGeometry(16, 24, 258, 13);
            add(new QLabel(gb), b.maskLabel)->setGeometry(16, 79, 258, 13);
            add(new QCheckBox(gb), b.address->gatewayCheck)->setGeometry(16, 134, 258, 17);
            // The order of the names decides the place: entries 0 to 3 go to the IP row, 4 to 7 to
            // the mask row and 8 to 11 to the gateway row.
            const std::vector<std::string> octets = b.address->octetControls();
            std::vector<QLineEdit*> chain;
            for (size_t i = 0; i < octets.size(); ++i) {
                const int top = i < 4 ? 43 : i < 8 ? 98 : 154;
                // Columns are 66 apart: 60 for the field and 6 for the dot. Octet 5 lands at left
                // 16 + 66 = 82 in the mask row, and the last column ends at 214 + 60 = 274.
                const int left = 16 + 66 * int(i % 4);
                // The dot sits in the gap before each field but the first of a row: for the second
                // column at 77, between 76 and 82. These labels have no name and are not
                // registered, so they cannot be reached through controls_.
                if (i % 4 != 0) (new QLabel(QStringLiteral("."), gb))->setGeometry(left - 5, top + 4, 4, 13);
                auto* e = static_cast<QLineEdit*>(add(new QLineEdit(gb), octets[i].c_str()));
                e->setGeometry(left, top, 60, 21);
                chain.push_back(e);
            }
            // All twelve octets are handed over as one chain rather than three of four, in the
            // order IP, mask, gateway.
            platform::moveOnDot(chain);
        }
        for (const Def& d : b.controls) {
            QWidget* w = nullptr;
            switch (d.kind) {
            case K::Label: w = new QLabel(gb); break;
            case K::Edit: w = new QLineEdit(gb); break;
            case K::Combo: {
                auto* c = new QComboBox(gb);
                // The items come from the model by control name, so list indexes here and in the
                // file's values agree. A name the model does not know as a list leaves the combo
                // box empty.
                c->addItems(choiceItems(d.name));
                w = c;
                break;
            }
            case K::Check: w = new QCheckBox(gb); break;
            case K::Radio: w = new QRadioButton(gb); break;
            case K::Box: w = new QGroupBox(gb); break;
            }
            add(w, d.name);
            // Collects the main box's table controls in table order, including the nested working
            // mode box but not its radio buttons. The address block's widgets were added above and
            // are not in this list.
            if (!b.parent && b.address == &kMainAddress) mainRows_.push_back(w);
            const bool field = d.kind == K::Edit || d.kind == K::Combo;
            // An explicit width wins. Otherwise an edit at left 82 becomes 274 - 82 = 192 wide and
            // one at 148 becomes 126, so fields end at the same edge, while labels, check boxes
            // and radio buttons get 258.
            const int width = d.width ? d.width : field ? 274 - d.left : 258;
            w->setGeometry(d.left, d.top, width, heightOf(d.kind));
            // Setting the caption as a property avoids casting by kind, since labels and buttons
            // both have a "text" property.
            if (d.text) w->setProperty("text", QString::fromLatin1(d.text));
        }
    }
    // Changes only what is displayed; reading the field's text still gives the characters typed.
    // The lookup result is used unchecked, so these lines have to stay after the table loop.
    for (const char* name : kPasswordFields) as<QLineEdit>(QString::fromLatin1(name))->setEchoMode(QLineEdit::Password);
    for (const auto& [name, n] : kMaxLengths) setMaxLength(name, n);
    // Disabled for the user only: code can still set and read the value, so the baud rate stays
    // visible but cannot be picked. The EtherNet/IP port below is treated the same way.
    as<QComboBox>("CB_Baud_PROFI_Slave")->setEnabled(false);
    as<QLineEdit>("E_EIP_PORT")->setEnabled(false);
    // The two triggered-SDO address fields refuse "." like the octet fields.
    platform::moveOnDot({as<QLineEdit>("E_CANopen_TSDO_Add_In")});
    // Each field is passed as a chain of its own, so the two addresses are not linked to each
    // other as the octets are.
    platform::moveOnDot({as<QLineEdit>("E_CANopen_TSDO_Add_Out")});

    // Code and point size both depend on the product, so the title fits only the product state_
    // holds at this moment.
    add(widgets::codeTitle(this, state_.SW_Code, products::titlePointSize(state_.ProductIndex)), "L_SW_Code");
    // Registered under its name without any text, so the description can be filled in later
    // through controls_.
    auto* desc = add(new QLabel(this), "L_SW_Desc");
    desc->move(16, 42);
    // Only the size is fixed here; the two buttons get no position in this method.
    for (const char* name : {"Btn_OK", "Btn_Cancel"}) add(new QPushButton(this), name)->resize(112, 28);
}

// Takes the control's name, not a pointer, so the fixed table above and a layout that changes a
// limit per product can share it. The field must already have been created.
void TFParGen::setMaxLength(const char* field, int n)
{
    platform::setMaxLength(as<QLineEdit>(QString::fromLatin1(field)), n);
}

// Gives -1 when no line edit is found under the name, so a caller can tell an absent field from
// one with a limit.
int TFParGen::maxLength(const QString& field) const
{
    const auto* e = as<QLineEdit>(field);
    return e ? platform::maxLength(e) : -1;
}

} // namespace settings
