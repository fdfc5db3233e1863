#pragma once
// The converter's own network settings as every family writes them: address, mask and gateway at 40,
// 44 and 48 of the main and second blocks, and the PROFINET_PORT key.
#include "compiler/build_context.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/parameter_block.h"

#include <array>
#include <cstdint>

namespace compiler {

struct Addresses {
    std::array<uint8_t, 4> ip;
    std::array<uint8_t, 4> mask;
    std::array<uint8_t, 4> gateway;
};

// PROFINET_IP1..4 (default 192.168.0.5), PROFINET_SM1..4 (255.255.255.0), PROFINET_GAT1..4
// (192.168.0.1); the gateway is 255.255.255.255 unless PROFINET_EN_GAT is "1".
Addresses readAddresses(const ParGenKeys& k);
// The same rule on the keys `prefix`IP1..4, SM1..4, GAT1..4 and EN_GAT, with the family's own address
// default (the Ethernet product's second port).
Addresses readAddresses(const ParGenKeys& k, const char* prefix, std::array<uint8_t, 4> ipDefault);
// Twelve bytes from offset `at`, the first octet of each at the lowest offset.
void writeAddresses(ParameterBlock& block, const Addresses& a, size_t at = 40);
// readAddresses(k) into the main and the second block.
void writeBothAddresses(BuildContext& c, const ParGenKeys& k);

// PROFINET_NAME_STA, default "devicename1".
QString stationName(const ParGenKeys& k);

// Where PROFINET_NAME_STA (default "devicename1") goes: 16 bytes at 440 (second 1396) in an SNMP
// agent's block, 32 bytes at 680 (second 1012) for PROFINET, or the short field of 16 bytes at 80 of
// both blocks.
enum class StationField { Agent, Profinet, Short };
void writeStationName(const ParGenKeys& k, StationField where, ParameterBlock& main, ParameterBlock* second);

// The interface on the converter's other side: `prefix`IP1..4 (192.168.0 and `ip4`), SM1..4
// (255.255.255.0), GAT1..4 (192.168.0.1), 255.255.255.255 unless `prefix`EN_GAT is "1".
// `ip4.missing` differs from `ip4.invalid` where the device's own default differs from the window's.
struct LastOctet {
    uint8_t missing = 5;
    uint8_t invalid = 5;
};
// The EtherNet/IP and SNMP interfaces: the device's default 10 for a missing IP4, the window's 5 else.
inline constexpr LastOctet kDeviceDefaultIp4{.missing = 10, .invalid = 5};
Addresses readInterface(const ParGenKeys& k, const char* prefix, LastOctet ip4 = {});
// At main 304, 308 and 312, and second 388, 392 and 396 where the family keeps a copy.
void writeInterface(ParameterBlock& main, ParameterBlock* second, const Addresses& a);

// PROFINET_PORT with the family's build default (its `PORT` key), which also replaces the ports the
// device keeps for itself (34962, 34963, 34964 and 10000).
uint32_t profinetPort(const ParGenKeys& k, const ParGenKeys::Key& key);

} // namespace compiler
