/*
 * Turns scan events, slaves and records into the texts the scan window shows, and checks what is
 * typed before it is used. The checks are free functions without state: each takes text and
 * returns a value, an empty optional or the slot of an error message, so the dialogs decide how to
 * show a refusal. A key goes through `keyErrorSlot` first and then `keyOf`, which itself refuses
 * nothing. Device codes pick behaviour through short lists, with a fallback for codes that are not
 * listed.
 */
#include "mbus/scan_form.h"

#include "common/text.h"

#include <algorithm>

namespace mbus {

namespace {

// Unit 0, storage number 1 and tariff 2 give " (U0S1T2)"; the leading space lets the caller append
// it directly.
QString ust(const TVariable_MBus& v)
{
    return QStringLiteral(" (U%1S%2T%3)").arg(v.device()).arg(v.storage_number()).arg(v.tarif());
}

namespace pg = tables::pargen;

struct IpKeys {
    std::initializer_list<int> codes;
    // A reference to an array of exactly four keys, so a table of another size does not compile
    // and `ipKeys` can return a fixed span.
    const pg::Key (&keys)[4];
};

const IpKeys kIpKeys[] = {
    {{15}, pg::address::MODBUS_TCP_SLAVE.ip},
    {{11, 17, 20, 22}, pg::address::MAIN.ip},
    {{6}, pg::scan::BACNET_IP},
    {{10, 16, 19}, pg::scan::ETH_IP},
    {{18}, pg::address::ETHERNET.ip},
};

constexpr int kKeyLengthSlot = 1304, kKeyDigitsSlot = 1303;
constexpr int kAddressEmptySlot = 1509, kAddressRangeSlot = 1510;
constexpr int kLastStartAddress = 59999;

} // namespace

// A primary scan reports its slaves but neither its start nor its end. The "[NOT FOUND]" mark must
// stay as it is spelled here, because `notFoundLine` searches the line for it.
std::optional<QString> progressLine(const ScanEvent& e, const QString& start, const QString& finish)
{
    const bool primary = e.kind == ScanEvent::Primary;
    switch (e.event) {
    case ScanEvent::Started: return primary ? std::nullopt : std::optional(start);
    case ScanEvent::Slave:
        if (primary) return QStringLiteral("ID = %1\t%2").arg(e.value).arg(e.found ? QString() : QStringLiteral("[NOT FOUND]"));
        // The value goes through uint32_t so that an ID with its top bit set is not written as a
        // negative number.
        return QStringLiteral("ID = ") + hexText(uint32_t(e.value), 8);
    case ScanEvent::Ended: return primary ? std::nullopt : std::optional(finish);
    default: return std::nullopt;
    }
}

QString slaveCaption(const TSlave_MBus& s)
{
    // One `arg` call with all six texts replaces the markers in a single pass, so a "%1" inside a
    // device's text is not taken for a marker.
    return QStringLiteral("Primary Address = %1 - Secondary Address = %2 - Manufacturer = %3(%4) - Version = %5 - Type = %6")
        .arg(QString::number(s.Primary_Addresss), s.Secondary_Addresss(), s.descManufacture(), QString::number(s.Manufacture),
             QString::number(s.Version), QString::number(s.Medium));
}

QString recordCaption(const TVariable_MBus& v)
{
    return QStringLiteral("Value = ") + v.ValueStr() + QStringLiteral(" - Type = ") + v.Desc_Type_Data() + ust(v);
}

QStringList recordDetails(const TVariable_MBus& v)
{
    return {QStringLiteral("Storage Number = %1").arg(v.storage_number()),
            QStringLiteral("Tariff = %1").arg(v.tarif()),
            QStringLiteral("Unit = %1").arg(v.device()),
            QStringLiteral("Data Field = ") + v.DataFieldStr(),
            QStringLiteral("Function Field = ") + v.FunctionFieldStr(),
            QStringLiteral("Type = ") + v.Desc_Type_Data(),
            QStringLiteral("Value = ") + v.ValueStr(),
            QStringLiteral("DIF = ") + v.DIF(),
            QStringLiteral("VIF = $") + hexText(v.VIF(), 2),
            QStringLiteral("DIFE = ") + v.DIFE(),
            QStringLiteral("VIFE = ") + v.VIFE(),
            QStringLiteral("DATA = $") + v.totdati()};
}

// -1 is a valid answer meaning no reset, while an empty optional means refused: an unticked box
// gives -1 whatever the text, and a ticked one with "256" gives nothing.
std::optional<int> resetByte(bool ticked, const QString& text)
{
    if (!ticked || text.isEmpty()) return -1;
    const int32_t b = common::strToIntDef(text, -1);
    if (b < 0 || b > 255) return std::nullopt;
    return b;
}

// Lower case fails here although `hexDigitValue` reads it; the key field upper-cases what it
// takes. An empty text passes, so the length needs its own check.
bool hexDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

int keyErrorSlot(QStringView key)
{
    if (key.size() != 32) return kKeyLengthSlot;
    return hexDigits(key) ? 0 : kKeyDigitsSlot;
}

int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// "A1" becomes 10 << 4 | 1 = 161. The loop stops at the last whole pair, so a short text leaves
// the remaining bytes 0 and an odd last digit is ignored.
crypto::Key keyOf(QStringView key)
{
    std::array<uint8_t, 16> bytes{};
    for (int i = 0; i < 16 && 2 * i + 1 < key.size(); ++i) {
        const int high = hexDigitValue(key[2 * i].unicode()), low = hexDigitValue(key[2 * i + 1].unicode());
        bytes[size_t(i)] = high < 0 || low < 0 ? 0 : uint8_t(high << 4 | low);
    }
    const crypto::Key out(bytes);
    // The local array is a second copy of the key and would otherwise stay on the stack.
    crypto::wipe(bytes);
    return out;
}

void wipe(QString& text)
{
    // Through data() a shared text would detach: a fresh copy cleared, the key left where it was.
    if (text.isEmpty() || !text.data_ptr().isMutable()) return;
    auto* bytes = reinterpret_cast<uint8_t*>(const_cast<QChar*>(text.constData()));
    crypto::wipe(std::span(bytes, size_t(text.size()) * sizeof(QChar)));
}

std::optional<int> startRegister(const QString& text)
{
    const int32_t r = common::strToIntDef(text, -1);
    if (r < 1 || r > 65535) return std::nullopt;
    return r;
}

// Stops at the first refused row: {"1", "", "70000"} gives row 2 with the empty slot, and row 3 is
// not looked at. An empty list has no error.
std::optional<RowError> startAddressError(const QStringList& addresses)
{
    for (int i = 0; i < addresses.size(); ++i) {
        if (addresses[i].isEmpty()) return RowError{i + 1, kAddressEmptySlot};
        const int32_t a = common::strToIntDef(addresses[i], -1);
        if (a < 1 || a > kLastStartAddress) return RowError{i + 1, kAddressRangeSlot};
    }
    return std::nullopt;
}

bool among(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool asksStartRegisters(int code) { return among(code, {0, 1, 9, 13, 14}); }
bool hidesNodeAddressSave(int code) { return among(code, {6, 11, 15, 20, 22}); }

// Code 17 gives the keys of `MAIN.ip`, while a code in no row, such as 12, gets `pg::scan::IP`.
// The span points into the key tables and owns nothing.
std::span<const tables::pargen::Key, 4> ipKeys(int code)
{
    for (const IpKeys& k : kIpKeys)
        if (among(code, k.codes)) return k.keys;
    return pg::scan::IP;
}

} // namespace mbus
