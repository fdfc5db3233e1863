#pragma once
// The SNMP entries of an M-Bus network as one grid: a row per published node state, identification
// number and variable of the enabled nodes, filled from and written back to the network.
#include "editors/table_model.h"
#include "tables/mbus.h"

#include <optional>

namespace editors::mbus {

// Grid columns.
inline constexpr int kColNodeIndex = 1, kColVarIndex = 2, kColNode = 3, kColVariable = 4, kColCommunity = 5,
                     kColType = 6, kColOnChange = 7, kColOnTimer = 8, kColTime = 9, kColNumBits = 10,
                     kColDescription = 11, kColIp = 12, kColMnemonic = 13;
// V ID of the node-state and identification-number rows.
inline constexpr int kNodeStateRow = -1, kIdentRow = -2;

const tables::Group& snmpGroup();
const TableSpec& snmpTableSpec();

// Rebuilds the rows from the network (Populate_SNMP_Table).
void Populate_SNMP_Table(const tables::mbus::Network& net, TableModel& grid);
// Writes the rows back (Copy_SNMP_Values); rows naming no entry are skipped.
void Copy_SNMP_Values(const TableModel& grid, tables::mbus::Network& net);
// The first refused row's message ("Error row " n, then the reason), or the duplicate descriptions'
// message; none when every row passes. Every row is checked: the one empty row of a grid without
// entries is refused for its empty address.
std::optional<QString> Controllo_dati(const TableModel& grid, const state::LangStrings& lang);

} // namespace editors::mbus
