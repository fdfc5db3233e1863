// The record decoder against frames worked out by hand, and against real meters' answers with an
// outside library's decoding of them.
#include "mbus/record_decoder.h"
#include "mbus/value_tables.h"
#include "tests/mbus/reference_decoding.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace {

using namespace mbus;

std::vector<uint8_t> bytes(const char* hex)
{
    std::vector<uint8_t> out;
    const QByteArray h = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    out.assign(h.begin(), h.end());
    return out;
}

RecordList records(const char* hex)
{
    RecordList list;
    const auto data = bytes(hex);
    Decode_Data_Records(list, int(data.size()) - 1, data);
    return list;
}

TEST(RecordDecoder, HeaderAndRecordsOfAWiredFrame)
{
    const auto frame = bytes("68 1B 1B 68 08 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 1B 16");
    bool complete = false;
    const TSlave_MBus s = Decode_Wired_Frame(frame, complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(s.Primary_Addresss, 5);
    EXPECT_EQ(s.Secondary_Addresss(), "12345678");
    EXPECT_EQ(s.Manufacture, 11309);
    EXPECT_EQ(s.descManufacture(), "KAM");
    EXPECT_EQ(s.descmedium(), "Water");
    ASSERT_EQ(s.List_Var.size(), 2u);
    EXPECT_EQ(s.List_Var[0].Desc_Type_Data(), "Volume m3");
    EXPECT_DOUBLE_EQ(s.List_Var[0].value(), 123.456);
    EXPECT_EQ(s.List_Var[0].type_data(), 2);
    EXPECT_EQ(s.List_Var[0].Type_Data_Vife(), 0);
    EXPECT_EQ(s.List_Var[1].Desc_Type_Data(), "Fabrication No");
    EXPECT_DOUBLE_EQ(s.List_Var[1].value(), 12345678);
    EXPECT_TRUE(s.List_Var[1].Is_BCD());
    EXPECT_EQ(s.List_Var[1].DIF(), "$0C");
    EXPECT_EQ(s.List_Var[1].totdati(), "78563412");
}

struct ValueCase {
    const char* record;
    const char* description;
    double value;
    int typeData;
    int typeVife;
    const char* valueText;  // nullptr: the number
};

TEST(RecordDecoder, ValuesDescriptionsAndCodes)
{
    const ValueCase cases[] = {
        {"04 13 40 E2 01 00", "Volume m3", 123.456, 2, 0, nullptr},
        {"09 78 F1", "Fabrication No", -1, 23, 0, nullptr},
        {"01 FD 17 05", "Error Flag (Binary)", 5, 19, 18, nullptr},
        {"01 93 BB 3C 07",
         "Volume m3 - Accumulation Only if Positive Contributions (Forward Flow Contribution) - Accumulation of abs "
         "Value Only if Negative Contributions (Backward Flow)",
         0.007, 2, 95, nullptr},
        {"01 93 08 07", "Volume m3 - Reserved", 0.007, 2, 0, nullptr},
        {"04 6D 05 0D 47 33", "Time Point Date and Time (Type F)", 860294405, 20, 0, "07/03/26 13:05"},
        {"0D 13 C2 34 12", "Volume m3", 1.234, 2, 0, nullptr},
        {"02 5B 1E 00", "Flow Temperature \u00B0C", 30, 12, 0, nullptr},
        {"01 FB 01 05", "Energy MWh", 5, 19, 51, nullptr},
        // An extension code without its extension bit is followed by no VIFE: no row, no scale.
        {"0C 7B 02 03 00 00", "", 302, 19, 0, "302"},
        {"0C 7D 02 03 00 00", "", 302, 19, 0, "302"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.record);
        const auto list = records(c.record);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Desc_Type_Data(), QString::fromUtf8(c.description));
        EXPECT_NEAR(list[0].value(), c.value, 1e-9);
        EXPECT_EQ(list[0].type_data(), c.typeData);
        EXPECT_EQ(list[0].Type_Data_Vife(), c.typeVife);
        if (c.valueText) {
            EXPECT_EQ(list[0].ValueStr(), c.valueText);
        }
    }
}

TEST(RecordDecoder, FieldsOfTheRecordHeader)
{
    // DIF 0x82 with DIFE 0x40: subunit 1, storage 0, tariff 0.
    auto list = records("82 40 13 01 00");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].device(), 1);
    EXPECT_EQ(list[0].storage_number(), 0);
    EXPECT_EQ(list[0].tarif(), 0);
    // The plain-text unit comes last character first.
    list = records("01 7C 03 68 57 6B 09");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].VIF_ASCII(), "kWh");
    EXPECT_EQ(list[0].type_data(), 21);
    // A filler between two records is skipped; DIF 0x1F ends the telegram incomplete.
    list.clear();
    const auto data = bytes("01 13 01 2F 01 13 02 1F AA BB");
    EXPECT_FALSE(Decode_Data_Records(list, int(data.size()) - 1, data));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(Trova_Man(0x2C2D), "KAM");
    EXPECT_EQ(Trova_Man(0), "???");
    EXPECT_EQ(BCD_To_Int64(std::vector<uint8_t>{0x34, 0x12}, 2), 1234);
}

// Value texts are made without QLocale's formatting, which must not show: the same text as QLocale's
// 'g' with 15 digits for the values records give (integers scaled by powers of ten, 32-bit reals)
// and for any double, ties at the 16th digit (rounded away from zero) and carries into a new digit.
std::vector<double> valueSamples()
{
    std::vector<double> v = {0.0, -0.0, 1e15, -1e15, 999999999999999.0, 1e16, 0.0001, 0.00001, 9.999999999999995,
                             99999999999999.95, 0.00099999999999999995, 751866380855.8125, -32074580031.40625,
                             1234567890123455.0, 5e-324, -1.7976931348623157e308, 123456.789, 1.5e-7, -2.5e20};
    std::mt19937_64 random(7);
    for (int e = -24; e <= 24; ++e) {
        const long double scale = std::pow(10.0L, e);
        for (int64_t i : {int64_t(1), int64_t(-7), int64_t(31), int64_t(99999), int64_t(4294967295), INT64_MAX, INT64_MIN})
            v.push_back(double(i * scale));
        for (int k = 0; k < 1000; ++k) v.push_back(double((int64_t(random()) >> (random() % 64)) * scale));
    }
    for (int k = 0; k < 20000; ++k) {
        const uint32_t bits = uint32_t(random());
        float f;
        std::memcpy(&f, &bits, 4);
        if (std::isfinite(f)) v.push_back(f);
        const uint64_t wide = random();
        double d;
        std::memcpy(&d, &wide, 8);
        if (std::isfinite(d)) v.push_back(d);
        // Dyadic fractions: many are ties.
        v.push_back(std::ldexp(double(int64_t(random() >> 10)), -int(random() % 12)));
    }
    return v;
}

// Scaled integers as records give them, with the decimal they were made from.
std::vector<std::pair<double, Decimal>> scaledSamples()
{
    std::vector<std::pair<double, Decimal>> v;
    std::mt19937_64 random(11);
    for (int e = -24; e <= 24; ++e)
        for (int k = 0; k < 2000; ++k) {
            const int64_t digits = k < 20 ? int64_t(k) - 10 : int64_t(random()) >> (random() % 64);
            v.push_back({double(digits * std::pow(10.0L, e - 3) * 1000.0L), Decimal{digits, e}});
        }
    return v;
}

void expectLocaleTexts(const char* locale)
{
    QLocale written{QLocale().name()};
    written.setNumberOptions(QLocale::OmitGroupSeparator);
    int wrong = 0;
    const auto expect = [&](double value, const Decimal* decimal) {
        const QString want = written.toString(value, 'g', 15);
        const QString got = valueText(value, decimal);
        if (got != want && ++wrong <= 5) ADD_FAILURE() << locale << ": " << want.toStdString() << " made as " << got.toStdString();
    };
    for (const double value : valueSamples()) expect(value, nullptr);
    for (const auto& [value, decimal] : scaledSamples()) expect(value, &decimal);
    EXPECT_EQ(wrong, 0) << locale;
}

TEST(RecordDecoder, ValueTextsAreTheLocalesOwn)
{
    expectLocaleTexts("the default locale");
    // Each thread takes the locale once: a new thread for each other default.
    for (const char* name : {"de_DE", "en_US", "ar_EG", "fr_CH"}) {
        const QLocale before;
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        std::thread([name] { expectLocaleTexts(name); }).join();
        QLocale::setDefault(before);
    }
}

TEST(RecordDecoder, PlainTextUnitWithoutDataHasAnEmptyValue)
{
    // DIF 0D, VIF 7C with the unit "PW" (sent "W", "P"), LVAR F0: no data bytes, so no characters.
    auto list = records("0D 7C 02 57 50 F0");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].VIF_ASCII(), "PW");
    EXPECT_EQ(list[0].nbyte(), 0);
    EXPECT_EQ(list[0].ValueStr(), "");
    EXPECT_EQ(list[0].type_data(), 21);
}

TEST(RecordDecoder, RealMeterWithAPlainTextUnitAndNoData)
{
    const QDir dir = mbus_testing::realFrames();
    if (!dir.exists()) GTEST_SKIP() << "skipped: " << dir.path().toStdString() << " is not there";
    const QByteArray raw = mbus_testing::readHexFrame(dir.filePath("example_binary16_lvar.hex"));
    ASSERT_FALSE(raw.isEmpty());
    bool complete;
    const TSlave_MBus s = Decode_Wired_Frame(std::vector<uint8_t>(raw.begin(), raw.end()), complete);
    ASSERT_FALSE(s.List_Var.empty());
    EXPECT_EQ(s.List_Var[0].VIF_ASCII(), "PW");
    EXPECT_EQ(s.List_Var[0].ValueStr(), "");
}

// The meter sends VIF 0x7B without the extension bit: its 8-digit BCD 302 stays 302, with no unit.
TEST(RecordDecoder, RealMeterWithAnExtensionCodeWithoutItsBit)
{
    const QDir dir = mbus_testing::realFrames();
    if (!dir.exists()) GTEST_SKIP() << "skipped: " << dir.path().toStdString() << " is not there";
    const QByteArray raw = mbus_testing::readHexFrame(dir.filePath("sen_pollutherm.hex"));
    ASSERT_TRUE(raw.startsWith(QByteArray::fromHex("6842426808087276000521")));
    bool complete;
    const TSlave_MBus s = Decode_Wired_Frame(std::vector<uint8_t>(raw.begin(), raw.end()), complete);
    ASSERT_GT(s.List_Var.size(), 2u);
    const TVariable_MBus& v = s.List_Var[2];
    EXPECT_EQ(v.DIF(), "$0C");
    EXPECT_EQ(v.VIF(), 0x7B);
    EXPECT_EQ(v.Desc_Type_Data(), "");
    EXPECT_DOUBLE_EQ(v.value(), 302);
    EXPECT_EQ(v.ValueStr(), "302");
    EXPECT_EQ(v.casovif(), 0);
    EXPECT_EQ(v.vifvalue(), -1);
}

TEST(RecordDecoder, ARecordCutByTheEndOfTheAnswerIsDropped)
{
    for (const char* hex : {"04 13 40 E2", "84", "01 FD", "0D 13 05 41", "01 7C 09 41 42"}) {
        SCOPED_TRACE(hex);
        EXPECT_TRUE(records(hex).empty());
    }
}

// Every text and number a record gives, each read from its telegram's bytes.
void readEveryField(const TVariable_MBus& v)
{
    const QString texts[] = {v.ValueStr(), v.DIF(), v.DIFE(), v.VIFE(), v.totdati(), v.VIF_ASCII(), v.descdim(),
                             v.DataFieldStr(), v.FunctionFieldStr(), v.Desc_Type_Data(), v.sterror(), v.datagiorno(),
                             v.tempo()};
    const int64_t numbers[] = {v.dato_A(), v.dato_B(), v.dimension(), v.function_fild(), v.storage_number(), v.tarif(),
                               v.device(), v.type_data(), v.errata(), v.nbyte(), v.numdife(), v.vifvalue(),
                               v.PrinVIFE(), v.casovif(), v.VIF(), v.Type_Data_Vife(), v.Is_BCD()};
    (void)texts;
    (void)numbers;
    (void)v.value();
}

// Random bytes never make the decoder read past what it was given (run under the address sanitizer
// to see it); every record it keeps has its data within them.
TEST(RecordDecoder, RandomBytes)
{
    std::mt19937 rng{7};
    for (int run = 0; run < 20000; ++run) {
        std::vector<uint8_t> data(size_t(rng() % 300));
        for (uint8_t& b : data) b = uint8_t(rng());
        RecordList list;
        Decode_Data_Records(list, int(data.size()) - 1, data);
        for (const TVariable_MBus& v : list) {
            EXPECT_LE(v.totdati().size() / 2, qsizetype(data.size()));
            readEveryField(v);
        }
        bool complete;
        Decode_Wired_Frame(data, complete);
    }
}

TEST(RecordDecoder, RealMeters)
{
    const QDir dir = mbus_testing::realFrames();
    if (!dir.exists()) GTEST_SKIP() << "skipped: " << dir.path().toStdString() << " is not there";
    int compared = 0;
    for (const QString& name : mbus_testing::realFrameFiles()) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray raw = mbus_testing::readHexFrame(dir.filePath(name));
        const std::vector<uint8_t> frame(raw.begin(), raw.end());
        // Only the variable data structure (CI 0x72) has the header the decoder reads.
        if (frame.size() < 7 || frame[6] != 0x72) continue;
        bool complete;
        compared += mbus_testing::expectAsReference(Decode_Wired_Frame(frame, complete), name);
    }
    EXPECT_GT(compared, 50);
}

} // namespace
