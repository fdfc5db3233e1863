// Every product's GSDML file validates against the PROFINET GSDML schema (third-party test data).
#include "tests/descriptions/gsdml_test_support.h"

#include <QDir>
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

class GsdmlSchema : public ::testing::TestWithParam<ProjectCase> {
protected:
    void SetUp() override
    {
        if (!QFile::exists(schemaPath()))
            GTEST_SKIP() << "skipped: GSDML schema not found at " << schemaPath().toStdString();
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            GTEST_SKIP() << "skipped: xmllint is not installed (package libxml2-utils)";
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

} // namespace
