/*
 * Walks the data records of a telegram and notes for each one where its parts lie; texts and
 * values are worked out only when asked for. Decode_Wired_Frame cuts the record area out of a long
 * frame and passes it to Decode_Data_Records, which copies the telegram into the list once, at the
 * first record worth keeping. The records point into that copy, so the list that owns it has to
 * outlive their use. The costly part, the value and its description, is decoded by vifInfo on
 * first use and then kept in the record.
 */
#include "mbus/record_decoder.h"

#include "mbus/value_tables.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <utility>

namespace mbus {

namespace {

constexpr int kHeaderEnd = 19;  // the records of a wired long frame start here

// The data bytes by data field, apart from the table of texts: the record walk is the hot path.
constexpr uint8_t kLength[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 0};

// Indexed by the low four bits of the DIF. The two wordings differ because DataFieldStr shows one
// and descdim the other.
struct DataField {
    const char* fieldText;
    const char* dimText;
};
const DataField kDataFields[16] = {
    {"", "No data"},
    {"8 Bit Integer", "8 Bit Integer"},
    {"16 Bit Integer", "16 Bit Integer"},
    {"24 Bit Integer", "24 Bit Integer"},
    {"32 Bit Integer", "32 Bit Integer"},
    {"32 Bit Real", "32 Bit real"},
    {"48 Bit Integer", "48 Bit Integer"},
    {"64 Bit Integer", "64 Bit Integer"},
    {"", "Selection for Readout"},
    {"2 Digit BCD", "2 digit BCD"},
    {"4 Digit BCD", "4 digit BCD"},
    {"6 Digit BCD", "6 digit BCD"},
    {"8 Digit BCD", "8 digit BCD"},
    {"", ""},  // variable length: by LVAR
    {"12 Digit BCD", "12 digit BCD"},
    {"Special Function", ""},
};

// Indexed by bits 4 and 5 of the DIF.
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
// Built during static initialisation, so a static object in another source file must not ask for
// these texts in its constructor: the order between files is not fixed.
const FieldTexts kFieldTexts;
const FieldTexts& fieldTexts() { return kFieldTexts; }

struct Medium {
    int code;
    const char* text;
};
// Codes between the entries, such as 16 to 21, are answered with "Other" by Get_Medium_Text.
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
    // Four characters per byte is the size with a separator. The last byte gets one too: 84 01
    // with a space gives "$84 $01 ".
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
    // No stamp has been made yet; the decoder's times are unsigned, so none of them equals -1.
    int64_t second = -1;
    QString date, time;
};
const Stamp& stampAt(int64_t second)
{
    // One per thread, so no lock is needed. The reference returned is overwritten by the next call
    // on this thread for another second, so callers copy the text at once.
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
    // The low bits count bytes, not digits: 0xC4 stands for 4 bytes, which hold 8 BCD digits.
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
    // The first text multiplies the digits out and the second leaves the product to the reader:
    // 0xC4 gives "8 digits" and "4 *2 digits".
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

} // namespace

int dataFieldBytes(int field)
{
    // Field 13 also gives 0, as its length stands in the LVAR byte, which this function does not
    // see.
    return field >= 0 && field < 16 ? kLength[field] : 0;
}

QString Trova_Man(int code)
{
    const auto letter = [](int field) { return field >= 1 && field <= 26 ? QChar(64 + field) : QChar(u'?'); };
    // Three letters of five bits each, A being 1: 0x0443 splits into 1, 2, 3 and reads ABC. A
    // group outside 1 to 26 shows as a question mark.
    return QString(letter((code >> 10) & 0x1F)) + letter((code >> 5) & 0x1F) + letter(code & 0x1F);
}

QString Get_Medium_Text(int medium)
{
    for (const Medium& m : kMedia)
        if (m.code == medium) return QString::fromLatin1(m.text);
    return QStringLiteral("Other");
}

namespace {

// In blocks: for a telegram's few hundred bytes the compiler's inline string move costs more.
void copyBytes(uint8_t* to, std::span<const uint8_t> from)
{
    const size_t n = from.size();
    const uint8_t* f = from.data();
    // Short input goes byte by byte because the tail copy below reaches back 16 bytes from the end
    // and would start before the buffer.
    if (n < 16) {
        for (size_t i = 0; i < n; ++i) to[i] = f[i];
        return;
    }
    // For 40 bytes the blocks cover 0 to 31, and the tail copy then writes 24 to 39.
    for (size_t i = 0; i + 16 <= n; i += 16) std::memcpy(to + i, f + i, 16);
    std::memcpy(to + n - 16, f + n - 16, 16);  // the tail, over bytes already copied
}

} // namespace

// Appends the records found in data to the list. `last` is the highest index at which a record may
// start, and a negative one allows none. The result is false only when a 0x1F says that more
// telegrams follow; a damaged or cut-off record ends the walk without changing it, and the records
// before it stay in the list.
bool Decode_Data_Records(RecordList& list, int last, std::span<const uint8_t> data, bool wireless)
{
    bool complete = true;
    size_t previousLength = 0;
    size_t pos = 0;
    // Capped at the size of the held copy, so that the places noted below lie inside it.
    const size_t end = std::min(data.size(), sizeof(TelegramBytes::bytes));
    const size_t stop = last < 0 ? 0 : std::min(end, size_t(last) + 1);  // a record starts before it
    const uint8_t* b = data.data();
    // Room for records of six bytes, about what a meter's take; more make the list grow (a record keeps
    // its decoded texts, so room for the shortest records would cost more than growing now and then).
    list.reserve(list.size() + end / 6 + 1);
    const uint8_t* held = nullptr;
    // One time for the whole telegram, so its records show the same date and time.
    const uint32_t received = uint32_t(std::time(nullptr));
    while (pos < stop) {
        const size_t difAt = pos;
        const uint8_t dif = b[pos++];
        if (dif == 0x0F || dif == 0x1F) {
            // Manufacturer data to the end of the telegram; 0x1F: more telegrams follow.
            if (dif == 0x1F) complete = false;
            break;
        }
        if (dif == 0x2F) {  // fillers, mostly in a run up to the end of an encrypted block
            size_t run = 1;
            while (pos < stop && b[pos] == 0x2F) {
                ++pos;
                ++run;
            }
            // Wireless lists keep count of the fillers; a wired telegram's are passed over.
            if (wireless) list.appendFillers(run);
            continue;
        }
        if ((dif & 0x0F) == 0x0F && dif < 0x80) break;  // 0x3F..0x7F: nothing after them is decoded
        uint8_t lastByte = dif;
        // Bit 7 of the DIF and of each DIFE says that another DIFE follows. The chain is walked to
        // its end however long it is, since the VIF comes after it; the getters later read at most
        // kMaxDifes.
        while (lastByte & 0x80) {
            if (pos >= end) return complete;
            lastByte = b[pos++];
        }
        if (pos >= end) return complete;
        const size_t vifAt = pos;
        const uint8_t vif = b[pos++];
        // A unit in plain text: a length byte and the characters come straight after the VIF,
        // ahead of the VIFEs. With a length of 3, four bytes are skipped.
        if ((vif & 0x7F) == 0x7C) {
            if (pos >= end) return complete;
            pos += 1 + size_t(b[pos]);
            if (pos > end) return complete;
        }
        // Taken after the unit text, so that at.vife points to the first VIFE whether or not there
        // is such a text.
        const size_t vifeAt = pos;
        lastByte = vif;
        while (lastByte & 0x80) {
            if (pos >= end) return complete;
            lastByte = b[pos++];
        }
        const size_t vifeEnd = pos;
        const uint8_t field = dif & 0x0F;
        size_t n = kLength[field];
        if (field == 13) {
            if (pos >= end) return complete;
            const uint8_t lvar = b[pos++];
            // A reserved LVAR gives no length, so the record is assumed to be as long as the one
            // before it: after a 4-byte value it takes 4 bytes. As the first record it takes none.
            n = lvar >= 0xFB ? previousLength : size_t(variableBytes(lvar));
        }
        const size_t dataAt = pos;
        pos += n;
        if (pos > end) return complete;  // a record cut off by the end of the answer is dropped
        // Set before the tests below, so a skipped special function also counts as the record
        // before.
        previousLength = n;
        if (field == 8 || (vif & 0x7F) == 0x7E) break;  // selection for readout, any VIF: stop
        if (field == 15) continue;                      // a special function with extensions: skipped
        // The copy waits for the first record to keep, so a telegram of fillers or manufacturer
        // data costs none. Later records share it.
        if (!held) held = list.hold(data.first(end));
        TVariable_MBus::Place at;
        at.dif = uint16_t(difAt);
        at.vif = uint16_t(vifAt);
        at.vife = uint16_t(vifeAt);
        // VIFEs beyond the limit are dropped from the record, but the data place stays right
        // because the walk has passed all of them.
        at.nvife = uint8_t(std::min(vifeEnd - vifeAt, kMaxVifes));
        at.data = uint16_t(dataAt);
        // Fits in one byte: the longest data is a text of 0xBF, that is 191 bytes.
        at.length = uint8_t(n);
        list.emplace_back(held, at, received);
    }
    return complete;
}

const uint8_t* RecordList::hold(std::span<const uint8_t> telegram)
{
    auto held = std::make_shared_for_overwrite<TelegramBytes>();
    copyBytes(held->bytes, telegram.first(std::min(telegram.size(), sizeof held->bytes)));
    // Telegrams form a chain from the newest to the oldest. Linking the old head before replacing
    // it keeps the earlier copies alive, and with them the bytes that earlier records point to.
    held->previous = std::move(telegrams_);
    telegrams_ = std::move(held);
    return telegrams_->bytes;
}

void Decode_Wired_Frame(std::span<const uint8_t> frame, TSlave_MBus& into, bool& complete)
{
    complete = true;
    // A frame needs the 19 bytes before the records plus checksum and stop byte; a shorter one
    // adds nothing and counts as complete.
    if (frame.size() < size_t(kHeaderEnd) + 2) return;
    // An index into the record area, not into the frame. A frame of 30 bytes has 30 - 21 = 9
    // record bytes, so the last one is 8.
    const int last = int(frame.size()) - 22;
    complete = Decode_Data_Records(into.List_Var, last, frame.subspan(kHeaderEnd, frame.size() - kHeaderEnd - 2));
}

TSlave_MBus Decode_Wired_Frame(std::span<const uint8_t> frame, bool& complete)
{
    const auto u32 = [&](size_t i) {
        return uint32_t(frame[i]) | uint32_t(frame[i + 1]) << 8 | uint32_t(frame[i + 2]) << 16 | uint32_t(frame[i + 3]) << 24;
    };
    // The length is tested before the header is read, as the reads go up to byte 16. A frame that
    // is too short gives a default slave with no records.
    TSlave_MBus s = frame.size() < size_t(kHeaderEnd) + 2
                        ? TSlave_MBus()
                        : TSlave_MBus(frame[5], u32(7), frame[11] | frame[12] << 8, frame[13], frame[14], frame[16]);
    Decode_Wired_Frame(frame, s, complete);
    return s;
}

// The record's texts and numbers, read from its telegram.

int32_t TVariable_MBus::dato_A() const
{
    // A record with no telegram behind it has a null bytes_. The getters test for that first and
    // answer with zero, an empty text or -1.
    if (!bytes_) return 0;
    return int32_t(uint32_t(dataByte(0)) | uint32_t(dataByte(1)) << 8 | uint32_t(dataByte(2)) << 16 | uint32_t(dataByte(3)) << 24);
}

int32_t TVariable_MBus::dato_B() const
{
    // The upper half of an eight-byte value whose lower half dato_A gives.
    if (!bytes_) return 0;
    return int32_t(uint32_t(dataByte(4)) | uint32_t(dataByte(5)) << 8 | uint32_t(dataByte(6)) << 16 | uint32_t(dataByte(7)) << 24);
}

uint8_t TVariable_MBus::dimension() const { return bytes_ ? field() : 0; }

uint16_t TVariable_MBus::function_fild() const { return bytes_ ? uint16_t((byte(at_.dif) >> 4) & 3) : 0; }

TVariable_MBus::Extensions TVariable_MBus::extensions() const
{
    Extensions e;
    if (!bytes_) return e;
    // The DIFEs' nibbles and bits, the last DIFE the most significant.
    for (int i = std::min(numdife(), kMaxDifes) - 1; i >= 0; --i) {
        const uint8_t b = byte(at_.dif + 1 + i);
        e.storage = (e.storage << 4) | (b & 0x0F);
        // Each DIFE adds two tariff bits, the later one higher: DIFEs 90 10 give (1 << 2) | 1 = 5.
        e.tariff = uint16_t((e.tariff << 2) | ((b >> 4) & 3));
        e.subunit = uint16_t((e.subunit << 1) | ((b >> 6) & 1));
    }
    // The DIF's own storage bit is the lowest, so it goes in last: DIF 0xC4 with DIFE 0x01 gives
    // (1 << 1) | 1 = 3.
    e.storage = (e.storage << 1) | ((byte(at_.dif) >> 6) & 1);
    return e;
}

// These three run the DIFE loop again on each call; to read more than one of them, call extensions
// once.
int64_t TVariable_MBus::storage_number() const { return extensions().storage; }
uint16_t TVariable_MBus::tarif() const { return extensions().tariff; }
uint16_t TVariable_MBus::device() const { return extensions().subunit; }

bool TVariable_MBus::errata() const { return bytes_ && lvar() >= 0xFB; }

QString TVariable_MBus::sterror() const { return errata() ? QStringLiteral("Non analizabile") : QString(); }

// With a reserved LVAR the stored length is only borrowed from the record before, so it is
// reported as 0, though totdati still shows those bytes.
int TVariable_MBus::nbyte() const { return !bytes_ || lvar() >= 0xFB ? 0 : at_.length; }

QString TVariable_MBus::descdim() const
{
    if (!bytes_) return {};
    return field() == 13 ? variableTexts(lvar()).second : fieldTexts().dim[field()];
}

QString TVariable_MBus::DataFieldStr() const
{
    if (!bytes_) return {};
    return field() == 13 ? variableTexts(lvar()).first : fieldTexts().field[field()];
}

const QString& TVariable_MBus::FunctionFieldStr() const
{
    static const QString none;
    return bytes_ ? fieldTexts().function[function_fild()] : none;
}

uint8_t TVariable_MBus::VIF() const { return bytes_ ? byte(at_.vif) : 0; }

int TVariable_MBus::PrinVIFE() const { return bytes_ && at_.nvife ? byte(at_.vife) : 0; }

uint8_t TVariable_MBus::casovif() const
{
    if (!bytes_) return 0;
    // The mask makes 0x7C and 0xFC alike, and 0x7F and 0xFF. The two extension codes below are
    // compared whole, since without bit 7 no VIFE follows to hold the real code.
    const uint8_t vif = VIF(), code = vif & 0x7F;
    if (code == 0x7F) return 100;
    if (code == 0x7C) return 101;
    if (vif == 0xFD) return 1;
    if (vif == 0xFB) return 2;
    return 0;
}

int TVariable_MBus::vifvalue() const
{
    if (!bytes_) return -1;
    const uint8_t vif = VIF(), code = vif & 0x7F;
    if (code == 0x7F || code == 0x7C) return -1;
    // After an extension VIF the meaning lies in the first VIFE, so that byte is returned, with
    // its bit 7 left in.
    if (vif == 0xFD || vif == 0xFB) return PrinVIFE();
    // 0x7B and 0x7D without bit 7 name an extension table but have no VIFE to look up, so they
    // have no value.
    return code != 0x7B && code != 0x7D ? vif : -1;
}

bool TVariable_MBus::Is_BCD() const
{
    if (!bytes_) return false;
    const uint8_t f = field();
    // Covers the fixed-length BCD fields only; BCD sent with a variable length has field 13 and
    // gives false.
    return (f >= 9 && f <= 12) || f == 14;
}

QString TVariable_MBus::DIF() const { return bytes_ ? dollarHex(bytes(at_.dif, 1), 0) : QString(); }

QString TVariable_MBus::DIFE() const
{
    return bytes_ ? dollarHex(bytes(at_.dif + 1, std::min(numdife(), kMaxDifes)), ' ') : QString();
}

QString TVariable_MBus::VIFE() const { return bytes_ ? dollarHex(bytes(at_.vife, at_.nvife), ' ') : QString(); }

QString TVariable_MBus::totdati() const
{
    QString s;
    if (!bytes_) return s;
    s.reserve(2 * at_.length);
    // In the order sent, lowest byte first for a number: 10 27 shows as "1027", although the value
    // is 0x2710.
    for (int i = 0; i < at_.length; ++i) appendHex(s, byte(at_.data + i));
    return s;
}

QString TVariable_MBus::VIF_ASCII() const
{
    QString s;
    if (!bytes_ || (VIF() & 0x7F) != 0x7C) return s;
    // Sent last character first.
    const int n = byte(at_.vif + 1);
    s.reserve(std::min(n, kMaxUnitText));
    for (int i = n - 1; i >= 0 && s.size() < kMaxUnitText; --i) s += QChar(byte(at_.vif + 2 + i));
    return s;
}

QString TVariable_MBus::datagiorno() const { return bytes_ ? stampAt(received_).date : QString(); }

QString TVariable_MBus::tempo() const { return bytes_ ? stampAt(received_).time : QString(); }

std::span<const uint8_t> TVariable_MBus::bytes(int from, int n) const
{
    // Within the record's own bytes.
    from = std::clamp(from, int(at_.dif), at_.data + at_.length);
    // `from` is at most the end of the data, so what is left is never negative, and a count that
    // is too large is cut to it.
    return {bytes_ + from, size_t(std::clamp(n, 0, at_.data + at_.length - from))};
}

const VifInfo& TVariable_MBus::vifInfo() const
{
    // A const call may fill vif_ here, so two threads must not make the first call on the same
    // record at once.
    if (vif_) return *vif_;
    if (!bytes_) return vif_.emplace();
    // The decoder placed all of it inside the record.
    const std::span<const uint8_t> vifes(bytes_ + at_.vife, at_.nvife), data(bytes_ + at_.data, at_.length);
    const uint8_t field = bytes_[at_.dif] & 0x0F;
    // The LVAR is the byte just before the data, as the walk notes the data place right after
    // reading it.
    const uint8_t lvar = field == 13 ? bytes_[at_.data - 1] : 0;
    // Made in its place, not moved there.
    struct Decoding {
        // emplace receives the Decoding as its argument, and this conversion runs while the
        // VifInfo is being constructed.
        operator VifInfo() const { return Decode_VIF(vif, vifes, field, lvar, nbyte, data); }
        uint8_t vif;
        std::span<const uint8_t> vifes;
        uint8_t field, lvar;
        int nbyte;
        std::span<const uint8_t> data;
    };
    // For a reserved LVAR the count is 0, as in nbyte, while the data span keeps the borrowed
    // length.
    return vif_.emplace(Decoding{bytes_[at_.vif], vifes, field, lvar, lvar >= 0xFB ? 0 : at_.length, data});
}

// Whichever of these five getters is called first pays for the decoding; the others then read the
// kept result. The texts are returned by reference into the record and must not outlive it.
uint16_t TVariable_MBus::type_data() const { return vifInfo().type_data; }
int TVariable_MBus::Type_Data_Vife() const { return vifInfo().Type_Data_Vife; }
const QString& TVariable_MBus::Desc_Type_Data() const { return vifInfo().Desc_Type_Data; }
const QString& TVariable_MBus::ValueStr() const { return vifInfo().ValueStr; }
double TVariable_MBus::value() const { return vifInfo().value; }

QString TSlave_MBus::Secondary_Addresss() const
{
    return hexText(Identification, 2);
}

QString TSlave_MBus::descManufacture() const { return Trova_Man(Manufacture); }

QString TSlave_MBus::descmedium() const { return Get_Medium_Text(Medium); }

} // namespace mbus
