#pragma once
// ParGen.xml keys by family with their defaults, written once for every reader of project files: the
// settings model (which adds the controls, value forms and written order in its family tables), the image
// compiler, the description writers and the table schemas whose row count a key gives.
//
// Every key has the text the settings window loads when the key is missing (`newProject`). The
// compiler takes the same value when it reads the key as a number, unless the key names another one
// with `Build{...}` (`missingInBuild`): a missing key or a text that is no number gives that value.
// Flags read as off and texts as empty in the compiler when the key is missing. A reader that takes yet
// another default reads a variant named beside the key (`inBuild`, `asInWindow`), never a default of its own.
#include <cstdint>

namespace tables::pargen {

// The compiler's default where it is not the window's.
struct Build {
    int32_t value;
};

struct Key {
    const char* name;
    const char* newProject;
    int32_t missingInBuild;

    constexpr Key(const char* key, const char* windowDefault)
        : name(key), newProject(windowDefault), missingInBuild(decimal(windowDefault))
    {
    }
    constexpr Key(const char* key, const char* windowDefault, Build build)
        : name(key), newProject(windowDefault), missingInBuild(build.value)
    {
    }
    // The same key where one family's reader takes another compiler default.
    constexpr Key inBuild(int32_t value) const { return Key(name, newProject, Build{value}); }
    // The same key read as a number with the window's default where the compiler has another.
    constexpr Key asInWindow() const { return inBuild(decimal(newProject)); }

private:
    // A window default that is no number (a flag, a text) gives 0.
    static constexpr int32_t decimal(const char* s)
    {
        int32_t v = 0;
        for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + (*s - '0');
        return *s ? 0 : v;
    }
};

// An address block: the keys `prefix`IP1..4, SM1..4, GAT1..4 and `prefix`EN_GAT (the gateway check box).
// Octets start as 192.168.0.x, 255.255.255.0 and 192.168.0.1; only the fourth IP octet differs between
// blocks, and the compiler tells a missing one from one that is no number.
struct AddressKeys {
    Key ip[4];
    Key mask[4];
    Key gateway[4];
    Key enGat;
    const char* ip4NoFile;  // the window's IP4 when there is no file
    Key ip4NoNumber;        // ip[3] as the compiler reads a text that is no number
};

namespace detail {
// The thirteen names of an address block, made from its prefix when the program is built.
struct AddressNames {
    char text[13][32]{};
    constexpr explicit AddressNames(const char* prefix)
    {
        const char* const parts[] = {"IP1", "IP2", "IP3", "IP4", "SM1", "SM2", "SM3", "SM4",
                                     "GAT1", "GAT2", "GAT3", "GAT4", "EN_GAT"};
        for (int i = 0; i < 13; ++i) {
            int n = 0;
            for (const char* c = prefix; *c; ++c) text[i][n++] = *c;
            for (const char* c = parts[i]; *c; ++c) text[i][n++] = *c;
            if (n >= 32) throw "address key name too long";
        }
    }
};

// `ip4`: the window's fourth octet when the key is missing, with the compiler's when it is missing
// (`ip4MissingInBuild`) and when it is no number (`ip4NoNumberInBuild`).
constexpr AddressKeys addressKeys(const AddressNames& n, const char* ip4, const char* ip4NoFile,
                                  int32_t ip4MissingInBuild, int32_t ip4NoNumberInBuild)
{
    const auto& t = n.text;
    const Key ip4Key{t[3], ip4, Build{ip4MissingInBuild}};
    return {{{t[0], "192"}, {t[1], "168"}, {t[2], "0"}, ip4Key},
            {{t[4], "255"}, {t[5], "255"}, {t[6], "255"}, {t[7], "0"}},
            {{t[8], "192"}, {t[9], "168"}, {t[10], "0"}, {t[11], "1"}},
            {t[12], "0"},
            ip4NoFile,
            ip4Key.inBuild(ip4NoNumberInBuild)};
}

inline constexpr AddressNames kMain{"PROFINET_"};
inline constexpr AddressNames kModbusTcpMaster{"Modbus_TCP_Master_"};
inline constexpr AddressNames kModbusTcpSlave{"Modbus_TCP_Slave_"};
inline constexpr AddressNames kEtherNetIp{"EtherNetIP_"};
inline constexpr AddressNames kSnmp{"SNMP_"};
inline constexpr AddressNames kEthernet{"Ethernet_"};
} // namespace detail

namespace address {
inline constexpr AddressKeys MAIN = detail::addressKeys(detail::kMain, "5", "5", 5, 5);
inline constexpr AddressKeys MODBUS_TCP_MASTER = detail::addressKeys(detail::kModbusTcpMaster, "5", "5", 5, 5);
inline constexpr AddressKeys MODBUS_TCP_SLAVE = detail::addressKeys(detail::kModbusTcpSlave, "5", "5", 5, 5);
// The device's own default 10 when the key is missing.
inline constexpr AddressKeys ETHERNET_IP = detail::addressKeys(detail::kEtherNetIp, "5", "10", 10, 5);
inline constexpr AddressKeys SNMP = detail::addressKeys(detail::kSnmp, "11", "11", 10, 5);
inline constexpr AddressKeys ETHERNET = detail::addressKeys(detail::kEthernet, "10", "10", 10, 10);
} // namespace address

// Keys of the PROFINET side that several families share.
namespace profinet {
inline constexpr Key NAME_STA{"PROFINET_NAME_STA", "devicename1"};
// The tunnelling port of the products that have one; the others always write the device's own port.
inline constexpr Key PORT{"PROFINET_PORT", "2000"};
inline constexpr Key FIXED_PORT{"PROFINET_PORT", "34964"};
inline constexpr Key ENABLE_DIAGNOSTIC{"PROFINET_ENABLE_DIAGNOSTIC", "0"};
// The device takes the address one higher, so that a missing key gives 0 there.
inline constexpr Key DIAGNOSTIC_ADDRESS{"PROFINET_DIAGNOSTIC_ADDRESS", "0", Build{-1}};
inline constexpr Key ENABLE_MODBUS_POLLS{"PROFINET_ENABLE_MODBUS_POLLS", "0"};
inline constexpr Key MODBUS_POLLS_ADDRESS{"PROFINET_MODBUS_POLLS_ADDRESS", "0", Build{-1}};
} // namespace profinet

namespace canopen {
inline constexpr Key PORT = profinet::PORT.inBuild(10002);
inline constexpr Key NB_IN{"PROFINET_NB_IN", "1439", Build{1440}};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "1439", Build{1440}};
// The full product's PROFINET keys.
inline constexpr Key WHEN_NODE_IS_NOT_PRESENT{"PROFINET_WHEN_NODE_IS_NOT_PRESENT", "0"};
inline constexpr Key ENABLE_CMD{"PROFINET_ENABLE_CANOPEN_CMD", "0"};
inline constexpr Key CMD_INDEX{"PROFINET_CANOPEN_CMD_INDEX", "0", Build{-1}};  // taken one higher
inline constexpr Key ENABLE_STATUS_BYTE{"PROFINET_ENABLE_CANOPEN_STATUS_BYTE", "0"};
inline constexpr Key STATUS_BYTE{"PROFINET_CANOPEN_STATUS_BYTE", "0", Build{-1}};  // taken one higher
inline constexpr Key ENABLE_TIMEOUT_SYNC{"PROFINET_ENABLE_CANOPEN_TIMEOUT_SYNC", "0"};
inline constexpr Key TIMEOUT_SYNC{"PROFINET_CANOPEN_TIMEOUT_SYNC", "1000", Build{0}};
inline constexpr Key ID_DEV{"CANopen_IDDev", "1"};
inline constexpr Key BAUDRATE{"CANopen_BAUDRATE", "5"};
inline constexpr Key SET_OPERATIONAL{"CANopen_Set_Operational", "0"};
inline constexpr Key NETWORK_START{"CANopen_Network_Start", "0"};
inline constexpr Key DELAY{"CANopen_Delay", "0"};
inline constexpr Key SDO_TIMEOUT{"CANopen_SDO_TimeOut", "10000"};
inline constexpr Key SYNC_ENABLE{"CANopen_Sync_Enable", "0"};
inline constexpr Key SYNC_TIME{"CANopen_Sync_Time", "1000"};
inline constexpr Key ENABLE_RESTART{"CANopen_Enable_Restart", "0"};
inline constexpr Key ENABLE_RESET_DATA{"CANopen_Enable_Reset_Data", "0"};
inline constexpr Key TSDO_ENABLE{"CANopen_Triggered_SDO_Enable", "0"};
inline constexpr Key TSDO_ADDRESS_INPUT{"CANopen_Triggered_SDO_Address_Input", "0"};
inline constexpr Key TSDO_ADDRESS_OUTPUT{"CANopen_Triggered_SDO_Address_Output", "0"};
inline constexpr Key HEARTBEAT_TIME{"CANopen_HeartBeat_Time", "1000"};
inline constexpr Key RESET_DATA_PROFINET_FAULT{"CANopen_Reset_Data_PROFINET_Fault", "0"};
inline constexpr Key ENABLE_ID_BAUD_PROFINET{"CANopen_Enable_ID_Baud_ProfiNet", "0"};
inline constexpr Key ID_BAUD_PROFINET{"CANopen_ID_Baud_ProfiNet", "0", Build{-1}};  // taken one higher
} // namespace canopen

// The SNMP agents' keys, alike in every family that has them.
namespace snmp {
inline constexpr Key CONTACT{"SNMP_Contact", ""};
inline constexpr Key LOCATION{"SNMP_Location", ""};
// One flag per version; the window's list starts at version 3.
inline constexpr Key VERSION1{"SNMP_VERSION1", "2"};
inline constexpr Key VERSION2{"SNMP_VERSION2", "2"};
inline constexpr Key VERSION3{"SNMP_VERSION3", "2"};
inline constexpr Key VER3_USER{"SNMP_VER3_USER", ""};
inline constexpr Key VER3_SECURITY_LEVEL{"SNMP_VER3_SECURITY_LEVEL", "0"};
inline constexpr Key VER3_AUTHORITY{"SNMP_VER3_AUTHORITY", ""};
inline constexpr Key VER3_AUTHORITY_MODE{"SNMP_VER3_AUTHORITY_MODE", "0"};
inline constexpr Key VER3_PRIVACY{"SNMP_VER3_PRIVACY", ""};
inline constexpr Key VER3_PRIVACY_MODE{"SNMP_VER3_PRIVACY_MODE", "0"};
inline constexpr Key VER3_PRIVACY_HEX{"SNMP_VER3_PRIVACY_HEX", "0"};
inline constexpr Key PORT{"SNMP_Port", "161"};
inline constexpr Key PORT_TRAP{"SNMP_Port_Trap", "162"};
inline constexpr Key MAP_TYPE{"SNMP_MapType", "0"};
inline constexpr Key AUX_INT_DIM{"SNMP_AUX_INT_DIM", "0"};
} // namespace snmp

namespace can {
inline constexpr Key PORT = profinet::PORT;
inline constexpr Key SEND_BACK_CAN_MESS{"PROFINET_SEND_BACK_CAN_MESS", "0"};
inline constexpr Key SEND_REPLAY_TUNNEL_PORT{"PROFINET_SEND_REPLAY_TUNNEL_PORT", "0"};
inline constexpr Key NB_IN{"PROFINET_NB_IN", "1439", Build{1440}};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "1439", Build{1440}};
inline constexpr Key BAUDRATE{"CAN_BAUDRATE", "9"};
// The frame windows' byte map: the window's sizes.
namespace byte_map {
inline constexpr Key NB_IN = can::NB_IN.asInWindow();
inline constexpr Key NB_OUT = can::NB_OUT.asInWindow();
} // namespace byte_map
// The GSDML file's lengths: 1438 for a missing size.
namespace gsdml {
inline constexpr Key NB_IN = can::NB_IN.inBuild(1438);
inline constexpr Key NB_OUT = can::NB_OUT.inBuild(1438);
} // namespace gsdml
} // namespace can

namespace devicenet_master {
inline constexpr Key NB_IN{"PROFINET_NB_IN", "1439", Build{1438}};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "1439", Build{1438}};
inline constexpr Key ID_DEV{"DNETM_ID_DEV", "0"};
inline constexpr Key BAUDRATE{"DNETM_BAUDRATE", "2"};
} // namespace devicenet_master

namespace devicenet_slave {
inline constexpr Key ID_DEV{"DNETS_ID_DEV", "10"};
inline constexpr Key BAUDRATE{"DNETS_BAUDRATE", "2"};
inline constexpr Key NB_IN{"DNETS_NB_IN", "455"};
inline constexpr Key NB_OUT{"DNETS_NB_OUT", "455"};
} // namespace devicenet_slave

// The PROFINET side's reader takes 0 for a missing identifier or size: `onProfinet`.
namespace profibus_slave {
inline constexpr Key ID_DEV{"PROFIBUS_SLAVE_ID_DEV", "10"};
inline constexpr Key BAUDRATE{"PROFIBUS_SLAVE_BAUDRATE", "0"};
inline constexpr Key NB_IN{"PROFIBUS_SLAVE_NB_IN", "244"};
inline constexpr Key NB_OUT{"PROFIBUS_SLAVE_NB_OUT", "244"};
inline constexpr Key RESET_DATA{"PROFIBUS_SLAVE_RESET_DATA", "0"};
namespace onProfinet {
inline constexpr Key ID_DEV = profibus_slave::ID_DEV.inBuild(0);
inline constexpr Key NB_IN = profibus_slave::NB_IN.inBuild(0);
inline constexpr Key NB_OUT = profibus_slave::NB_OUT.inBuild(0);
} // namespace onProfinet
// The GSD file's lengths, on either side: 0 for a missing size.
namespace gsd {
inline constexpr Key NB_IN = profibus_slave::NB_IN.inBuild(0);
inline constexpr Key NB_OUT = profibus_slave::NB_OUT.inBuild(0);
} // namespace gsd
} // namespace profibus_slave

namespace modbus_master {
inline constexpr Key PORT = profinet::PORT.inBuild(10001);
inline constexpr Key NB_IN{"MODBUS_MASTER_NB_IN", "512"};
inline constexpr Key NB_OUT{"MODBUS_MASTER_NB_OUT", "512"};
inline constexpr Key SERIAL{"MODBUS_MASTER_SERIAL", "0"};
inline constexpr Key BAUDRATE{"MODBUS_MASTER_BAUDRATE", "7"};
inline constexpr Key PARITY{"MODBUS_MASTER_PARITY", "0"};
inline constexpr Key STOPBITS{"MODBUS_MASTER_STOPBITS", "0"};
inline constexpr Key TIMEOUT{"MODBUS_MASTER_TIMEOUT", "1000"};
inline constexpr Key CYCLICDELAY{"MODBUS_MASTER_CYCLICDELAY", "100"};
inline constexpr Key ENABLE_POLL{"MODBUS_MASTER_ENABLE_POLL", "0"};
inline constexpr Key CLEAR_DATA{"MODBUS_MASTER_CLEAR_DATA", "0"};
inline constexpr Key ENABLE_MODE{"MODBUS_MASTER_ENABLE_MODE", "0"};
} // namespace modbus_master

namespace modbus_slave {
inline constexpr Key NB_IN{"MODBUS_SLAVE_NB_IN", "512"};
inline constexpr Key NB_OUT{"MODBUS_SLAVE_NB_OUT", "512"};
inline constexpr Key SERIAL{"MODBUS_SLAVE_SERIAL", "0"};
inline constexpr Key BAUDRATE{"MODBUS_SLAVE_BAUDRATE", "7"};
inline constexpr Key PARITY{"MODBUS_SLAVE_PARITY", "0"};
inline constexpr Key STOPBITS{"MODBUS_SLAVE_STOPBITS", "0"};
inline constexpr Key IDDEVICE{"MODBUS_SLAVE_IDDEVICE", "10", Build{1}};
inline constexpr Key READ_INPUT_REG{"MODBUS_SLAVE_READ_INPUT_REG", "0"};
inline constexpr Key SWAPBYTES{"MODBUS_SLAVE_SWAPBYTES", "0"};
} // namespace modbus_slave

namespace j1939 {
inline constexpr Key BAUDRATE{"J1939_BAUDRATE", "5"};
inline constexpr Key TIMEOUT{"J1939_TIMEOUT", "0"};
inline constexpr Key PEER_TO_PEER{"J1939_PEER_TO_PEER", "0"};
inline constexpr Key ID{"J1939_ID", "0"};
inline constexpr Key EN_NOT_STANDARD_CANCEL_DATA{"J1939_EN_NOT_STANDARD_CANCEL_DATA", "0"};
inline constexpr Key NOT_STANDARD_CANCEL_DATA_VALUE{"J1939_NOT_STANDARD_CANCEL_DATA_VALUE", "255"};
inline constexpr Key EN_WHEN_PROFINET_OK{"J1939_EN_WHEN_PROFINET_OK", "0"};
} // namespace j1939

namespace nmea2000 {
inline constexpr Key BAUDRATE{"NMEA2000_BAUDRATE", "5"};
inline constexpr Key TIMEOUT{"NMEA2000_TIMEOUT", "0"};
inline constexpr Key PEER_TO_PEER{"NMEA2000_PEER_TO_PEER", "0"};
} // namespace nmea2000

namespace serial {
inline constexpr Key NB_IN{"PROFINET_NB_IN", "500"};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "500"};
inline constexpr Key SERIAL{"SERIAL_SERIAL", "0"};
inline constexpr Key BAUDRATE{"SERIAL_BAUDRATE", "7"};
inline constexpr Key PARITY{"SERIAL_PARITY", "0"};
inline constexpr Key DATABITS{"SERIAL_DATABITS", "0"};
} // namespace serial

namespace modbus_tcp_master {
inline constexpr Key NB_IN{"MODBUS_TCP_MASTER_NB_IN", "512"};
inline constexpr Key NB_OUT{"MODBUS_TCP_MASTER_NB_OUT", "512"};
inline constexpr Key TIMEOUT{"Modbus_TCP_Master_TimeOut", "1000"};
inline constexpr Key CYCLIC{"Modbus_TCP_Master_Cyclic", "100"};
} // namespace modbus_tcp_master

namespace modbus_tcp_slave {
inline constexpr Key NB_IN{"MODBUS_TCP_Slave_NB_IN", "512"};
inline constexpr Key NB_OUT{"MODBUS_TCP_Slave_NB_OUT", "512"};
inline constexpr Key PORT{"Modbus_TCP_Slave_Port", "502"};
inline constexpr Key READ_INPUT_REG{"Modbus_TCP_Slave_READ_INPUT_REG", "0"};
inline constexpr Key SWAPBYTES{"Modbus_TCP_Slave_SWAPBYTES", "0"};
} // namespace modbus_tcp_slave

namespace ethernet_ip {
inline constexpr Key NB_IN{"PROFINET_NB_IN", "496"};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "496"};
inline constexpr Key PORT{"EtherNetIP_PORT", "44818"};
inline constexpr Key NUM_BYTE_IN{"EtherNetIP_Num_Byte_In", "500", Build{496}};
inline constexpr Key NUM_BYTE_OUT{"EtherNetIP_Num_Byte_Out", "496"};
} // namespace ethernet_ip

// The SNMP agent on PROFINET; the device's data areas hold 1024 bytes and the window admits 1..1023,
// so a new project starts at 1023.
namespace profinet_snmp {
inline constexpr Key NB_IN{"PROFINET_NB_IN", "1023"};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "1023"};
inline constexpr Key NAME_OF_STATION{"SNMP_Name_of_Station", "snmpname1"};
// The GSDML file's lengths: the whole data area for a missing size.
namespace gsdml {
inline constexpr Key NB_IN = profinet_snmp::NB_IN.inBuild(1024);
inline constexpr Key NB_OUT = profinet_snmp::NB_OUT.inBuild(1024);
} // namespace gsdml
} // namespace profinet_snmp

namespace dmx {
inline constexpr Key NB_IN{"PROFINET_NB_IN", "512"};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "512", Build{1}};
inline constexpr Key TYPE{"DMX_TYPE", "1"};
// The GSDML file's output length: 512 channels for a missing size.
namespace gsdml {
inline constexpr Key NB_OUT = dmx::NB_OUT.inBuild(512);
} // namespace gsdml
} // namespace dmx

namespace ethernet {
inline constexpr Key NB_IN{"PROFINET_NB_IN", "1439", Build{1438}};
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "1439", Build{1438}};
inline constexpr Key TCP_PORT{"Ethernet_TCP_Port", "2000", Build{10001}};
inline constexpr Key UDP_PORT{"Ethernet_UDP_Port", "2000", Build{10001}};
// The GSDML file's lengths: 512 for a missing size.
namespace gsdml {
inline constexpr Key NB_IN = ethernet::NB_IN.inBuild(512);
inline constexpr Key NB_OUT = ethernet::NB_OUT.inBuild(512);
} // namespace gsdml
} // namespace ethernet

// The M-Bus family; the meter line's three keys have no default in the compiler, which stops the
// build when one is missing or no number.
namespace mbus {
inline constexpr Key NB_OUT{"PROFINET_NB_OUT", "1439"};
inline constexpr Key AUTO_CALC_BYTE{"PROFINET_AUTO_CALC_BYTE", "0"};
// The gateway check box as the node table's trailer keeps it (its low byte, not only "1").
inline constexpr Key EN_GAT{"PROFINET_EN_GAT", "0"};
inline constexpr Key WORKING_MODE{"Working_mode", "0"};
inline constexpr Key METER_BAUD{"Meter_Baud", "0"};
inline constexpr Key METER_PAR{"Meter_Par", "2"};
inline constexpr Key METER_REQ_DELAY{"Meter_Req_Delay", "100"};
inline constexpr Key METER_NS_ERROR_CODE{"Meter_NS_Error_Code", "0"};
// The SNMP agent's map, by its item text; missing gives the fixed map's code.
inline constexpr Key SNMP_MAP{"SNMP_MAP", "0"};
inline constexpr Key AUX_INT_DIM = snmp::AUX_INT_DIM;
} // namespace mbus

// The gateway address groups the M-Bus scan window reads by the scan's device code beside the address
// blocks' IP keys; only read, a missing key leaves the window's field as it was.
namespace scan {
inline constexpr Key BACNET_IP[4] = {{"BACnet_IP1", ""}, {"BACnet_IP2", ""}, {"BACnet_IP3", ""}, {"BACnet_IP4", ""}};
inline constexpr Key ETH_IP[4] = {{"Eth_IP1", ""}, {"Eth_IP2", ""}, {"Eth_IP3", ""}, {"Eth_IP4", ""}};
inline constexpr Key IP[4] = {{"IP_1", ""}, {"IP_2", ""}, {"IP_3", ""}, {"IP_4", ""}};
} // namespace scan

} // namespace tables::pargen
