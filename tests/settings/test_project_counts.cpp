/*
 * Checks the counts taken from a project's own XML files: the bytes an M-Bus configuration
 * occupies, the number of polls, and the status bytes needed for a number of polls. The byte rule
 * runs on documents parsed from memory, while the file functions run on files in a temporary
 * directory. Their results carry a value together with an error, and the tests hold to one
 * distinction: a missing file is a normal, empty configuration, but a file that cannot be parsed
 * is an error.
 */
#include "settings/project_counts.h"

#include "common/xml.h"
#include "tests/support/not_well_formed.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One document and the bytes it must occupy. The name appears in the trace when the row fails.
struct BytesCase {
    const char* name;
    const char* xml;
    int bytes;
};

// Worked out as the image lays the data area out: for each enabled node with an enabled variable, node
// state 1, ident 4, each enabled variable its width (6 for a time point in registers, 4 for a forced
// 32-bit integer, whatever the node's list type), scale 1; at least 1.
const BytesCase kCases[] = {
    // 1 + 4 + (4 + 1) + 6: the time point in registers takes 6 bytes in the image, not 5
    {"example", "<M_Bus><Nodo Node_State=\"1\" Ident_Num=\"1\" Var_List_Type=\"0\">"
                "<Variabile Enable=\"1\" Dim=\"2\" Type=\"1\" Scale=\"1\"/>"
                "<Variabile Enable=\"1\" Dim=\"7\" Length=\"12\" Type=\"20\" TP_Mod_Regs=\"1\"/></Nodo></M_Bus>", 16},
    {"no nodes", "<M_Bus/>", 1},
    {"all nodes disabled", "<M_Bus><Nodo Enable_Node=\"0\" Node_State=\"1\"><Variabile Enable=\"1\" Dim=\"3\"/></Nodo></M_Bus>", 1},
    {"node without Enable_Node counts", "<M_Bus><Nodo Ident_Num=\"1\"><Variabile Enable=\"1\" Dim=\"0\"/></Nodo></M_Bus>", 5},
    {"state and ident of a node without an enabled variable are not in the image",
     "<M_Bus><Nodo Node_State=\"1\" Ident_Num=\"1\"><Variabile Enable=\"0\" Dim=\"3\"/></Nodo><Nodo Ident_Num=\"1\"/></M_Bus>", 1},
    {"variable disabled or without Enable", "<M_Bus><Nodo><Variabile Enable=\"0\" Dim=\"3\"/><Variabile Dim=\"3\"/></Nodo></M_Bus>", 1},
    // Dim 0..6: 1, 2, 4, 8, 3, 6, 4 = 28
    {"widths", "<M_Bus><Nodo><Variabile Enable=\"1\" Dim=\"0\"/><Variabile Enable=\"1\" Dim=\"1\"/>"
               "<Variabile Enable=\"1\" Dim=\"2\"/><Variabile Enable=\"1\" Dim=\"3\"/><Variabile Enable=\"1\" Dim=\"4\"/>"
               "<Variabile Enable=\"1\" Dim=\"5\"/><Variabile Enable=\"1\" Dim=\"6\"/></Nodo></M_Bus>", 28},
    {"Dim 9 and -1 are 2 wide", "<M_Bus><Nodo><Variabile Enable=\"1\" Dim=\"9\"/><Variabile Enable=\"1\" Dim=\"-1\"/></Nodo></M_Bus>", 4},
    {"Dim 7 without Length, with scale", "<M_Bus><Nodo Ident_Num=\"1\" Node_State=\"2\"><Variabile Enable=\"1\" Dim=\"7\" Scale=\"1\"/></Nodo></M_Bus>", 5},
    {"Dim 7 without Length alone", "<M_Bus><Nodo Ident_Num=\"1\"><Variabile Enable=\"1\" Dim=\"7\"/></Nodo></M_Bus>", 4},
    {"list type 1: a time point in registers is 6", "<M_Bus><Nodo Var_List_Type=\"1\"><Variabile Enable=\"1\" Dim=\"0\" Type=\"20\" TP_Mod_Regs=\"1\"/></Nodo></M_Bus>", 6},
    {"list type 1: registers only for type 20 too", "<M_Bus><Nodo Var_List_Type=\"1\"><Variabile Enable=\"1\" Dim=\"3\" Type=\"1\" TP_Mod_Regs=\"1\"/></Nodo></M_Bus>", 8},
    {"force integer 32 is 4", "<M_Bus><Nodo><Variabile Enable=\"1\" Dim=\"3\" ForceInteger32=\"1\"/></Nodo></M_Bus>", 4},
    {"list type 0: registers only for type 20", "<M_Bus><Nodo><Variabile Enable=\"1\" Dim=\"3\" Type=\"1\" TP_Mod_Regs=\"1\"/></Nodo></M_Bus>", 8},
    {"no upper bound", "<M_Bus><Nodo><Variabile Enable=\"1\" Dim=\"7\" Length=\"2000\"/></Nodo></M_Bus>", 2000},
};

// Some rows show a rule by what they leave out. In "Dim 7 without Length, with scale" the ident
// adds 4, the variable itself 0 and its scale 1, which makes 5; the node state of 2 adds nothing,
// since only 1 switches that byte on. The minimum of 1 applies to the final sum, not to a single
// variable, so the same variable without scale leaves just the 4 of the ident.
TEST(MBusBytes, CountingRule)
{
    for (const BytesCase& c : kCases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        // Stops the test if a row's XML does not parse, because a count from such a document would
        // say nothing about the rule.
        ASSERT_TRUE(common::loadXmlText(c.xml, doc));
        EXPECT_EQ(settings::mbusBytesUsed(doc), c.bytes);
    }
}

TEST(MBusBytes, MissingFileIsOneAndBrokenFileAnError)
{
    QTemporaryDir dir;
    // Must run before the file below is created, as both calls use the same path.
    const auto missing = settings::Calcolate_Byte_Used_in_MBus_Configuration(dir.filePath("M_Bus.xml"));
    EXPECT_TRUE(missing.ok());
    EXPECT_EQ(missing.value, 1);
    QFile broken(dir.filePath("M_Bus.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Two elements are left open, so the parser has to refuse the text.
    broken.write("<M_Bus><Nodo>");
    // Closing writes out QFile's buffer; without it the function could read an empty file.
    broken.close();
    const auto bad = settings::Calcolate_Byte_Used_in_MBus_Configuration(broken.fileName());
    EXPECT_FALSE(bad.ok());
    // The message has to name the file, so that the user can tell which one is damaged.
    EXPECT_TRUE(bad.error.contains("M_Bus.xml"));
}

// Eight polls share one byte and a part of eight takes a whole one: 8 gives 1, 9 gives 2, and 25
// rounds up to 32 / 8 = 4. Zero polls need no byte.
TEST(PollCounts, StatusBytes)
{
    EXPECT_EQ(settings::statusBytes(0), 0);
    EXPECT_EQ(settings::statusBytes(1), 1);
    EXPECT_EQ(settings::statusBytes(8), 1);
    EXPECT_EQ(settings::statusBytes(9), 2);
    EXPECT_EQ(settings::statusBytes(25), 4);
}

// Blank text that lays out a group over lines is no poll; a file a conforming parser refuses is an error.
TEST(PollCounts, BlankGroupsHoldNoPollAndNotWellFormedFilesAreErrors)
{
    QTemporaryDir dir;
    products::ProjectFiles files;
    files.FileName_ModbusM_SetAccess = dir.filePath("ModbusM_SetAccess.xml");
    // Writes the text and counts it as product 4, which reads its Modbus polls from this file.
    // Truncate matters because the same file is written again for each text, and the tail of a
    // longer one must not remain. The file is closed before the count opens it by name.
    const auto count = [&](const QByteArray& text) {
        QFile f(files.FileName_ModbusM_SetAccess);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        return settings::Read_Number_Modbus_Polls(4, files);
    };
    const settings::CountResult blank = count("<EtherNetIP_to_Modbus>\n  <Modbus_Read>\n  </Modbus_Read>\n"
                                              "  <Modbus_Write>\n  </Modbus_Write>\n</EtherNetIP_to_Modbus>\n");
    EXPECT_TRUE(blank.ok()) << blank.error.toStdString();
    EXPECT_EQ(blank.value, 0);
    // Each damaged form comes with the fault text that the error must contain, so being refused
    // for another reason does not pass.
    for (const auto& form : testing_support::notWellFormed("<EtherNetIP_to_Modbus><Modbus_Read><row Slave_ID=\"1\"/>"
                                                           "</Modbus_Read></EtherNetIP_to_Modbus>")) {
        const settings::CountResult r = count(form.text);
        EXPECT_FALSE(r.ok()) << form.name;
        EXPECT_TRUE(r.error.contains(QLatin1String(form.fault))) << form.name << ": " << r.error.toStdString();
    }
}

// The paths name no existing files. Product 4 does read Modbus polls, as the test above shows, and
// for it a missing file means zero polls without an error.
TEST(PollCounts, OnlyTheirProducts)
{
    products::ProjectFiles files;
    files.FileName_ModbusM_SetAccess = "/nonexistent/ModbusM_SetAccess.xml";
    files.FileName_CAN_Rec_Frames = "/nonexistent/CAN_Rec_Frames.xml";
    EXPECT_EQ(settings::Read_Number_CAN_Polls(27, files).value, 0);
    EXPECT_EQ(settings::Read_Number_Modbus_Polls(18, files).value, 0);
    EXPECT_EQ(settings::Read_Number_Modbus_Polls(4, files).value, 0);
    EXPECT_TRUE(settings::Read_Number_Modbus_Polls(4, files).ok());
}

} // namespace
