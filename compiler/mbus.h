#pragma once
// The M-Bus family: its head and second blocks, the node image (written twice, at two positions) with
// its trailer, and product 21's SNMP map.
#include "compiler/build_context.h"

namespace compiler {

inline constexpr size_t kMBusImageCapacity = 200004;  // room of bank.bin and bank2.bin
inline constexpr int kMBusMaxNodes = 255;             // the trailer counts nodes in one byte
inline constexpr int kMBusSnmpMapRecords = 2048;

// Fills the four M-Bus tables: bank.bin, bank1.bin, bank2.bin and bank3.bin.
void readMBus(BuildContext& c);

} // namespace compiler
