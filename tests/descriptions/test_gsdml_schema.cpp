// Every product's GSDML file validates against the PROFINET GSDML schema (third-party test data), and a
// station name the schema refuses writes no file.
#include "tests/descriptions/gsdml_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace descriptions;
using namespace gsdml_test;

namespace {

QString schemaPath()
{
    return QStringLiteral(MEKANOR_TESTDATA_DIR "/gsdml-xsd/GSDML-DeviceProfile-v2.35.xsd");
}

// xmllint's verdict on one file; empty when it validates.
QString validate(const QString& file)
{
    QProcess lint;
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaPath(), file});
    if (!lint.waitForFinished(60000)) {
        lint.kill();
        lint.waitForFinished(5000);
        return QStringLiteral("xmllint did not finish");
    }
    const QString output = QString::fromUtf8(lint.readAll());
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0 ? QString() : output;
}

struct ProjectCase {
    const char* name;
    QByteArray keys;  // empty: no ParGen.xml
};

// Why the schema cannot be used here; empty when it can.
std::string schemaMissing()
{
    if (!QFile::exists(schemaPath())) return "GSDML schema not found at " + schemaPath().toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) return "xmllint is not installed (package libxml2-utils)";
    return {};
}

class GsdmlSchema : public ::testing::TestWithParam<ProjectCase> {
protected:
    void SetUp() override
    {
        if (const std::string missing = schemaMissing(); !missing.empty()) GTEST_SKIP() << "skipped: " << missing;
    }
};

TEST_P(GsdmlSchema, EveryProductsFileIsWellFormedAndValid)
{
    Project project;
    if (!GetParam().keys.isEmpty()) project.parGen(GetParam().keys);
    for (const GsdmlProduct& p : gsdmlProducts()) {
        const QString path = project.dir.filePath(QStringLiteral("GSDML-%1.xml").arg(p.index));
        ASSERT_TRUE(writeGsdml(p.index, project.files, path, kVendor));
        const QString verdict = validate(path);
        EXPECT_TRUE(verdict.isEmpty()) << "product " << p.index << ": " << verdict.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, GsdmlSchema, ::testing::Values(
    ProjectCase{"NoParGen", {}},
    // A station name the schema accepts (its pattern is a DNS name; escapes are checked with parsing).
    ProjectCase{"Station", "<PROFINET_NAME_STA>plant-1.hall2</PROFINET_NAME_STA><PROFINET_NB_IN>7</PROFINET_NB_IN>"},
    // The Modbus TCP master's two modules, and an IOData without items.
    ProjectCase{"SecondModule", "<MODBUS_TCP_MASTER_NB_OUT>1500</MODBUS_TCP_MASTER_NB_OUT><MODBUS_TCP_MASTER_NB_IN>2000</MODBUS_TCP_MASTER_NB_IN>"},
    ProjectCase{"NoData", "<MODBUS_TCP_MASTER_NB_OUT>0</MODBUS_TCP_MASTER_NB_OUT><MODBUS_TCP_MASTER_NB_IN>0</MODBUS_TCP_MASTER_NB_IN>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The check is the schema's own pattern of DNS_CompatibleName, word for word.
TEST_F(GsdmlSchema, TheStationCheckIsTheSchemasPattern)
{
    pugi::xml_document schema;
    ASSERT_TRUE(schema.load_file(schemaPath().toLocal8Bit().constData()));
    const pugi::xpath_node_set patterns =
        schema.select_nodes("//*[local-name()='attribute'][@name='DNS_CompatibleName']//*[local-name()='pattern']");
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_STREQ(patterns[0].node().attribute("value").value(), kDnsCompatibleNamePattern);
}

struct StationCase {
    const char* name;
    const char* station;
    bool valid;
};

// What the check says of a name is what the schema says of the file that carries it.
class DnsCompatibleName : public ::testing::TestWithParam<StationCase> {};

TEST_P(DnsCompatibleName, AgreesWithTheSchema)
{
    const StationCase& c = GetParam();
    const QString station = QString::fromUtf8(c.station);
    EXPECT_EQ(isDnsCompatibleName(station), c.valid);
    if (const std::string missing = schemaMissing(); !missing.empty()) GTEST_SKIP() << "skipped: " << missing;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("GSDML.xml"));
    GsdmlValues values;
    values.GSDML_Station_Name = station;
    writeText(path, gsdmlDocument(*gsdmlProduct(4), values, kVendor));
    EXPECT_EQ(validate(path).isEmpty(), c.valid) << validate(path).toStdString();
}

const std::string k63(63, 'a');
const std::string k64(64, 'a');

INSTANTIATE_TEST_SUITE_P(Names, DnsCompatibleName, ::testing::Values(
    StationCase{"Plain", "line-7.plant", true},
    StationCase{"DigitsAndCase", "7.A-b--C", true},
    StationCase{"Label63", k63.c_str(), true},
    StationCase{"Label64", k64.c_str(), false},
    StationCase{"LabelEndsInHyphen", "line-.7", false},
    StationCase{"LabelStartsWithHyphen", "-line", false},
    StationCase{"Blank", "a b", false},
    StationCase{"EmptyLabel", "a..b", false},
    StationCase{"TrailingDot", "plant.", false},
    StationCase{"Empty", "", false},
    StationCase{"Underscore", "a_b", false},
    StationCase{"NonAscii", "k\xC3\xA4lte", false},
    StationCase{"TrailingNewline", "plant\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// "PROFINET XML" writes no file for a station name the schema refuses, and says why.
struct WriteCase {
    const char* name;
    int product;
    const char* station;
    const char* error;  // nullptr: the file is written
};

class GsdmlStationFile : public ::testing::TestWithParam<WriteCase> {};

TEST_P(GsdmlStationFile, OnlyANameTheSchemaTakesIsWritten)
{
    const WriteCase& c = GetParam();
    Project project;
    project.parGen(QByteArray("<PROFINET_NAME_STA>") + c.station + "</PROFINET_NAME_STA>");
    const QString path = project.dir.filePath(QStringLiteral("GSDML.xml"));
    if (c.error) {
        try {
            writeGsdml(c.product, project.files, path);
            ADD_FAILURE() << "no error";
        } catch (const GsdmlError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_FALSE(QFile::exists(path));
        return;
    }
    ASSERT_TRUE(writeGsdml(c.product, project.files, path));  // the build's own vendor settings
    if (const std::string missing = schemaMissing(); !missing.empty()) GTEST_SKIP() << "skipped: " << missing;
    EXPECT_EQ(validate(path), QString());
}

INSTANTIATE_TEST_SUITE_P(Names, GsdmlStationFile, ::testing::Values(
    WriteCase{"Valid", 4, "line-7.plant", nullptr},
    WriteCase{"BlankTakesTheDefault", 4, " ", nullptr},
    WriteCase{"SerialWhateverTheProject", 1, "a b", nullptr},
    WriteCase{"LabelEndsInHyphen", 4, "line-.7",
              "Error! The PROFINET name of station \"line-.7\" is not valid: it may hold only letters A-Z or a-z, digits "
              "and \"-\" in labels of 1 to 63 characters separated by \".\", no label starting or ending with \"-\""},
    WriteCase{"Blank", 5, "a b",
              "Error! The PROFINET name of station \"a b\" is not valid: it may hold only letters A-Z or a-z, digits "
              "and \"-\" in labels of 1 to 63 characters separated by \".\", no label starting or ending with \"-\""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
