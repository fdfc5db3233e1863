#pragma once
// What the scan window's wireless view shows, without widgets: the choices it offers, the columns
// of its meter grid and the texts and colour of a meter's row, its port and key entries, and the
// window's own copies of the meters the listener reports.
#include "crypto/aes.h"
#include "mbus/wireless_engine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace mbus {

inline constexpr int kWirelessColumns = 13;
inline constexpr int kPortMessage = 1238;  // "Port must be between 0 and 65535"

struct WirelessColumn {
    const char* header;
    int width;
};
extern const WirelessColumn kWirelessGrid[kWirelessColumns];

// The mode combo's items and the radio mode code of each ("N2" is 17).
const QStringList& wirelessModeItems();
int wirelessModeCode(int index);
const QStringList& radioChannelItems();

// Cells 1 to 12 as 0xRRGGBB: light red for an encrypted meter, light green for a plain one.
uint32_t wirelessRowColour(bool cripted);

// The thirteen cell texts of a meter's row; column 12 shows an image only.
std::array<QString, kWirelessColumns> wirelessRowTexts(int index, const TSlave_wMBus& meter);

// The port the user typed, or none outside 0 to 65535 (a text that is no number counts as -1).
std::optional<uint16_t> portOf(const QString& text);

// The meter's node in the wireless tree, and the text of a record that is a filler.
QString meterNodeText(const TSlave_wMBus& meter);
inline const QString kIdleFiller = QStringLiteral("Idle Filler");

// The window's copies of the meters, kept in the listener's order and replaced by each report.
class WirelessMeters {
public:
    void apply(const WirelessRow& row);
    void clear() { meters_.clear(); }
    const std::vector<TSlave_wMBus>& meters() const { return meters_; }
    TSlave_wMBus* at(int index);

private:
    std::vector<TSlave_wMBus> meters_;
};

} // namespace mbus
