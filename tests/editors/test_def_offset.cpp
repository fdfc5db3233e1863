// The DeviceNet offsets: loading by position, the duplicate output check, the saved file.
#include "editors/devicenet/def_offset.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors::devicenet;
using editors_testing::Project;

const char kDuplicate[] = "Error in ByteOUT! The same byte of EtherNet/IP is used in two bytes DeviceNet\n\r";

struct Offsets : Project {
    Offsets() : Project(1) {}
    DefOffset& load()
    {
        model.load();
        return model;
    }
    DefOffset model{state};
};

TEST(DefOffset, WithoutFilesNoSlaveAndAnEmptyFile)
{
    Offsets p;
    DefOffset& m = p.load();
    EXPECT_TRUE(m.List_Slaves_DN.empty());
    EXPECT_EQ(m.MAX_BYTE_IN, 1438);
    const QStringList items = DefOffset::offsetItems(m.MAX_BYTE_OUT);
    ASSERT_EQ(items.size(), 1439);
    EXPECT_EQ(items.first(), "None");
    EXPECT_EQ(items.last(), "1437");
    ASSERT_TRUE(m.save());
    EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_DefOff), "<Define_Offset/><!--SW_VERSION = 1.103-->");
}

TEST(DefOffset, OffsetsFollowSlavesByPositionAndTheirCounts)
{
    Offsets p;
    p.write(p.state.files.FileName_ParGen, "<Parametri_Generali><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Parametri_Generali>");
    p.write(p.state.files.FileName_DNETM_Net,
            "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"2\" Mnemonic=\"a\"/><row ID=\"x\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"b\"/>"
            "</DNET_Net>");
    p.write(p.state.files.FileName_DNETM_DefOff,
            "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"7\" Mnemonic=\"i\"/><row Offset=\"8\" Mnemonic=\"dropped\"/>"
            "</ByteIN><ByteOUT><row Offset=\"5\" Mnemonic=\"o\"/></ByteOUT></Nodo_DNET><Nodo_DNET/><Nodo_DNET/></Define_Offset>");
    DefOffset& m = p.load();
    EXPECT_EQ(m.MAX_BYTE_IN, 1438);
    EXPECT_EQ(m.MAX_BYTE_OUT, 20);
    ASSERT_EQ(m.List_Slaves_DN.size(), 2u);
    const TSlave_DN& first = m.List_Slaves_DN[0];
    EXPECT_EQ(first.SL_ByteIN, QStringList({"7"}));
    EXPECT_EQ(first.SL_ByteOUT, QStringList({"5", "None"}));  // the second byte is new
    EXPECT_EQ(m.List_Slaves_DN[1].ID, "x");                   // shown as it stands
    EXPECT_EQ(m.List_Slaves_DN[1].SL_ByteOUT, QStringList({"None"}));
    ASSERT_TRUE(m.save());
    EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_DefOff),
              "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"7\" Mnemonic=\"i\"/></ByteIN><ByteOUT>"
              "<row Offset=\"5\" Mnemonic=\"o\"/><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
              "<Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
              "</Define_Offset><!--SW_VERSION = 1.103-->");
}

TSlave_DN slave(const char* id, QStringList out)
{
    TSlave_DN s{.ID = QString::fromLatin1(id)};
    s.ByteOUT = int(out.size());
    s.SL_ByteOUT_M = QStringList(out.size(), QString());
    s.SL_ByteOUT = std::move(out);
    return s;
}

TEST(DefOffset, DuplicateOutputOffsetNamesBothPlaces)
{
    Offsets p;
    p.model.List_Slaves_DN = {slave("3", {"None", "10", "None", "11"}), slave("5", {"None", "None", "10"})};
    EXPECT_EQ(p.model.Check_Data(), QString(kDuplicate) + "(First ID = 3 Byte = 1, Second ID = 5 Byte = 2)");
    EXPECT_FALSE(p.model.save());
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_FALSE(QFile::exists(p.state.files.FileName_DNETM_DefOff));
}

TEST(DefOffset, OffsetsBeyondTheLimitAndUncutIdsAreChecked)
{
    Offsets p;
    p.model.MAX_BYTE_OUT = 4;
    p.model.List_Slaves_DN = {slave("300", {"9"}), slave("7", {"9"})};
    EXPECT_EQ(p.model.Check_Data(), QString(kDuplicate) + "(First ID = 300 Byte = 0, Second ID = 7 Byte = 0)");
}

TEST(DefOffset, SharedInputOffsetsPass)
{
    Offsets p;
    TSlave_DN s = slave("1", {"0"});
    s.SL_ByteIN = {"4", "4"};
    s.SL_ByteIN_M = {"", ""};
    p.model.List_Slaves_DN = {s};
    EXPECT_FALSE(p.model.Check_Data());
    EXPECT_TRUE(p.model.save());
}

} // namespace
