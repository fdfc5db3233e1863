#pragma once
// The drop-down lists of the M-Bus editor whose index is stored in M_Bus.xml.
#include <QStringList>

namespace editors::mbus {

const QStringList& typeOfDataItems();  // 26 types of data
const QStringList& vifeItems();        // 126 VIFE entries

} // namespace editors::mbus
