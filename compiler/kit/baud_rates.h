#pragma once
// Bit rates by the index the settings window stores. Lenient: an index outside the table gives the
// table's fallback rate.
#include <cstdint>
#include <span>

namespace compiler {

struct RateTable {
    std::span<const uint32_t> rates;
    uint32_t fallback;

    uint32_t at(int32_t index) const
    {
        return index >= 0 && size_t(index) < rates.size() ? rates[size_t(index)] : fallback;
    }
};

inline constexpr uint32_t kSerialRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 500000, 625000};
// The Modbus master's serial port.
inline constexpr RateTable kSerialBaud{kSerialRates, 9600};

inline constexpr uint32_t kCanBusRates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
// The CAN bus rates of the CANopen, J1939 and NMEA 2000 families; unlike the CAN family's table there
// is no 62500 step.
inline constexpr RateTable kCanBusBaud{kCanBusRates, 250000};

inline constexpr uint32_t kModbusSlaveRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800};
inline constexpr RateTable kModbusSlaveBaud{kModbusSlaveRates, 9600};

inline constexpr uint32_t kSerialLineRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
// The serial converters' own port (products 9, 36).
inline constexpr RateTable kSerialLineBaud{kSerialLineRates, 9600};

inline constexpr uint32_t kDeviceNetRates[] = {125000, 250000, 500000};
inline constexpr RateTable kDeviceNetBaud{kDeviceNetRates, 500000};

} // namespace compiler
