// Project values of the GSDML files: the readers' rules, the frame-table sums, the Modbus TCP master's
// second module, and the failures that stop a write.
#include "tests/descriptions/gsdml_test_support.h"
#include "tests/support/not_well_formed.h"

#include <gtest/gtest.h>

using namespace descriptions;
using namespace gsdml_test;

namespace {

// Writes small ParGen.xml files and frame tables into a temporary project and checks what the
// GSDML readers make of them. The lookups go through values(), which picks a product by index and
// runs its reader over the project's files; it dereferences both product and reader unchecked, so
// the index must be one that has them. Other tests build the whole document and query it by XPath,
// to see which elements a value adds or leaves out. Bad input has to surface as a GsdmlError,
// thrown while the values are read and before an output file changes.
GsdmlValues values(const Project& project, int productIndex)
{
    return readGsdmlValues(*gsdmlProduct(productIndex)->reader, project.files);
}

// The two keys hold different numbers so that a swap shows: product 0 takes its input length from
// PROFINET_NB_OUT (200) and its output from PROFINET_NB_IN (100), while product 9 reads the same
// file straight.
TEST(GsdmlValues, Product0And9TakeTheProfinetKeysTheOtherWayRound)
{
    Project project;
    project.parGen("<PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>200</PROFINET_NB_OUT>");
    EXPECT_EQ(values(project, 0).GSDML_Input_Length, 200);
    EXPECT_EQ(values(project, 0).GSDML_Output_Length, 100);
    EXPECT_EQ(values(project, 9).GSDML_Input_Length, 100);
    EXPECT_EQ(values(project, 9).GSDML_Output_Length, 200);
}

TEST(GsdmlValues, ATextThatIsNoIntegerGivesTheKeysDefaultAndZeroStaysZero)
{
    Project project;
    project.parGen("<PROFINET_NB_IN>12a</PROFINET_NB_IN><PROFINET_NB_OUT>0</PROFINET_NB_OUT>");
    // "12a" is refused as a whole, not read as 12. The default shows up in the output length
    // because product 0 takes that one from PROFINET_NB_IN.
    EXPECT_EQ(values(project, 0).GSDML_Output_Length, 1438);
    // "0" is a valid integer, so the default must not replace it.
    EXPECT_EQ(values(project, 0).GSDML_Input_Length, 0);
    EXPECT_EQ(values(project, 10).GSDML_Input_Length, 1);  // the M-Bus product alone turns 0 into 1
    // The same unusable "12a" gives 4 here and 1438 for product 0: the default belongs to the
    // product's reader, not to the key alone.
    EXPECT_EQ(values(project, 10).GSDML_Output_Length, 4);
}

// GSDML has no data item of 0 bytes: such a length leaves its item out, the other stays.
TEST(GsdmlValues, ALengthBelowOneLeavesItsDataItemOut)
{
    Project project;
    project.parGen("<MODBUS_MASTER_NB_OUT>-5</MODBUS_MASTER_NB_OUT><MODBUS_MASTER_NB_IN>0</MODBUS_MASTER_NB_IN>");
    pugi::xml_document doc;
    ASSERT_TRUE(parse(project.document(4), doc));
    // An XPath query without a match returns an empty node that tests false, so this checks that
    // the element itself is absent.
    EXPECT_FALSE(doc.select_node("//Input"));
    EXPECT_FALSE(doc.select_node("//Output"));
    // One length stays below one and the other becomes usable, which shows that the two directions
    // are dropped independently. MODBUS_MASTER_NB_IN feeds the output item, so the 7 is expected
    // there.
    project.parGen("<MODBUS_MASTER_NB_OUT>-5</MODBUS_MASTER_NB_OUT><MODBUS_MASTER_NB_IN>7</MODBUS_MASTER_NB_IN>");
    ASSERT_TRUE(parse(project.document(25), doc));
    EXPECT_FALSE(doc.select_node("//Input"));
    EXPECT_EQ(attrAt(doc, "//Output/DataItem", "Length"), "7");
}

// test_gsdml_schema.cpp has a struct of the same name with other fields; the anonymous namespaces
// keep the two apart when both are linked into one test program.
struct StationCase {
    int product;
    const char* parGenText;  // nullptr: no PROFINET_NAME_STA element
    const char* expected;
};

class GsdmlStation : public ::testing::TestWithParam<StationCase> {};

TEST_P(GsdmlStation, BlankNamesAreReplacedByTheReadersDefault)
{
    const StationCase& c = GetParam();
    Project project;
    // A null text still writes a ParGen.xml, with an unrelated element in it, so the case covers a
    // missing element and not a missing file.
    project.parGen(c.parGenText ? QByteArray("<PROFINET_NAME_STA>") + c.parGenText + "</PROFINET_NAME_STA>" : QByteArray("<X/>"));
    EXPECT_EQ(values(project, c.product).GSDML_Station_Name.toStdString(), c.expected);
}

// A name with at least one visible character passes through untrimmed. A blank, empty or missing
// one takes the default of the product's reader, and that differs: "SERIAL" for 4 and 6, "gx48806"
// for 26, "devicefl" for 10.
INSTANTIATE_TEST_SUITE_P(Cases, GsdmlStation, ::testing::Values(
    StationCase{4, "  st1 ", "  st1 "},     // kept with its blanks
    StationCase{4, "   ", "SERIAL"},        // blank
    StationCase{4, nullptr, "SERIAL"},      // missing element
    StationCase{5, " st ", " st "},
    StationCase{26, "", "gx48806"},
    StationCase{10, " ", "devicefl"},
    StationCase{6, "", "SERIAL"}));         // the J1939 reader reads the name as well

TEST(GsdmlValues, AStationNameOutsideAsciiIsWrittenAsCharacterReferences)
{
    Project project;
    project.parGen("<PROFINET_NAME_STA>k\xC3\xA4lte</PROFINET_NAME_STA>");  // "kälte" in UTF-8
    const QByteArray bytes = project.document(0);  // declares iso-8859-1
    // The UTF-8 bytes C3 A4 stand for U+00E4, decimal 228, hence the reference &#228;.
    EXPECT_TRUE(bytes.contains("ImplementationType=\"k&#228;lte\""));
    // Raw UTF-8 bytes in a document that declares iso-8859-1 would be read as two wrong
    // characters.
    EXPECT_FALSE(bytes.contains("\xC3\xA4"));
}

// The keys go into ParGen.xml as they stand; in and out are the lengths expected from them.
struct DmxCase {
    const char* keys;
    int in;
    int out;
};

class GsdmlDmx : public ::testing::TestWithParam<DmxCase> {};

TEST_P(GsdmlDmx, DmxTypeDecidesTheDirection)
{
    Project project;
    project.parGen(GetParam().keys);
    // Both products must follow the same direction rule, so they share the expected numbers.
    for (int product : {22, 29}) {
        EXPECT_EQ(values(project, product).GSDML_Input_Length, GetParam().in);
        EXPECT_EQ(values(project, product).GSDML_Output_Length, GetParam().out);
    }
}

// Exactly "0" makes the input take PROFINET_NB_OUT and sets the output to 1; any other text, or no
// DMX_TYPE, makes the output take PROFINET_NB_IN and sets the input to 1. A missing length key
// counts as 512. In the last case the 64 is ignored, because without DMX_TYPE the data length
// comes from PROFINET_NB_IN, which is absent.
INSTANTIATE_TEST_SUITE_P(Cases, GsdmlDmx, ::testing::Values(
    DmxCase{"<DMX_TYPE>0</DMX_TYPE><PROFINET_NB_OUT>64</PROFINET_NB_OUT>", 64, 1},
    DmxCase{"<DMX_TYPE>1</DMX_TYPE><PROFINET_NB_IN>64</PROFINET_NB_IN>", 1, 64},
    DmxCase{"<DMX_TYPE> 0</DMX_TYPE><PROFINET_NB_IN>64</PROFINET_NB_IN>", 1, 64},  // not exactly "0"
    DmxCase{"<DMX_TYPE>0</DMX_TYPE>", 512, 1},
    DmxCase{"<PROFINET_NB_OUT>64</PROFINET_NB_OUT>", 1, 512}));

TEST(GsdmlValues, AParGenThatCannotBeParsedStopsTheWriteBeforeTheFileIsTouched)
{
    Project project;
    // The inner element is never closed, so the end tag of the root does not match.
    writeText(project.files.FileName_ParGen, "<ParGen><PROFINET_NB_IN>1</ParGen>");
    const QString path = project.dir.filePath(QStringLiteral("out.xml"));
    writeText(path, "old");
    EXPECT_THROW(writeGsdml(4, project.files, path, kVendor), GsdmlError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opening the target for writing would have truncated it; finding "old" proves that the values
    // were read, and refused, first.
    EXPECT_EQ(f.readAll(), "old");
}

TEST(GsdmlValues, AParGenAConformingParserRefusesStopsTheWrite)
{
    // pugixml alone lets some malformed XML pass, so the reader has to refuse more than its parser
    // does. The trace names the form that failed.
    for (const auto& form : testing_support::notWellFormed("<ParGen><PROFINET_NB_IN>1</PROFINET_NB_IN></ParGen>")) {
        SCOPED_TRACE(form.name);
        Project project;
        writeText(project.files.FileName_ParGen, form.text);
        try {
            values(project, 4);
            // Reached only if nothing was thrown. An exception of another type leaves the try
            // block and fails the test as well.
            ADD_FAILURE() << "written";
        } catch (const GsdmlError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(form.fault))) << e.what();
        }
    }
}

// J1939 and NMEA 2000 frame tables: the root, its version comment, and the rows.
QByteArray table(const char* root, const QByteArray& rows)
{
    // The send tables below carry the "Receive_" root too, so the direction follows from the file
    // a table is written to and not from its root.
    return QByteArray("<") + root + ">" + rows + "</" + root + "><!--SW_VERSION = 1.209-->";
}

TEST(GsdmlJ1939, TransportRowsAddTheirBytesOtherRowsAddEight)
{
    Project project;
    // TP "N" without TP_NByte counts a whole frame (8); a lower-case "y" is a transport row of 20.
    writeText(project.files.FileName_J1939_Rec_Frames,
              table("Receive_J1939", R"(<row DP="0" PGN="61444" SA="0" TP="N"/><row DP="0" PGN="65226" SA="0" TP="y" TP_Start="0" TP_NByte="20"/>)"));
    const GsdmlValues v = values(project, 6);
    EXPECT_EQ(v.GSDML_Input_Length, 28);
    // A missing table gives 1 and not 0, so the direction keeps a length for which a data item can
    // be written.
    EXPECT_EQ(v.GSDML_Output_Length, 1);  // no send table
}

TEST(GsdmlJ1939, SendRowsAddTheirBytesOrEight)
{
    Project project;
    writeText(project.files.FileName_J1939_Send_Frames,
              table("Receive_J1939", R"(<row Priority="3" PGN="1" TP_NByte="12"/><row Priority="3" PGN="2"/><row Priority="3" PGN="3" TP_NByte=""/>)"));
    // An empty TP_NByte is treated like a missing one: 12 from the first row, then 8 for each of
    // the other two.
    EXPECT_EQ(values(project, 14).GSDML_Output_Length, 12 + 8 + 8);
    EXPECT_EQ(values(project, 14).GSDML_Input_Length, 1);
}

// Every element under the root is a row, whatever its name (a comment is none).
TEST(GsdmlJ1939, EveryElementOfTheRootIsARowWhateverItsName)
{
    Project project;
    writeText(project.files.FileName_J1939_Rec_Frames,
              table("Receive_J1939", R"(<Frame TP="Y" TP_NByte="20"/><row TP="N"/><!--spare--><PGN TP="n" TP_NByte="3"/>)"));
    writeText(project.files.FileName_J1939_Send_Frames, table("Receive_J1939", R"(<Send TP_NByte="5"/><x/>)"));
    const GsdmlValues v = values(project, 6);
    // The last element says TP="n" yet adds its 3 bytes. A count that is present is used whatever
    // the flag says; the 8 stands in only where there is none.
    EXPECT_EQ(v.GSDML_Input_Length, 20 + 8 + 3);
    EXPECT_EQ(v.GSDML_Output_Length, 5 + 8);

    // A second project keeps the J1939 tables out of the NMEA 2000 sums.
    Project nmea;
    writeText(nmea.files.FileName_NMEA_Rec_Frames, table("Receive_NMEA_2000", R"(<Fast FP="Y" TP_NByte="30"/><Single/>)"));
    writeText(nmea.files.FileName_NMEA_Send_Frames, table("Receive_NMEA_2000", R"(<a TP_NByte="7"/><b TP_NByte="2"/>)"));
    EXPECT_EQ(values(nmea, 7).GSDML_Input_Length, 30 + 8);
    EXPECT_EQ(values(nmea, 7).GSDML_Output_Length, 7 + 2);
}

// A row flagged "Y" spans several frames, so the fallback of 8 would understate it. A count that
// is no number, here "x", therefore ends the read, while a row flagged "N" may go without.
TEST(GsdmlJ1939, ATransportRowWithoutByteCountStopsTheWrite)
{
    Project project;
    writeText(project.files.FileName_J1939_Rec_Frames, table("Receive_J1939", R"(<row PGN="1" TP="Y" TP_NByte="x"/>)"));
    EXPECT_THROW(values(project, 6), GsdmlError);
}

// A table that exists but breaks off inside a tag is an error, unlike a table file that is
// missing, which just gives a length of 1.
TEST(GsdmlJ1939, ATableThatCannotBeParsedStopsTheWrite)
{
    Project project;
    writeText(project.files.FileName_J1939_Send_Frames, "<Receive_J1939><row");
    EXPECT_THROW(values(project, 6), GsdmlError);
}

TEST(GsdmlNmea2000, MultiFrameRowsAddTheirBytesOtherRowsAddEight)
{
    Project project;
    writeText(project.files.FileName_NMEA_Rec_Frames,
              table("Receive_NMEA_2000", R"(<row PGN="1" TP="N" FP="Y" TP_NByte="30"/><row PGN="2" TP="Y" FP="N" TP_NByte="100"/><row PGN="3" TP="N" FP="N"/><row PGN="4" TP="N" FP="N" TP_Start="2" TP_NByte="3"/>)"));
    writeText(project.files.FileName_NMEA_Send_Frames,
              table("Receive_NMEA_2000", R"(<row Priority="2" PGN="9" TP_NByte="7"/><row Priority="2" PGN="10" TP_NByte="0"/>)"));
    for (int product : {7, 28}) {
        // Rows 1 and 2 are multi-frame by either flag, FP or TP, and add 30 and 100. Row 3 has no
        // count and adds 8, row 4 is a single frame with a count of 3: 141 in all.
        EXPECT_EQ(values(project, product).GSDML_Input_Length, 30 + 100 + 8 + 3);
        // A count of 0 is a count: the second row adds nothing, and does not fall back to 8.
        EXPECT_EQ(values(project, product).GSDML_Output_Length, 7);
    }
}

// FP="Y" demands a byte count just as TP="Y" does.
TEST(GsdmlNmea2000, AFastPacketRowWithoutByteCountStopsTheWrite)
{
    Project project;
    writeText(project.files.FileName_NMEA_Rec_Frames, table("Receive_NMEA_2000", R"(<row PGN="1" TP="N" FP="Y"/>)"));
    EXPECT_THROW(values(project, 7), GsdmlError);
}

// Here the rules of the two networks part: a J1939 send row without a count adds 8, an NMEA 2000
// send row without one stops the write.
TEST(GsdmlNmea2000, ASendRowWithoutByteCountStopsTheWrite)
{
    Project project;
    writeText(project.files.FileName_NMEA_Send_Frames, table("Receive_NMEA_2000", R"(<row Priority="2" PGN="9"/>)"));
    EXPECT_THROW(values(project, 28), GsdmlError);
}

// The Modbus TCP master (product 11) puts what exceeds 1024 bytes into a second module in slot 2.
TEST(GsdmlModbusTcpMaster, DataOver1024BytesGoIntoASecondModule)
{
    Project project;
    // MODBUS_TCP_MASTER_NB_OUT is the input side: 1024 of its 1500 bytes stay in the first module
    // and 476 go to the second. The 200 bytes of output fit in the first.
    project.parGen("<MODBUS_TCP_MASTER_NB_OUT>1500</MODBUS_TCP_MASTER_NB_OUT><MODBUS_TCP_MASTER_NB_IN>200</MODBUS_TCP_MASTER_NB_IN>");
    pugi::xml_document doc;
    ASSERT_TRUE(parse(project.document(11), doc));
    EXPECT_EQ(attrAt(doc, "//ModuleItemRef[@ModuleItemTarget='IDM_2']", "FixedInSlots"), "2");
    EXPECT_EQ(attrAt(doc, "//ModuleItem[@ID='IDM_1']//Input/DataItem", "Length"), "1024");
    EXPECT_EQ(attrAt(doc, "//ModuleItem[@ID='IDM_1']//Output/DataItem", "Length"), "200");
    const pugi::xml_node m2 = doc.select_node("//ModuleItem[@ID='IDM_2']").node();
    EXPECT_STREQ(m2.attribute("ModuleIdentNumber").value(), "0x00000002");
    EXPECT_STREQ(m2.select_node("ModuleInfo/Name").node().attribute("TextId").value(), "IDT_NAME_M2");
    EXPECT_STREQ(m2.select_node("ModuleInfo/OrderNumber").node().attribute("Value").value(), "12345-0040-M");
    const pugi::xml_node sub = m2.select_node(".//VirtualSubmoduleItem").node();
    EXPECT_STREQ(sub.attribute("ID").value(), "IDM_2");
    EXPECT_STREQ(sub.attribute("SubmoduleIdentNumber").value(), "0x00000002");
    EXPECT_STREQ(sub.select_node("IOData/Input/DataItem").node().attribute("Length").value(), "476");
    EXPECT_STREQ(sub.select_node("IOData/Input/DataItem").node().attribute("TextId").value(), "IDT_Input_1");
    // Only the direction that overflows appears in the second module, so it has no Output element.
    EXPECT_FALSE(sub.select_node("IOData/Output"));
    EXPECT_STREQ(sub.select_node(".//MenuRef").node().attribute("MenuTarget").value(), "IDT_NAME_M2_Base_Parameters");
    EXPECT_STREQ(sub.select_node(".//Ref").node().attribute("TextId").value(), "IDT_REF_reaction_to_cpu_stop");
    EXPECT_STREQ(sub.select_node("ModuleInfo/InfoText").node().attribute("TextId").value(), "IDT_INFO_M2");

    const pugi::xml_node list = doc.select_node("//PrimaryLanguage").node();
    std::vector<std::string> ids;
    for (pugi::xml_node t : list.children("Text")) ids.push_back(t.attribute("TextId").value());
    // Gives the id that follows in document order. An unknown or last id gives an empty string, so
    // a missing text fails the comparison instead of reading past the end.
    auto after = [&](const char* id) {
        const auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() || it + 1 == ids.end() ? std::string() : *(it + 1);
    };
    EXPECT_EQ(after("IDT_INFO_M1"), "IDT_NAME_M2");
    EXPECT_EQ(after("IDT_NAME_M2"), "IDT_INFO_M2");
    EXPECT_EQ(after("IDT_NAME_M1_IDT_REF_channel"), "IDT_NAME_M2_IDT_REF_channel");
    EXPECT_EQ(after("IDT_NAME_M1_Base_Parameters"), "IDT_NAME_M2_Base_Parameters");
    // value() returns a C string; comparing it with a std::string compares characters, where two
    // pointers would compare addresses.
    EXPECT_EQ(list.select_node("Text[@TextId='IDT_NAME_M2']").node().attribute("Value").value(), std::string("Module2"));
    EXPECT_EQ(list.select_node("Text[@TextId='IDT_INFO_M2']").node().attribute("Value").value(), std::string("Modbus TCP Device 2"));
    EXPECT_EQ(list.select_node("Text[@TextId='IDT_NAME_M2_IDT_REF_channel']").node().attribute("Value").value(), std::string("Canale x 2"));
    EXPECT_EQ(list.select_node("Text[@TextId='IDT_NAME_M2_Base_Parameters']").node().attribute("Value").value(), std::string("Base Parameters 2"));
    EXPECT_EQ(attrAt(doc, "//IOConfigData", "MaxDataLength"), "2880");
}

TEST(GsdmlModbusTcpMaster, NoDataGivesAnEmptyIODataAndOneModule)
{
    Project project;
    project.parGen("<MODBUS_TCP_MASTER_NB_OUT>0</MODBUS_TCP_MASTER_NB_OUT><MODBUS_TCP_MASTER_NB_IN>0</MODBUS_TCP_MASTER_NB_IN>");
    pugi::xml_document doc;
    ASSERT_TRUE(parse(project.document(11), doc));
    const pugi::xml_node io = doc.select_node("//ModuleItem[@ID='IDM_1']//IOData").node();
    // The IOData element stays in the module but has no children, since both items are left out at
    // 0 bytes.
    EXPECT_FALSE(io.first_child());
    EXPECT_FALSE(doc.select_node("//ModuleItem[@ID='IDM_2']"));
    EXPECT_FALSE(doc.select_node("//Text[@TextId='IDT_NAME_M2']"));
}

// The boundary case: 1024 does not exceed the limit, so the split starts at 1025. The slot
// reference must be absent along with the module.
TEST(GsdmlModbusTcpMaster, Exactly1024BytesStayInOneModule)
{
    Project project;
    project.parGen("<MODBUS_TCP_MASTER_NB_OUT>1024</MODBUS_TCP_MASTER_NB_OUT><MODBUS_TCP_MASTER_NB_IN>1024</MODBUS_TCP_MASTER_NB_IN>");
    pugi::xml_document doc;
    ASSERT_TRUE(parse(project.document(11), doc));
    EXPECT_EQ(attrAt(doc, "//Input/DataItem", "Length"), "1024");
    EXPECT_EQ(attrAt(doc, "//Output/DataItem", "Length"), "1024");
    EXPECT_FALSE(doc.select_node("//ModuleItem[@ID='IDM_2']"));
    EXPECT_FALSE(doc.select_node("//ModuleItemRef[@ModuleItemTarget='IDM_2']"));
}

// The limit of 1024 belongs to product 11; product 12 keeps 2000 bytes in a single data item.
TEST(GsdmlModbusTcpMaster, OtherProductsKeepEveryByteInOneModule)
{
    Project project;
    project.parGen("<MODBUS_TCP_Slave_NB_OUT>2000</MODBUS_TCP_Slave_NB_OUT><MODBUS_TCP_Slave_NB_IN>1</MODBUS_TCP_Slave_NB_IN>");
    pugi::xml_document doc;
    ASSERT_TRUE(parse(project.document(12), doc));
    EXPECT_EQ(attrAt(doc, "//Input/DataItem", "Length"), "2000");
    EXPECT_EQ(attrAt(doc, "//Output/DataItem", "Length"), "1");
    EXPECT_FALSE(doc.select_node("//ModuleItem[@ID='IDM_2']"));
}

} // namespace
