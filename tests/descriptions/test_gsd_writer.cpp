// The PROFIBUS GSD file: module lines, lengths by product, the header frame, file names, the step.
#include "descriptions/gsd_writer.h"
#include "descriptions/ui/profibus_gsd.h"

#include "tests/support/temp_project.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace descriptions;

namespace {
// The two ident numbers differ so that a test can tell which one a product takes: product 3 writes
// 0x0A1B, product 23 writes 0x00C2.
GsdMaker maker()
{
    GsdMaker m;
    m.vendorName = QStringLiteral("Velmor");
    m.company = QStringLiteral("Maker Ltd");
    m.phone = QStringLiteral("+1 555");
    m.identNumber = 0x0A1B;
    m.identNumberSnmp = 0x00C2;
    return m;
}

// Checks the fixed end of the file and its line ends, then splits it, so index 0 is the first line
// of the document.
QStringList lines(const QByteArray& doc)
{
    EXPECT_TRUE(doc.endsWith("EndSlotDefinition\r\n\r\n\r\n\r\n\r\n"));
    EXPECT_FALSE(doc.contains("\n\n")) << "every line ends with CR LF";
    return QString::fromLatin1(doc).split(QStringLiteral("\r\n"));
}

// Matches a whole line, not a part of one, and gives -1 if there is none; "at least 0" in the
// tests means present.
qsizetype indexOf(const QStringList& l, const char* line)
{
    return l.indexOf(QString::fromLatin1(line));
}

TEST(GsdWriter, HundredInputBytesGiveTwoModulesAndTwoSlots)
{
    const QStringList l = lines(gsdDocument(3, {100, 0}, maker()));
    // A module carries at most 64 bytes, and the second code byte is its length less one: 64 gives
    // 0x3F, the remaining 36 give 0x23. The last byte is the module's running number.
    const qsizetype m = indexOf(l, "Module=\"DI  (PORT1)    \" 0x42,0x3F,0x00,0x01");
    ASSERT_GE(m, 0);
    EXPECT_EQ(l[m + 1], "1");
    EXPECT_EQ(l[m + 2], "EndModule");
    EXPECT_EQ(l[m + 3], "Module=\"DI  (PORT2)    \" 0x42,0x23,0x00,0x02");  // 100 - 64 - 1 = 35
    EXPECT_EQ(l[m + 6], "");
    EXPECT_GE(indexOf(l, "Max_Module=2"), 0);
    EXPECT_GE(indexOf(l, "Max_Data_Len=100"), 0);
    // The slots follow the modules one to one: slot 2 names module 2 as its default and as the one
    // allowed.
    const qsizetype s = indexOf(l, "SlotDefinition");
    EXPECT_EQ(l[s + 1], "Slot(1) = \"Slot 1\" 1 1");
    EXPECT_EQ(l[s + 2], "Slot(2) = \"Slot 2\" 2 2");
    EXPECT_EQ(l[s + 3], "EndSlotDefinition");
    EXPECT_GE(indexOf(l, "Model_Name = \"GX48809\""), 0);
    EXPECT_GE(indexOf(l, "Ident_Number = 0x0A1B"), 0);
    EXPECT_GE(indexOf(l, "GSD_Revision = 5"), 0);
}

TEST(GsdWriter, ModuleLengthCodes)
{
    // Exactly 64 bytes still fit one module. 65 bytes need a second that holds a single byte,
    // coded 0x00.
    const QStringList one = lines(gsdDocument(3, {64, 0}, maker()));
    EXPECT_GE(indexOf(one, "Module=\"DI  (PORT1)    \" 0x42,0x3F,0x00,0x01"), 0);
    EXPECT_GE(indexOf(one, "Max_Module=1"), 0);
    const QStringList out = lines(gsdDocument(3, {0, 65}, maker()));
    EXPECT_GE(indexOf(out, "Module=\"DO  (PORT1)    \" 0x82,0x3F,0x00,0x01"), 0);
    EXPECT_GE(indexOf(out, "Module=\"DO  (PORT2)    \" 0x82,0x00,0x00,0x02"), 0);
    // Inputs come first and the numbering runs on: 128 input bytes take modules 1 and 2, so the 36
    // output bytes start at PORT3.
    const QStringList both = lines(gsdDocument(3, {128, 36}, maker()));
    EXPECT_GE(indexOf(both, "Module=\"DO  (PORT3)    \" 0x82,0x23,0x00,0x03"), 0);
    const QStringList none = lines(gsdDocument(3, {0, 0}, maker()));
    EXPECT_GE(indexOf(none, "Max_Module=0"), 0);
    // With no data the slot block stays in the file but is empty.
    EXPECT_EQ(none[indexOf(none, "SlotDefinition") + 1], "EndSlotDefinition");
}

TEST(GsdWriter, HeaderFrameAndProductTexts)
{
    const QStringList l = lines(gsdDocument(23, {20, 10}, maker()));
    EXPECT_EQ(l[0], ";");
    EXPECT_EQ(l[1], ";******************** PROFIBUS Slave / SNMP Agent - Converter ***********************");
    EXPECT_EQ(l[2], ";* ================================================================================ *");
    EXPECT_EQ(l[3], ";*                                                                                  *");
    EXPECT_EQ(l[4], ";* Vendor:   Maker Ltd                                                              *");
    EXPECT_EQ(l[8], ";*           Tel. : +1 555                                                          *");
    // The frame is 85 characters wide in each of these lines, whatever text it holds; a padding
    // slip shows up here with its line index.
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(l[i].size(), 85) << i;  // title to the star line
    EXPECT_EQ(l[21], "");
    EXPECT_GE(indexOf(l, ";* Function:       PROFIBUS Slave / SNMP Agent - Converter                          *"), 0);
    EXPECT_GE(indexOf(l, ";* Order Number : GX48271-A1                                                        *"), 0);
    EXPECT_EQ(l[20], ";************************************************************************************");
    EXPECT_GE(indexOf(l, ";==== Prm-Text-Def-List ============================================================="), 0);
    EXPECT_GE(indexOf(l, ";==== Slave specific values ==================================================="), 0);
    EXPECT_GE(indexOf(l, "Info_Text=\"Velmor: PROFIBUS Slave / SNMP Agent - Converter\""), 0);
    EXPECT_GE(indexOf(l, "Slave_Family = 9@Velmor@GX48271"), 0);
    EXPECT_GE(indexOf(l, "Ident_Number = 0x00C2"), 0);
    // This title is two characters shorter than that of product 23, so the stars around it must
    // make up the difference.
    const QStringList other = lines(gsdDocument(3, {0, 0}, maker()));
    EXPECT_EQ(other[1], ";********************* PROFINET / PROFIBUS Slave - Converter ************************");
}

TEST(GsdWriter, LengthsByProductAndTheirBounds)
{
    QTemporaryDir dir;
    const QString parGen = dir.filePath(QStringLiteral("ParGen.xml"));
    QFile f(parGen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<Parametri_Generali><PROFIBUS_SLAVE_NB_IN>10</PROFIBUS_SLAVE_NB_IN>"
            "<PROFIBUS_SLAVE_NB_OUT>20</PROFIBUS_SLAVE_NB_OUT></Parametri_Generali>");
    // Closed first, so that the text is on disk when gsdLengths opens the file by its path.
    f.close();
    // Product 23 swaps the two directions: NB_IN 10 becomes the output length and NB_OUT 20 the
    // input length. Product 3 takes them as they stand.
    const GsdLengths snmp = gsdLengths(23, parGen);
    EXPECT_EQ(snmp.input, 20);
    EXPECT_EQ(snmp.output, 10);
    const GsdLengths plain = gsdLengths(3, parGen);
    EXPECT_EQ(plain.input, 10);
    EXPECT_EQ(plain.output, 20);
    EXPECT_GE(indexOf(lines(gsdDocument(23, snmp, maker())), "Max_Input_Len=20"), 0);
    // 244 is the last length accepted, for input and output alike. A refusal carries the message
    // text, which names the limit; no value means accepted.
    EXPECT_FALSE(gsdLengthsRefused({244, 0}));
    EXPECT_TRUE(gsdLengthsRefused({245, 0}));
    EXPECT_TRUE(gsdLengthsRefused({0, -1}));
    EXPECT_TRUE(gsdLengthsRefused({0, 245})->contains("244"));
}

TEST(GsdWriter, FileNames)
{
    // Only the end of the name counts, in either case of letters: ".GSD" is left alone, while
    // ".gsd" in the middle does not stop the extension from being added.
    EXPECT_EQ(gsdFileName("/p/conv"), "/p/conv.gsd");
    EXPECT_EQ(gsdFileName("/p/Conv.GSD"), "/p/Conv.GSD");
    EXPECT_EQ(gsdFileName("/p/conv.gsd.txt"), "/p/conv.gsd.txt.gsd");
    EXPECT_EQ(gsdFileName("/p/conv.gsd.tmp"), "/p/conv.gsd.tmp.gsd");
}

// A project without ParGen.xml until parGen() writes it, which the first test below relies on.
struct Step : testing_support::TempProject {
    explicit Step(int product = 3) : TempProject(product) {}
    void parGen(const QByteArray& text) const
    {
        QFile f(state.files.FileName_ParGen);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

TEST(GsdStep, WithoutParGenShowsMessage336)
{
    Step s;
    Create_GSD_File(s.state);
    ASSERT_EQ(s.ui.errors().size(), 1);
    EXPECT_EQ(s.ui.errors()[0], "Error! Please set the Set Communication Parameter before to create the GSD file");
    // The step must stop before it asks for a file name.
    EXPECT_TRUE(s.ui.fileRequests.empty());
}

TEST(GsdStep, WritesTheChosenFileAndAsksBeforeReplacing)
{
    Step s;
    s.parGen("<Parametri_Generali><PROFIBUS_SLAVE_NB_IN>100</PROFIBUS_SLAVE_NB_IN></Parametri_Generali>");
    // Chosen without an extension; the step adds ".gsd", so the checks look at path + ".gsd".
    const QString path = s.dir.filePath(QStringLiteral("conv"));
    s.ui.files.push_back(path);
    Create_GSD_File(s.state);
    ASSERT_EQ(s.ui.fileRequests.size(), 1u);
    EXPECT_EQ(s.ui.fileRequests[0].filter, "Generic Station Description (*.gsd)|*.gsd");
    EXPECT_EQ(s.ui.fileRequests[0].folder, s.state.Project_Path);
    QFile written(path + ".gsd");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Max_Input_Len=100\r\n"));
    written.close();

    // Cut to 3 bytes as a mark: a rewritten file would be longer, so the size shows whether the
    // step touched it.
    QFile::resize(path + ".gsd", 3);
    s.ui.files.push_back(path);
    Create_GSD_File(s.state);  // No: the file stays as it was
    EXPECT_EQ(QFileInfo(path + ".gsd").size(), 3);
    EXPECT_TRUE(s.ui.shown.back().question);
}

TEST(GsdStep, LengthBeyondDpIsRefusedBeforeTheDialog)
{
    Step s(23);
    // For product 23 the input key sets the output length, so this also shows that the limit is
    // applied to that side.
    s.parGen("<Parametri_Generali><PROFIBUS_SLAVE_NB_IN>300</PROFIBUS_SLAVE_NB_IN></Parametri_Generali>");
    Create_GSD_File(s.state);
    ASSERT_EQ(s.ui.errors().size(), 1);
    EXPECT_TRUE(s.ui.errors()[0].contains("244"));
    EXPECT_TRUE(s.ui.fileRequests.empty());
}

} // namespace
