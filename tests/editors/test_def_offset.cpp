// The DeviceNet offsets: loading by position, the duplicate output check, the saved file.
#include "editors/devicenet/def_offset.h"

#include "common/xml.h"
#include "tests/editors/editor_fixture.h"
#include "tests/support/not_well_formed.h"

#include <QDir>
#include <QFile>
#include <utility>
#include <vector>

namespace {

using namespace editors::devicenet;
using editors_testing::Project;

// The fixed start of the message; the tests add the two places in brackets. The line feed comes
// before the carriage return, and the comparison includes both.
const char kDuplicate[] = "Error in ByteOUT! The same byte of EtherNet/IP is used in two bytes DeviceNet\n\r";

struct Offsets : Project {
    Offsets() : Project(1) {}
    // Hides the result of the load, so it suits tests where the load succeeds. Those that expect a
    // failure call model.load() directly.
    DefOffset& load()
    {
        model.load();
        return model;
    }
    // Built on the state of the Project base, which is constructed before it and destroyed after
    // it.
    DefOffset model{state};
};

// With no files at all, the limits fall back to 1438 bytes. The list of choices is "None" followed
// by offsets 0 to 1437, which makes 1439 entries.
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
    // Names the output size alone, so the output limit becomes 20 while the input limit stays at
    // its default of 1438.
    p.write(p.state.files.FileName_ParGen, "<Parametri_Generali><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Parametri_Generali>");
    p.write(p.state.files.FileName_DNETM_Net,
            "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"2\" Mnemonic=\"a\"/><row ID=\"$1F\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"b\"/>"
            "</DNET_Net>");
    // Nodo_DNET carries no ID: the first belongs to the first slave, the second to the second, and
    // the third has no slave and is dropped. The first slave has one input byte, so the row with
    // offset 8 is dropped too; it has two output bytes but one saved row, so the second byte
    // becomes "None".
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
    EXPECT_EQ(m.List_Slaves_DN[1].ID_Text, "$1F");  // shown as it stands
    EXPECT_EQ(m.List_Slaves_DN[1].ID, 31);
    EXPECT_EQ(m.List_Slaves_DN[1].SL_ByteOUT, QStringList({"None"}));
    ASSERT_TRUE(m.save());
    // The save follows the slaves and not the old file: two nodes, as many rows as each slave has
    // bytes, and an empty ByteIN for the slave without inputs.
    EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_DefOff),
              "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"7\" Mnemonic=\"i\"/></ByteIN><ByteOUT>"
              "<row Offset=\"5\" Mnemonic=\"o\"/><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
              "<Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
              "</Define_Offset><!--SW_VERSION = 1.103-->");
}

// Builds a slave with outputs alone, keeping the byte count, the offsets and the mnemonics at the
// same length, as a load would.
TSlave_DN slave(uint8_t id, QStringList out)
{
    TSlave_DN s{.ID = id};
    // The count and the mnemonic list take their size from out, so both must be set before out is
    // moved away two lines down.
    s.ByteOUT = uint16_t(out.size());
    s.SL_ByteOUT_M = QStringList(out.size(), QString());
    s.SL_ByteOUT = std::move(out);
    return s;
}

// "None" may repeat freely; offset 10 may not. It sits at index 1 of slave 3 and index 2 of slave
// 5, and the message counts bytes from 0 as well.
TEST(DefOffset, DuplicateOutputOffsetNamesBothPlaces)
{
    Offsets p;
    p.model.List_Slaves_DN = {slave(3, {"None", "10", "None", "11"}), slave(5, {"None", "None", "10"})};
    EXPECT_EQ(p.model.Check_Data(), QString(kDuplicate) + "(First ID = 3 Byte = 1, Second ID = 5 Byte = 2)");
    EXPECT_FALSE(p.model.save());
    // Check_Data returns its text without showing it. The one box comes from save(), which runs
    // the same check and stops before writing.
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_FALSE(QFile::exists(p.state.files.FileName_DNETM_DefOff));
}

// Offset 9 is past the limit of 4, yet two slaves that share it are still reported, so the
// duplicate check does not skip values out of range.
TEST(DefOffset, OffsetsBeyondTheLimitAreChecked)
{
    Offsets p;
    p.model.MAX_BYTE_OUT = 4;
    p.model.List_Slaves_DN = {slave(44, {"9"}), slave(7, {"9"})};
    EXPECT_EQ(p.model.Check_Data(), QString(kDuplicate) + "(First ID = 44 Byte = 0, Second ID = 7 Byte = 0)");
}

// A null argument leaves its attribute out, which is not the same as an empty value. The mnemonic
// is part of more, so passing "" there gives a row without one.
QByteArray netRow(const char* id, const char* in, const char* out, const char* more = " Mnemonic=\"m\"")
{
    QByteArray r = "<row";
    if (id) r += QByteArray(" ID=\"") + id + "\"";
    if (in) r += QByteArray(" NB_IN=\"") + in + "\"";
    if (out) r += QByteArray(" NB_OUT=\"") + out + "\"";
    return r + more + "/>";
}

// The IDs and counts are numbers cut to the slave's fields; a missing attribute or one that is no
// number ends the loading with its error: the slaves before it stay and no offset is read.
TEST(DefOffset, SlaveNumbersAndWhatStopsTheLoad)
{
    const QByteArray good = netRow("1", "1", "1");
    // The error cases leave the last three fields at zero, and the loop skips them. Cut to 8 bits,
    // 300 becomes 300 - 256 = 44; cut to 16 bits, 65537 becomes 1 and 65541 becomes 5. In the last
    // case the box names NB_OUT, with its trailing space, and not the ID with its leading one.
    const struct {
        QByteArray second;  // the second slave's row, after a good first
        const char* error;  // the start of the box's text; nullptr: loaded whole
        uint8_t id;
        uint16_t in, out;
    } cases[] = {
        {netRow("$3", "1", "1"), nullptr, 3, 1, 1},
        {netRow("0x05", "0", "2"), nullptr, 5, 0, 2},
        {netRow("300", "65537", "65541"), nullptr, 44, 1, 5},  // the low 8 and 16 bits
        {netRow("2", "1", nullptr), "DNETM_Net.xml, the root row 2: the attribute NB_OUT is missing"},
        {netRow("2", "x", "1"), "DNETM_Net.xml, the root row 2: the attribute NB_IN is not a number"},
        {netRow("2", "1", "1", ""), "DNETM_Net.xml, the root row 2: the attribute Mnemonic is missing"},
        {netRow(" 7", "1", "1 "), "DNETM_Net.xml, the root row 2: the attribute NB_OUT is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        Offsets p;
        p.write(p.state.files.FileName_DNETM_Net, "<DNET_Net>" + good + c.second + "</DNET_Net>");
        // Offset 4 belongs to the first slave. It shows up after a whole load and must be absent
        // after a stopped one, although that slave itself is kept.
        p.write(p.state.files.FileName_DNETM_DefOff,
                "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"4\" Mnemonic=\"\"/></ByteIN></Nodo_DNET></Define_Offset>");
        EXPECT_EQ(p.model.load(), !c.error);
        if (c.error) {
            ASSERT_EQ(p.ui.errors().size(), 1);
            // The whole text has to match. The row number counts from 1, so the faulty row after
            // the good one is row 2.
            EXPECT_EQ(p.ui.errors()[0], c.error);
            ASSERT_EQ(p.model.List_Slaves_DN.size(), 1u);
            EXPECT_EQ(p.model.List_Slaves_DN[0].SL_ByteIN, QStringList{"None"}) << "no offset is read";
            continue;
        }
        EXPECT_TRUE(p.ui.errors().isEmpty());
        ASSERT_EQ(p.model.List_Slaves_DN.size(), 2u);
        const TSlave_DN& s = p.model.List_Slaves_DN[1];
        EXPECT_EQ(s.ID, c.id);
        EXPECT_EQ(s.ByteIN, c.in);
        EXPECT_EQ(s.ByteOUT, c.out);
        // The list is sized by the count after the cut, so 65541 gives 5 entries.
        EXPECT_EQ(s.SL_ByteOUT.size(), c.out);
        EXPECT_EQ(p.model.List_Slaves_DN[0].SL_ByteIN, QStringList{"4"});
    }
}

// The network file writes the IDs as $3 and 0x05, but the message gives the numeric ID: 3 and 5.
TEST(DefOffset, DuplicateNamesTheIdsInDecimal)
{
    Offsets p;
    p.write(p.state.files.FileName_DNETM_Net, "<DNET_Net>" + netRow("$3", "0", "1") + netRow("0x05", "0", "1") + "</DNET_Net>");
    ASSERT_TRUE(p.model.load());
    p.model.List_Slaves_DN[0].SL_ByteOUT = {"7"};
    p.model.List_Slaves_DN[1].SL_ByteOUT = {"7"};
    EXPECT_EQ(p.model.Check_Data(), QString(kDuplicate) + "(First ID = 3 Byte = 0, Second ID = 5 Byte = 0)");
}

TEST(DefOffset, AnOffsetRowWithoutItsAttributeStopsTheLoad)
{
    Offsets p;
    p.write(p.state.files.FileName_DNETM_Net, "<DNET_Net>" + netRow("1", "2", "1") + "</DNET_Net>");
    // The second input row has an offset but no mnemonic. The output row after it is complete, so
    // it shows whether reading went on past the fault.
    p.write(p.state.files.FileName_DNETM_DefOff,
            "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"4\" Mnemonic=\"a\"/><row Offset=\"5\"/></ByteIN>"
            "<ByteOUT><row Offset=\"6\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET></Define_Offset>");
    EXPECT_FALSE(p.model.load());
    EXPECT_EQ(p.ui.errors(), QStringList{"DNETM_DefOff.xml, ByteIN row 2: the attribute Mnemonic is missing"});
    const TSlave_DN& s = p.model.List_Slaves_DN[0];
    // Offset 5 is stored before its mnemonic is looked up, so it stays although its row stopped
    // the load. The inputs are read before the outputs, which therefore remain "None".
    EXPECT_EQ(s.SL_ByteIN, (QStringList{"4", "5"}));
    EXPECT_EQ(s.SL_ByteOUT, QStringList{"None"});
}

// A file that is there but cannot be read (not well-formed, cut short, a folder) is named in the box with
// the fault, as every table reader words it; the load stops and nothing of it is kept.
TEST(DefOffset, AFileThatCannotBeReadIsNamedWithItsFault)
{
    const QByteArray net = "<DNET_Net>" + netRow("1", "1", "1") + "</DNET_Net>";
    const QByteArray offsets = "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"4\" Mnemonic=\"\"/></ByteIN></Nodo_DNET></Define_Offset>";
    const struct {
        QString products::ProjectFiles::* file;
        QByteArray valid;
    } files[] = {{&products::ProjectFiles::FileName_DNETM_Net, net}, {&products::ProjectFiles::FileName_DNETM_DefOff, offsets}};
    for (const auto& f : files) {
        // Cutting three characters breaks the closing root tag, for example "</DNET_Net>" to
        // "</DNET_N". The other form puts a reference to character 11 right after the opening root
        // tag, a character XML 1.0 does not allow even as a reference.
        std::vector<std::pair<std::string, QByteArray>> forms = {{"CutShort", f.valid.left(f.valid.size() - 3)},
                                                                 {"CharacterReference", QByteArray(f.valid).insert(f.valid.indexOf('>') + 1, "&#11;")}};
        for (const auto& form : testing_support::notWellFormed(f.valid)) forms.emplace_back(form.name, form.text);
        // The text is empty because the folder case below does not use it.
        forms.emplace_back("Folder", QByteArray());
        for (const auto& [name, text] : forms) {
            Offsets p;
            const QString path = p.state.files.*f.file;
            SCOPED_TRACE(path.toStdString() + ", " + name);
            // Both files start out valid, so the one replaced next is the single cause of the
            // failure.
            p.write(p.state.files.FileName_DNETM_Net, net);
            p.write(p.state.files.FileName_DNETM_DefOff, offsets);
            if (name == "Folder") {
                // The file just written occupies the path, so it has to go before a folder can
                // take its name.
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QDir().mkdir(path));
            } else {
                p.write(path, text);
            }
            // The expected wording is taken from the shared loader on the same path, so the test
            // follows that text instead of fixing its own copy.
            pugi::xml_document doc;
            const common::XmlLoadResult read = common::loadXmlFile(path, doc);
            // A form that the loader accepted would have no fault to compare, so the test stops
            // there.
            ASSERT_FALSE(read.message.isEmpty());
            EXPECT_FALSE(p.model.load());
            EXPECT_EQ(p.ui.errors(), QStringList{QStringLiteral("Cannot read %1: %2").arg(path, read.message)});
        }
    }
}

// Each load gives the lists what its files hold and nothing of the load before, edits included: fewer
// slaves and bytes, a load stopped by a row, a missing offsets file.
TEST(DefOffset, ALoadKeepsNothingOfTheOneBefore)
{
    Offsets p;
    const QString& net = p.state.files.FileName_DNETM_Net;
    const QString& offsets = p.state.files.FileName_DNETM_DefOff;
    // The first load is the larger one, with two slaves and three input bytes, so that leftovers
    // would show in the smaller loads that follow.
    p.write(net, "<DNET_Net>" + netRow("1", "3", "2") + netRow("2", "1", "1") + "</DNET_Net>");
    p.write(offsets, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"1\" Mnemonic=\"a\"/><row Offset=\"2\" Mnemonic=\"b\"/>"
                     "<row Offset=\"3\" Mnemonic=\"c\"/></ByteIN><ByteOUT><row Offset=\"4\" Mnemonic=\"d\"/></ByteOUT></Nodo_DNET>"
                     "<Nodo_DNET><ByteIN><row Offset=\"5\" Mnemonic=\"e\"/></ByteIN></Nodo_DNET></Define_Offset>");
    ASSERT_TRUE(p.model.load());
    p.model.List_Slaves_DN[0].SL_ByteIN[1] = "9";  // as the window keeps an edit
    p.model.List_Slaves_DN[0].SL_ByteOUT_M[1] = "edited";
    // Checks offsets and mnemonics together, since a stale mnemonic beside a fresh offset would
    // also be a leftover. It looks at the model at the time of each call. The assertions return
    // from the lambda alone, not from the test.
    const auto expectBytes = [&](const QStringList& in, const QStringList& inM, const QStringList& out, const QStringList& outM) {
        ASSERT_EQ(p.model.List_Slaves_DN.size(), 1u);
        const TSlave_DN& s = p.model.List_Slaves_DN[0];
        EXPECT_EQ(s.SL_ByteIN, in);
        EXPECT_EQ(s.SL_ByteIN_M, inM);
        EXPECT_EQ(s.SL_ByteOUT, out);
        EXPECT_EQ(s.SL_ByteOUT_M, outM);
    };

    // One slave is left, with two inputs and three outputs. The edited "9" and "edited" must be
    // gone, and bytes without a saved row are "None" with an empty mnemonic.
    p.write(net, "<DNET_Net>" + netRow("1", "2", "3") + "</DNET_Net>");
    p.write(offsets, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"7\" Mnemonic=\"i\"/></ByteIN></Nodo_DNET></Define_Offset>");
    ASSERT_TRUE(p.model.load());
    expectBytes({"7", "None"}, {"i", ""}, {"None", "None", "None"}, {"", "", ""});

    // The network file is unchanged. Row 2 has no mnemonic, so the load stops after storing offset
    // 6; its mnemonic must be empty and not an older one, and the output offset 4 is not read.
    p.write(offsets, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"8\" Mnemonic=\"j\"/><row Offset=\"6\"/></ByteIN>"
                     "<ByteOUT><row Offset=\"4\" Mnemonic=\"d\"/></ByteOUT></Nodo_DNET></Define_Offset>");
    EXPECT_FALSE(p.model.load());
    expectBytes({"8", "6"}, {"j", ""}, {"None", "None", "None"}, {"", "", ""});

    // A missing offsets file is no error: the load succeeds and every byte is back to "None",
    // including the 8 and 6 of the stopped load.
    ASSERT_TRUE(QFile::remove(offsets));
    ASSERT_TRUE(p.model.load());
    expectBytes({"None", "None"}, {"", ""}, {"None", "None", "None"}, {"", "", ""});
}

// Two input bytes may share offset 4, because the duplicate check covers outputs. Check_Data then
// has no text to return and save() goes through.
TEST(DefOffset, SharedInputOffsetsPass)
{
    Offsets p;
    TSlave_DN s = slave(1, {"0"});
    s.SL_ByteIN = {"4", "4"};
    s.SL_ByteIN_M = {"", ""};
    p.model.List_Slaves_DN = {s};
    EXPECT_FALSE(p.model.Check_Data());
    EXPECT_TRUE(p.model.save());
}

} // namespace
