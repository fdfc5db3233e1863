// A build that cannot be completed writes no bank file, shows one error box and reports failure.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"

#include <gtest/gtest.h>

using namespace compiler;
using namespace compiler_test;

namespace {
const char* const kBanks[] = {"bank.bin", "bank1.bin", "bank2.bin"};

void keepOldBank(const ProjectFixture& p)
{
    QDir().mkpath(p.state.Project_Path + "/bin");
    QFile f(p.state.Project_Path + "/bin/bank.bin");
    f.open(QIODevice::WriteOnly);
    f.write("old");
}

void expectStopped(ProjectFixture& p, const char* inMessage)
{
    keepOldBank(p);
    EXPECT_FALSE(compileProject(p.state));
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_TRUE(p.ui.errors()[0].contains(QLatin1String(inMessage))) << p.ui.errors()[0].toStdString();
    EXPECT_EQ(p.bank("bank.bin"), QByteArray("old"));
    EXPECT_FALSE(p.bankExists("bank1.bin"));
    EXPECT_FALSE(p.bankExists("bank2.bin"));
}

QByteArray pollFile(const QByteArray& readRows, const QByteArray& writeRows = {})
{
    return "<EtherNetIP_to_Modbus><Modbus_Read>" + readRows + "</Modbus_Read><Modbus_Write>" + writeRows +
           "</Modbus_Write></EtherNetIP_to_Modbus>";
}

const QByteArray kGoodRead =
    "<row Slave_ID=\"1\" Type=\"Input Register\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" MaxError=\"1\" Position=\"0\"/>";

TEST(BuildErrors, CutOffParGenStopsTheStep)
{
    ProjectFixture p;
    p.write("ParGen.xml", "<Parametri_Generali><PROFINET_IP1>19");
    expectStopped(p, "ParGen.xml");
}

struct RowCase {
    const char* name;
    QByteArray file;
    const char* inMessage;
};

class BadPollFile : public ::testing::TestWithParam<RowCase> {};

TEST_P(BadPollFile, StopsTheStep)
{
    ProjectFixture p;
    p.write("ModbusM_SetAccess.xml", GetParam().file);
    expectStopped(p, GetParam().inMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPollFile,
    ::testing::Values(
        RowCase{"MissingSlave",
                pollFile(kGoodRead + "<row Type=\"Input Register\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" MaxError=\"1\" "
                                     "Position=\"0\"/>"),
                "Slave_ID"},
        RowCase{"AddressNotANumber",
                pollFile("<row Slave_ID=\"1\" Type=\"Input Register\" Address=\"abc\" NPoint=\"1\" PollTime=\"1\" "
                         "MaxError=\"1\" Position=\"0\"/>"),
                "Address"},
        RowCase{"BitOfACoilRow",
                pollFile("<row Slave_ID=\"1\" Type=\"Coil Status\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" "
                         "MaxError=\"1\" Position=\"0\"/>"),
                "Bit"},
        RowCase{"MissingType",
                pollFile("<row Slave_ID=\"1\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" MaxError=\"1\" Position=\"0\"/>"),
                "Type"},
        RowCase{"WriteRowWithoutOnChange",
                pollFile({}, "<row Slave_ID=\"1\" Type=\"Holding Register\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" "
                             "MaxError=\"1\" Position=\"0\"/>"),
                "OnChange"},
        RowCase{"MissingGroup", "<EtherNetIP_to_Modbus><Modbus_Read/></EtherNetIP_to_Modbus>", "Modbus_Write"},
        RowCase{"Malformed", "<EtherNetIP_to_Modbus><Modbus_Read>", "ModbusM_SetAccess.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildErrors, SkippedRowNeedsNoAttributes)
{
    ProjectFixture p;
    p.write("ModbusM_SetAccess.xml", pollFile(kGoodRead + "<row Enable=\"N\"/>"));
    ASSERT_TRUE(compileProject(p.state));
    EXPECT_EQ(p.bank("bank2.bin").size(), 32);
}

TEST(BuildErrors, MoreThan1024PollsAreRefused)
{
    ProjectFixture p;
    QByteArray rows;
    for (int i = 0; i < 1025; ++i) rows += kGoodRead;
    p.write("ModbusM_SetAccess.xml", pollFile(rows));
    expectStopped(p, "1024");
}

TEST(BuildErrors, MissingBinFolderIsCreated)
{
    ProjectFixture p;
    ASSERT_FALSE(QFile::exists(p.state.Project_Path + "/bin"));
    ASSERT_TRUE(compileProject(p.state));
    EXPECT_EQ(p.bank("bank.bin").size(), 2048);
}

TEST(BuildErrors, UnwritableBinStopsTheStep)
{
    ProjectFixture p;
    QFile blocker(p.state.Project_Path + "/bin");  // a file where the folder should be
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    EXPECT_FALSE(compileProject(p.state));
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_TRUE(p.ui.errors()[0].contains("bin"));
}

TEST(BuildErrors, AFailingFileLeavesTheOldSetWhole)
{
    ProjectFixture p;
    keepOldBank(p);
    QDir().mkpath(p.state.Project_Path + "/bin/bank2.bin");  // a folder in the way of the last file
    EXPECT_FALSE(compileProject(p.state));
    EXPECT_EQ(p.bank("bank.bin"), QByteArray("old"));
    EXPECT_FALSE(p.bankExists("bank1.bin"));
}

} // namespace
