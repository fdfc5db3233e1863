#include "mbus/value_tables.h"

#include <QLocale>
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
    QString text;
    int exponent = 0;
    bool found = false;
};

// Each row's texts as strings made once, by the row's place in its table.
const std::vector<QString>& rowTexts(std::span<const Row> table, const Row* row)
{
    using Texts = std::vector<std::vector<QString>>;
    const auto make = [](std::span<const Row> t) {
        Texts out;
        for (const Row& r : t) {
            std::vector<QString> texts;
            for (const char* text : r.texts) texts.push_back(QString::fromUtf8(text));
            out.push_back(std::move(texts));
        }
        return out;
    };
    static const Texts primary = make(kPrimary), fd = make(kFd), fb = make(kFb);
    const Texts& texts = table.data() == kPrimary ? primary : table.data() == kFd ? fd : fb;
    return texts[size_t(row - table.data())];
}

Looked look(std::span<const Row> table, uint8_t code)
{
    const Row* r = find(table, code);
    if (!r) return {kNone, QStringLiteral("Reserved"), 0, false};
    const size_t i = size_t(code - r->lo);
    const std::vector<QString>& texts = rowTexts(table, r);
    return {r->codePerEntry ? r->code + int(i) : r->code, texts.size() == 1 ? texts[0] : texts[std::min(i, texts.size() - 1)],
            r->mask ? (code & r->mask) + r->offset : 0, true};
}

QString twoDigits(int n)
{
    return n < 10 ? QStringLiteral("0%1").arg(n) : QString::number(n);
}

QString dateG(uint8_t b0, uint8_t b1)
{
    const int year = ((b1 & 0xF0) >> 1) | ((b0 & 0xE0) >> 5);
    return twoDigits(b0 & 0x1F) + u'/' + twoDigits(b1 & 0x0F) + u'/' + twoDigits(year);
}

QString timeJ(std::span<const uint8_t, 256> d)
{
    return twoDigits(d[2] & 0x1F) + u':' + twoDigits(d[1] & 0x3F) + u':' + twoDigits(d[0] & 0x3F);
}

// Date and time texts by data field; `extended` allows the types J and I (primary VIF only).
QString dateText(uint8_t dataField, std::span<const uint8_t, 256> d, bool extended)
{
    static const char* const kDays[] = {"", "Monday ", "Tuesday ", "Wednesday ", "Thursday ", "Friday ", "Saturday ", "Sunday "};
    switch (dataField) {
    case 2: return dateG(d[0], d[1]);
    case 4: return dateG(d[2], d[3]) + u' ' + twoDigits(d[1] & 0x1F) + u':' + twoDigits(d[0] & 0x3F);
    case 3: return extended ? timeJ(d) : QString();
    case 6:
        return extended ? QString::fromLatin1(kDays[(d[2] >> 5) & 7]) + dateG(d[3], d[4]) + u' ' + timeJ(d) : QString();
    default: return {};
    }
}

int64_t signedLe(std::span<const uint8_t, 256> d, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[size_t(i)];
    const int shift = 64 - 8 * bytes;
    return shift > 0 ? int64_t(v << shift) >> shift : int64_t(v);
}

long double rawValue(uint8_t dataField, uint8_t lvar, std::span<const uint8_t, 256> d)
{
    switch (dataField) {
    case 1: return signedLe(d, 1);
    case 2: return signedLe(d, 2);
    case 3: return signedLe(d, 3);
    case 4: return signedLe(d, 4);
    case 6: return signedLe(d, 6);
    case 7: return signedLe(d, 8);
    case 5: {
        float f;
        const uint32_t bits = uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case 9: return BCD_To_Int64(d, 1);
    case 10: return BCD_To_Int64(d, 2);
    case 11: return BCD_To_Int64(d, 3);
    case 12: return BCD_To_Int64(d, 4);
    case 14: return BCD_To_Int64(d, 6);
    case 13:
        if (lvar >= 0xC0 && lvar <= 0xC9) return BCD_To_Int64(d, lvar - 0xC0);
        if (lvar >= 0xD0 && lvar <= 0xD9) return -BCD_To_Int64(d, lvar - 0xD0);
        return 0;
    default: return 0;
    }
}

const char* timePointText(uint8_t dataField)
{
    switch (dataField) {
    case 2: return "Time Point Date (Type G)";
    case 4: return "Time Point Date and Time (Type F)";
    case 3: return "Time Point Extended Time Point (Type J)";
    case 6: return "Time Point Extended Date and Time Point (Type I)";
    default: return "";
    }
}

// The locale's text of a value: an integral one below 10^15 is its plain digits ('g' with 15 digits
// shows no exponent or decimals for it) where the locale writes ASCII digits and "-".
QString numberText(double value)
{
    // The user's locale by its name, made once per thread: the system locale would be asked again for
    // every number, and a wireless listener decodes many a second.
    struct Numbers {
        QLocale locale{QLocale().name()};
        bool asciiDigits = false;
        Numbers()
        {
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            asciiDigits = locale.zeroDigit() == u"0" && locale.negativeSign() == u"-";
        }
    };
    static thread_local const Numbers numbers;
    if (std::abs(value) < 1e15 && value == std::trunc(value) && !(value == 0 && std::signbit(value)) && numbers.asciiDigits)
        return QString::number(int64_t(value));
    return numbers.locale.toString(value, 'g', 15);
}

} // namespace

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
                   std::span<const uint8_t, 256> data)
{
    VifInfo var;
    const uint8_t code = vif & 0x7F;
    const uint8_t first = vifes.empty() ? 0 : vifes[0] & 0x7F;
    Looked primary = look(kPrimary, code);
    QString description = primary.text;
    int exponent = primary.exponent;
    QString valueText;
    bool plainText = false;  // the characters are the value text, none at all included
    var.type_data = uint16_t(primary.code);
    var.Type_Data_Vife = 0;
    size_t combinableFrom = (vif & 0x80) ? 0 : vifes.size();
    if (code == 0x6C || code == 0x6D) {
        description = QString::fromLatin1(timePointText(dataField));
        valueText = dateText(dataField, data, true);
    } else if (code == 0x7C) {
        // The plain-text record: its data bytes as characters.
        plainText = true;
        for (int i = 0; i < nbyte && i < 256; ++i) valueText += QChar(data[size_t(i)]);
    } else if (code == 0x7B || code == 0x7D) {
        var.type_data = 19;
        description.clear();
        exponent = 0;
        // Without the extension bit no extension code follows: no row of either table, no scale.
        if (vif & 0x80) {
            const Looked ext = look(code == 0x7D ? std::span<const Row>(kFd) : std::span<const Row>(kFb), first);
            description = ext.text;
            exponent = ext.exponent;
            var.Type_Data_Vife = ext.found ? ext.code : 0;
            // Combinable VIFEs follow the extension code only when it carries the extension bit.
            combinableFrom = !vifes.empty() && (vifes[0] & 0x80) ? 1 : vifes.size();
        }
    } else if (code == 0x7E || code == 0x7F) {
        combinableFrom = vifes.size();
    }
    long double value = rawValue(dataField, lvar, data) * std::pow(10.0L, exponent);
    for (size_t i = combinableFrom; i < vifes.size() && i < kMaxVifes; ++i) {
        const uint8_t v = vifes[i] & 0x7F;
        if (v == 0x7C) {
            // Names a phase with the VIFE after it.
            if (i + 1 < vifes.size()) {
                const uint8_t phase = vifes[++i] & 0x7F;
                if (phase < std::size(kPhases) && kPhases[phase]) description += QString::fromLatin1(kPhases[phase]);
                else if (phase == 16)
                    description += QStringLiteral(
                        " - Accumulation of abs. Value for Both Positive and Negative Contribution (Absolute Count)");
            }
            continue;
        }
        int vifeCode = kNone;
        if (v >= 0x70 && v <= 0x77) {
            const int e = (v & 7) - 6;
            description += QStringLiteral(" - Moltiplicative Correction Factor: 10^(%1)").arg(e);
            value *= std::pow(10.0L, e);
            vifeCode = 103;
        } else if (v >= 0x78 && v <= 0x7B) {
            const int e = (v & 3) - 3;
            description += QStringLiteral(" - Additive Correction Constant: 10^(%1) * Unit of VIF").arg(e);
            value *= std::pow(10.0L, e);
            vifeCode = 104;
        } else if (const Combinable* c = find(std::span<const Combinable>(kCombinable), v)) {
            const size_t k = size_t(v - c->lo);
            description += QString::fromLatin1(textAt(c->texts, k));
            vifeCode = c->codePerEntry ? c->code + int(k) : c->code;
            if (v == 0x7D) value *= 1000;
            if (c->date) valueText = dateText(dataField, data, false);
        } else {
            description += QStringLiteral(" - Reserved");
        }
        if (var.Type_Data_Vife == 0 && vifeCode != kNone) var.Type_Data_Vife = vifeCode;
    }
    var.Desc_Type_Data = description;
    var.value = double(value);
    var.ValueStr = plainText || !valueText.isEmpty() ? valueText : numberText(var.value);
    return var;
}

} // namespace mbus
