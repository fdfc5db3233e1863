// The Modbus TCP master poll tables and the DMX channel defaults: file layout, budgets, checks.
#include "editors/dmx/dmx_default_values_table.h"
#include "editors/modbus/tcp_set_access_table.h"
#include "editors/table_file.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::modbus;
using editors_testing::Project;

// Puts a TCP poll editor on a project for one product, with both poll tables reachable by row and
// column. The project settings go to disk before the editor is created and shown, so whatever it
// derives from them, such as the byte budget, already reflects parGen. An empty parGen writes no
// settings file.
struct TcpPolls : Project {
    explicit TcpPolls(int productIndex = 11, const QByteArray& parGen = {}) : Project(productIndex)
    {
        if (!parGen.isEmpty()) write(state.files.FileName_ParGen, parGen);
        editor = std::make_unique<TcpSetAccessEditor>(state);
        editor->show();
    }
    TableModel& read() { return editor->table(kTcpReadTable); }
    TableModel& wr() { return editor->table(kTcpWriteTable); }
    // A read poll of one holding register that passes every check.
    void goodRead(int row)
    {
        // The 14 texts go into columns 1 to 14, with cells[c - 1] feeding column c, so their order
        // must follow the column order of the table. Column 0 is not written.
        const QStringList cells = {"192.168.1.125", "502", "1", "Holding Register", "0", "1", "100", "3", "0", "",
                                   "N", "N", "Byte", "m"};
        for (int c = 1; c <= cells.size(); ++c) read().setCell(row, c, cells[c - 1]);
    }
    void goodWrite(int row)
    {
        // Same as the read row plus two cells: the "N" after the poll time is OnChange, and the
        // "N" before the mnemonic is Force_F16. Every column after the poll time is therefore
        // shifted against the read table, so TR_ and TW_ column numbers must not be mixed.
        const QStringList cells = {"192.168.1.126", "502", "1", "Holding Register", "0", "1", "100", "N", "3", "0", "",
                                   "N", "N", "Byte", "N", "m"};
        for (int c = 1; c <= cells.size(); ++c) wr().setCell(row, c, cells[c - 1]);
    }
    QString path() const { return state.files.FileName_ModbusTCPM_SetAccess; }
    QString message(int slot, int row = 1) const
    {
        // The row number sits between two language strings. A message that also quotes a limit
        // gets it appended by the caller.
        return state.Lang_Strings[687] + QString::number(row) + state.Lang_Strings[slot];
    }
    std::unique_ptr<TcpSetAccessEditor> editor;
};

TEST(TcpSetAccess, TablesAndSavedFile)
{
    TcpPolls p(11);
    EXPECT_EQ(p.read().rows(), 480);
    EXPECT_EQ(p.read().columns(), 15);
    EXPECT_EQ(p.wr().columns(), 17);
    EXPECT_EQ(p.editor->NByte_IN(), 512);
    p.goodRead(1);
    // Gives the read row an address of its own, so the expected file shows which table each row
    // came from.
    p.read().setCell(1, TR_IP_Address, "10.0.0.1");
    p.goodWrite(1);
    // OK both checks the tables and writes the file that is read back next. Of the 480 read rows
    // only the filled one is saved. An empty Bit is still written as an attribute, while the
    // "Byte" cell has none in the file of product 11.
    ASSERT_TRUE(p.editor->ok()) << p.ui.texts().join("|").toStdString();
    EXPECT_EQ(Project::read(p.path()),
              QByteArray("<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>"
                         "<row IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
                         "Address=\"0\" NPoint=\"1\" PollTime=\"100\" MaxError=\"3\" Position=\"0\" Bit=\"\" "
                         "Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"m\"/></Modbus_Read><Modbus_Write>"
                         "<row IP_Address=\"192.168.1.126\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
                         "Address=\"0\" NPoint=\"1\" PollTime=\"100\" OnChange=\"N\" MaxError=\"3\" Position=\"0\" "
                         "Bit=\"\" Swap=\"N\" Swap_Word=\"N\" Force_F16=\"N\" Mnemonic=\"m\"/></Modbus_Write>"
                         "</PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.205-->"));
}

TEST(TcpSetAccess, CheckIpAddress)
{
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.125", false}, {"", true}, {"192.168.1", true}, {"192.168.1.256", true},
        {"1.2.3.4.5", true},      {"0.0.0.0", false}, {"a.b.c.d", true}, {"192.168.-1.1", true},
    };
    for (const auto& [text, invalid] : cases) EXPECT_EQ(Check_IP_Address(QString::fromLatin1(text)), invalid) << text;
}

// One change to a pair of good rows and its expected outcome. The column numbers in cells must
// come from the table that write selects. The slot is the index of the expected language string,
// and bound is the limit quoted at the end of the message.
struct CheckCase {
    const char* name;
    int product;
    QByteArray parGen;
    bool write;
    std::vector<std::pair<int, const char*>> cells;
    int slot;  // 0: passes
    const char* bound;
};

TEST(TcpSetAccess, Checks)
{
    // With a budget of 100 bytes, a read poll at position 98 fits one register of two bytes,
    // ending exactly at 100. Two registers would end at 102 and fail.
    const QByteArray nbOut100 = "<Par_Gen><MODBUS_TCP_MASTER_NB_OUT>100</MODBUS_TCP_MASTER_NB_OUT></Par_Gen>";
    const QByteArray map0 = "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>";
    // The limits differ by table and type: poll time 0 passes for a write but fails for a read,
    // and registers stop at 125 where written coils stop at 1968. The coil count cases also fill
    // in Bit, which the good row leaves empty. For product 19 a blank format fails when
    // SNMP_MapType is 0, but an empty one passes without that setting.
    const CheckCase cases[] = {
        {"good rows", 11, {}, false, {}, 0, ""},
        {"three parts", 11, {}, false, {{TR_IP_Address, "192.168.1"}}, 688, ""},
        {"write address", 11, {}, true, {{TW_IP_Address, "192.168.1.256"}}, 699, ""},
        {"port 65536", 11, {}, false, {{TR_Port, "65536"}}, 689, ""},
        {"port 0", 11, {}, false, {{TR_Port, "0"}}, 0, ""},
        {"write port 0", 11, {}, true, {{TW_Port, "0"}}, 0, ""},
        {"write port 65536", 11, {}, true, {{TW_Port, "65536"}}, 700, ""},
        {"port not a number", 11, {}, false, {{TR_Port, "x"}}, 689, ""},
        {"port 65535", 11, {}, false, {{TR_Port, "65535"}}, 0, ""},
        {"slave 256", 11, {}, false, {{TR_Slave_ID, "256"}}, 690, ""},
        {"1968 coils", 11, {}, true, {{TW_Type, "Coil Status"}, {TW_Bit, "0"}, {TW_NPoint, "1968"}}, 0, ""},
        {"1969 coils", 11, {}, true, {{TW_Type, "Coil Status"}, {TW_Bit, "0"}, {TW_NPoint, "1969"}}, 704, "1968"},
        {"126 registers", 11, {}, false, {{TR_NPoint, "126"}}, 693, "125"},
        {"write poll time 0", 11, {}, true, {{TW_PollTime, "0"}}, 0, ""},
        {"read poll time 0", 11, {}, false, {{TR_PollTime, "0"}}, 694, ""},
        {"beyond the budget", 11, nbOut100, false, {{TR_Position, "98"}, {TR_NPoint, "2"}}, 698, ""},
        {"within the budget", 11, nbOut100, false, {{TR_Position, "98"}, {TR_NPoint, "1"}}, 0, ""},
        {"coils without bit", 11, {}, false, {{TR_Type, "Coil Status"}}, 697, ""},
        {"format needed", 19, map0, false, {{TR_Format_SNMP, " "}}, 915, ""},
        {"format hidden", 19, {}, true, {{TW_Format_SNMP, ""}}, 0, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case keeps cells and recorded errors from carrying over. Both
        // tables get a good row first, so only the changed cells can cause a failure.
        TcpPolls p(c.product, c.parGen);
        p.goodRead(1);
        p.goodWrite(1);
        for (const auto& [column, text] : c.cells) (c.write ? p.wr() : p.read()).setCell(1, column, text);
        const bool passed = p.editor->ok();
        EXPECT_EQ(passed, c.slot == 0);
        if (c.slot) {
            // Comparing the whole list demands exactly one error. For 126 registers it is string
            // 687, "1", string 693 and then "125".
            EXPECT_EQ(p.ui.errors(), QStringList{p.message(c.slot) + c.bound});
        }
    }
}

// The DMX counterpart for product 22, using the general table editor with the DMX file
// description. Here too the settings must be on disk before the editor opens, because they decide
// the number of rows.
struct Dmx : Project {
    explicit Dmx(const QByteArray& parGen = {}) : Project(22)
    {
        if (!parGen.isEmpty()) write(state.files.FileName_ParGen, parGen);
        editor = std::make_unique<TableEditor>(dmx::dmxDefaultValuesFile(), state);
        editor->show();
    }
    TableModel& t() { return editor->table(0); }
    QString path() const { return state.files.FileName_DMX_Default_Values; }
    std::unique_ptr<TableEditor> editor;
};

// Takes the count as text so that cases can also supply something that is not a number.
QByteArray channels(const char* count)
{
    return QByteArray("<Par_Gen><PROFINET_NB_IN>") + count + "</PROFINET_NB_IN></Par_Gen>";
}

TEST(DmxDefaultValues, ChannelCountFromTheProject)
{
    // A missing or unreadable count gives 512 rows and a negative one gives none. 512 is only the
    // fallback, not a ceiling, as 600 shows.
    const std::pair<QByteArray, int> cases[] = {
        {{}, 512}, {channels("x"), 512}, {channels("3"), 3}, {channels("-5"), 0}, {channels("600"), 600},
        {channels("100000"), 65535}};  // as many as a grid can hold
    for (const auto& [parGen, rows] : cases) {
        Dmx d(parGen);
        EXPECT_EQ(d.t().rows(), rows) << parGen.toStdString();
        // Rows count from 1, so cell(rows, ...) is the last one, and with no rows there is no cell
        // to read. A fresh row starts with the value "0".
        if (rows) {
            EXPECT_EQ(d.t().cell(rows, dmx::D_Default_Value), "0");
        }
    }
}

TEST(DmxDefaultValues, NoChannelsSavesRootAndComment)
{
    Dmx d(channels("0"));
    ASSERT_TRUE(d.editor->ok());
    // Without rows the root is still written, as a self-closing element followed by the version
    // comment.
    EXPECT_EQ(Project::read(d.path()), QByteArray("<DMX_Default_Values/><!--SW_VERSION = 1.002-->"));
}

TEST(DmxDefaultValues, EveryRowCheckedAndSaved)
{
    Dmx d(channels("3"));
    // The fixture has already shown the editor once without this file, so it has to be shown again
    // to load these rows. The first row lacks a value and the third a mnemonic, to see what gets
    // filled in.
    d.write(d.path(), "<DMX_Default_Values><Row Mnemonic=\"a\"/><Row Default_Value=\"7\" Mnemonic=\"\"/>"
                      "<Row Default_Value=\"1\"/><Row Default_Value=\"2\"/></DMX_Default_Values>");
    d.editor->show();
    // The fourth row has no channel: it is left out without a word, and OK drops it without asking.
    EXPECT_TRUE(d.ui.texts().isEmpty()) << d.ui.texts().join('|').toStdString();
    // Hexadecimal is accepted and saved as typed. 0xFF equals 255, the highest value that passes,
    // while 256 in the next row fails.
    d.t().setCell(2, dmx::D_Default_Value, "0xFF");
    d.t().setCell(3, dmx::D_Default_Value, "256");
    EXPECT_FALSE(d.editor->ok());
    EXPECT_EQ(d.ui.errors(), QStringList{d.state.Lang_Strings[948] + "3" + d.state.Lang_Strings[949]});
    d.ui.clear();
    d.t().setCell(3, dmx::D_Default_Value, "");
    EXPECT_FALSE(d.editor->ok()) << "an empty cell ends nothing: it fails";
    d.t().setCell(3, dmx::D_Default_Value, "255");
    // Drops what the failed OK reported, so the check for silence below covers only the successful
    // one.
    d.ui.clear();
    ASSERT_TRUE(d.editor->ok());
    EXPECT_TRUE(d.ui.texts().isEmpty()) << d.ui.texts().join('|').toStdString();
    // The missing value of the first row is saved as "0" and the missing mnemonic of the third as
    // an empty attribute.
    EXPECT_EQ(Project::read(d.path()),
              QByteArray("<DMX_Default_Values><Row Default_Value=\"0\" Mnemonic=\"a\"/>"
                         "<Row Default_Value=\"0xFF\" Mnemonic=\"\"/><Row Default_Value=\"255\" Mnemonic=\"\"/>"
                         "</DMX_Default_Values><!--SW_VERSION = 1.002-->"));
}

} // namespace
