/*
 * Turns what the listener reports into what the wireless view displays, without touching a widget.
 * A reported row goes through apply into the window's own meter list, and the text functions
 * format one meter at a time from whatever they are given. Positions carry meaning: the grid table
 * and the row texts share the column order, and the mode items and codes share one table.
 */
#include "mbus/wireless_view.h"

#include "common/text.h"

#include <QLocale>

namespace mbus {

// Column i heads the text at position i of wirelessRowTexts, so the two orders change together.
const WirelessColumn kWirelessGrid[kWirelessColumns] = {
    {"N", 40},
    {"Date Time", 65},
    {"Message Type", 90},
    {"Manufacturer (LLA)", 120},
    {"Address (LLA)", 90},
    {"Version (LLA)", 85},
    {"Device Type (LLA)", 110},
    {"Manufacturer (ALA)", 120},
    {"Address (ALA)", 90},
    {"Version (ALA)", 85},
    {"Device Type (ALA)", 110},
    {"RSSI", 50},
    {"Cripted", 70},
};

namespace {
struct Mode {
    const char* item;
    int code;
};
const Mode kModes[] = {{"S", kModeS}, {"T", kModeT}, {"N1", kModeN1}, {"N2", kModeN2}, {"C", kModeC}};

QString decimalAndHex(uint8_t v) { return QStringLiteral("%1 (%2)").arg(v).arg(hexText(v, 2)); }
} // namespace

const QStringList& wirelessModeItems()
{
    static const QStringList items = [] {
        QStringList l;
        for (const Mode& m : kModes) l << QString::fromLatin1(m.item);
        return l;
    }();
    return items;
}

int wirelessModeCode(int index)
{
    // An index outside the table, such as the -1 of a combo with no selection, falls back to
    // kModeS.
    return index >= 0 && index < int(std::size(kModes)) ? kModes[index].code : kModeS;
}

const QStringList& radioChannelItems()
{
    static const QStringList items = {"1a @ 4800 bps", "1b @ 4800 bps", "2a @ 2400 bps", "2b @ 2400 bps", "3a @ 4800 bps",
                                      "3b @ 4800 bps", "0 @ 19200 bps", "2a @ 4800 bps", "2b @ 4800 bps"};
    return items;
}

uint32_t wirelessRowColour(bool cripted)
{
    return cripted ? 0xFFBBB9 : 0xA8FFA8;
}

std::array<QString, kWirelessColumns> wirelessRowTexts(int index, const TSlave_wMBus& m)
{
    return {QString::number(index + 1),
            QLocale().toString(m.DateTime, QLocale::ShortFormat),
            "0x" + hexText(m.Message_Type, 2),
            m.LLA_Manu_str + '(' + hexText(m.LLA_Manufacturer, 4) + ')',
            hexText(m.LLA_Address, 8),
            decimalAndHex(m.LLA_Version),
            decimalAndHex(m.LLA_DeviceType),
            m.ALA_Manu_str + '(' + hexText(m.ALA_Manufacturer, 4) + ')',
            hexText(m.ALA_Address, 8),
            decimalAndHex(m.ALA_Version),
            decimalAndHex(m.ALA_DeviceType),
            QString::number(m.RSSI),
            QString()};
}

std::optional<uint16_t> portOf(const QString& text)
{
    // Parsing into 32 bits lets the range check see 65536 as too large; narrowed to 16 bits first,
    // it would pass as port 0.
    const int32_t port = common::strToIntDef(text, -1);
    if (port < 0 || port > 65535) return std::nullopt;
    return uint16_t(port);
}

QString meterNodeText(const TSlave_wMBus& m)
{
    return QStringLiteral("Manufacturer = %1 - Address = %2 - Version = %3 - Device Type = %4 - %5")
        .arg(m.ALA_Manu_str, hexText(m.ALA_Address, 8), QString::number(m.ALA_Version), QString::number(m.ALA_DeviceType),
             m.Cripted ? QStringLiteral("CRIPTED!!") : QString());
}

void WirelessMeters::apply(const WirelessRow& row)
{
    if (row.index < 0) return;
    const size_t i = size_t(row.index);
    // The listener only appends; a known index is the same meter, whose tick stays the user's.
    const bool known = i < meters_.size();
    // Growing the list may move the meters, so a pointer got from at() earlier no longer holds.
    if (!known) meters_.resize(i + 1);
    // Read before the next line overwrites the entry; a new meter takes the tick that came with
    // the report.
    const bool enable = known ? meters_[i].Enable : row.meter.Enable;
    meters_[i] = row.meter;
    meters_[i].Enable = enable;
}

TSlave_wMBus* WirelessMeters::at(int index)
{
    return index >= 0 && size_t(index) < meters_.size() ? &meters_[size_t(index)] : nullptr;
}

} // namespace mbus
