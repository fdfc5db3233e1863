// The family kit's own rules, beyond what the Modbus master image pins.
#include "compiler/build.h"
#include "compiler/kit/network_fields.h"
#include "compiler/kit/pargen_keys.h"
#include "compiler/kit/record_table.h"
#include "compiler/kit/snmp_fields.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace compiler;
using Key = tables::pargen::Key;

namespace {
// Owns a temporary directory with one ParGen.xml in it. The directory is deleted with the object,
// so the object has to live at least until keys() has loaded the file.
struct ParGen {
    explicit ParGen(const QByteArray& text)
    {
        // The members are built before the constructor body runs, so path() already works here.
        // The file is closed when f goes out of scope, which puts the text on disk before keys()
        // can read it.
        QFile f(path());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    QString path() const { return dir.path() + QStringLiteral("/ParGen.xml"); }
    ParGenKeys keys() const { return ParGenKeys::load(path()); }
    QTemporaryDir dir;
};

// The result is constructed directly in the caller's variable, so the temporary directory is
// neither copied nor removed early.
ParGen withKeys(const QByteArray& keys)
{
    return ParGen("<Parametri_Generali>" + keys + "</Parametri_Generali>");
}
} // namespace

TEST(ParGenKeys, MissingFileGivesDefaultsAndBrokenFileStopsTheBuild)
{
    QTemporaryDir dir;
    const ParGenKeys none = ParGenKeys::load(dir.path() + QStringLiteral("/ParGen.xml"));
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(none.integer(Key{"PROFINET_PORT", "7"}), 7);
    // Without a file, port() gives 0 and not the key's default of 161, whereas integer() does fall
    // back to its default. With a file present, an unusable port gives 161, as the next test
    // shows.
    EXPECT_EQ(none.port(Key{"SNMP_Port", "161"}), 0u);
    // The root element is not closed, so the file exists but does not parse. That must throw and
    // not pass for a missing file.
    EXPECT_THROW(ParGen("<Parametri_Generali>").keys(), BuildError);
}

TEST(ParGenKeys, EachKeyIsLenientOnItsOwn)
{
    // One bad value must not spoil its neighbours. "true" does not set a flag, and "12x" is
    // rejected whole, not read as 12. The empty E matters most: as a number it takes the default,
    // as text it stays empty, and only a missing key such as Z gives the default text.
    const ParGen f = withKeys("<A>1</A><B>true</B><C>x12</C><D>12x</D><E/>");
    const ParGenKeys k = f.keys();
    EXPECT_TRUE(k.flag(Key{"A", "0"}));
    EXPECT_FALSE(k.flag(Key{"B", "0"}));
    EXPECT_FALSE(k.flag(Key{"Z", "0"}));
    EXPECT_EQ(k.integer(Key{"C", "5"}), 18);  // hexadecimal after "x"
    EXPECT_EQ(k.integer(Key{"D", "5"}), 5);
    EXPECT_EQ(k.port(Key{"D", "161"}), 161u);
    EXPECT_EQ(k.port(Key{"E", "161"}), 161u);  // present but empty: not a number
    EXPECT_EQ(k.textOr(Key{"E", "def"}), QString());
    EXPECT_EQ(k.textOr(Key{"Z", "def"}), QStringLiteral("def"));
}

TEST(NetworkFields, ReservedPortsTakeTheFamilysDefault)
{
    // The first four ports are refused and replaced by 2000, as is text that is not a number; 502
    // passes through unchanged.
    const std::pair<const char*, uint32_t> cases[] = {
        {"34962", 2000}, {"34963", 2000}, {"34964", 2000}, {"10000", 2000}, {"502", 502}, {"x", 2000},
    };
    for (auto [text, expected] : cases) {
        const ParGen f = withKeys(QByteArray("<PROFINET_PORT>") + text + "</PROFINET_PORT>");
        EXPECT_EQ(profinetPort(f.keys(), tables::pargen::can::PORT), expected) << text;
    }
}

TEST(NetworkFields, StationNameFields)
{
    // field, main offset, second offset, width
    const std::tuple<StationField, size_t, size_t, size_t> cases[] = {
        {StationField::Agent, 440, 1396, 16}, {StationField::Profinet, 680, 1012, 32}, {StationField::Short, 80, 80, 16}};
    const ParGen f = withKeys("<PROFINET_NAME_STA>abcdefghijklmnopqrstuvwxyz0123456789</PROFINET_NAME_STA>");
    for (const auto& [field, mainAt, secondAt, width] : cases) {
        // Fresh blocks for each case keep one field's bytes from satisfying the check of another.
        ParameterBlock m = common::Init_Main_Block();
        ParameterBlock s = common::Init_Second_Block();
        writeStationName(f.keys(), field, m, &s);
        EXPECT_EQ(m.get(mainAt, Width::U8), uint32_t('a')) << mainAt;
        EXPECT_EQ(m.get(mainAt + width - 1, Width::U8), uint32_t("abcdefghijklmnopqrstuvwxyz0123456789"[width - 1])) << mainAt;
        EXPECT_EQ(s.get(secondAt, Width::U8), uint32_t('a')) << secondAt;
        if (field != StationField::Profinet) {
            // A zero here shows that the 17th character, 'q', did not spill into the byte after a
            // 16-byte field.
            EXPECT_EQ(m.get(mainAt + width, Width::U8), 0u) << "cut at the width";
        }
    }
}

TEST(SnmpFields, SecondBlockCopiesOnlyWhereTheFamilyKeepsThem)
{
    const ParGen f = withKeys("<SNMP_VERSION3>1</SNMP_VERSION3><SNMP_VER3_USER>user</SNMP_VER3_USER>"
                              "<SNMP_VER3_SECURITY_LEVEL>Auth NoPriv</SNMP_VER3_SECURITY_LEVEL>"
                              "<SNMP_VER3_AUTHORITY>auth</SNMP_VER3_AUTHORITY><SNMP_Contact>me</SNMP_Contact>"
                              "<SNMP_Port>200</SNMP_Port>");
    ParameterBlock main;
    ParameterBlock second;
    writeSnmpV3(f.keys(), main, &second);
    writeSnmpTexts(f.keys(), main, &second);
    writeSnmpPorts(f.keys(), main, &second);
    // The four characters as one little-endian word.
    const auto word = [](const char* t) { return uint32_t(t[0]) | t[1] << 8 | t[2] << 16 | uint32_t(t[3]) << 24; };
    EXPECT_EQ(main.get(488, Width::U32), word("user"));
    EXPECT_EQ(second.get(1456, Width::U32), word("user"));
    EXPECT_EQ(second.get(1476, Width::U32), word("auth"));
    EXPECT_EQ(second.get(1856, Width::U16), uint32_t('m' | 'e' << 8));
    EXPECT_EQ(second.get(1768, Width::U16), 200u);

    ParameterBlock alone;
    writeSnmpV3(f.keys(), alone, nullptr);
    writeSnmpTexts(f.keys(), alone, nullptr);
    writeSnmpPorts(f.keys(), alone, nullptr);
    // The main block must come out the same whether or not a second block is passed; a null
    // pointer just drops the copies.
    EXPECT_EQ(alone.image(), main.image());
}

TEST(RecordTable, MoreRowsThanCapacityStopTheBuildNamingFileAndLimit)
{
    // The old content shows that the constructor empties the image before any record is added.
    QByteArray image("old");
    RecordTable t(image, 4, 2, QStringLiteral("Frames.xml"), QStringLiteral("frames"));
    EXPECT_TRUE(image.isEmpty());
    // Each call appends a four-byte record of zeros and gives access to it. Writing byte 3 of the
    // first and byte 0 of the second leaves the other six bytes zero.
    t.next()[3] = 7;
    t.next()[0] = 9;
    EXPECT_EQ(image, QByteArray::fromHex("00000007" "09000000"));
    // A plain throw check would not see the message, which has to name the file, the limit and the
    // kind of record.
    try {
        t.next();
        FAIL() << "a third record fit";
    } catch (const BuildError& e) {
        EXPECT_STREQ(e.what(), "Frames.xml holds more than 2 frames");
    }
    // The refused call must not leave a partial record: two records of four bytes remain.
    EXPECT_EQ(t.count(), 2u);
    EXPECT_EQ(image.size(), 8);
}
