#pragma once
// The SNMP agent tables: the enabled rows of SNMP_Trap.xml as 256 read and 256 write records of 48
// bytes, written whole (24576 bytes) wherever the product's banks place them.
#include "compiler/build_context.h"

#include <QStringView>
#include <cstdint>
#include <optional>

namespace compiler {

inline constexpr size_t kSnmpRecordSize = 48;
inline constexpr size_t kSnmpRecords = 256;
inline constexpr uint32_t kSnmpTableSize = kSnmpRecordSize * kSnmpRecords;  // the write table follows the read one
inline constexpr qsizetype kSnmpTablesSize = 2 * kSnmpTableSize;

// Conversion code of a text already trimmed and upper-cased; 0 for "NONE" and anything unknown.
uint8_t SNMP_Conversion_Code(QStringView text);

// The record's u32 address a x 2^24 + b x 2^16 + c x 2^8 + d of a dotted text; 0 when it is empty.
uint32_t snmpIpAddress(QStringView text);

struct SnmpCounts {
    uint32_t read = 0;
    uint32_t write = 0;
};

// Fills c.tables[Table::SnmpTables] from SNMP_Trap.xml (a missing file or group is empty). More
// enabled rows than a table holds stop the build.
SnmpCounts readSnmpTables(BuildContext& c);

// Where the device finds the read table: `main` in the main block's address space (424, 428),
// `second` when a copy starts a bank of its own at 0x80000 (second 1444, 1448, with the counts at 1436, 1440).
struct SnmpPlacement {
    std::optional<uint32_t> main;
    bool second = false;
};

// Reads the tables and writes the counts (main 416, 420) and the addresses of `at`.
void Read_SNMP_Trap(BuildContext& c, const SnmpPlacement& at);

} // namespace compiler
