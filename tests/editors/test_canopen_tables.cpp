// The CANopen editors: files, budgets and every check that has a message of its own.
#include "editors/canopen/canopen_tables.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::canopen;
using editors_testing::Project;

// Picks both the editor that Opened builds and the valid row that goodRow returns. The restart
// list has no value here because its test builds a RestartEditor itself.
enum class Which { Server, Client, Pdo, Guard };

// A project with one editor already shown on it. ParGen has to be on disk before show(), because
// show() is what reads the byte budgets from it. A test that writes the editor's own file after
// construction must therefore call show() again to load it.
struct Opened : Project {
    Opened(Which which, const QByteArray& parGen = {}, int product = 8) : Project(product)
    {
        // An empty parGen writes no file at all, which leaves both budgets at their default of
        // 1440.
        if (!parGen.isEmpty()) write(state.files.FileName_ParGen, parGen);
        switch (which) {
        case Which::Server: editor = sdoServerEditor(state); break;
        case Which::Client: editor = sdoClientEditor(state); break;
        case Which::Pdo: editor = pdoEditor(state); break;
        case Which::Guard: editor = std::make_unique<TableEditor>(nodeGuardFile(), state); break;
        }
        editor->show();
    }
    // Fills a row from column 1 on, so cells[0] lands in column 1 and column 0 is left alone. A
    // list of 8 cells fills columns 1 to 8 of the 9-column server grid. Rows count from 1 as well.
    void fill(int t, int row, const QStringList& cells)
    {
        for (int c = 1; c <= cells.size(); ++c) editor->table(t).setCell(row, c, cells[c - 1]);
    }
    // One box with "Error row <row>" + the message of `slot` (+ the bound).
    void expectError(int row, int slot, const QString& bound = {})
    {
        // ok() runs here, so a caller must not have run a failing ok() before: the next check
        // wants exactly one error box since the project was made.
        EXPECT_FALSE(editor->ok());
        ASSERT_EQ(ui.errors().size(), 1);
        // The row prefix comes from table 0 even when the fault lies in table 1. For
        // server_write_budget the pieces join to "Error row 1!! [SDO in Write] Address Byte1 must
        // be between 0 and 7", where the closing 7 is the bound.
        EXPECT_EQ(ui.errors()[0], state.Lang_Strings[editor->desc().tables[0].errorRowSlot] + QString::number(row) +
                                      state.Lang_Strings[slot] + bound);
    }
    // Being a member of the derived struct, the editor is destroyed before the Project base that
    // owns the state it was built on.
    std::unique_ptr<TableEditor> editor;
};

// The good rows must pass ok() as they stand, since each case changes one cell of them. The size
// here is 1 byte, so the first address is filled and the other three may stay empty.
const QStringList kServerRow = {"0x2000", "0", "1", "0", "", "", "", "m"};
const QStringList kClientRead = {"1", "0x1000", "0", "1", "100", "0", "", "", "", ""};
// One cell longer than the read row, which is why the first address has a column constant for each
// table, kClientReadB1 and kClientWriteB1. The poll time is 0 here, which the write table accepts
// and the read table refuses.
const QStringList kClientWrite = {"1", "0x1000", "0", "1", "0", "", "0", "", "", "", ""};
const QStringList kReceive = {"0x181", "N", "1", "0", "", "", "", "", "", "", "", "0", ""};
// Sixteen cells for columns 1 to 16: COB-ID, ADD_ID, dimension, eight addresses, send time, on
// change, sync, NumSync and mnemonic, in the order the file saves them.
const QStringList kTransmit = {"0x201", "N", "1", "0", "", "", "", "", "", "", "", "0", "N", "N", "", ""};
const QStringList kGuard = {"1", "100", "3", ""};

// The two sizes differ on purpose: address 12 fits in 16 bytes but not in 8, so a budget taken
// from the wrong side changes the result of a case.
const QByteArray kBudgets16And8 = "<Par_Gen><PROFINET_NB_IN>16</PROFINET_NB_IN><PROFINET_NB_OUT>8</PROFINET_NB_OUT></Par_Gen>";

// One edit to a valid row and what ok() must make of it. The bound is the highest address allowed,
// as text, and stays empty for messages that don't end in one.
struct CheckCase {
    const char* name;
    Which which;
    int table;
    int column;
    const char* text;
    int slot;  // 0: passes
    const char* bound = "";
    QByteArray parGen = {};
};

// Returns references to the constants above, so nothing is copied. Guard leaves the switch and
// reaches the last return, which also gives the function a value on every path.
const QStringList& goodRow(Which w, int table)
{
    switch (w) {
    case Which::Server: return kServerRow;
    case Which::Client: return table == 0 ? kClientRead : kClientWrite;
    case Which::Pdo: return table == 0 ? kReceive : kTransmit;
    case Which::Guard: break;
    }
    return kGuard;
}

class CanopenCheck : public ::testing::TestWithParam<CheckCase> {};

// Starts from a row that passes and overwrites a single cell, so a message can be put down to that
// cell or to one that depends on it. With a dimension of 2, for example, the fault reported is the
// empty second address.
TEST_P(CanopenCheck, Field)
{
    const CheckCase& c = GetParam();
    Opened o(c.which, c.parGen);
    o.fill(c.table, 1, goodRow(c.which, c.table));
    o.editor->table(c.table).setCell(1, c.column, QString::fromLatin1(c.text));
    if (c.slot == 0) {
        // On failure the texts of the boxes are printed, as they say which check refused the row.
        EXPECT_TRUE(o.editor->ok()) << o.ui.texts().join("|").toStdString();
        return;
    }
    o.expectError(1, c.slot, QString::fromLatin1(c.bound));
}

// Both columns are counted from the end of the eight addresses. With COB-ID, ADD_ID and dimension
// in columns 1 to 3 and the addresses in 4 to 11, kPdoAfterAddresses is 12, sync is 14 and NumSync
// is 15.
const int NumSyncColumn = kPdoAfterAddresses + 3;
const int SyncColumn = kPdoAfterAddresses + 2;

// Limits are tested on both sides where that matters. Addresses start at 0, so a budget of 1440
// allows 1439 and refuses 1440. With budgets of 16 and 8, address 12 passes in server reads and
// client writes but fails in server writes and client reads, where the bound is 7. The case name
// becomes part of the test name, so it must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanopenCheck,
    ::testing::Values(
        CheckCase{"server_pdo_object", Which::Server, 0, SV_Index, "0x7000", 530},
        CheckCase{"server_pdo_object_last", Which::Server, 1, SV_Index, "0x706D", 538},
        CheckCase{"server_after_receive_objects", Which::Server, 0, SV_Index, "0x701E", 0},
        CheckCase{"server_between_objects", Which::Server, 0, SV_Index, "0x704F", 0},
        CheckCase{"server_decimal_index", Which::Server, 0, SV_Index, "8192", 0},
        CheckCase{"server_index_low", Which::Server, 0, SV_Index, "0x1FFF", 529},
        CheckCase{"server_index_high", Which::Server, 1, SV_Index, "0x8000", 537},
        CheckCase{"server_subindex", Which::Server, 0, SV_SubIndex, "256", 531},
        CheckCase{"server_nbyte_3", Which::Server, 0, SV_NByte, "3", 532},
        CheckCase{"server_nbyte_3_write", Which::Server, 1, SV_NByte, "3", 540},
        CheckCase{"server_default_budget_last", Which::Server, 0, SV_B1, "1439", 0},
        CheckCase{"server_default_budget", Which::Server, 0, SV_B1, "1440", 533, "1439"},
        CheckCase{"server_read_in_budget", Which::Server, 0, SV_B1, "12", 0, "", kBudgets16And8},
        CheckCase{"server_write_budget", Which::Server, 1, SV_B1, "12", 541, "7", kBudgets16And8},
        CheckCase{"server_nbyte_2_needs_b2", Which::Server, 0, SV_NByte, "2", 534, "1439"},
        CheckCase{"client_read_budget", Which::Client, 0, kClientReadB1, "12", 488, "7", kBudgets16And8},
        CheckCase{"client_write_in_budget", Which::Client, 1, kClientWriteB1, "12", 0, "", kBudgets16And8},
        CheckCase{"client_read_poll_0", Which::Client, 0, CL_Poll_Time, "0", 487},
        CheckCase{"client_write_poll_0", Which::Client, 1, CL_Poll_Time, "0", 0},
        CheckCase{"client_device_0", Which::Client, 0, CL_Device_ID, "0", 483},
        CheckCase{"client_device_128", Which::Client, 1, CL_Device_ID, "128", 492},
        CheckCase{"client_index_low", Which::Client, 0, CL_Index, "0x0FFF", 484},
        CheckCase{"client_index_high", Which::Client, 1, CL_Index, "0x10000", 493},
        CheckCase{"pdo_cob_last", Which::Pdo, 0, PD_COB_ID, "0x7FF", 0},
        CheckCase{"pdo_cob_high", Which::Pdo, 0, PD_COB_ID, "0x800", 428},
        CheckCase{"pdo_cob_high_transmit", Which::Pdo, 1, PD_COB_ID, "0x800", 439},
        CheckCase{"pdo_dimension", Which::Pdo, 0, PD_Dimension, "9", 429},
        CheckCase{"pdo_dimension_2_needs_b2", Which::Pdo, 1, PD_Dimension, "2", 442, "1439"},
        CheckCase{"pdo_timeout", Which::Pdo, 0, kPdoAfterAddresses, "100000001", 438},
        CheckCase{"pdo_send_time", Which::Pdo, 1, kPdoAfterAddresses, "100000001", 449},
        CheckCase{"pdo_numsync_without_sync", Which::Pdo, 1, NumSyncColumn, "200", 0},
        CheckCase{"guard_device_0", Which::Guard, 0, NG_NodeID, "0", 1712},
        CheckCase{"guard_device_128", Which::Guard, 0, NG_NodeID, "128", 1712},
        CheckCase{"guard_time_0", Which::Guard, 0, NG_GuardTime, "0", 1713},
        CheckCase{"guard_time_65536", Which::Guard, 0, NG_GuardTime, "65536", 1713},
        CheckCase{"guard_factor_256", Which::Guard, 0, NG_LifeTimeFactor, "256", 1714}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of pdo_numsync_without_sync: the same 200 passes there because the sync cell
// stays "N", and is refused here once that cell is "Y".
TEST(CanopenTables, NumSyncIsCheckedWhenSyncIsTicked)
{
    Opened o(Which::Pdo);
    o.fill(1, 1, kTransmit);
    o.editor->table(1).setCell(1, SyncColumn, "Y");
    o.editor->table(1).setCell(1, NumSyncColumn, "200");
    o.expectError(1, 2005);
}

// Both tables hold a fault, and expectError accepts a single box, so the check has to stop at the
// first one. Row 2 of the read table wins over row 1 of the write table: tables are checked in
// order, whatever the row numbers.
TEST(CanopenTables, ReadTableFailsBeforeTheWriteTable)
{
    Opened o(Which::Server);
    o.fill(0, 1, kServerRow);
    o.fill(0, 2, kServerRow);
    o.editor->table(0).setCell(2, SV_SubIndex, "300");
    o.fill(1, 1, kServerRow);
    o.editor->table(1).setCell(1, SV_Index, "1");
    o.expectError(2, 531);
}

// The server takes the ParGen sizes as named, while the PDO editor swaps them: 16 in and 8 out
// become 8 in and 16 out. Each Opened is a project of its own, so the files don't mix.
TEST(CanopenTables, BudgetsPerFile)
{
    Opened server(Which::Server, kBudgets16And8);
    EXPECT_EQ(server.editor->env.var(kNByteIn), 16);
    EXPECT_EQ(server.editor->env.var(kNByteOut), 8);
    Opened pdo(Which::Pdo, kBudgets16And8);
    EXPECT_EQ(pdo.editor->env.var(kNByteIn), 8);  // crosswise
    EXPECT_EQ(pdo.editor->env.var(kNByteOut), 16);
    Opened none(Which::Client);
    EXPECT_EQ(none.editor->env.var(kNByteIn), 1440);
    EXPECT_EQ(none.editor->env.var(kNByteOut), 1440);
}

TEST(CanopenTables, PdoFileWithoutNewColumnsLoadsAndSavesThem)
{
    Opened o(Which::Pdo, {}, 33);
    // The row lacks ADD_ID, EnableSync and NumSync. The constructor has already shown the editor
    // without this file, hence the second show() below.
    o.write(o.state.files.FileName_PDO_CANopen,
            "<EtherNetIP_to_SDO_CANopen><Receive_PDO/><Transmit_PDO>"
            "<row COB-ID=\"0x181\" Dimension=\"1\" Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\" Address_B4=\"\""
            " Address_B5=\"\" Address_B6=\"\" Address_B7=\"\" Address_B8=\"\" Send_Time=\"10\" On_Change=\"N\" Mnemonic=\"t\"/>"
            "</Transmit_PDO></EtherNetIP_to_SDO_CANopen>");
    o.editor->show();
    // A missing flag is loaded as "N" rather than as an empty cell, so the row passes ok() without
    // any edit.
    EXPECT_EQ(o.editor->table(1).cell(1, PD_ADD_ID), "N");
    EXPECT_EQ(o.editor->table(1).cell(1, SyncColumn), "N");
    ASSERT_TRUE(o.editor->ok()) << o.ui.texts().join("|").toStdString();
    // The comparison is byte for byte: the added attributes take their column's place in the row,
    // NumSync is saved empty, and the version comment follows the root.
    EXPECT_EQ(Project::read(o.state.files.FileName_PDO_CANopen),
              QByteArray("<EtherNetIP_to_SDO_CANopen><Receive_PDO/><Transmit_PDO>"
                         "<row COB-ID=\"0x181\" ADD_ID=\"N\" Dimension=\"1\" Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\""
                         " Address_B4=\"\" Address_B5=\"\" Address_B6=\"\" Address_B7=\"\" Address_B8=\"\" Send_Time=\"10\""
                         " On_Change=\"N\" EnableSync=\"N\" NumSync=\"\" Mnemonic=\"t\"/>"
                         "</Transmit_PDO></EtherNetIP_to_SDO_CANopen><!--SW_VERSION = 1.002-->"));
}

TEST(CanopenTables, FileWithoutAGroupOpensThatTableEmpty)
{
    Opened o(Which::Server);
    // There is no SDO_Read element. Its table must open with no used rows while SDO_Write still
    // goes to table 1, so the groups are matched by name and not by position.
    o.write(o.state.files.FileName_SDO_Server_CANopen,
            "<EtherNetIP_to_SDO_CANopen><SDO_Write><row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\" Address_B1=\"0\""
            " Address_B2=\"\" Address_B3=\"\" Address_B4=\"\" Mnemonic=\"\"/></SDO_Write></EtherNetIP_to_SDO_CANopen>");
    o.editor->show();
    EXPECT_EQ(usedRows(o.editor->table(0)), 0);
    EXPECT_EQ(o.editor->table(1).cell(1, SV_SubIndex), "1");
    ASSERT_TRUE(o.editor->ok());
    // The absent group is written back as an empty element, so a saved file has both groups.
    EXPECT_EQ(Project::read(o.state.files.FileName_SDO_Server_CANopen),
              QByteArray("<EtherNetIP_to_SDO_CANopen><SDO_Read/><SDO_Write><row Index=\"0x2000\" SubIndex=\"1\" NByte=\"1\""
                         " Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\" Address_B4=\"\" Mnemonic=\"\"/></SDO_Write>"
                         "</EtherNetIP_to_SDO_CANopen><!--SW_VERSION = 1.512-->"));
}

TEST(CanopenTables, GridSizes)
{
    // Each entry is file, table, rows, columns. The columns include column 0, so the server's 9
    // are the 8 that fill() writes plus that one; the rows are those numbered from 1.
    const std::tuple<const FileSpec*, int, int, int> cases[] = {
        {&sdoServerFile(), 0, 500, 9},  {&sdoServerFile(), 1, 500, 9}, {&sdoClientFile(), 0, 256, 11},
        {&sdoClientFile(), 1, 256, 12}, {&pdoFile(), 0, 30, 14},       {&pdoFile(), 1, 30, 17},
        {&restartFile(), 0, 127, 3},    {&nodeGuardFile(), 0, 32, 5}};
    for (const auto& [file, t, rows, columns] : cases) {
        Project p(24);
        TableEditor e(*file, p.state);
        e.show();
        EXPECT_EQ(e.table(t).rows(), rows) << file->schema->root << t;
        EXPECT_EQ(e.table(t).columns(), columns) << file->schema->root << t;
    }
}

TEST(CanopenTables, RestartListWritesEveryRow)
{
    Project p(24);
    // Three rows, each with a different flag: "Y", none at all, and an empty one. The second
    // element is named x and is still read as row 2, so the children count by position.
    p.write(p.state.files.FileName_ReStart_CANopen,
            "<Enable_ReStart_CANopen><row Enable_ReStart=\"Y\" Mnemonic=\"a\"/><x Mnemonic=\"b\"/>"
            "<row Enable_ReStart=\"\"/></Enable_ReStart_CANopen>");
    RestartEditor e(p.state);
    e.show();
    EXPECT_EQ(e.table(0).cell(1, RS_Enable), "Y");
    EXPECT_EQ(e.table(0).cell(2, RS_Enable), "N");
    EXPECT_EQ(e.table(0).cell(2, RS_Mnemonic), "b");
    // Rows past the end of the file get "N" like a missing flag, whereas an empty flag that is in
    // the file stays empty.
    EXPECT_EQ(e.table(0).cell(127, RS_Enable), "N");
    EXPECT_EQ(e.table(0).cell(3, RS_Enable), "");
    ASSERT_TRUE(e.ok());  // an empty flag does not end the list
    EXPECT_EQ(Project::read(p.state.files.FileName_ReStart_CANopen).count("<row "), 127);
    // Sets the flags to "Y", after which row 3 alone goes back to "N", so that the second save
    // shows both values side by side.
    e.selectAll(true);
    e.table(0).setCell(3, RS_Enable, "N");
    ASSERT_TRUE(e.ok());
    const QByteArray file = Project::read(p.state.files.FileName_ReStart_CANopen);
    // Still 127 after a second save: the file is replaced, not added to.
    EXPECT_EQ(file.count("<row "), 127);
    EXPECT_TRUE(file.startsWith("<Enable_ReStart_CANopen><row Enable_ReStart=\"Y\" Mnemonic=\"a\"/>"
                                "<row Enable_ReStart=\"Y\" Mnemonic=\"b\"/><row Enable_ReStart=\"N\" Mnemonic=\"\"/>"));
    EXPECT_TRUE(file.endsWith("</Enable_ReStart_CANopen><!--SW_VERSION = 1.512-->"));
    // Clearing writes "N" into the flags and leaves the mnemonics as they were.
    e.selectAll(false);
    EXPECT_EQ(e.table(0).cell(1, RS_Enable), "N");
    EXPECT_EQ(e.table(0).cell(1, RS_Mnemonic), "a");
}

// show() reads the budgets before the editor's own file. The server file here is well-formed and
// holds a row, so an empty table afterwards proves that it was not reached.
TEST(CanopenTables, BrokenParGenStopsTheShowBeforeTheFile)
{
    Project p(8);
    p.write(p.state.files.FileName_ParGen, "<Par_Gen><PROFINET_NB_IN>1");
    p.write(p.state.files.FileName_SDO_Server_CANopen, "<EtherNetIP_to_SDO_CANopen><SDO_Read><row Index=\"1\" SubIndex=\"1\""
                                                        " NByte=\"1\" Address_B1=\"0\" Address_B2=\"\" Address_B3=\"\""
                                                        " Address_B4=\"\" Mnemonic=\"\"/></SDO_Read></EtherNetIP_to_SDO_CANopen>");
    const auto e = sdoServerEditor(p.state);
    // The exception leaves show(), so whoever calls it has to handle it. The grid keeps its 500
    // empty rows, which means a later ok() would have an empty table to save.
    EXPECT_THROW(e->show(), std::runtime_error);
    EXPECT_EQ(usedRows(e->table(0)), 0);
    EXPECT_EQ(e->table(0).rows(), 500);
}

// A missing attribute is no load error in this table: the cell is left empty and the fault comes
// up at ok(), as the same message that a guard time of 0 gets.
TEST(CanopenTables, GuardRowWithoutGuardTimeLoadsEmptyAndFails)
{
    Opened o(Which::Guard);
    o.write(o.state.files.FileName_NodeGuard, "<Node_Guarding><row NodeID=\"5\" LifeTimeFactor=\"2\"/></Node_Guarding>");
    o.editor->show();
    // No box may have been shown by now, as expectError below counts the errors since the project
    // was made.
    EXPECT_TRUE(o.ui.errors().isEmpty());
    EXPECT_EQ(o.editor->table(0).cell(1, NG_GuardTime), "");
    o.expectError(1, 1713);
}

} // namespace
