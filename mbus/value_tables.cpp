#include "mbus/value_tables.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace mbus {

namespace {

constexpr int kNone = -1;

// One row of a VIF table: codes lo..hi, the type code (or the first of a run, one per code), the
// description (one for the row, or one per code), and the exponent e = (code & mask) + offset.
struct Row {
    uint8_t lo, hi;
    int code;
    std::initializer_list<const char*> texts;
    uint8_t mask = 0;
    int offset = 0;
    bool codePerEntry = false;
};

#define SMHD(s) s " Seconds", s " Minutes", s " Hours", s " Days"
#define SMHD_S(s) s " Second(s)", s " Minute(s)", s " Hour(s)", s " Day(s)"

const Row kPrimary[] = {
    {0x00, 0x07, 0, {"Energy Wh"}, 7, -3},
    {0x08, 0x0F, 1, {"Energy J"}, 7, 0},
    {0x10, 0x17, 2, {"Volume m3"}, 7, -6},
    {0x18, 0x1F, 3, {"Mass kg"}, 7, -3},
    {0x20, 0x23, 4, {SMHD("On Time")}},
    {0x24, 0x27, 5, {SMHD("Operating Time")}},
    {0x28, 0x2F, 6, {"Power W"}, 7, -3},
    {0x30, 0x37, 7, {"Power J/h"}, 7, 0},
    {0x38, 0x3F, 8, {"Volume Flow m3/h"}, 7, -6},
    {0x40, 0x47, 9, {"Volume Flow ext. m3/min"}, 7, -7},
    {0x48, 0x4F, 10, {"Volume Flow ext. m3/s"}, 7, -9},
    {0x50, 0x57, 11, {"Mass Flow kg/h"}, 7, -3},
    {0x58, 0x5B, 12, {"Flow Temperature \u00B0C"}, 3, -3},
    {0x5C, 0x5F, 13, {"Return Temperature \u00B0C"}, 3, -3},
    {0x60, 0x63, 14, {"Temperature Difference K"}, 3, -3},
    {0x64, 0x67, 15, {"External Temperature \u00B0C"}, 3, -3},
    {0x68, 0x6B, 16, {"Pressure bar"}, 3, -3},
    {0x6C, 0x6D, 20, {""}},  // the time points: by data field
    {0x6E, 0x6E, 22, {"Units for H.C.A."}},
    {0x6F, 0x6F, kNone, {""}},
    {0x70, 0x73, 17, {SMHD("Averaging Duration")}},
    {0x74, 0x77, 18, {SMHD("Actuality Duration")}},
    {0x78, 0x78, 23, {"Fabrication No"}},
    {0x79, 0x79, 24, {"Identification"}},
    {0x7A, 0x7A, 25, {"Bus Address"}},
    {0x7C, 0x7C, 21, {"Vif in following String"}},
    {0x7E, 0x7E, kNone, {"Any VIF"}},
    {0x7F, 0x7F, kNone, {"Manufacturer Specific"}},
};

const Row kFd[] = {
    {0x00, 0x03, 1, {"Credit of (currency units)"}, 3, -3},
    {0x04, 0x07, 2, {"Debit of (currency units)"}, 3, -3},
    {0x08, 0x18, 3,
     {"Unique message Identification", "Device Type", "Manufacturer", "Parameter Set Identification",
      "Model Version", "Hardware Version Number", "Metrology (Firmware) Version Number",
      "Other Software Version Number", "Customer LOcation", "Customer", "Access Code User",
      "Access Code Operator", "Access Code System Operator", "Access Code Developer", "Password",
      "Error Flag (Binary)", "Error Mask"},
     0, 0, true},
    {0x19, 0x19, 126, {"Security Key"}},
    {0x1A, 0x1E, 20,
     {"Digital Output (Binary)", "Digital Input (Binary)", "Baudrate [Baud]", "Responce Delay Time [Bit-Times]", "Retry"},
     0, 0, true},
    {0x1F, 0x1F, 127, {"Remote Control (Device Specific e.g. Gas Value)"}},
    {0x20, 0x22, 25,
     {"First Storage Number for Cyclic Storage", "Last Storage Number for Cyclic Storage", "Size of Storage Block"},
     0, 0, true},
    {0x24, 0x27, 28, {SMHD_S("Storage Interval")}},
    {0x28, 0x29, 29, {"Storage Interval Month(s)", "Storage Interval Year(s)"}, 0, 0, true},
    {0x2A, 0x2B, 128, {"Operator Specific Data", "Time Point Second (0 to 59)"}, 0, 0, true},
    {0x2C, 0x2F, 31, {SMHD_S("Duration Since Last Readout")}},
    {0x30, 0x30, 32, {"Start (Date/Time) of Tariff"}},
    {0x31, 0x33, 33, {"Duration of Tariff Minute(s)", "Duration of Tariff Hour(s)", "Duration of Tariff Day(s)"}},
    {0x34, 0x37, 34, {SMHD_S("Period of Tariff")}},
    {0x38, 0x39, 35, {"Period of Tariff Month(s)", "Period of Tariff Year(s)"}, 0, 0, true},
    {0x3A, 0x3A, 37, {"Dimensionless / No VIF"}},
    {0x3B, 0x3B, 130, {"Data Container for Wireless M-Bus Protocol"}},
    {0x3C, 0x3F, 131, {SMHD_S("Period of Nominal Data Transmissions")}},
    {0x40, 0x4F, 38, {"Electric Units Volts"}, 15, -9},
    {0x50, 0x5F, 39, {"Electric Units A"}, 15, -12},
    {0x60, 0x67, 40,
     {"Reset Counter", "Cumulation Counter", "Control Signal", "Day of Week", "Week Number",
      "Time Point of Day Change", "State of Parameter Activation", "Special Supplier Information"},
     0, 0, true},
    {0x68, 0x6B, 48,
     {"Duration Since Last Cumulation Hour(s)", "Duration Since Last Cumulation Day(s)",
      "Duration Since Last Cumulation Month(s)", "Duration Since Last Cumulation Year(s)"}},
    {0x6C, 0x6F, 49,
     {"Operating Time Battery Hour(s)", "Operating Time Battery Day(s)", "Operating Time Battery Month(s)",
      "Operating Time Battery Year(s)"}},
    {0x70, 0x70, 50, {"Date and Time of Battery Change"}},
    {0x71, 0x75, 132,
     {"RF Level Units: dBm", "Daylight Savings (Beginning, Ending, Deviation) Data Type K",
      "Listening Window Management Data Type L", "Remaining Battery Life Time (Days)",
      "Number Times the Meter Was Stopped"},
     0, 0, true},
};

const Row kFb[] = {
    {0x00, 0x01, 51, {"Energy MWh"}, 1, -1},
    {0x02, 0x03, 137, {"Reactive Energy kVARh"}, 1, 0},
    {0x04, 0x05, 138, {"Apparent Energy kVAh"}, 1, 0},
    {0x08, 0x09, 52, {"Energy GJ"}, 1, -1},
    {0x0C, 0x0F, 139, {"Energy MCal"}, 3, -1},
    {0x10, 0x11, 53, {"Volume m3"}, 1, 2},
    {0x14, 0x17, 140, {"Reactive Power kVAR"}, 3, -3},
    {0x18, 0x19, 54, {"Volume t"}, 1, 2},
    {0x1A, 0x1B, 141, {"Relative Humidity %"}, 1, -1},
    {0x20, 0x20, 142, {"Volume Feet 3"}},
    {0x21, 0x26, 55,
     {"Volume 0,1 Feet 3", "Volume 0,1 American Gallon", "Volume 1 American Gallon",
      "Volume Flow 0,001 American Gallon/min", "Volume Flow 1 American Gallon/min", "Volume Flow 1 American Gallon/h"},
     0, 0, true},
    {0x28, 0x29, 61, {"Power MW"}, 1, -1},
    {0x2A, 0x2B, 143, {"Phase U-U (Volt. to Volt.)", "Phase U-I (Volt. to Current)"}, 0, 0, true},
    {0x2C, 0x2F, 145, {"Frequency Hz"}, 3, -3},
    {0x30, 0x31, 62, {"Power GJ/h"}, 1, -1},
    {0x34, 0x37, 146, {"Apparent Power kVA"}, 3, -3},
    {0x58, 0x5B, 63, {"Flow Temperature \u00B0F"}, 3, -3},
    {0x5C, 0x5F, 64, {"Return Temperature \u00B0F"}, 3, -3},
    {0x60, 0x63, 65, {"Temperature Difference \u00B0F"}, 3, -3},
    {0x64, 0x67, 66, {"External Temperature \u00B0F"}, 3, -3},
    {0x70, 0x73, 67, {"Cold / Warm Temperature Limit \u00B0F"}, 3, -3},
    {0x74, 0x77, 68, {"Cold / Warm Temperature Limit \u00B0C"}, 3, -3},
    {0x78, 0x7F, 68, {"Cum. Max. of Active Power W"}, 7, -3},
};

// Combinable VIFEs: the text each appends, its code, and a scale factor where it corrects the value.
struct Combinable {
    uint8_t lo, hi;
    int code;
    std::initializer_list<const char*> texts;
    bool codePerEntry = false;
    bool date = false;  // the value text becomes a date
};

#define DUR4(s) " - Duration 00 of " s, " - Duration 01 of " s, " - Duration 02 of " s, " - Duration 03 of " s

const Combinable kCombinable[] = {
    {0x00, 0x07, 108,
     {" - None", " - Too Many DIFEs", " - Storage Number not Implemented", " - Unit Number not Implemented",
      " - Tariff Number not Implemented", " - Function not Implemented", " - Data Class not Implemented",
      " - Data Size not Implemented"},
     true},
    {0x0B, 0x0F, 116,
     {" - Too Many VIFEs", " - Illegal VIF-Group", " - Illegal VIF-Exponent", " - VIF / DIF Mismatch",
      " - Unimplemented Action"},
     true},
    {0x15, 0x18, 121,
     {" - No Data Available (Undefined Value)", " - Data Overflow", " - Data Underflow", " - Data Error"}, true},
    {0x1C, 0x1C, 125, {" - Premature End of Record"}},
    {0x20, 0x27, 70,
     {" - Per Second", " - Per Minute", " - Per Hour", " - Per Day", " - Per Week", " - Per Month", " - Per Year",
      " - Per Revolution / Measurement"},
     true},
    {0x28, 0x29, 78,
     {" - Increment per Input Pulse on Input Channel 0", " - Increment per Input Pulse on Input Channel 1"}},
    {0x2A, 0x2B, 79,
     {" - Increment per Output Pulse on Output Channel 0", " - Increment per Output Pulse on Output Channel 1"}},
    {0x2C, 0x3C, 80,
     {" - Per Liter", " - Per m3", " - Per kg", " - Per K (Kelvin)", " - Per kWh", " - Per GJ", " - Per kW",
      " - Per (K*l)(Kelvin * Litre)", " - Per V (Volt)", " - Per (A) (Ampere)", " - Multiplied by s",
      " - Multiplied by s / V", " - Multiplied by s / A", " - Start Date (/Time) of",
      " - VIF Contains Uncorrect Unit or Value at Metering Conditions Instead of Converted Unit",
      " - Accumulation Only if Positive Contributions (Forward Flow Contribution)",
      " - Accumulation of abs Value Only if Negative Contributions (Backward Flow)"},
     true},
    {0x3D, 0x3E, 147,
     {" - Reserved for Alternate non-metric Unit System (according to Annex C)", " - Value at Base Conditions"}, true},
    {0x40, 0x40, 97, {" - Lower Limit Value"}},
    {0x48, 0x48, 97, {" - Upper Limit Value"}},
    {0x41, 0x41, 98, {" - # of Exceeds of Lower Limit"}},
    {0x49, 0x49, 98, {" - # of Exceeds of Upper Limit"}},
    {0x42, 0x43, 99,
     {" - Date(/Time) of Begin of First Lower Limit Exceed", " - Date(/Time) of End of First Lower Limit Exceed"},
     false, true},
    {0x46, 0x47, 99,
     {" - Date(/Time) of Begin of Last Lower Limit Exceed", " - Date(/Time) of End of Last Lower Limit Exceed"},
     false, true},
    {0x4A, 0x4B, 99,
     {" - Date(/Time) of Begin of First Upper Limit Exceed", " - Date(/Time) of End of First Upper Limit Exceed"},
     false, true},
    {0x4E, 0x4F, 99,
     {" - Date(/Time) of Begin of Last Upper Limit Exceed", " - Date(/Time) of End of Last Upper Limit Exceed"},
     false, true},
    {0x50, 0x53, 100, {DUR4("First Lower Limit Exceed")}},
    {0x54, 0x57, 100, {DUR4("Last Lower Limit Exceed")}},
    {0x58, 0x5B, 100, {DUR4("First Upper Limit Exceed")}},
    {0x5C, 0x5F, 100, {DUR4("Last Upper Limit Exceed")}},
    {0x60, 0x63, 101, {DUR4("First")}},
    {0x64, 0x67, 101, {DUR4("Last")}},
    {0x68, 0x68, 149, {" - Value During Lower Limit Exceed"}},
    {0x6C, 0x6C, 149, {" - Value During Upper Limit Exceed"}},
    {0x69, 0x69, 150, {" - Leakage Values"}},
    {0x6D, 0x6D, 151, {" - Overflow Values"}},
    {0x6A, 0x6B, 102, {" - Date(/Time) of Begin of First", " - Date(/Time) of End of First"}, false, true},
    {0x6E, 0x6F, 102, {" - Date(/Time) of Begin of Last", " - Date(/Time) of End of Last"}, false, true},
    {0x7D, 0x7D, 105, {" - Multiplicative Cerrection Factor: 10^(3)"}},
    {0x7E, 0x7E, 106, {" - Future Value"}},
    {0x7F, 0x7F, 107, {" - Next VIFEs and Data of This Block Are Manufacturer Specific"}},
};

const char* const kPhases[] = {nullptr,
                               " - At Phase L1",
                               " - At Phase L2",
                               " - At Phase L3",
                               " - At Neutral (N)",
                               " - Between Phase L1 and L2",
                               " - Between Phase L2 and L3",
                               " - Between Phase L3 and L1"};

const char* textAt(std::initializer_list<const char*> texts, size_t i)
{
    return texts.size() == 1 ? *texts.begin() : texts.begin()[std::min(i, texts.size() - 1)];
}

template <class T>
const T* find(std::span<const T> table, uint8_t code)
{
    for (const T& r : table)
        if (code >= r.lo && code <= r.hi) return &r;
    return nullptr;
}

struct Looked {
    int code = kNone;
    const QString* text = nullptr;
    int exponent = 0;
    bool found = false;
};

// The combinable VIFE of a 7-bit code, if any.
const Combinable* combinableOf(uint8_t code)
{
    static const auto rows = [] {
        std::array<const Combinable*, 128> r{};
        for (int c = 0; c < 128; ++c) r[size_t(c)] = find(std::span<const Combinable>(kCombinable), uint8_t(c));
        return r;
    }();
    return rows[code & 0x7F];
}

// A VIF table by code: each row's texts as strings made once, and the row of every 7-bit code. A
// record keeps a copy of its text: the copies refer to the table's strings without counting.
class Table {
public:
    explicit Table(std::span<const Row> rows) : rows_(rows)
    {
        for (const Row& r : rows) {
            std::vector<QString> texts;
            for (const char* text : r.texts) texts.push_back(uncounted(QString::fromUtf8(text)));
            texts_.push_back(std::move(texts));
        }
        for (int code = 0; code < 128; ++code) {
            const Row* r = find(rows, uint8_t(code));
            rowOf_[size_t(code)] = r ? int8_t(r - rows.data()) : int8_t(-1);
        }
    }
    Looked look(uint8_t code) const
    {
        const int at = rowOf_[code & 0x7F];
        if (at < 0) return {kNone, &reserved_, 0, false};
        const Row& r = rows_[size_t(at)];
        const size_t i = size_t(code - r.lo);
        const std::vector<QString>& texts = texts_[size_t(at)];
        return {r.codePerEntry ? r.code + int(i) : r.code, texts.size() == 1 ? &texts[0] : &texts[std::min(i, texts.size() - 1)],
                r.mask ? (code & r.mask) + r.offset : 0, true};
    }

private:
    std::span<const Row> rows_;
    std::vector<std::vector<QString>> texts_;
    std::array<int8_t, 128> rowOf_{};
    QString reserved_ = QStringLiteral("Reserved");

    QString uncounted(QString text)
    {
        owned_.push_back(std::move(text));
        return QString::fromRawData(owned_.back().constData(), owned_.back().size());
    }
    std::vector<QString> owned_;  // the strings the texts refer to; their characters never move
};

const Table& primaryTable()
{
    static const Table t(kPrimary);
    return t;
}
const Table& fdTable()
{
    static const Table t(kFd);
    return t;
}
const Table& fbTable()
{
    static const Table t(kFb);
    return t;
}

// Powers of ten for the exponents the tables and VIFEs give, as pow makes them (the values must not
// move by a bit); pow itself for any other.
long double powerOfTen(int e)
{
    constexpr int kLeast = -24, kMost = 24;
    static const auto powers = [] {
        std::array<long double, kMost - kLeast + 1> p{};
        for (int i = kLeast; i <= kMost; ++i) p[size_t(i - kLeast)] = std::pow(10.0L, i);
        return p;
    }();
    return e >= kLeast && e <= kMost ? powers[size_t(e - kLeast)] : std::pow(10.0L, e);
}

// A record's data bytes, zero past their end.
class Data {
public:
    explicit Data(std::span<const uint8_t> bytes) : b_(bytes) {}
    uint8_t operator[](size_t i) const { return i < b_.size() ? b_[i] : 0; }
    std::span<const uint8_t> bytes() const { return b_; }

private:
    std::span<const uint8_t> b_;
};

// Two digits, zero-padded below 10 (three from 100 on).
char* twoDigits(char* o, int n)
{
    if (n >= 100) *o++ = char('0' + n / 100);
    *o++ = char('0' + n / 10 % 10);
    *o++ = char('0' + n % 10);
    return o;
}

char* dateG(char* o, uint8_t b0, uint8_t b1)
{
    const int year = ((b1 & 0xF0) >> 1) | ((b0 & 0xE0) >> 5);
    o = twoDigits(o, b0 & 0x1F);
    *o++ = '/';
    o = twoDigits(o, b1 & 0x0F);
    *o++ = '/';
    return twoDigits(o, year);
}

char* timeJ(char* o, const Data& d)
{
    o = twoDigits(o, d[2] & 0x1F);
    *o++ = ':';
    o = twoDigits(o, d[1] & 0x3F);
    *o++ = ':';
    return twoDigits(o, d[0] & 0x3F);
}

// Date and time texts by data field; `extended` allows the types J and I (primary VIF only).
QString dateText(uint8_t dataField, const Data& d, bool extended)
{
    static const char* const kDays[] = {"", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday ", "Sunday "};
    char text[40];
    char* o = text;
    switch (dataField) {
    case 2:
        o = dateG(o, d[0], d[1]);
        break;
    case 4:
        o = dateG(o, d[2], d[3]);
        *o++ = ' ';
        o = twoDigits(o, d[1] & 0x1F);
        *o++ = ':';
        o = twoDigits(o, d[0] & 0x3F);
        break;
    case 3:
        if (!extended) return {};
        o = timeJ(o, d);
        break;
    case 6: {
        if (!extended) return {};
        const char* day = kDays[(d[2] >> 5) & 7];
        o = std::copy(day, day + std::strlen(day), o);
        o = dateG(o, d[3], d[4]);
        *o++ = ' ';
        o = timeJ(o, d);
        break;
    }
    default: return {};
    }
    return QString::fromLatin1(text, o - text);
}

int64_t signedLe(const Data& d, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[size_t(i)];
    const int shift = 64 - 8 * bytes;
    return shift > 0 ? int64_t(v << shift) >> shift : int64_t(v);
}

// The number a record's data field holds; a 32-bit real is read by realValue.
int64_t rawInteger(uint8_t dataField, uint8_t lvar, const Data& d)
{
    const std::span<const uint8_t> b = d.bytes();
    switch (dataField) {
    case 1: return signedLe(d, 1);
    case 2: return signedLe(d, 2);
    case 3: return signedLe(d, 3);
    case 4: return signedLe(d, 4);
    case 6: return signedLe(d, 6);
    case 7: return signedLe(d, 8);
    case 9: return BCD_To_Int64(b, 1);
    case 10: return BCD_To_Int64(b, 2);
    case 11: return BCD_To_Int64(b, 3);
    case 12: return BCD_To_Int64(b, 4);
    case 14: return BCD_To_Int64(b, 6);
    case 13:
        if (lvar >= 0xC0 && lvar <= 0xC9) return BCD_To_Int64(b, lvar - 0xC0);
        if (lvar >= 0xD0 && lvar <= 0xD9) return -BCD_To_Int64(b, lvar - 0xD0);
        return 0;
    default: return 0;
    }
}

float realValue(const Data& d)
{
    float f;
    const uint32_t bits = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The description of a time point by its data field, strings made once.
const QString& timePointText(uint8_t dataField)
{
    static const QString kTexts[] = {QStringLiteral("Time Point Date (Type G)"), QStringLiteral("Time Point Date and Time (Type F)"),
                                     QStringLiteral("Time Point Extended Time Point (Type J)"),
                                     QStringLiteral("Time Point Extended Date and Time Point (Type I)"), QStringLiteral("")};
    switch (dataField) {
    case 2: return kTexts[0];
    case 4: return kTexts[1];
    case 3: return kTexts[2];
    case 6: return kTexts[3];
    default: return kTexts[4];
    }
}

// A value rounded to 15 significant digits breaks a tie away from zero where QLocale writes it (its
// shortest-digits library rounds so); std::to_chars breaks it to even. A tie is a value whose exact
// decimal digits end with a 5 as the 16th: the double next to it away from zero rounds as QLocale does.
bool tiesAt16thDigit(double value)
{
    char b[96];
    const std::to_chars_result r = std::to_chars(b, b + sizeof b, value, std::chars_format::scientific, 16);
    const char* d = b + (b[0] == '-' ? 1 : 0);  // d[0], then '.', then d[2 ..]: significant digit k at d[k] for k > 1
    if (r.ec != std::errc() || d[16] != '5' || d[17] != '0') return false;
    // Exact to 60 digits: no double lies that near a 16-digit decimal without being it.
    std::to_chars(b, b + sizeof b, value, std::chars_format::scientific, 59);
    return std::all_of(d + 17, d + 61, [](char c) { return c == '0'; });
}

// printf's %.15g from the exact value, with QLocale's rounding of a tie.
size_t exactGeneral15(double value, char* out)
{
    if (tiesAt16thDigit(value)) value = std::nextafter(value, std::copysign(HUGE_VAL, value));
    return size_t(std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr - out);
}

size_t writeGeneral15(char* out, bool negative, const char* digits, int n, int exponent);

// printf's %.15g of a finite value, ASCII, as QLocale writes it: a tie rounded away from zero, zero
// without a sign. `out` holds 32 characters; returns how many were written.
size_t general15(double value, char* out)
{
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    // Below the normal range a double has fewer digits than 15 can show: exactly, then.
    if (!std::isnormal(value)) return exactGeneral15(value, out);
    // The shortest digits that read back as the value, mostly fewer than 15 for a meter's value.
    char s[32];
    const std::to_chars_result r = std::to_chars(s, s + sizeof s, value, std::chars_format::scientific);
    const bool negative = s[0] == '-';
    char digits[20];
    int n = 0;
    const char* p = s + (negative ? 1 : 0);
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exponent);
    if (n > 15) {
        // 16 or 17 digits: those past the 15th decide, unless they are the 5 of a tie, where only the
        // exact value can (no other decimal of 16 digits lies between the value and its shortest digits).
        if (n == 16 && digits[15] == '5') return exactGeneral15(value, out);
        const bool up = digits[15] >= '5';
        n = 15;
        if (up) {
            int i = 14;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i < 0) {
                digits[0] = '1';
                n = 1;
                ++exponent;
            } else {
                ++digits[i];
            }
        }
        while (n > 1 && digits[n - 1] == '0') --n;
    }
    return writeGeneral15(out, negative, digits, n, exponent);
}

// The %.15g form of the significant digits d[0 .. n) (no trailing zero), d[0] at 10^exponent.
size_t writeGeneral15(char* out, bool negative, const char* digits, int n, int exponent)
{
    char* o = out;
    if (negative) *o++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            o = std::copy(digits + 1, digits + n, o);
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int e = std::abs(exponent);
        if (e >= 100) *o++ = char('0' + e / 100);
        *o++ = char('0' + e / 10 % 10);
        *o++ = char('0' + e % 10);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i) *o++ = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
            *o++ = '.';
            o = std::copy(digits + exponent + 1, digits + n, o);
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        o = std::fill_n(o, -exponent - 1, '0');
        o = std::copy(digits, digits + n, o);
    }
    return size_t(o - out);
}

// The %.15g of a value made from the decimal it was scaled from, when that decimal of 15 digits at
// the most is the nearest to no other double: then the value's own 15 digits are the decimal's.
size_t fromDecimal(double value, const Decimal& decimal, char* out)
{
    constexpr int64_t kFifteenDigits = 999999999999999;
    if (decimal.digits == 0 || decimal.digits < -kFifteenDigits || decimal.digits > kFifteenDigits || !std::isnormal(value))
        return general15(value, out);
    char digits[20];
    int n = 0;
    uint64_t u = decimal.digits < 0 ? 0 - uint64_t(decimal.digits) : uint64_t(decimal.digits);
    int exponent = decimal.exponent;
    while (u % 10 == 0) {
        u /= 10;
        ++exponent;
    }
    for (uint64_t rest = u; rest; rest /= 10) ++n;
    for (int i = n - 1; i >= 0; --i, u /= 10) digits[i] = char('0' + u % 10);
    exponent += n - 1;  // now of the first digit
    char text[32];
    char* t = std::copy(digits, digits + n, text);
    *t++ = 'e';
    t = std::to_chars(t, text + sizeof text, exponent - (n - 1)).ptr;
    double parsed = 0;
    const std::from_chars_result r = std::from_chars(text, t, parsed);
    if (r.ec != std::errc() || parsed != std::abs(value) || (decimal.digits < 0) != (value < 0)) return general15(value, out);
    return writeGeneral15(out, decimal.digits < 0, digits, n, exponent);
}

// The user's locale by its name, made once per thread: the system locale would be asked again for
// every number, and a wireless listener decodes many a second. Where the locale writes numbers as
// printf does but for single characters of its own (the decimal point, the exponent and its signs),
// the texts are made here: QLocale's own formatting costs several times more than decoding a record.
struct Numbers {
    QLocale locale{QLocale().name()};
    bool asciiDigits = false;
    bool plainForm = false;
    char16_t point = u'.', exponent = u'e', plus = u'+';
    Numbers()
    {
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        asciiDigits = locale.zeroDigit() == u"0" && locale.negativeSign() == u"-";
        const QString p = locale.decimalPoint(), e = locale.exponential(), s = locale.positiveSign();
        if (!asciiDigits || p.size() != 1 || e.size() != 1 || s.size() != 1) return;
        point = p[0].unicode();
        exponent = e[0].unicode();
        plus = s[0].unicode();
        // Only where it writes a few telling values alike.
        plainForm = true;
        for (const double probe : {0.031, -12.25, 1.5e-7, -2.5e20, 123456.789, 1e15, 0.0001, -0.0, 751866380855.8125})
            if (fast(probe, nullptr) != locale.toString(probe, 'g', 15)) plainForm = false;
    }
    QString fast(double value, const Decimal* decimal) const
    {
        char ascii[32];
        const size_t n = decimal ? fromDecimal(value, *decimal, ascii) : general15(value, ascii);
        QString out(qsizetype(n), Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        for (size_t i = 0; i < n; ++i) {
            const char c = ascii[i];
            *o++ = c == '.' ? point : c == 'e' ? exponent : c == '+' ? plus : char16_t(c);
        }
        return out;
    }
};

// The digits of a number, as QString::number writes them.
QString integerText(int64_t n)
{
    char digits[24];
    char* end = digits + sizeof digits;
    char* o = end;
    uint64_t u = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    do {
        *--o = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0) *--o = '-';
    return QString::fromLatin1(o, end - o);
}

} // namespace

namespace {
const Numbers& numbers()
{
    static thread_local const Numbers n;
    return n;
}

// digits × 10^exponent for an exponent of zero or more, when it is below 2^53.
std::optional<int64_t> wholeValue(const Decimal& d)
{
    int64_t v = d.digits;
    for (int e = 0; e < d.exponent; ++e)
        if (__builtin_mul_overflow(v, int64_t(10), &v)) return std::nullopt;
    constexpr int64_t kExact = int64_t(1) << 53;
    return v > -kExact && v < kExact ? std::optional<int64_t>(v) : std::nullopt;
}

QString wholeValueText(int64_t v, const Decimal& d)
{
    if (v > -1000000000000000 && v < 1000000000000000 && numbers().asciiDigits) return integerText(v);
    return valueText(double(v), &d);
}
} // namespace

QString valueText(double value, const Decimal* decimal)
{
    const Numbers& numbers = mbus::numbers();
    // An integral value below 10^15 is its plain digits ('g' with 15 digits shows no exponent or
    // decimals for it) where the locale writes ASCII digits and "-".
    if (std::abs(value) < 1e15 && double(int64_t(value)) == value && !(value == 0 && std::signbit(value)) && numbers.asciiDigits)
        return integerText(int64_t(value));
    if (numbers.plainForm && std::isfinite(value)) return numbers.fast(value, decimal);
    return numbers.locale.toString(value, 'g', 15);
}

int64_t BCD_To_Int64(std::span<const uint8_t> data, int count)
{
    int64_t sum = 0, scale = 1;
    for (int i = 0; i < count && size_t(i) < data.size(); ++i) {
        const uint8_t b = data[size_t(i)];
        sum += (b & 0x0F) * scale;
        if (i == count - 1 && b >= 0xF0) return -sum;
        sum += (b >> 4) * scale * 10;
        scale *= 100;
    }
    return sum;
}

VifInfo Decode_VIF(uint8_t vif, std::span<const uint8_t> vifes, uint8_t dataField, uint8_t lvar, int nbyte,
                   std::span<const uint8_t> bytes)
{
    const Data data(bytes);
    const uint8_t code = vif & 0x7F;
    const uint8_t first = vifes.empty() ? 0 : vifes[0] & 0x7F;
    Looked primary = primaryTable().look(code);
    QString description = *primary.text;
    int exponent = primary.exponent;
    QString valueText;
    bool plainText = false;  // the characters are the value text, none at all included
    uint16_t typeData = uint16_t(primary.code);
    int typeVife = 0;
    size_t combinableFrom = (vif & 0x80) ? 0 : vifes.size();
    if (code == 0x6C || code == 0x6D) {
        description = timePointText(dataField);
        valueText = dateText(dataField, data, true);
    } else if (code == 0x7C) {
        // The plain-text record: its data bytes as characters.
        plainText = true;
        valueText.reserve(std::min(nbyte, 256));
        for (int i = 0; i < nbyte && i < 256; ++i) valueText += QChar(data[size_t(i)]);
    } else if (code == 0x7B || code == 0x7D) {
        typeData = 19;
        description.clear();
        exponent = 0;
        // Without the extension bit no extension code follows: no row of either table, no scale.
        if (vif & 0x80) {
            const Looked ext = (code == 0x7D ? fdTable() : fbTable()).look(first);
            description = *ext.text;
            exponent = ext.exponent;
            typeVife = ext.found ? ext.code : 0;
            // Combinable VIFEs follow the extension code only when it carries the extension bit.
            combinableFrom = !vifes.empty() && (vifes[0] & 0x80) ? 1 : vifes.size();
        }
    } else if (code == 0x7E || code == 0x7F) {
        combinableFrom = vifes.size();
    }
    const bool real = dataField == 5;
    const int64_t integer = real ? 0 : rawInteger(dataField, lvar, data);
    long double value = (real ? (long double)realValue(data) : (long double)integer) * powerOfTen(exponent);
    // Every factor below is a power of ten: the value is the raw number scaled by them. While none of
    // them is below one, the value is a whole number.
    Decimal decimal{integer, exponent};
    bool whole = !real && exponent >= 0;
    for (size_t i = combinableFrom; i < vifes.size() && i < kMaxVifes; ++i) {
        const uint8_t v = vifes[i] & 0x7F;
        if (v == 0x7C) {
            // Names a phase with the VIFE after it.
            if (i + 1 < vifes.size()) {
                const uint8_t phase = vifes[++i] & 0x7F;
                if (phase < std::size(kPhases) && kPhases[phase]) description += QLatin1String(kPhases[phase]);
                else if (phase == 16)
                    description += QLatin1String(
                        " - Accumulation of abs. Value for Both Positive and Negative Contribution (Absolute Count)");
            }
            continue;
        }
        int vifeCode = kNone;
        if (v >= 0x70 && v <= 0x77) {
            const int e = (v & 7) - 6;
            description += QStringLiteral(" - Moltiplicative Correction Factor: 10^(%1)").arg(e);
            value *= powerOfTen(e);
            decimal.exponent += e;
            whole = whole && e >= 0;
            vifeCode = 103;
        } else if (v >= 0x78 && v <= 0x7B) {
            const int e = (v & 3) - 3;
            description += QStringLiteral(" - Additive Correction Constant: 10^(%1) * Unit of VIF").arg(e);
            value *= powerOfTen(e);
            decimal.exponent += e;
            whole = whole && e >= 0;
            vifeCode = 104;
        } else if (const Combinable* c = combinableOf(v)) {
            const size_t k = size_t(v - c->lo);
            description += QLatin1String(textAt(c->texts, k));
            vifeCode = c->codePerEntry ? c->code + int(k) : c->code;
            if (v == 0x7D) {
                value *= 1000;
                decimal.exponent += 3;
            }
            if (c->date) valueText = dateText(dataField, data, false);
        } else {
            description += QLatin1String(" - Reserved");
        }
        if (typeVife == 0 && vifeCode != kNone) typeVife = vifeCode;
    }
    // A whole value within a double's integers is the same made in integers, and its text needs no
    // look at the double.
    const std::optional<int64_t> exact = whole ? wholeValue(decimal) : std::nullopt;
    const double scaled = exact ? double(*exact) : double(value);
    if (!plainText && valueText.isEmpty()) valueText = exact ? wholeValueText(*exact, decimal) : mbus::valueText(scaled, &decimal);
    return {typeData, typeVife, std::move(description), scaled, std::move(valueText)};
}

} // namespace mbus
