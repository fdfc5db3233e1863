#pragma once
// What the serial and the TCP Modbus poll editors share: the type tests, the checks that depend on
// them, and the lists of the Position and Start Bit columns.
#include "editors/table_spec.h"

#include <QStringList>

namespace editors::modbus {

bool readBitType(const QString& type);   // "Coil Status" or "Input Status", trimmed, any case
bool writeBitType(const QString& type);  // "Coil Status"
using TypeTest = bool (*)(const QString&);

// Rows whose type is (want) or is not (!want) a bit type.
RowPredicate bitType(int typeColumn, TypeTest test, bool want);

// The last byte a poll uses must lie within the budget named `budget`: registers take two bytes
// each, bits fill bytes from the start bit on.
CheckSpec lastByteFits(int slot, int typeColumn, int npColumn, int posColumn, int bitColumn, TypeTest test,
                       const char* budget);

// Format SNMP chosen, for the products with a per-poll format while the map variable `mapVar` is 0.
CheckSpec formatChosen(int column, int slot, bool (*hasFormat)(int productIndex), const char* mapVar);

QStringList startBits();
// "0" .. count - 1; a budget read from the project bounds the list, beyond kMaxPositionItems it would
// only stall the window.
inline constexpr int kMaxPositionItems = 65536;
QStringList positions(int count);

} // namespace editors::modbus
