// A build that cannot be completed writes no bank file, shows one error box and reports failure.
#include "compiler/build.h"
#include "tests/compiler/project_fixture.h"
#include "tests/support/not_well_formed.h"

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

const QByteArray kSendFrames = "<PROFINET_to_Send_CAN><Send_Frames><row Cob_Id=\"1\" Type=\"2.0A (11 bits)\""
                               " Dimension=\"2\" RTR=\"N\" Send_Type=\"On Timer\" Timer_Send=\"0\"/></Send_Frames>"
                               "</PROFINET_to_Send_CAN>";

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

// A file a conforming parser refuses stops the step as one cut short, naming the file and the fault.
TEST(BuildErrors, NotWellFormedFilesStopTheStep)
{
    const struct {
        const char* file;
        QByteArray valid;
    } files[] = {{"ParGen.xml", parGen("<PROFINET_IP1>192</PROFINET_IP1>")}, {"ModbusM_SetAccess.xml", pollFile(kGoodRead)}};
    for (const auto& f : files)
        for (const auto& form : testing_support::notWellFormed(f.valid)) {
            SCOPED_TRACE(std::string(f.file) + " " + form.name);
            ProjectFixture p;
            p.write(f.file, form.text);
            expectStopped(p, form.fault);
            EXPECT_TRUE(p.ui.errors().value(0).contains(QLatin1String(f.file)));
        }
}

// Blank text that lays out a root or a group over lines is no row: the build makes the images of the
// file without it.
TEST(BuildErrors, ARootOrGroupOfBlanksHoldsNoRows)
{
    const struct {
        int product;
        const char* file;
        QByteArray blank, empty;
    } cases[] = {
        {34, "CAN_Send_Info.xml", "<Send_Frames_Info>\n</Send_Frames_Info>\n", "<Send_Frames_Info/>"},
        {29, "DMX_Default_Values.xml", "<DMX_Default_Values>\r\n  \r\n</DMX_Default_Values>", "<DMX_Default_Values/>"},
        {3004, "ModbusM_SetAccess.xml", "<EtherNetIP_to_Modbus>\n  <Modbus_Read>\n  </Modbus_Read>\n  <Modbus_Write>\n  </Modbus_Write>\n</EtherNetIP_to_Modbus>",
         pollFile({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ProjectFixture blank(c.product), empty(c.product);
        for (auto [p, text] : {std::pair{&blank, c.blank}, std::pair{&empty, c.empty}}) {
            p->write("CAN_Send_Frames.xml", kSendFrames);
            p->write(c.file, text);
            ASSERT_TRUE(compileProject(p->state)) << p->ui.errors().join(u'\n').toStdString();
        }
        for (const QString& bank : bankFileNames(c.product)) EXPECT_EQ(blank.bank(bank), empty.bank(bank)) << bank.toStdString();
    }
}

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

// Rows right under the root are the children of the document's first node: a file that opens with a
// declaration or a comment has none, and the build goes on without them.
TEST(BuildErrors, RowsUnderARootThatIsNotTheFirstNodeAreNone)
{
    const QByteArray recFrames = "<PROFINET_to_Receive_CAN><Receive_Frames><row Cob_Id=\"1\" Type=\"2.0A (11 bits)\""
                                 " Dimension=\"2\" TimeOut=\"0\"/></Receive_Frames></PROFINET_to_Receive_CAN>";
    const struct {
        int product;
        const char* file;
        QByteArray root;   // holding a row that counts when the root comes first
        const char* frameFile;  // written first, when the file maps its frames
        QByteArray frames;
        const char* bank;
        qsizetype at;
        std::vector<uint8_t> withRows, withoutRows;
    } cases[] = {
        // Byte positions 1 and 2 of the frame, or none (0xFFFF).
        {34, "CAN_Rec_Info.xml", "<Receive_Frames_Info><row B1=\"3\" B2=\"4\"/></Receive_Frames_Info>",
         "CAN_Rec_Frames.xml", recFrames, "bank2.bin", 16, {3, 0, 4, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {34, "CAN_Send_Info.xml", "<Send_Frames_Info><row B1=\"3\" B2=\"4\"/></Send_Frames_Info>",
         "CAN_Send_Frames.xml", kSendFrames, "bank2.bin", 16, {3, 0, 4, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
        // The node-guarding row count; the first restart bit.
        {8, "NodeGuard.xml", "<Node_Guarding><row NodeID=\"3\"/></Node_Guarding>", nullptr, {}, "bank1.bin", 556,
         {1, 0, 0, 0}, {0, 0, 0, 0}},
        {8, "ReStart_CANopen.xml", "<Enable_ReStart_CANopen><row Enable_ReStart=\"Y\"/></Enable_ReStart_CANopen>",
         nullptr, {}, "bank1.bin", 540, {1}, {0}},
        // The node count in the main block behind the tables.
        {1, "DNETM_Net.xml", "<DNET_Net><row ID=\"5\" NB_IN=\"1\" NB_OUT=\"1\"/></DNET_Net>", nullptr, {}, "bank.bin",
         14336 + 124, {1, 0, 0, 0}, {0, 0, 0, 0}},
        // Channel 1's default value.
        {29, "DMX_Default_Values.xml", "<DMX_Default_Values><Row Default_Value=\"7\"/></DMX_Default_Values>", nullptr,
         {}, "bank2.bin", 0, {7}, {0}},
    };
    for (const auto& c : cases) {
        for (const QByteArray& first : {QByteArray(), QByteArray("<?xml version=\"1.0\"?>"), QByteArray("<!-- x -->")}) {
            SCOPED_TRACE(std::string(c.file) + " after \"" + first.toStdString() + "\"");
            ProjectFixture p(c.product);
            if (c.frameFile) p.write(c.frameFile, c.frames);
            p.write(c.file, first + c.root);
            ASSERT_TRUE(compileProject(p.state)) << p.ui.errors().join(u'\n').toStdString();
            expectBytes(p.bank(c.bank), c.at, first.isEmpty() ? c.withRows : c.withoutRows, c.file);
        }
    }
}

// The project's path is named as it stands, whatever its folder's name holds.
TEST(BuildErrors, AProjectPathIsNamedAsItStands)
{
    ProjectFixture p(10);
    p.openProject(QStringLiteral("P%1 %2"));
    p.write("ParGen.xml", parGen("<Meter_Baud>5</Meter_Baud><Meter_Par>2</Meter_Par><Meter_Req_Delay>1</Meter_Req_Delay>"));
    p.write("M_Bus.xml", "<M-Bus_Network><Nodo Descrizione=\"n\"><Variabile Enable=\"1\" Desc=\"v\" Type=\"1\" Fun_Field=\"0\"/>"
                         "</Nodo></M-Bus_Network>");
    expectStopped(p, "Dim");
    EXPECT_EQ(p.ui.errors().value(0), p.state.Project_Path + "/M_Bus.xml: Nodo 1, Variabile 1: \"Dim\" is missing or not a number");
}

// A file whose rows lie in a group element stops the build without it, naming the file and the group.
TEST(BuildErrors, AMissingGroupNamesItsFile)
{
    ProjectFixture p(34);
    p.write("CAN_Rec_Frames.xml", "<?xml version=\"1.0\"?><PROFINET_to_Receive_CAN><Receive_Frames/></PROFINET_to_Receive_CAN>");
    expectStopped(p, "CAN_Rec_Frames.xml: the group Receive_Frames is missing");
}
} // namespace
