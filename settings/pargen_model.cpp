/*
 * Translates one product's communication settings between the window's controls and the key texts
 * of the ParGen file. Static row tables, one common, one for SNMP agents and the rest by family,
 * are filtered by product into a KeySpec list, which is built once and cached. Loading walks that
 * list and gives each control a value from the file or a default. The way back walks the same list
 * and yields one text per key, so the order of the table rows is also the order of the keys handed
 * to the document writer.
 */
#include "settings/pargen_model.h"

#include "common/text.h"
#include "common/xml.h"
#include "products/converters.h"
#include "products/products.h"
#include "tables/pargen_keys.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <span>

namespace settings {

namespace pargen = tables::pargen;

namespace {

using products::Family;
using PS = products::ProductSet;
constexpr products::EthernetSide PN = products::EthernetSide::Profinet;
constexpr products::EthernetSide SNMP = products::EthernetSide::SnmpAgent;

// Which products a row is written for: every product of its table, only some, or all but some.
struct Only {
    PS set = PS::all();
    bool except = false;
    // With `except` set the test is reversed: the row covers the products outside the set. Two
    // rows with the same set, one plain and one with `except`, therefore split the products
    // between them without overlap.
    bool covers(int productIndex) const { return set.contains(productIndex) != except; }
};

// One table row before it is filtered by product. The fourth argument of a row picks the
// constructor: an `Only` there may be followed by a no-file text, while a text there is the fixed
// text of a Form::Fixed row and the `Only` comes after it.
struct RowDef {
    const char* key;
    const char* control;
    Form form;
    // Given to the control when the file exists but lacks the key. For Form::Fixed it is the text
    // that is always written.
    const char* missing;
    Only only{};
    // Given to the control when there is no file at all; null means the same text as `missing`.
    const char* noFile = nullptr;
    // When false the key is still written, but a text stored in the file is passed over on loading
    // and the control gets `missing`.
    bool fromFile = true;
    // For Form::OneHot, the list index this key stands for: the key is written as "1" when that
    // item is selected, otherwise as "0".
    int hot = 0;
    const AddressBlock* address = nullptr;  // the row stands for a whole address block

    // A described key: its name and new project's default come from the description.
    RowDef(const pargen::Key& k, const char* control, Form form, Only only = {}, const char* noFile = nullptr,
                     bool fromFile = true, int hot = 0)
        : RowDef(k.name, control, form, k.newProject, only, noFile, fromFile, hot)
    {
    }
    // A described key these products always write with the same text (Form::Fixed).
    RowDef(const pargen::Key& k, const char* control, Form form, const char* fixed, Only only)
        : RowDef(k.name, control, form, fixed, only)
    {
    }
    // Makes a placeholder row: only the product filter and the block pointer count, and the empty
    // key and control never reach a KeySpec because appendRows expands the block instead.
    static RowDef block(const AddressBlock& block, Only only)
    {
        RowDef r("", "", Form::Text, "", only);
        // Only the address is taken here. The blocks are defined further down and may not be
        // initialised yet while the tables are being built, so their contents must not be read at
        // this point.
        r.address = &block;
        return r;
    }

private:
    // Private, so that a table row has to name a described key or an address block and cannot
    // bring in a key name as a loose string.
    RowDef(const char* key, const char* control, Form form, const char* missing, Only only = {},
                     const char* noFile = nullptr, bool fromFile = true, int hot = 0)
        : key(key), control(control), form(form), missing(missing), only(only), noFile(noFile), fromFile(fromFile), hot(hot)
    {
    }
};

using F = Form;
namespace pn = pargen::profinet;
namespace sn = pargen::snmp;

RowDef addressRow(const AddressBlock& block, Only only = {})
{
    return RowDef::block(block, only);
}

// ---- choice lists ---------------------------------------------------------------------------

struct ChoiceDef {
    // Controls that share one item list; each name gets its own entry in the map of choiceItems.
    std::initializer_list<const char*> controls;
    std::initializer_list<const char*> items;
};

// The position of an item is what Form::Index keys store, so inserting or moving an item changes
// the meaning of files already saved. Similar lists are not interchangeable: "125K" is 5 for
// CAN_Baud but 4 for CB_Baud_CANopen, whose list has no "62.5K", and "EVEN" is 1 for
// CB_Parity_Mbus but 2 in the other parity lists. Form::ItemText keys store the item's text
// instead, so there the spelling matters.
const ChoiceDef kChoices[] = {
    {{"CAN_Baud"}, {"10K", "20K", "50K", "62.5K", "100K", "125K", "250K", "500K", "800K", "1000K"}},
    {{"CB_Baud_J1939", "CB_Baud_NMEA2000", "CB_Baud_CANopen"},
     {"10K", "20K", "50K", "100K", "125K", "250K", "500K", "800K", "1000K"}},
    {{"CB_Baud_DNET_Master", "CB_Baud_DNET_Slave"}, {"125K", "250K", "500K"}},
    {{"CB_Baud_PROFI_Slave"}, {"Auto Baudrate"}},
    {{"CB_Baud_Modbus_Master"},
     {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "500000", "625000"}},
    {{"CB_Baud_Modbus_Slave"}, {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800"}},
    {{"CB_Baud_Serial"},
     {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"}},
    {{"CB_Baud_Mbus"}, {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"}},
    {{"CB_Par_Modbus_Master", "CB_Par_Modbus_Slave", "CB_Parity_Serial"}, {"NONE", "ODD", "EVEN"}},
    {{"CB_Parity_Mbus"}, {"NONE", "EVEN", "ODD"}},
    {{"CB_Serial_Modbus_Master", "CB_Serial_Modbus_Slave", "CB_Serial_Serial"}, {"RS232", "RS485"}},
    {{"CB_Stop_Modbus_Master", "CB_Stop_Modbus_Slave"}, {"1 Stop Bit", "2 Stop Bits"}},
    {{"CB_Ser_DataBits"}, {"8 bits", "7 Bits"}},
    {{"CB_ModMaster_EnableMode"}, {"0=Enable, 1=Disable", "0=Disable, 1=Enable"}},
    {{"CB_SNMP_PROFINET_Map_Type"}, {"Fixed Map", "Dynamic Map (Recommended)"}},
    {{"CB_Aux_Int_Dim"}, {"2 Bytes", "4 Bytes", "8 Bytes"}},
    {{"CB_DMX_DMX"}, {"IN", "OUT"}},
    {{"CB_PROFI_SNMP_Version", "CB_SNMP_Version"}, {"1", "2", "3"}},
    {{"CB_PROFI_SNMP_Secure_Lev", "CB_SNMP_Secure_Lev"}, {"NoAuth NoPriv", "Auth NoPriv", "Auth Priv"}},
    {{"CB_PROFI_SNMP_Auth_Mode", "CB_SNMP_Auth_Mode"}, {"MD5", "SHA"}},
    {{"CB_PROFI_SNMP_Priv_Mode", "CB_SNMP_Priv_Mode"}, {"DES", "AES"}},
    {{"CB_PROFI_SNMP_Map"}, {"Fixed", "Variable"}},
};

// ---- key tables -----------------------------------------------------------------------------

const PS kTunnelPort(products::hasTunnelPort);
// Rows of one Ethernet side of a family's table.
const PS kAgents(products::isSnmpAgent);
// The exact complement of kAgents, so a pair of rows using the two sets gives each product one of
// them.
const PS kOnProfinet([](int p) { return !products::isSnmpAgent(p); });
const PS kMBusAgent = PS::of(Family::MBus, SNMP);

// Written first for every known product. PORT and FIXED_PORT split the products over kTunnelPort
// and share the control E_PORT, so a product writes just one of the two; the fixed port is never
// taken from the file.
const RowDef kCommon[] = {
    addressRow(kMainAddress),
    {pn::PORT, "E_PORT", F::Text, {kTunnelPort}},
    {pn::FIXED_PORT, "E_PORT", F::Text, {kTunnelPort, true}, nullptr, false},
    {pn::NAME_STA, "E_Profinet_Name_Station", F::Text},
};

// Added between the common rows and the family rows for SNMP agents. The three version keys share
// one list control and differ only in their `hot` index. Contact and location are limited to the
// MBus agent here, because agent families such as CAN or CANopen bring these rows in their own
// tables and would otherwise write them twice.
const RowDef kSnmpAgentBlock[] = {
    {sn::CONTACT, "E_SNMP_PROFINET_Contact", F::Text, {kMBusAgent}},
    {sn::LOCATION, "E_SNMP_PROFINET_Location", F::Text, {kMBusAgent}},
    {sn::VERSION1, "CB_PROFI_SNMP_Version", F::OneHot, {}, nullptr, true, 0},
    {sn::VERSION2, "CB_PROFI_SNMP_Version", F::OneHot, {}, nullptr, true, 1},
    {sn::VERSION3, "CB_PROFI_SNMP_Version", F::OneHot, {}, nullptr, true, 2},
    {sn::VER3_USER, "E_PROFI_SNMP_User", F::Text},
    {sn::VER3_SECURITY_LEVEL, "CB_PROFI_SNMP_Secure_Lev", F::ItemText},
    {sn::VER3_AUTHORITY, "E_PROFI_SNMP_Auth_Pass", F::Text},
    {sn::VER3_AUTHORITY_MODE, "CB_PROFI_SNMP_Auth_Mode", F::ItemText},
    {sn::VER3_PRIVACY, "E_PROFI_SNMP_Priv_Pass", F::Text},
    {sn::VER3_PRIVACY_MODE, "CB_PROFI_SNMP_Priv_Mode", F::ItemText},
    {sn::VER3_PRIVACY_HEX, "CB_PROFI_SNMP_Priv_Pass_Hex", F::Flag},
    {sn::PORT, "E_PROFI_SNMP_Port", F::Text},
    {sn::PORT_TRAP, "E_PROFI_SNMP_Port_Trap", F::Text},
    {pargen::mbus::SNMP_MAP, "CB_PROFI_SNMP_Map", F::ItemText, {kMBusAgent}},
};

// The last row has no trailing comma, so the place of use supplies it. Braces do not protect
// commas from the preprocessor: an `only` argument such as {kTunnelPort, true} would be split in
// two and not compile.
#define NB_ROWS(inKey, outKey, only)                   \
    {inKey, "E_NB_IN_PROFINET", F::Text, only},        \
    {                                                  \
        outKey, "E_NB_OUT_PROFINET", F::Text, only     \
    }
// Capabilities of the product table.
const PS kDiagnosticRow(products::hasDiagnosticRow);
const PS kModbusPolls(products::hasModbusPolls);
const PS kNodeGuarding(products::hasNodeGuarding);
const PS kCanopenCommands(products::hasCanopenCommands);

// The capability filter sits inside the rows, so a family table can list them without a condition
// and appendRows drops them for products that lack the feature.
#define DIAG_ROWS                                                                          \
    {pn::ENABLE_DIAGNOSTIC, "CB_PROFINET_En_Diagnostic", F::Flag, {kDiagnosticRow}},       \
    {                                                                                      \
        pn::DIAGNOSTIC_ADDRESS, "E_PROFINET_Diagnostic_Address", F::Text, {kDiagnosticRow} \
    }
#define MODBUS_POLL_ROWS                                                                 \
    {pn::ENABLE_MODBUS_POLLS, "CB_PROFINET_En_Modbus_Poll", F::Flag, {kModbusPolls}},   \
    {                                                                                    \
        pn::MODBUS_POLLS_ADDRESS, "E_PROFINET_ModPolls_Address", F::Text, {kModbusPolls} \
    }
// The filter is a parameter because the families differ: some show these fields for agents only,
// while tables that serve just one side pass {} for every product.
#define CONTACT_ROWS(only)                                     \
    {sn::CONTACT, "E_SNMP_PROFINET_Contact", F::Text, only},  \
    {                                                          \
        sn::LOCATION, "E_SNMP_PROFINET_Location", F::Text, only \
    }

namespace can = pargen::can;
namespace dm = pargen::devicenet_master;

const RowDef kCan[] = {
    {can::SEND_BACK_CAN_MESS, "CB_SendBack_CAN_Mess", F::Flag},
    {can::SEND_REPLAY_TUNNEL_PORT, "CB_Reply_Tunnel_Port", F::Flag},
    NB_ROWS(can::NB_IN, can::NB_OUT, {}),
    DIAG_ROWS,
    MODBUS_POLL_ROWS,
    {can::BAUDRATE, "CAN_Baud", F::Index},
};

const RowDef kDeviceNetMaster[] = {
    NB_ROWS(dm::NB_IN, dm::NB_OUT, {}),
    DIAG_ROWS,
    {dm::ID_DEV, "E_ID_DNET_Master", F::Text},
    {dm::BAUDRATE, "CB_Baud_DNET_Master", F::Index},
};

namespace ds = pargen::devicenet_slave;

const RowDef kDeviceNetSlave[] = {
    {ds::ID_DEV, "E_ID_DNET_Slave", F::Text},
    {ds::BAUDRATE, "CB_Baud_DNET_Slave", F::Index},
    {ds::NB_IN, "E_NB_IN_DNET_Slave", F::Text},
    {ds::NB_OUT, "E_NB_OUT_DNET_Slave", F::Text},
};

namespace pb = pargen::profibus_slave;

// The baud rate list has a single item, so its row is not read from the file: whatever number is
// stored there, the control gets the default, and the key is still written.
const RowDef kProfibusSlave[] = {
    {pb::ID_DEV, "E_ID_DEV_PROFI_Slave", F::Text},
    {pb::BAUDRATE, "CB_Baud_PROFI_Slave", F::Index, {}, nullptr, false},
    {pb::NB_IN, "E_B_IN_PROFI_Slave", F::Text},
    {pb::NB_OUT, "E_B_OUT_PROFI_Slave", F::Text},
    {pb::RESET_DATA, "CB_PROFI_Slave_Reset_Data", F::Flag, {kOnProfinet}},
};

const PS kModbusM = PS::of(Family::ModbusMaster, PN);
const PS kModbusS = PS::of(Family::ModbusMaster, SNMP);
// Together with kMapTypeFixed this decides how MAP_TYPE is handled for the Modbus master: the
// user's choice, a fixed text, or no such key when the product is in neither set.
const PS kMapTypeChosen([](int p) { return products::snmpMapType(p) == products::SnmpMapType::Chosen; });
const PS kMapTypeFixed([](int p) { return products::snmpMapType(p) == products::SnmpMapType::Fixed; });

namespace mm = pargen::modbus_master;
namespace ms = pargen::modbus_slave;

// MAP_TYPE has two rows with disjoint sets. Where the type can be chosen, a new project starts at
// item 1, the dynamic map, while an existing file without the key gets the key's own default.
// Where it is fixed, "1" is written and shown whatever the file holds.
const RowDef kModbusMaster[] = {
    NB_ROWS(mm::NB_IN, mm::NB_OUT, {kModbusM}),
    DIAG_ROWS,
    MODBUS_POLL_ROWS,
    CONTACT_ROWS({kModbusS}),
    {sn::MAP_TYPE, "CB_SNMP_PROFINET_Map_Type", F::Index, {kMapTypeChosen}, "1"},
    {sn::MAP_TYPE, "CB_SNMP_PROFINET_Map_Type", F::Fixed, "1", {kMapTypeFixed}},
    {mm::SERIAL, "CB_Serial_Modbus_Master", F::Index},
    {mm::BAUDRATE, "CB_Baud_Modbus_Master", F::Index},
    {mm::PARITY, "CB_Par_Modbus_Master", F::Index},
    {mm::STOPBITS, "CB_Stop_Modbus_Master", F::Index, {kModbusM}},
    {mm::TIMEOUT, "E_TO_Modbus_Master", F::Text},
    {mm::CYCLICDELAY, "E_CD_Modbus_Master", F::Text},
    {mm::ENABLE_POLL, "CB_En_Poll_PROFI_OK_Modbus_Master", F::Flag, {kModbusM}},
    {mm::CLEAR_DATA, "CB_Clear_data_PROFI_Fault_Modbus_Master", F::Flag, {kModbusM}},
    {mm::ENABLE_MODE, "CB_ModMaster_EnableMode", F::Index, {kModbusM}},
};

// READ_INPUT_REG starts checked in a new project through its no-file text "1"; a file that exists
// but lacks the key falls back to the key's own default instead.
const RowDef kModbusSlave[] = {
    NB_ROWS(ms::NB_IN, ms::NB_OUT, {}),
    {ms::SERIAL, "CB_Serial_Modbus_Slave", F::Index},
    {ms::BAUDRATE, "CB_Baud_Modbus_Slave", F::Index},
    {ms::PARITY, "CB_Par_Modbus_Slave", F::Index},
    {ms::STOPBITS, "CB_Stop_Modbus_Slave", F::Index},
    {ms::IDDEVICE, "E_ID_Modbus_Slave", F::Text},
    {ms::READ_INPUT_REG, "CB_Read_IR", F::Flag, {}, "1"},
};

namespace j1939 = pargen::j1939;
namespace nmea = pargen::nmea2000;

// The agent's window shows contact and location, and its image holds them.
const RowDef kJ1939[] = {
    CONTACT_ROWS({kAgents}),
    {j1939::BAUDRATE, "CB_Baud_J1939", F::Index},
    {j1939::TIMEOUT, "E_TO_J1939", F::Text},
    {j1939::PEER_TO_PEER, "CB_En_Peer_J1939", F::Flag},
    {j1939::ID, "E_J1939_DeviceID", F::Text},
    {j1939::EN_NOT_STANDARD_CANCEL_DATA, "CB_J1939_En_Not_Std_Cancel_Data", F::Flag},
    {j1939::NOT_STANDARD_CANCEL_DATA_VALUE, "E_J1939_En_Not_Std_Cancel_Data", F::Text},
    {j1939::EN_WHEN_PROFINET_OK, "CB_J1939_En_PROFINET_OK", F::Flag},
};

const RowDef kNmea2000[] = {
    {nmea::BAUDRATE, "CB_Baud_NMEA2000", F::Index},
    {nmea::TIMEOUT, "E_TO_NMEA2000", F::Text},
    {nmea::PEER_TO_PEER, "CB_En_Peer_NMEA2000", F::Flag},
};

const PS kCANopenOnProfinet = PS::of(Family::CANopen, PN);

namespace co = pargen::canopen;

// Three kinds of filter meet here: the Ethernet side for contact and location and for the PROFINET
// fault and ID rows, and the product capabilities for the command and node guarding rows.
// Everything unfiltered is written for both sides.
const RowDef kCANopen[] = {
    CONTACT_ROWS({kAgents}),
    NB_ROWS(co::NB_IN, co::NB_OUT, {}),
    DIAG_ROWS,
    {co::WHEN_NODE_IS_NOT_PRESENT, "E_PROFINET_Node_Not_Present", F::Text, {kCanopenCommands}},
    {co::ENABLE_CMD, "CB_PROFINET_CANopen_CMD", F::Flag, {kCanopenCommands}},
    {co::CMD_INDEX, "E_PROFINET_CANopen_CMD", F::Text, {kCanopenCommands}},
    {co::ENABLE_STATUS_BYTE, "CB_PROFINET_En_Status_Byte", F::Flag, {kCanopenCommands}},
    {co::STATUS_BYTE, "E_PROFINET_En_Status_Byte", F::Text, {kCanopenCommands}},
    {co::ENABLE_TIMEOUT_SYNC, "CB_PROFINET_En_TimeOut_Sync", F::Flag, {kCanopenCommands}},
    {co::TIMEOUT_SYNC, "E_PROFINET_TimeOut_Sync", F::Text, {kCanopenCommands}},
    {co::ID_DEV, "E_ID_CANopen", F::Text},
    {co::BAUDRATE, "CB_Baud_CANopen", F::Index},
    {co::SET_OPERATIONAL, "CB_Set_Ope_CANopen", F::Flag},
    {co::NETWORK_START, "CB_Net_Ope_CANopen", F::Flag},
    {co::DELAY, "E_NO_Delay_CANopen", F::Text},
    {co::SDO_TIMEOUT, "E_SDO_TO_CANopen", F::Text},
    {co::SYNC_ENABLE, "CB_CANopen_En_Sync", F::Flag},
    {co::SYNC_TIME, "E_CANopen_Sync_Time", F::Text},
    {co::ENABLE_RESTART, "CB_CANopen_En_Restart", F::Flag, {kNodeGuarding}},
    {co::ENABLE_RESET_DATA, "CB_CANopen_En_Reset_Data", F::Flag, {kNodeGuarding}},
    {co::TSDO_ENABLE, "CB_CANopen_En_TSDO", F::Flag},
    {co::TSDO_ADDRESS_INPUT, "E_CANopen_TSDO_Add_In", F::Text},
    {co::TSDO_ADDRESS_OUTPUT, "E_CANopen_TSDO_Add_Out", F::Text},
    {co::HEARTBEAT_TIME, "E_CANopen_HeartBeatTime", F::Text},
    {co::RESET_DATA_PROFINET_FAULT, "CB_CANopen_Reset_Data_PROFINET_Fault", F::Flag, {kCANopenOnProfinet}},
    {co::ENABLE_ID_BAUD_PROFINET, "CB_CANopen_ID_BAUD_Profinet", F::Flag, {kCANopenOnProfinet}},
    {co::ID_BAUD_PROFINET, "E_CANopen_ID_BAUD_Profinet", F::Text, {kCANopenOnProfinet}},
};

const RowDef kSerial[] = {
    NB_ROWS(pargen::serial::NB_IN, pargen::serial::NB_OUT, {}),
    {pargen::serial::SERIAL, "CB_Serial_Serial", F::Index},
    {pargen::serial::BAUDRATE, "CB_Baud_Serial", F::Index},
    {pargen::serial::PARITY, "CB_Parity_Serial", F::Index},
    {pargen::serial::DATABITS, "CB_Ser_DataBits", F::Index},
};

namespace mb = pargen::mbus;

// NB_OUT and AUTO_CALC_BYTE each appear twice with complementary sets. Agents have no control for
// them, so the fixed rows name none: loading skips these rows and the texts "1024" and "0" appear
// only when the keys are written.
const RowDef kMBus[] = {
    {mb::NB_OUT, "E_NB_OUT_PROFINET", F::Text, {kOnProfinet}},
    {mb::NB_OUT, "", F::Fixed, "1024", {kAgents}},
    {mb::AUTO_CALC_BYTE, "CB_Auto_Calc_Bytes", F::Flag, {kOnProfinet}},
    {mb::AUTO_CALC_BYTE, "", F::Fixed, "0", {kAgents}},
    {mb::WORKING_MODE, "RB_WM_Single_Slave_Mbus", F::Radio},
    {mb::METER_BAUD, "CB_Baud_Mbus", F::Index},
    {mb::METER_PAR, "CB_Parity_Mbus", F::Index},
    {mb::METER_REQ_DELAY, "E_CD_Mbus", F::Text},
    {mb::METER_NS_ERROR_CODE, "E_NSE_MBus", F::Text},
    {mb::AUX_INT_DIM, "CB_Aux_Int_Dim", F::Index, {kAgents}},
};

// The address block here is the family's own and comes in addition to the main one from kCommon.
// Unlike the serial Modbus master, MAP_TYPE has no separate no-file text, so a new project uses
// the key's default.
const RowDef kModbusTcpMaster[] = {
    NB_ROWS(pargen::modbus_tcp_master::NB_IN, pargen::modbus_tcp_master::NB_OUT, {kOnProfinet}),
    DIAG_ROWS,
    CONTACT_ROWS({kAgents}),
    {sn::MAP_TYPE, "CB_SNMP_PROFINET_Map_Type", F::Index, {kAgents}},
    {pargen::modbus_tcp_master::TIMEOUT, "E_TO_Modbus_TCP_Master", F::Text},
    {pargen::modbus_tcp_master::CYCLIC, "E_CD_Modbus_TCP_Master", F::Text},
    addressRow(kModbusTcpMasterAddress),
};

const RowDef kModbusTcpSlave[] = {
    NB_ROWS(pargen::modbus_tcp_slave::NB_IN, pargen::modbus_tcp_slave::NB_OUT, {kOnProfinet}),
    {pargen::modbus_tcp_slave::PORT, "E_Port_Modbus_TCP_Slave", F::Text},
    addressRow(kModbusTcpSlaveAddress),
    {pargen::modbus_tcp_slave::READ_INPUT_REG, "CB_Modbus_TCP_Slave_Read_IR", F::Flag, {}, "1"},
    CONTACT_ROWS({kAgents}),
    {sn::MAP_TYPE, "CB_SNMP_PROFINET_Map_Type", F::Index, {kAgents}},
    {pargen::modbus_tcp_slave::SWAPBYTES, "CB_Modbus_TCP_SLave_SwapBytes", F::Flag, {kAgents}},
};

// The agent's window shows contact and location, and its image holds them.
const RowDef kEtherNetIp[] = {
    CONTACT_ROWS({kAgents}),
    NB_ROWS(pargen::ethernet_ip::NB_IN, pargen::ethernet_ip::NB_OUT, {}),
    addressRow(kEtherNetIpAddress),
    {pargen::ethernet_ip::PORT, "E_EIP_PORT", F::Text, {}, nullptr, false},
    {pargen::ethernet_ip::NUM_BYTE_IN, "E_EIP_Byte_IN", F::Text, {kAgents}},
    {pargen::ethernet_ip::NUM_BYTE_OUT, "E_EIP_Byte_OUT", F::Text, {kAgents}},
};

// The agent side of CAN has its own table instead of filtered rows: it has no byte counts,
// diagnostic or Modbus poll rows.
const RowDef kCanSnmp[] = {
    {can::SEND_BACK_CAN_MESS, "CB_SendBack_CAN_Mess", F::Flag},
    {can::SEND_REPLAY_TUNNEL_PORT, "CB_Reply_Tunnel_Port", F::Flag},
    {sn::AUX_INT_DIM, "CB_Aux_Int_Dim", F::Index},
    CONTACT_ROWS({}),
    {can::BAUDRATE, "CAN_Baud", F::Index},
};

// Differs from the PROFINET table of the same family by having no byte counts, stop bits or input
// register flag, and by adding the byte swap and the SNMP rows.
const RowDef kModbusSlaveSnmp[] = {
    {ms::SERIAL, "CB_Serial_Modbus_Slave", F::Index},
    {ms::BAUDRATE, "CB_Baud_Modbus_Slave", F::Index},
    {ms::PARITY, "CB_Par_Modbus_Slave", F::Index},
    {ms::IDDEVICE, "E_ID_Modbus_Slave", F::Text},
    {ms::SWAPBYTES, "CB_ModSlave_SwapBytes", F::Flag},
    CONTACT_ROWS({}),
    {sn::MAP_TYPE, "CB_SNMP_PROFINET_Map_Type", F::Index},
};

namespace ps = pargen::profinet_snmp;

// Holds the same SNMP keys as kSnmpAgentBlock but ties them to the E_SNMP_ and CB_SNMP_ controls.
// A product that received both tables would write those keys twice.
const RowDef kProfinetSnmp[] = {
    NB_ROWS(ps::NB_IN, ps::NB_OUT, {}),
    addressRow(kSnmpAddress),
    {ps::NAME_OF_STATION, "E_SNMP_Name_Of_Station", F::Text},
    {sn::CONTACT, "E_SNMP_Contact", F::Text},
    {sn::LOCATION, "E_SNMP_Location", F::Text},
    {sn::VERSION1, "CB_SNMP_Version", F::OneHot, {}, nullptr, true, 0},
    {sn::VERSION2, "CB_SNMP_Version", F::OneHot, {}, nullptr, true, 1},
    {sn::VERSION3, "CB_SNMP_Version", F::OneHot, {}, nullptr, true, 2},
    {sn::VER3_USER, "E_SNMP_User", F::Text},
    {sn::VER3_SECURITY_LEVEL, "CB_SNMP_Secure_Lev", F::ItemText},
    {sn::VER3_AUTHORITY, "E_SNMP_Auth_Pass", F::Text},
    {sn::VER3_AUTHORITY_MODE, "CB_SNMP_Auth_Mode", F::ItemText},
    {sn::VER3_PRIVACY, "E_SNMP_Priv_Pass", F::Text},
    {sn::VER3_PRIVACY_MODE, "CB_SNMP_Priv_Mode", F::ItemText},
    {sn::PORT, "E_SNMP_Port", F::Text},
    {sn::PORT_TRAP, "E_SNMP_Port_Trap", F::Text},
};

// Both channel keys share one control, and the direction in TYPE decides which of them holds its
// number. TYPE comes last in the written order, which is why loading needs a second pass for the
// count.
const RowDef kDmx[] = {
    {pargen::dmx::NB_IN, "E_DMX_Num_Channel", F::DmxChannelIn},
    {pargen::dmx::NB_OUT, "E_DMX_Num_Channel", F::DmxChannelOut},
    {pargen::dmx::TYPE, "CB_DMX_DMX", F::DmxType},
};

const RowDef kEthernet[] = {
    NB_ROWS(pargen::ethernet::NB_IN, pargen::ethernet::NB_OUT, {}),
    addressRow(kEthernetAddress),
    {pargen::ethernet::TCP_PORT, "E_Ethernet_TCP_Port", F::Text},
    {pargen::ethernet::UDP_PORT, "E_Ethernet_UDP_Port", F::Text},
};

#undef NB_ROWS
#undef DIAG_ROWS
#undef MODBUS_POLL_ROWS
#undef CONTACT_ROWS

// The span only refers to a static row array and copies nothing.
struct FamilyTable {
    PS products;
    std::span<const RowDef> rows;
};

// CAN and the Modbus slave have one table per Ethernet side, while the other families filter
// single rows instead. A product found in several entries would get the rows of all of them, in
// this order.
const FamilyTable kFamilyTables[] = {
    {PS::of(Family::CAN, PN), kCan},
    {PS::of(Family::DeviceNetMaster), kDeviceNetMaster},
    {PS::of(Family::DeviceNetSlave), kDeviceNetSlave},
    {PS::of(Family::ProfibusSlave), kProfibusSlave},
    {PS::of(Family::ModbusMaster), kModbusMaster},
    {PS::of(Family::ModbusSlave, PN), kModbusSlave},
    {PS::of(Family::J1939), kJ1939},
    {PS::of(Family::Nmea2000), kNmea2000},
    {PS::of(Family::CANopen), kCANopen},
    {PS::of(Family::Serial), kSerial},
    {PS::of(Family::MBus), kMBus},
    {PS::of(Family::ModbusTcpMaster), kModbusTcpMaster},
    {PS::of(Family::ModbusTcpSlave), kModbusTcpSlave},
    {PS::of(Family::EtherNetIP), kEtherNetIp},
    {PS::of(Family::CAN, SNMP), kCanSnmp},
    {PS::of(Family::ModbusSlave, SNMP), kModbusSlaveSnmp},
    {PS::of(Family::SnmpAgent), kProfinetSnmp},
    {PS::of(Family::DMX), kDmx},
    {PS::of(Family::Ethernet), kEthernet},
};

// Expands one address block into thirteen keys: four octets each for address, mask and gateway,
// then the gateway flag.
void appendAddress(std::vector<KeySpec>& out, const AddressBlock& b)
{
    const std::vector<std::string> controls = b.octetControls();
    // The order must match the IP, SM, GAT order of octetControls, since both are walked with one
    // index. For i = 6, i / 4 = 1 selects the mask and i % 4 = 2 its third octet, which pairs with
    // the control SM3.
    const pargen::Key* const octets[] = {b.keys.ip, b.keys.mask, b.keys.gateway};
    for (size_t i = 0; i < controls.size(); ++i) {
        // Has to stay a reference: the test for the last address octet below compares addresses,
        // and a copy would never match.
        const pargen::Key& key = octets[i / 4][i % 4];
        KeySpec k;
        k.key = key.name;
        k.control = controls[i];
        k.missing = QString::fromLatin1(key.newProject);
        // Only the fourth octet of the IP address has its own text for a project without a file;
        // the other octets use the same default in both cases.
        k.noFile = &key == &b.keys.ip[3] ? QString::fromLatin1(b.keys.ip4NoFile) : k.missing;
        out.push_back(std::move(k));
    }
    KeySpec gat;
    gat.key = b.keys.enGat.name;
    gat.control = b.gatewayCheck;
    gat.form = Form::Flag;
    gat.missing = gat.noFile = QString::fromLatin1(b.keys.enGat.newProject);
    out.push_back(std::move(gat));
}

void appendRows(std::vector<KeySpec>& out, std::span<const RowDef> rows, int productIndex)
{
    for (const RowDef& r : rows) {
        // The filter is applied here once, so a finished KeySpec list holds only rows that apply
        // to its product.
        if (!r.only.covers(productIndex)) continue;
        if (r.address) {
            appendAddress(out, *r.address);
            continue;
        }
        KeySpec k;
        k.key = r.key;
        k.control = r.control;
        k.form = r.form;
        k.missing = QString::fromLatin1(r.missing);
        k.noFile = r.noFile ? QString::fromLatin1(r.noFile) : k.missing;
        // A fixed row is never read from the file, even though its `fromFile` is left at true; if
        // it names a control, loading shows the fixed text there.
        k.fromFile = r.fromFile && r.form != Form::Fixed;
        k.hot = r.hot;
        out.push_back(std::move(k));
    }
}

std::vector<KeySpec> buildKeys(int productIndex)
{
    std::vector<KeySpec> keys;
    // An unknown product must end with no keys at all. Without this check, a row with `except`
    // would cover it, since such a row accepts any index outside its set.
    if (!products::findProduct(productIndex)) return keys;
    appendRows(keys, kCommon, productIndex);
    if (products::isSnmpAgent(productIndex)) appendRows(keys, kSnmpAgentBlock, productIndex);
    for (const FamilyTable& t : kFamilyTables)
        if (t.products.contains(productIndex)) appendRows(keys, t.rows, productIndex);
    return keys;
}

// Item-text keys go back to their index through the shared converters.
int itemCode(const std::string& control, const QString& text)
{
    using Converter = int (*)(QStringView);
    static const std::map<std::string, Converter> converters = {
        {"CB_PROFI_SNMP_Secure_Lev", products::SNMP_Security_Level_Code},
        {"CB_SNMP_Secure_Lev", products::SNMP_Security_Level_Code},
        {"CB_PROFI_SNMP_Auth_Mode", products::SNMP_Auth_Mode_Code},
        {"CB_SNMP_Auth_Mode", products::SNMP_Auth_Mode_Code},
        {"CB_PROFI_SNMP_Priv_Mode", products::SNMP_Priv_Mode_Code},
        {"CB_SNMP_Priv_Mode", products::SNMP_Priv_Mode_Code},
        {"CB_PROFI_SNMP_Map", products::SNMP_Map_Code},
    };
    const auto it = converters.find(control);
    // Every Form::ItemText control in the tables has a converter above. A new one needs an entry
    // there and an item list in kChoices, otherwise any text loads as item 0 and is written back
    // empty.
    return it == converters.end() ? 0 : it->second(text);
}

// An index text selects its item; a text that is no number counts as missing, an index outside
// the list leaves the list without a selection.
QString indexValue(const std::string& control, const QString& text, const QString& missing)
{
    const auto n = common::parseInt(text);
    if (!n) return missing;
    // A control without an item list has a count of 0, so every number ends as -1. With the two
    // items of CB_Stop_Modbus_Master, "1" stays "1" and "2" becomes "-1".
    const qsizetype count = choiceItems(control).size();
    return QString::number(*n >= 0 && *n < count ? *n : -1);
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

const AddressBlock kMainAddress{pargen::address::MAIN, "E_", "", "CB_EN_GAT"};
// The two middle texts go before and after the octet name, so the first address field of this
// block is E_IP1_Modbus_TCP_Master, while the main block gives plain E_IP1.
const AddressBlock kModbusTcpMasterAddress{pargen::address::MODBUS_TCP_MASTER, "E_", "_Modbus_TCP_Master", "CB_En_GAT_Modbus_TCP_Master"};
const AddressBlock kModbusTcpSlaveAddress{pargen::address::MODBUS_TCP_SLAVE, "E_", "_Modbus_TCP_Slave", "CB_En_GAT_Modbus_TCP_Slave"};
const AddressBlock kEtherNetIpAddress{pargen::address::ETHERNET_IP, "E_EIP_", "", "CB_EIP_EN_GAT"};
const AddressBlock kSnmpAddress{pargen::address::SNMP, "E_SNMP_", "", "CB_SNMP_En_Gat"};
const AddressBlock kEthernetAddress{pargen::address::ETHERNET, "E_Ethernet_", "", "CB_Ethernet_En_GAT"};

// Gives twelve names, IP1 to IP4, then SM1 to SM4, then GAT1 to GAT4. appendAddress relies on this
// order to match each control with its key.
std::vector<std::string> AddressBlock::octetControls() const
{
    std::vector<std::string> out;
    for (const char* part : {"IP", "SM", "GAT"})
        for (int n = 1; n <= 4; ++n) out.push_back(std::string(controlPre) + part + std::to_string(n) + controlPost);
    return out;
}

// The map is built on the first call and never changes afterwards, so the returned reference stays
// valid. An unknown control gets a shared empty list, which callers see as a count of 0.
const QStringList& choiceItems(const std::string& control)
{
    static const std::map<std::string, QStringList> lists = [] {
        std::map<std::string, QStringList> m;
        for (const ChoiceDef& c : kChoices) {
            QStringList items;
            for (const char* i : c.items) items << QString::fromLatin1(i);
            for (const char* name : c.controls) m[name] = items;
        }
        return m;
    }();
    static const QStringList none;
    const auto it = lists.find(control);
    return it == lists.end() ? none : it->second;
}

// The reference stays valid after the lock is released, because inserting into a std::map does not
// move its other entries and nothing here erases one.
const std::vector<KeySpec>& productKeys(int productIndex)
{
    static std::mutex lock;
    static std::map<int, std::vector<KeySpec>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(productIndex);
    // The list is built while the mutex is held, so buildKeys and what it calls must not come back
    // to productKeys: a std::mutex is not recursive. An unknown product is cached too, as an empty
    // list.
    if (it == cache.end()) it = cache.emplace(productIndex, buildKeys(productIndex)).first;
    return it->second;
}

// Looks only at the family tables, so a product that has just the common rows gives false.
bool hasFamilyKeys(int productIndex)
{
    return std::ranges::any_of(kFamilyTables, [&](const FamilyTable& t) { return t.products.contains(productIndex); });
}

// An unknown product gives a null string.
QString versionOf(int productIndex)
{
    const products::ProductRow* row = products::findProduct(productIndex);
    return row ? QString::fromLatin1(row->SW_Version) : QString();
}

// Returns the assignments in the order they are to be applied. A control can occur more than once,
// and the later value counts, so callers must keep the order.
std::vector<Assignment> loadAssignments(int productIndex, const tables::ParGenFile& file)
{
    std::vector<Assignment> out;
    const auto& keys = productKeys(productIndex);
    const bool exists = file.exists();
    QString dmxType;
    for (const KeySpec& k : keys) {
        // Fixed rows without a control have nothing to show; they matter only in keyTexts.
        if (k.control.empty()) continue;
        if (!exists) {
            // One assignment per control: the version list and the DMX channel field serve several keys.
            if ((k.form == Form::OneHot && k.hot != 0) || k.form == Form::DmxChannelOut) continue;
            out.emplace_back(k.control, k.noFile);
            continue;
        }
        if (!k.fromFile) {
            out.emplace_back(k.control, k.missing);
            continue;
        }
        const std::optional<QString> t = file.text(k.key.c_str());
        switch (k.form) {
        case Form::Text:
            out.emplace_back(k.control, t.value_or(k.missing));
            break;
        case Form::Flag:
        case Form::Radio:
            // Only the exact text "1" switches a flag on. Any other text that is present, even an
            // empty one, reads as off, while a missing key takes the default.
            out.emplace_back(k.control, t ? flagText(*t == u"1") : k.missing);
            break;
        case Form::Index:
            out.emplace_back(k.control, t ? indexValue(k.control, *t, k.missing) : k.missing);
            break;
        case Form::ItemText:
            // The file holds the item's text but the control takes an index, so the text is
            // converted; the default is already an index and passes unchanged.
            out.emplace_back(k.control, t ? QString::number(itemCode(k.control, *t)) : k.missing);
            break;
        case Form::OneHot:
            // The list starts at version "3"; every key holding "1" selects its version, the last wins.
            if (k.hot == 0) out.emplace_back(k.control, k.missing);
            // With the second key at "1" and the others at "0", the list gets its default first
            // and then "1", which selects version "2". This depends on the row with `hot` 0 coming
            // first in the table, otherwise the default would overwrite a selection.
            if (t && *t == u"1") out.emplace_back(k.control, QString::number(k.hot));
            break;
        case Form::DmxType:
            // The reverse of the flag rule: every text except "0" counts as "1". The result is
            // kept for the second pass, which picks the channel key by it.
            dmxType = t ? flagText(*t != u"0") : k.missing;
            out.emplace_back(k.control, dmxType);
            break;
        case Form::DmxChannelIn:
        case Form::DmxChannelOut:
        case Form::Fixed:
            break;
        }
    }
    // The DMX channel count follows the direction, so it is read after DMX_TYPE.
    for (const KeySpec& k : keys) {
        // Direction "0", the item "IN", keeps its channel count in the DmxChannelOut key, and
        // direction "1" in the DmxChannelIn key. keyTexts uses the same pairing when it writes,
        // and the two must stay in step.
        const bool in = k.form == Form::DmxChannelOut;
        if (k.form != Form::DmxChannelIn && !in) continue;
        if (!exists) continue;  // the no-file default was given in the first pass
        if ((dmxType == u"0") != in) continue;
        out.emplace_back(k.control, file.textOr(k.key.c_str(), k.missing));
    }
    return out;
}

ControlValues loadControls(int productIndex, const tables::ParGenFile& file)
{
    ControlValues values;
    // Later assignments overwrite earlier ones, which is how a selected SNMP version replaces the
    // default given before it.
    for (auto& [control, value] : loadAssignments(productIndex, file)) values[control] = value;
    return values;
}

// The way back from loadAssignments. Each KeySpec yields one pair in table order, including keys
// that loading passes over, and control texts are taken as they are, without a range check;
// checkSettings is the place for that.
std::vector<KeyText> keyTexts(int productIndex, const ControlReader& read)
{
    std::vector<KeyText> out;
    for (const KeySpec& k : productKeys(productIndex)) {
        QString text;
        switch (k.form) {
        case Form::Text:
        case Form::Flag:
        case Form::Radio:
        case Form::Index:
        case Form::DmxType:
            text = read(k.control);
            break;
        case Form::ItemText: {
            const QStringList& items = choiceItems(k.control);
            const int i = common::strToIntDef(read(k.control), -1);
            // No selection, a text that is no number or an index past the list gives an empty key
            // text. For CB_SNMP_Auth_Mode the value "1" gives "SHA".
            text = i >= 0 && i < items.size() ? items[i] : QString();
            break;
        }
        case Form::OneHot:
            // Exactly the key whose `hot` equals the selected index gets "1": index 2 gives "0",
            // "0", "1" for the three version keys. Without a valid selection all three are "0".
            text = flagText(common::strToIntDef(read(k.control), -1) == k.hot);
            break;
        case Form::DmxChannelIn:
        case Form::DmxChannelOut: {
            const QString wanted = k.form == Form::DmxChannelIn ? QStringLiteral("1") : QStringLiteral("0");
            // Only the key that matches the direction gets the channel count, the other one gets
            // "1". With direction "0" and 64 channels, the DmxChannelOut key is "64" and the
            // DmxChannelIn key "1". The control name is spelled out here and must match the TYPE
            // row of kDmx.
            text = read("CB_DMX_DMX") == wanted ? read(k.control) : QStringLiteral("1");
            break;
        }
        case Form::Fixed:
            text = k.missing;
            break;
        }
        out.emplace_back(k.key, text);
    }
    return out;
}

std::vector<KeyText> keyTexts(int productIndex, const ControlValues& values)
{
    // A control without a value reads as an empty text instead of failing. The map is captured by
    // reference, which is enough because the reader is used only during this call.
    return keyTexts(productIndex, [&](const std::string& control) {
        const auto it = values.find(control);
        return it == values.end() ? QString() : it->second;
    });
}

// Gives the text a save would write after loading this file, not the raw text in it: a flag key
// holding "5" comes back as "0", and a key missing from the file comes back with its default. No
// value means the product does not write that key.
std::optional<QString> valueOf(int productIndex, const tables::ParGenFile& file, const std::string& key)
{
    for (auto& [k, text] : keyTexts(productIndex, loadControls(productIndex, file)))
        if (k == key) return text;
    return std::nullopt;
}

// Writes the pairs in the order given and does not compare them with the product's key list, so
// the caller decides what the document holds.
void buildDocument(pugi::xml_document& doc, int productIndex, const std::vector<KeyText>& keys)
{
    pugi::xml_node root = common::newProjectDocument(doc, "Par_Gen", versionOf(productIndex));
    for (const auto& [key, text] : keys) common::appendTextElement(root, key.c_str(), text);
}

// Starts from an empty document and does not read a file already at `path`, so a key that is not
// in `keys` is not carried over. The result and the error text are those of saveXmlFile.
bool saveParGen(const QString& path, int productIndex, const std::vector<KeyText>& keys, QString* error)
{
    pugi::xml_document doc;
    buildDocument(doc, productIndex, keys);
    return common::saveXmlFile(doc, path, error);
}

} // namespace settings
