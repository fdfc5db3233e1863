// The SNMP object tables: layout by product and map type, object numbers, every check.
#include "editors/snmp/snmp_trap_table.h"

#include "editors/table_file.h"
#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::snmp;
using editors_testing::Project;

// Each test gets a project with the SNMP editor already shown, puts passing rows into the read and
// write tables, spoils one thing and calls check or ok. The default product 30 shows the
// conversion columns and the write tab, so each check can be reached. Expected messages are built
// from string slots, which keeps the tests independent of the wording.
struct Trap : Project {
    explicit Trap(int productIndex = 30, const QByteArray& parGen = {}) : Project(productIndex)
    {
        // Written before the editor exists, because the map type in this file decides which
        // columns are shown and therefore which cells are checked.
        if (!parGen.isEmpty()) write(state.files.FileName_ParGen, parGen);
        editor = std::make_unique<SnmpTrapEditor>(state);
        editor->show();
    }
    TableModel& read() { return editor->table(kReadTable); }
    TableModel& wr() { return editor->table(kWriteTable); }
    // A read object that passes every check.
    void goodRead(int row, const QString& description)
    {
        // The texts start at column 1 in column order. The description is a parameter since two
        // checked rows may not share one, in the same table or across both.
        const QStringList cells = {"Y", "Public", "Int", "N", "N", "Y", "1000", "0", "0", "16", description, "192.168.1.5", "None", "m"};
        for (int c = 1; c <= cells.size(); ++c) read().setCell(row, c, cells[c - 1]);
    }
    void goodWrite(int row, const QString& description)
    {
        // The length of 8 counts bytes here because the type is String, and the start bit is 0, as
        // a String requires.
        const QStringList cells = {"Y", "Private", "String", "4", "0", "8", description, "None", "m"};
        for (int c = 1; c <= cells.size(); ++c) wr().setCell(row, c, cells[c - 1]);
    }
    QString message(int errorRow, int slot) const
    {
        // Row messages share the prefix of slot 1060 and carry the row number between two strings.
        // The message for equal descriptions is used without prefix and row, so it must not go
        // through here.
        return state.Lang_Strings[1060] + QString::number(errorRow) + state.Lang_Strings[slot];
    }
    std::unique_ptr<SnmpTrapEditor> editor;
};

TEST(SnmpTrap, FreshTablesHold256EnabledRows)
{
    Trap p;
    ASSERT_EQ(p.read().rows(), 256);
    ASSERT_EQ(p.wr().rows(), 256);
    EXPECT_EQ(p.read().columns(), 15);
    EXPECT_EQ(p.wr().columns(), 10);
    EXPECT_EQ(p.read().cell(256, R_Enable), "Y");
    // The number column counts enabled rows, so it matches the row index just while each row above
    // is ticked.
    EXPECT_EQ(p.read().rowNumberText(256), "256");
}

TEST(SnmpTrap, InsertAndDeleteEmptyTheEnableCellToo)
{
    Trap p;
    p.goodRead(1, "a");
    p.goodRead(2, "b");
    p.goodRead(3, "c");
    p.read().setCell(2, R_Enable, "N");
    EXPECT_EQ(p.read().rowNumberText(1), "1");
    // A disabled row shows no number and is skipped in the count, which makes the third row number
    // 2.
    EXPECT_EQ(p.read().rowNumberText(2), "");
    EXPECT_EQ(p.read().rowNumberText(3), "2");
    p.editor->insertRow(kReadTable, 1);
    // Unlike the poll tables, an inserted row here starts with an empty Enable cell. It gets no
    // number and the numbers of the rows below stay as they were.
    for (int c = 1; c < p.read().columns(); ++c) EXPECT_EQ(p.read().cell(1, c), "") << c;
    EXPECT_EQ(p.read().rowNumberText(1), "");
    EXPECT_EQ(p.read().rowNumberText(2), "1");
    EXPECT_EQ(p.read().rowNumberText(4), "2");
    // Each delete asks once, so two answers are queued. The first delete removes the inserted row
    // and the second removes a, which brings the disabled b to row 1 and c to row 2 with number 1.
    p.ui.answers = {platform::Answer::Yes, platform::Answer::Yes};
    p.editor->deleteRow(kReadTable, 1);
    p.editor->deleteRow(kReadTable, 1);
    EXPECT_EQ(p.read().cell(1, R_Description), "b");
    EXPECT_EQ(p.read().cell(256, R_Enable), "") << "the last row is emptied";
    EXPECT_EQ(p.read().rowNumberText(1), "");
    EXPECT_EQ(p.read().rowNumberText(2), "1");
}

struct CheckCase {
    const char* what;
    int table;
    int column;
    const char* text;
    // The string that follows the row number in the message. It also tells apart checks on the
    // same column, such as the two limits of NumBits.
    int slot;
};

// Each entry spoils one cell of a good row. NumBits is measured by type: the Int of the read row
// may have 64 bits, and the String of the write row stops short of 17 bytes.
const CheckCase kChecks[] = {
    {"community with a blank", kReadTable, R_Community_Name, "Pub lic", 1076},
    {"no type", kReadTable, R_Type, " ", 1061},
    {"timer of 0 ms", kReadTable, R_Time, "0", 1062},
    {"no position", kReadTable, R_Position, "", 1063},
    {"no start bit", kReadTable, R_Bit, "", 1064},
    {"64 bits pass, 65 do not", kReadTable, R_NumBits, "65", 1066},
    {"description with a capital first", kReadTable, R_Description, "Temp", 1077},
    {"no address", kReadTable, R_IP_Address, "", 1068},
    {"bad address", kReadTable, R_IP_Address, "192.168.1.256", 1068},
    {"conversion shown and empty", kReadTable, R_Conversion, "", 1085},
    {"write community", kWriteTable, W_Community_Name, "a-b", 1078},
    {"write type", kWriteTable, W_Type, "", 1069},
    {"write position", kWriteTable, W_Position, "", 1070},
    {"write start bit", kWriteTable, W_Bit, "", 1071},
    {"write string of 17 bytes", kWriteTable, W_NumBits, "17", 1074},
    {"write description with a digit first", kWriteTable, W_Description, "1a", 1079},
    {"write conversion", kWriteTable, W_Conversion, " ", 1086},
};

TEST(SnmpTrap, EachCheckHasItsMessage)
{
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.what);
        // The editor is new for each case, so a spoiled cell cannot hide the next failure. The
        // other table keeps its good row, which ties the result to the one cell.
        Trap p(30);
        p.goodRead(1, "temp");
        p.goodWrite(1, "setp");
        p.editor->table(c.table).setCell(1, c.column, QString::fromUtf8(c.text));
        const auto failure = p.editor->check();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->table, c.table);
        EXPECT_EQ(failure->column, c.column);
        EXPECT_EQ(failure->message, p.message(1, c.slot));
    }
}

TEST(SnmpTrap, StringStartsAtBitZeroAndIntCountsBits)
{
    Trap p(30);
    p.goodRead(1, "temp");
    p.read().setCell(1, R_Type, "String");
    p.read().setCell(1, R_Bit, "3");
    p.read().setCell(1, R_NumBits, "4");
    // A result from check means a failure, and an empty one means that the tables pass.
    ASSERT_TRUE(p.editor->check());
    EXPECT_EQ(p.editor->failure()->message, p.message(1, 1065));
    // The same start bit 3 is accepted once the type is Int. Then 64 passes although the bits
    // start at 3, so the limit applies to the length by itself.
    p.read().setCell(1, R_Type, "Int");
    p.read().setCell(1, R_NumBits, "64");
    EXPECT_FALSE(p.editor->check());
    p.read().setCell(1, R_NumBits, "65");
    ASSERT_TRUE(p.editor->check());
    EXPECT_EQ(p.editor->failure()->message, p.message(1, 1066));
}

TEST(SnmpTrap, DisabledRowsAreNotChecked)
{
    Trap p(30);
    p.goodRead(1, "temp");
    p.goodRead(2, "x");
    p.read().setCell(1, R_On_Timer, "N");
    p.read().setCell(1, R_Time, "");  // no timer: no time needed
    p.read().setCell(2, R_Enable, "N");
    p.read().setCell(2, R_Type, "");
    EXPECT_FALSE(p.editor->check());
    // The Enable cell is compared upper-cased: a hand-written "y" row is checked, and its description counts.
    p.read().setCell(2, R_Enable, "y");
    ASSERT_TRUE(p.editor->check());
    EXPECT_EQ(p.editor->failure()->message, p.message(2, 1061));
    p.read().setCell(2, R_Type, "Int");
    p.read().setCell(2, R_Description, "temp");
    ASSERT_TRUE(p.editor->check());
    // With the type filled in, the next fault is the description shared with row 1. It went
    // unnoticed while row 2 was disabled.
    EXPECT_EQ(p.editor->failure()->message, p.state.Lang_Strings[1080]);
}

TEST(SnmpTrap, DescriptionsDifferAcrossBothTables)
{
    Trap p(30);
    p.goodRead(1, "temp");
    p.goodWrite(1, "temp");
    ASSERT_TRUE(p.editor->check());
    // A clash concerns two rows, perhaps in different tables, so it is reported with table -1.
    // Code that jumps to the failing cell must test for that before using it as an index.
    EXPECT_EQ(p.editor->failure()->table, -1);
    EXPECT_EQ(p.ui.errors().last(), p.state.Lang_Strings[1080]);
    p.wr().setCell(1, W_Description, "setp");
    EXPECT_FALSE(p.editor->check());
    // Rows 2 and 3 both have an empty description, and the result is the clash message rather than
    // the one about how a description must begin.
    p.goodRead(2, "");
    p.goodRead(3, "");
    ASSERT_TRUE(p.editor->check()) << "two empty descriptions clash";
    EXPECT_EQ(p.editor->failure()->message, p.state.Lang_Strings[1080]);
}

struct LayoutCase {
    int product;
    const char* parGen;  // nullptr: no ParGen.xml
    bool onCommand;
    bool conversion;
    bool writeTab;
};

// An absent or unreadable file counts as map type 1, but a readable file without a numeric key
// counts as 0. Product 18 therefore shows the conversion with no file and hides it with an empty
// root. Products 20 and 21 show that without a file the result still depends on the product.
const LayoutCase kLayoutCases[] = {
    {18, nullptr, false, true, true},  // no file: map type 1
    {18, "<Parametri_Generali/>", false, false, true},  // no key: map type 0
    {18, "<Parametri_Generali><SNMP_MapType>1</SNMP_MapType></Parametri_Generali>", false, true, true},
    {17, "<Parametri_Generali><SNMP_MapType>x</SNMP_MapType></Parametri_Generali>", true, false, true},
    {19, "<Parametri_Generali", false, true, true},  // unreadable: map type 1
    {20, nullptr, false, false, true},
    {21, nullptr, false, true, false},
    {1018, nullptr, false, true, true},
    {15, nullptr, true, false, true},
    {37, nullptr, true, false, true},
};

TEST(SnmpTrap, LayoutByProductAndMapType)
{
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(std::to_string(c.product) + (c.parGen ? c.parGen : " without ParGen.xml"));
        // A null text becomes an empty array, for which the fixture writes no file at all.
        Trap p(c.product, c.parGen ? QByteArray(c.parGen) : QByteArray());
        EXPECT_EQ(p.editor->layout().onCommand, c.onCommand);
        EXPECT_EQ(p.editor->layout().conversion, c.conversion);
        EXPECT_EQ(p.editor->layout().writeTab, c.writeTab);
        EXPECT_EQ(p.read().isHidden(R_On_Command), !c.onCommand);
        EXPECT_EQ(p.read().isHidden(R_Conversion), !c.conversion);
        EXPECT_EQ(p.wr().isHidden(W_Conversion), !c.conversion);
    }
}

TEST(SnmpTrap, HiddenConversionIsNotRequired)
{
    Trap p(18, "<Parametri_Generali/>");
    p.goodRead(1, "temp");
    p.read().setCell(1, R_Conversion, "");
    EXPECT_FALSE(p.editor->check());

    // Without a parameter file product 18 falls back to map type 1, the conversion column is
    // shown, and the same empty cell is now refused.
    Trap q(18);
    q.goodRead(1, "temp");
    q.read().setCell(1, R_Conversion, "");
    ASSERT_TRUE(q.editor->check());
    EXPECT_EQ(q.editor->failure()->message, q.message(1, 1085));
}

TEST(SnmpTrap, MissingAttributesTakeTheirDefaults)
{
    Trap p(30);
    // Community_Name is the one attribute given. Type has an empty text as its default, so the
    // load is complete even though check would refuse this row.
    p.write(p.state.files.FileName_SNMP_Trap, "<SNMP_Trap><SNMP_Trap_Read><row Community_Name=\"Public\"/></SNMP_Trap_Read></SNMP_Trap>");
    p.editor->show();
    ASSERT_TRUE(p.editor->lastLoad().complete);
    EXPECT_EQ(p.read().cell(1, R_Enable), "Y");
    EXPECT_EQ(p.read().cell(1, R_On_Change), "N");
    EXPECT_EQ(p.read().cell(1, R_Conversion), "None");
    EXPECT_EQ(p.read().cell(1, R_Type), "");
    EXPECT_EQ(usedRows(p.wr()), 0) << "a missing group is an empty one";
}

TEST(SnmpTrap, Product21KeepsTheWriteGroupEmpty)
{
    Trap p(21);
    p.write(p.state.files.FileName_SNMP_Trap,
            "<SNMP_Trap><SNMP_Trap_Read/><SNMP_Trap_Write><row Community_Name=\"Public\"/></SNMP_Trap_Write></SNMP_Trap>");
    p.editor->show();
    EXPECT_EQ(usedRows(p.wr()), 0);
    p.goodRead(1, "temp");
    // The description repeats that of the read row on purpose: if the hidden write grid were
    // checked, ok would fail with the clash message.
    p.goodWrite(1, "temp");  // typed into the hidden grid: neither checked nor saved
    ASSERT_TRUE(p.editor->ok()) << p.ui.texts().join("|").toStdString();
    EXPECT_TRUE(Project::read(p.state.files.FileName_SNMP_Trap).contains("<SNMP_Trap_Write/>"));
}

} // namespace

namespace {
TEST(SnmpTrap, TypedTextStopsAt15AndHeadersHaveHints)
{
    Trap p(30);
    // Typed text goes through setData with a row index from 0, while cell counts rows from 1. The
    // 17 letters are cut to the first 15.
    p.read().setData(p.read().index(0, R_Community_Name), QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(p.read().cell(1, R_Community_Name), "abcdefghijklmno");
    p.wr().setData(p.wr().index(0, W_Description), QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(p.wr().cell(1, W_Description), "abcdefghijklmno");
    // A character of two units that does not fit whole is left out, never cut in half.
    p.read().setData(p.read().index(0, R_Description), QStringLiteral("abcdefghijklmn\U0001F600xyz"));
    // Fourteen letters and a character of two units would make 16, one over the limit. The text
    // ends before that character, and the x behind it is not pulled forward into the free place.
    EXPECT_EQ(p.read().cell(1, R_Description), "abcdefghijklmn");
    EXPECT_TRUE(p.read().data(p.read().index(0, R_Community_Name), TableModel::TypedRole).toBool());
    EXPECT_EQ(p.read().headerData(R_Conversion, Qt::Horizontal, Qt::ToolTipRole).toString(), p.state.Lang_Strings[1083]);
    EXPECT_EQ(p.wr().headerData(W_Mnemonic, Qt::Horizontal, Qt::ToolTipRole).toString(), p.state.Lang_Strings[1059]);
    EXPECT_FALSE(p.read().headerData(R_N, Qt::Horizontal, Qt::ToolTipRole).isValid());
}
} // namespace
