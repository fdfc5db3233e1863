#pragma once
// ParGen.xml keys by family with their defaults, written once for the settings model (which adds the
// controls, value forms and written order in its family tables) and the image compiler.
//
// Every key has the text the settings window loads when the key is missing (`newProject`). The
// compiler takes the same value when it reads the key as a number, unless the key names another one
// with `Build{...}` (`missingInBuild`): a missing key or a text that is no number gives that value.
// Flags read as off and texts as empty in the compiler when the key is missing.
#include <cstdint>

namespace settings::pargen {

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

private:
    // A window default that is no number (a flag, a text) gives 0.
    static constexpr int32_t decimal(const char* s)
    {
        int32_t v = 0;
        for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + (*s - '0');
        return *s ? 0 : v;
    }
};

// Keys of the PROFINET side that several families share.
namespace profinet {
inline constexpr Key ENABLE_DIAGNOSTIC{"PROFINET_ENABLE_DIAGNOSTIC", "0"};
// The device takes the address one higher, so that a missing key gives 0 there.
inline constexpr Key DIAGNOSTIC_ADDRESS{"PROFINET_DIAGNOSTIC_ADDRESS", "0", Build{-1}};
inline constexpr Key ENABLE_MODBUS_POLLS{"PROFINET_ENABLE_MODBUS_POLLS", "0"};
inline constexpr Key MODBUS_POLLS_ADDRESS{"PROFINET_MODBUS_POLLS_ADDRESS", "0", Build{-1}};
} // namespace profinet

namespace canopen {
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

} // namespace settings::pargen
