#include "mbus/record_decoder.h"

#include "mbus/value_tables.h"

#include <QDateTime>
#include <QLocale>
#include <array>

namespace mbus {

namespace {

constexpr int kHeaderEnd = 19;  // the records of a wired long frame start here

struct DataField {
    int bytes;
    const char* fieldText;
    const char* dimText;
};
const DataField kDataFields[16] = {
    {0, "", "No data"},
    {1, "8 Bit Integer", "8 Bit Integer"},
    {2, "16 Bit Integer", "16 Bit Integer"},
    {3, "24 Bit Integer", "24 Bit Integer"},
    {4, "32 Bit Integer", "32 Bit Integer"},
    {4, "32 Bit Real", "32 Bit real"},
    {6, "48 Bit Integer", "48 Bit Integer"},
    {8, "64 Bit Integer", "64 Bit Integer"},
    {0, "", "Selection for Readout"},
    {1, "2 Digit BCD", "2 digit BCD"},
    {2, "4 Digit BCD", "4 digit BCD"},
    {3, "6 Digit BCD", "6 digit BCD"},
    {4, "8 Digit BCD", "8 digit BCD"},
    {0, "", ""},  // variable length: by LVAR
    {6, "12 Digit BCD", "12 digit BCD"},
    {0, "Special Function", ""},
};

const char* const kFunctions[] = {"Istantaneous value", "Maximum value", "Minimum value", "Value during error state"};

// The texts above as strings made once: every record shares them.
struct FieldTexts {
    QString field[16], dim[16], function[4];
    FieldTexts()
    {
        for (size_t i = 0; i < 16; ++i) {
            field[i] = QString::fromLatin1(kDataFields[i].fieldText);
            dim[i] = QString::fromLatin1(kDataFields[i].dimText);
        }
        for (size_t i = 0; i < 4; ++i) function[i] = QString::fromLatin1(kFunctions[i]);
    }
};
const FieldTexts& fieldTexts()
{
    static const FieldTexts texts;
    return texts;
}

struct Medium {
    int code;
    const char* text;
};
const Medium kMedia[] = {
    {1, "Oil"}, {2, "Electricity"}, {3, "Gas"}, {4, "Heat (outlet)"}, {5, "Steam"}, {6, "Hot Water"},
    {7, "Water"}, {8, "Heat Cost Allocator."}, {9, "Compressed Air"}, {10, "Cooling load meter (outlet)"},
    {11, "Cooling load meter (inlet)"}, {12, "Heat (inlet) "}, {13, "Heat/Cooling load meter"},
    {14, "Bus/System"}, {15, "Unknown Medium"}, {22, "Cold Water"}, {23, "Dual Water"}, {24, "Pressure"},
    {25, "A/D Converter"},
};

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(QString& to, uint8_t b)
{
    to += QLatin1Char(kHexDigits[b >> 4]);
    to += QLatin1Char(kHexDigits[b & 0xF]);
}

// "$XX" per byte, each followed by `separator` when it is not 0.
QString dollarHex(std::span<const uint8_t> bytes, char separator)
{
    QString s;
    s.reserve(qsizetype(bytes.size()) * 4);
    for (uint8_t b : bytes) {
        s += QLatin1Char('$');
        appendHex(s, b);
        if (separator) s += QLatin1Char(separator);
    }
    return s;
}

// The date and time of decoding as the user's locale writes them, made once a second: the clock's
// time zone and the locale are slow to ask, and a listener decodes many telegrams a second.
struct Stamp {
    qint64 second = -1;
    QString date, time;
};
const Stamp& stampNow()
{
    static thread_local Stamp stamp;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (now.toSecsSinceEpoch() != stamp.second) {
        const QDateTime local = now.toLocalTime();
        stamp.second = now.toSecsSinceEpoch();
        stamp.date = QLocale().toString(local.date(), QLocale::ShortFormat);
        stamp.time = QLocale().toString(local.time(), QLocale::ShortFormat);
    }
    return stamp;
}

// The data length and texts of a variable-length record.
void variableLength(uint8_t lvar, TVariable_MBus& v)
{
    const auto set = [&](int n, const QString& field, const QString& dim) {
        v.nbyte = n;
        v.DataFieldStr = field;
        v.descdim = dim;
    };
    if (lvar <= 0xBF)
        set(lvar, QStringLiteral("Variable Length - ASCII String with %1characters").arg(lvar),
            QStringLiteral("Variable length: ASCII string with %1 characters").arg(lvar));
    else if (lvar <= 0xCF)
        set(lvar - 0xC0, QStringLiteral("Variable Length - Positive BCD Number with %1 digits").arg(2 * (lvar - 0xC0)),
            QStringLiteral("Variable length: Positive BCD number with %1 *2 digits").arg(lvar - 0xC0));
    else if (lvar <= 0xDF)
        set(lvar - 0xD0, QStringLiteral("Variable Length - Negative BCD Number with %1 digits").arg(2 * (lvar - 0xD0)),
            QStringLiteral("Variable length: Negative BCD number with %1 *2 digits").arg(lvar - 0xD0));
    else if (lvar <= 0xEF)
        set(lvar - 0xE0, QStringLiteral("Variable Length - Binary Number with %1 Bytes").arg(lvar - 0xE0),
            QStringLiteral("Variable length: Binary number with %1 bytes").arg(lvar - 0xE0));
    else if (lvar <= 0xFA)
        set(lvar - 0xF0, QStringLiteral("Variable Length - Floating Point Number with %1 Bytes").arg(lvar - 0xF0),
            QStringLiteral("Variable length: Floating Point number with %1 bytes").arg(lvar - 0xF0));
    else {
        set(0, QStringLiteral("Variable Length - Reserved"), QStringLiteral("Variable length: Reserved"));
        v.errata = true;
        v.sterror = QStringLiteral("Non analizabile");
        v.nbyte = 0;
    }
}

} // namespace

QString Trova_Man(int code)
{
    const auto letter = [](int field) { return field >= 1 && field <= 26 ? QChar(64 + field) : QChar(u'?'); };
    return QString(letter((code >> 10) & 0x1F)) + letter((code >> 5) & 0x1F) + letter(code & 0x1F);
}

QString Get_Medium_Text(int medium)
{
    for (const Medium& m : kMedia)
        if (m.code == medium) return QString::fromLatin1(m.text);
    return QStringLiteral("Other");
}

bool Decode_Data_Records(std::vector<TVariable_MBus>& list, int last, std::span<const uint8_t> data, bool wireless)
{
    bool complete = true;
    int previousLength = 0;
    size_t pos = 0;
    const size_t end = data.size();
    const auto more = [&](size_t n) { return pos + n <= end; };
    while (int64_t(pos) <= last && pos < end) {
        const uint8_t dif = data[pos++];
        if (dif == 0x0F || dif == 0x1F) {
            // Manufacturer data to the end of the telegram; 0x1F: more telegrams follow.
            if (dif == 0x1F) complete = false;
            break;
        }
        if (dif == 0x2F) {  // filler
            if (wireless) list.emplace_back().Real_Wireless_Var = false;
            continue;
        }
        if ((dif & 0x0F) == 0x0F && dif < 0x80) break;  // 0x3F..0x7F: nothing after them is decoded
        TVariable_MBus v;
        std::array<uint8_t, kMaxDifes> difes{};
        int ndife = 0;
        uint8_t lastByte = dif;
        while (lastByte & 0x80) {
            if (!more(1)) return complete;
            lastByte = data[pos++];
            if (ndife < kMaxDifes) difes[size_t(ndife)] = lastByte;
            ++ndife;
        }
        const int stored = std::min(ndife, kMaxDifes);
        int64_t storage = 0;
        uint16_t tariff = 0, subunit = 0;
        for (int i = stored - 1; i >= 0; --i) {
            storage = (storage << 4) | (difes[size_t(i)] & 0x0F);
            tariff = uint16_t((tariff << 2) | ((difes[size_t(i)] >> 4) & 3));
            subunit = uint16_t((subunit << 1) | ((difes[size_t(i)] >> 6) & 1));
        }
        storage = (storage << 1) | ((dif >> 6) & 1);
        if (!more(1)) return complete;
        const uint8_t vif = data[pos++];
        QString unitText;
        if ((vif & 0x7F) == 0x7C) {
            if (!more(1)) return complete;
            const int n = data[pos++];
            if (!more(size_t(n))) return complete;
            unitText.reserve(std::min(n, kMaxUnitText));
            for (int i = n - 1; i >= 0; --i)
                if (unitText.size() < kMaxUnitText) unitText += QChar(data[pos + size_t(i)]);
            pos += size_t(n);
        }
        std::array<uint8_t, kMaxVifes> vifes{};
        size_t nvife = 0;
        lastByte = vif;
        while (lastByte & 0x80) {
            if (!more(1)) return complete;
            lastByte = data[pos++];
            if (nvife < kMaxVifes) vifes[nvife++] = lastByte;
        }
        const uint8_t field = dif & 0x0F;
        uint8_t lvar = 0;
        if (field == 13) {
            if (!more(1)) return complete;
            lvar = data[pos++];
            variableLength(lvar, v);
            if (lvar >= 0xFB) v.nbyte = previousLength;
        } else {
            v.nbyte = kDataFields[field].bytes;
            v.DataFieldStr = fieldTexts().field[field];
            v.descdim = fieldTexts().dim[field];
        }
        const int n = v.nbyte;
        if (!more(size_t(n))) return complete;  // a record cut off by the end of the answer is dropped
        std::array<uint8_t, 256> value{};
        for (int i = 0; i < n && i < 255; ++i) value[size_t(i)] = data[pos + size_t(i)];
        v.totdati.reserve(2 * n);
        for (int i = 0; i < n; ++i) appendHex(v.totdati, data[pos + size_t(i)]);
        pos += size_t(n);
        if (lvar >= 0xFB) v.nbyte = 0;
        previousLength = n;
        if (field == 8 || (vif & 0x7F) == 0x7E) break;  // selection for readout, any VIF: stop
        if (field == 15) continue;                      // a special function with extensions: skipped
        v.dimension = field;
        v.function_fild = uint16_t((dif >> 4) & 3);
        v.FunctionFieldStr = fieldTexts().function[v.function_fild];
        v.storage_number = storage;
        v.tarif = tariff;
        v.device = subunit;
        v.numdife = ndife;
        v.Is_BCD = (field >= 9 && field <= 12) || field == 14;
        v.DIF = dollarHex(std::span<const uint8_t>(&dif, 1), 0);
        v.DIFE = dollarHex(std::span<const uint8_t>(difes.data(), size_t(stored)), ' ');
        v.VIFE = dollarHex(std::span<const uint8_t>(vifes.data(), nvife), ' ');
        v.VIF = vif;
        v.PrinVIFE = nvife ? vifes[0] : 0;
        v.VIF_ASCII = unitText;
        v.dato_A = int32_t(uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 | uint32_t(value[3]) << 24);
        v.dato_B = int32_t(uint32_t(value[4]) | uint32_t(value[5]) << 8 | uint32_t(value[6]) << 16 | uint32_t(value[7]) << 24);
        const Stamp& stamp = stampNow();
        v.datagiorno = stamp.date;
        v.tempo = stamp.time;
        const uint8_t code = vif & 0x7F;
        if (code == 0x7F) v.casovif = 100;
        else if (code == 0x7C) v.casovif = 101;
        else if (vif == 0xFD || vif == 0xFB) {
            v.casovif = vif == 0xFD ? 1 : 2;
            v.vifvalue = v.PrinVIFE;
        } else if (code != 0x7B && code != 0x7D) v.vifvalue = vif;
        Decode_VIF(vif, std::span<const uint8_t>(vifes.data(), nvife), field, lvar, value, v);
        list.push_back(std::move(v));
    }
    return complete;
}

void Decode_Wired_Frame(std::span<const uint8_t> frame, TSlave_MBus& into, bool& complete)
{
    complete = true;
    if (frame.size() < size_t(kHeaderEnd) + 2) return;
    const int last = int(frame.size()) - 22;
    complete = Decode_Data_Records(into.List_Var, last, frame.subspan(kHeaderEnd, frame.size() - kHeaderEnd - 2));
}

TSlave_MBus Decode_Wired_Frame(std::span<const uint8_t> frame, bool& complete)
{
    TSlave_MBus s;
    complete = true;
    if (frame.size() < size_t(kHeaderEnd) + 2) return s;
    s.Primary_Addresss = frame[5];
    const uint32_t id = uint32_t(frame[7]) | uint32_t(frame[8]) << 8 | uint32_t(frame[9]) << 16 | uint32_t(frame[10]) << 24;
    s.Secondary_Addresss = QStringLiteral("%1").arg(id, 2, 16, QLatin1Char('0')).toUpper();
    s.Manufacture = frame[11] | frame[12] << 8;
    s.descManufacture = Trova_Man(s.Manufacture);
    s.Version = frame[13];
    s.Medium = frame[14];
    s.descmedium = Get_Medium_Text(s.Medium);
    s.Status = frame[16];
    Decode_Wired_Frame(frame, s, complete);
    return s;
}

} // namespace mbus
