#pragma once
// The converter's own network settings as every family writes them: address, mask and gateway at 40,
// 44 and 48 of the main and second blocks, and the PROFINET_PORT key.
#include "common/parameter_block.h"
#include "compiler/build_context.h"
#include "compiler/kit/pargen_keys.h"

#include <array>
#include <cstdint>

namespace compiler {

struct Addresses {
    std::array<uint8_t, 4> ip;
    std::array<uint8_t, 4> mask;
    std::array<uint8_t, 4> gateway;
};

// An address block's keys (tables/pargen_keys.h) with the compiler's defaults: PROFINET_IP1..4,
// SM1..4, GAT1..4 for the converter's own address; the gateway is 255.255.255.255 unless EN_GAT is "1".
Addresses readAddresses(const ParGenKeys& k, const tables::pargen::AddressKeys& block = tables::pargen::address::MAIN);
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

// The interface on the converter's other side (readAddresses of its block) at main 304, 308 and 312,
// and second 388, 392 and 396 where the family keeps a copy.
void writeInterface(ParameterBlock& main, ParameterBlock* second, const Addresses& a);

// PROFINET_PORT with the family's build default (its `PORT` key), which also replaces the ports the
// device keeps for itself (34962, 34963, 34964 and 10000).
uint32_t profinetPort(const ParGenKeys& k, const ParGenKeys::Key& key);

} // namespace compiler
