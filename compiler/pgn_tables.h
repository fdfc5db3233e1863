#pragma once
// The J1939 and NMEA 2000 families: their ParGen.xml keys in the blocks and the PGN tables (512
// receive then 512 transmit records of 32 bytes, always written whole).
#include "compiler/build_context.h"

#include <cstdint>

namespace compiler {

inline constexpr int kPgnRecords = 512;
inline constexpr int kPgnRecordSize = 32;
inline constexpr qsizetype kPgnTablesSize = 2 * kPgnRecords * kPgnRecordSize;

// Each returns the family time-out (ms) for the rows whose Delete is "Y"; 0 without ParGen.xml.
uint32_t Read_ParGen_817(BuildContext& c);
uint32_t Read_ParGen_802(BuildContext& c);
void Read_J1939_Frames(BuildContext& c, uint32_t timeout);
void Read_NMEA_Frames(BuildContext& c, uint32_t timeout);
// The readers of each family in the order the build runs them.
void readJ1939(BuildContext& c);
void readNmea2000(BuildContext& c);

} // namespace compiler
