#include "mbus/record_decoder.h"

#include "mbus/value_tables.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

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

// The date and time of a stamp as the user's locale writes them, made once per second of stamps: the
// clock's time zone and the locale are slow to ask.
struct Stamp {
    int64_t second = -1;
    QString date, time;
};
const Stamp& stampAt(int64_t second)
{
    static thread_local Stamp stamp;
    if (second != stamp.second) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(second);
        stamp.second = second;
        stamp.date = QLocale().toString(local.date(), QLocale::ShortFormat);
        stamp.time = QLocale().toString(local.time(), QLocale::ShortFormat);
    }
    return stamp;
}

// The data bytes a variable-length record takes by its LVAR; 0 for the reserved codes.
int variableBytes(uint8_t lvar)
{
    if (lvar <= 0xBF) return lvar;
    if (lvar <= 0xCF) return lvar - 0xC0;
    if (lvar <= 0xDF) return lvar - 0xD0;
    if (lvar <= 0xEF) return lvar - 0xE0;
    if (lvar <= 0xFA) return lvar - 0xF0;
    return 0;
}

// The data field and dimension texts of a variable-length record.
std::pair<QString, QString> variableTexts(uint8_t lvar)
{
    const int n = variableBytes(lvar);
    if (lvar <= 0xBF)
        return {QStringLiteral("Variable Length - ASCII String with %1characters").arg(n),
                QStringLiteral("Variable length: ASCII string with %1 characters").arg(n)};
    if (lvar <= 0xCF)
        return {QStringLiteral("Variable Length - Positive BCD Number with %1 digits").arg(2 * n),
                QStringLiteral("Variable length: Positive BCD number with %1 *2 digits").arg(n)};
    if (lvar <= 0xDF)
        return {QStringLiteral("Variable Length - Negative BCD Number with %1 digits").arg(2 * n),
                QStringLiteral("Variable length: Negative BCD number with %1 *2 digits").arg(n)};
    if (lvar <= 0xEF)
        return {QStringLiteral("Variable Length - Binary Number with %1 Bytes").arg(n),
                QStringLiteral("Variable length: Binary number with %1 bytes").arg(n)};
    if (lvar <= 0xFA)
        return {QStringLiteral("Variable Length - Floating Point Number with %1 Bytes").arg(n),
                QStringLiteral("Variable length: Floating Point number with %1 bytes").arg(n)};
    return {QStringLiteral("Variable Length - Reserved"), QStringLiteral("Variable length: Reserved")};
}

std::span<const uint8_t> bytesAt(const TelegramBytes* t, int from, int n)
{
    from = std::clamp(from, 0, int(t->size));
    return {t->bytes + from, size_t(std::clamp(n, 0, t->size - from))};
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

bool Decode_Data_Records(RecordList& list, int last, std::span<const uint8_t> data, bool wireless)
{
    bool complete = true;
    int previousLength = 0;
    size_t pos = 0;
    const size_t end = std::min(data.size(), TelegramBytes::kMax);
    const auto more = [&](size_t n) { return pos + n <= end; };
    // Every record takes two bytes at least.
    list.reserve(list.size() + (end + 1) / 2);
    const TelegramBytes* telegram = nullptr;
    while (int64_t(pos) <= last && pos < end) {
        TVariable_MBus::Place at;
        at.dif = uint16_t(pos);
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
        uint8_t lastByte = dif;
        while (lastByte & 0x80) {
            if (!more(1)) return complete;
            lastByte = data[pos++];
            ++at.ndife;
        }
        if (!more(1)) return complete;
        at.vif = uint16_t(pos);
        const uint8_t vif = data[pos++];
        if ((vif & 0x7F) == 0x7C) {
            if (!more(1)) return complete;
            const size_t n = data[pos++];
            if (!more(n)) return complete;
            pos += n;
        }
        at.vife = uint16_t(pos);
        lastByte = vif;
        while (lastByte & 0x80) {
            if (!more(1)) return complete;
            lastByte = data[pos++];
            if (at.nvife < kMaxVifes) ++at.nvife;
        }
        const uint8_t field = dif & 0x0F;
        int n = kDataFields[field].bytes;
        if (field == 13) {
            if (!more(1)) return complete;
            const uint8_t lvar = data[pos++];
            n = lvar >= 0xFB ? previousLength : variableBytes(lvar);
        }
        if (!more(size_t(n))) return complete;  // a record cut off by the end of the answer is dropped
        at.data = uint16_t(pos);
        at.length = uint8_t(n);
        pos += size_t(n);
        previousLength = n;
        if (field == 8 || (vif & 0x7F) == 0x7E) break;  // selection for readout, any VIF: stop
        if (field == 15) continue;                      // a special function with extensions: skipped
        if (!telegram) {
            auto held = std::make_shared_for_overwrite<TelegramBytes>();
            held->received = std::time(nullptr);
            held->size = uint16_t(end);
            std::copy_n(data.begin(), end, held->bytes);
            telegram = list.hold(std::move(held));
        }
        list.push_back(TVariable_MBus(telegram, at));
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
    s.Identification = uint32_t(frame[7]) | uint32_t(frame[8]) << 8 | uint32_t(frame[9]) << 16 | uint32_t(frame[10]) << 24;
    s.Manufacture = frame[11] | frame[12] << 8;
    s.Version = frame[13];
    s.Medium = frame[14];
    s.Status = frame[16];
    Decode_Wired_Frame(frame, s, complete);
    return s;
}

// The record's texts and numbers, read from its telegram.

int32_t TVariable_MBus::dato_A() const
{
    if (!telegram_) return 0;
    return int32_t(uint32_t(dataByte(0)) | uint32_t(dataByte(1)) << 8 | uint32_t(dataByte(2)) << 16 | uint32_t(dataByte(3)) << 24);
}

int32_t TVariable_MBus::dato_B() const
{
    if (!telegram_) return 0;
    return int32_t(uint32_t(dataByte(4)) | uint32_t(dataByte(5)) << 8 | uint32_t(dataByte(6)) << 16 | uint32_t(dataByte(7)) << 24);
}

uint8_t TVariable_MBus::dimension() const { return telegram_ ? field() : 0; }

uint16_t TVariable_MBus::function_fild() const { return telegram_ ? uint16_t((byte(at_.dif) >> 4) & 3) : 0; }

TVariable_MBus::Extensions TVariable_MBus::extensions() const
{
    Extensions e;
    if (!telegram_) return e;
    // The DIFEs' nibbles and bits, the last DIFE the most significant.
    for (int i = std::min<int>(at_.ndife, kMaxDifes) - 1; i >= 0; --i) {
        const uint8_t b = byte(at_.dif + 1 + i);
        e.storage = (e.storage << 4) | (b & 0x0F);
        e.tariff = uint16_t((e.tariff << 2) | ((b >> 4) & 3));
        e.subunit = uint16_t((e.subunit << 1) | ((b >> 6) & 1));
    }
    e.storage = (e.storage << 1) | ((byte(at_.dif) >> 6) & 1);
    return e;
}

int64_t TVariable_MBus::storage_number() const { return extensions().storage; }
uint16_t TVariable_MBus::tarif() const { return extensions().tariff; }
uint16_t TVariable_MBus::device() const { return extensions().subunit; }

bool TVariable_MBus::errata() const { return telegram_ && lvar() >= 0xFB; }

QString TVariable_MBus::sterror() const { return errata() ? QStringLiteral("Non analizabile") : QString(); }

int TVariable_MBus::nbyte() const { return !telegram_ || lvar() >= 0xFB ? 0 : at_.length; }

QString TVariable_MBus::descdim() const
{
    if (!telegram_) return {};
    return field() == 13 ? variableTexts(lvar()).second : fieldTexts().dim[field()];
}

QString TVariable_MBus::DataFieldStr() const
{
    if (!telegram_) return {};
    return field() == 13 ? variableTexts(lvar()).first : fieldTexts().field[field()];
}

QString TVariable_MBus::FunctionFieldStr() const { return telegram_ ? fieldTexts().function[function_fild()] : QString(); }

uint8_t TVariable_MBus::VIF() const { return telegram_ ? byte(at_.vif) : 0; }

int TVariable_MBus::PrinVIFE() const { return telegram_ && at_.nvife ? byte(at_.vife) : 0; }

uint8_t TVariable_MBus::casovif() const
{
    if (!telegram_) return 0;
    const uint8_t vif = VIF(), code = vif & 0x7F;
    if (code == 0x7F) return 100;
    if (code == 0x7C) return 101;
    if (vif == 0xFD) return 1;
    if (vif == 0xFB) return 2;
    return 0;
}

int TVariable_MBus::vifvalue() const
{
    if (!telegram_) return -1;
    const uint8_t vif = VIF(), code = vif & 0x7F;
    if (code == 0x7F || code == 0x7C) return -1;
    if (vif == 0xFD || vif == 0xFB) return PrinVIFE();
    return code != 0x7B && code != 0x7D ? vif : -1;
}

bool TVariable_MBus::Is_BCD() const
{
    if (!telegram_) return false;
    const uint8_t f = field();
    return (f >= 9 && f <= 12) || f == 14;
}

QString TVariable_MBus::DIF() const { return telegram_ ? dollarHex(bytesAt(telegram_, at_.dif, 1), 0) : QString(); }

QString TVariable_MBus::DIFE() const
{
    return telegram_ ? dollarHex(bytesAt(telegram_, at_.dif + 1, std::min<int>(at_.ndife, kMaxDifes)), ' ') : QString();
}

QString TVariable_MBus::VIFE() const { return telegram_ ? dollarHex(bytesAt(telegram_, at_.vife, at_.nvife), ' ') : QString(); }

QString TVariable_MBus::totdati() const
{
    QString s;
    if (!telegram_) return s;
    s.reserve(2 * at_.length);
    for (int i = 0; i < at_.length; ++i) appendHex(s, byte(at_.data + i));
    return s;
}

QString TVariable_MBus::VIF_ASCII() const
{
    QString s;
    if (!telegram_ || (VIF() & 0x7F) != 0x7C) return s;
    // Sent last character first.
    const int n = byte(at_.vif + 1);
    s.reserve(std::min(n, kMaxUnitText));
    for (int i = n - 1; i >= 0 && s.size() < kMaxUnitText; --i) s += QChar(byte(at_.vif + 2 + i));
    return s;
}

QString TVariable_MBus::datagiorno() const { return telegram_ ? stampAt(telegram_->received).date : QString(); }

QString TVariable_MBus::tempo() const { return telegram_ ? stampAt(telegram_->received).time : QString(); }

VifInfo TVariable_MBus::vifInfo() const
{
    if (!telegram_) return {};
    std::array<uint8_t, 256> data{};
    for (int i = 0; i < at_.length; ++i) data[size_t(i)] = byte(at_.data + i);
    return Decode_VIF(VIF(), bytesAt(telegram_, at_.vife, at_.nvife), field(), lvar(), nbyte(), data);
}

uint16_t TVariable_MBus::type_data() const { return vifInfo().type_data; }
int TVariable_MBus::Type_Data_Vife() const { return vifInfo().Type_Data_Vife; }
QString TVariable_MBus::Desc_Type_Data() const { return vifInfo().Desc_Type_Data; }
QString TVariable_MBus::ValueStr() const { return vifInfo().ValueStr; }
double TVariable_MBus::value() const { return vifInfo().value; }

QString TSlave_MBus::Secondary_Addresss() const
{
    return QStringLiteral("%1").arg(Identification, 2, 16, QLatin1Char('0')).toUpper();
}

QString TSlave_MBus::descManufacture() const { return Trova_Man(Manufacture); }

QString TSlave_MBus::descmedium() const { return Get_Medium_Text(Medium); }

} // namespace mbus
