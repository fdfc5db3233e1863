// The Modbus master poll tables: file layout, byte budgets, Format SNMP by product, every check.
#include "editors/modbus/set_access_table.h"

#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::modbus;
using editors_testing::Project;

// Each test starts from a temporary project of one product with the editor already shown, fills
// rows known to pass, changes a few cells, then calls ok and looks at the boxes raised and the
// file written. An empty parGen writes no parameter file, which is a different case from a file
// without keys: for product 18 the first gives map type 1 and the second gives 0.
struct Polls : Project {
    explicit Polls(int productIndex = 3004, const QByteArray& parGen = {}) : Project(productIndex)
    {
        // The parameter file has to be on disk before the editor is built and shown, because byte
        // budgets, position lists and the Format SNMP columns are derived from it. Written later,
        // it would have no effect until another show.
        if (!parGen.isEmpty()) write(state.files.FileName_ParGen, parGen);
        editor = std::make_unique<SetAccessEditor>(state);
        editor->show();
    }
    TableModel& read() { return editor->table(kReadTable); }
    TableModel& wr() { return editor->table(kWriteTable); }
    // A read poll of one holding register that passes every check.
    void goodRead(int row)
    {
        // The texts follow the column order from column 1, as column 0 holds the row number, so a
        // new column needs a text at the same place here. Bit can stay empty because a register
        // poll is not asked for a start bit; a test that turns the type into Coil Status must set
        // Bit as well.
        const QStringList cells = {"Y", "1", "Holding Register", "0", "1", "100", "3", "0", "", "N", "N", "Byte", "m"};
        for (int c = 1; c <= cells.size(); ++c) read().setCell(row, c, cells[c - 1]);
    }
    void goodWrite(int row)
    {
        // This differs from the read row by OnChange after the poll time and Force_F16 before the
        // mnemonic: 15 texts for a table of 16 columns. Using the read list here would shift the
        // cells from MaxError onwards.
        const QStringList cells = {"Y", "1", "Holding Register", "0", "1", "100", "N", "3", "0", "", "N", "N", "Byte", "N", "m"};
        for (int c = 1; c <= cells.size(); ++c) wr().setCell(row, c, cells[c - 1]);
    }
    QString path() const { return state.files.FileName_ModbusM_SetAccess; }
    // A pointer lets construction wait until the parameter file has been written. As a member of
    // the derived struct, the editor is also destroyed before the Project base whose state it was
    // given.
    std::unique_ptr<SetAccessEditor> editor;
};

TEST(SetAccess, FreshTableHasEnableTickedAndNoUsedRow)
{
    Polls p;
    for (TableModel* t : {&p.read(), &p.wr()}) {
        ASSERT_EQ(t->rows(), 512);
        // The tick is a prepared text and does not make a row used. Otherwise a fresh table would
        // count 512 polls and the save would write them.
        for (int r = 1; r <= 512; ++r) ASSERT_EQ(t->cell(r, 1), "Y") << r;
    }
    EXPECT_EQ(p.read().columns(), 14);
    EXPECT_EQ(p.wr().columns(), 16);
    EXPECT_EQ(usedRows(p.read()), 0);
    // A lone blank in the key still counts as an empty row, so neither the check nor the save
    // would take it as a poll.
    p.read().setCell(1, R_Slave_ID, " ");
    EXPECT_EQ(usedRows(p.read()), 0);  // the key is trimmed
    p.read().setCell(1, R_Slave_ID, "5");
    EXPECT_EQ(usedRows(p.read()), 1);
}

TEST(SetAccess, SavedFileForTheDeliveredProduct)
{
    Polls p(3004);
    p.goodRead(1);
    p.read().setCell(1, R_Format_SNMP, "Byte");  // hidden and not in this product's file
    p.goodWrite(1);
    // A coil poll needs a start bit, and the good row leaves it empty, so the type and the bit
    // change together. With the type alone, ok would stop at the Bit check.
    p.wr().setCell(1, W_Type, "Coil Status");
    p.wr().setCell(1, W_Bit, "3");
    ASSERT_TRUE(p.editor->ok()) << p.ui.texts().join("|").toStdString();
    // The comparison is byte for byte, so it fixes the attribute order, the lack of line breaks,
    // the empty Bit attribute being written and the version comment after the root. Format_SNMP is
    // absent from both rows although both cells hold Byte.
    EXPECT_EQ(Project::read(p.path()),
              QByteArray("<EtherNetIP_to_Modbus>"
                         "<Modbus_Read><row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
                         "NPoint=\"1\" PollTime=\"100\" MaxError=\"3\" Position=\"0\" Bit=\"\" Swap=\"N\" "
                         "Swap_Word=\"N\" Mnemonic=\"m\"/></Modbus_Read>"
                         "<Modbus_Write><row Enable=\"Y\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" "
                         "NPoint=\"1\" PollTime=\"100\" OnChange=\"N\" MaxError=\"3\" Position=\"0\" Bit=\"3\" "
                         "Swap=\"N\" Swap_Word=\"N\" Force_F16=\"N\" Mnemonic=\"m\"/></Modbus_Write>"
                         "</EtherNetIP_to_Modbus><!--SW_VERSION = 1.001-->"));
}

TEST(SetAccess, SnmpProductsSaveFormatSnmp)
{
    // Map type 0 is the setting that shows the Format SNMP columns for product 18, so the chosen
    // texts are checked here as well as saved.
    Polls p(18, "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>");
    p.goodRead(1);
    p.read().setCell(1, R_Format_SNMP, "Int 2 bytes");
    p.goodWrite(1);
    p.wr().setCell(1, W_Format_SNMP, "Octet String");
    ASSERT_TRUE(p.editor->ok());
    const QByteArray file = Project::read(p.path());
    // The neighbouring attributes are part of the searched text because the place matters:
    // Format_SNMP stands right after Swap_Word, and in the write row it comes before Force_F16.
    EXPECT_TRUE(file.contains("Swap_Word=\"N\" Format_SNMP=\"Int 2 bytes\" Mnemonic=\"m\""));
    EXPECT_TRUE(file.contains("Swap_Word=\"N\" Format_SNMP=\"Octet String\" Force_F16=\"N\" Mnemonic=\"m\""));
    EXPECT_TRUE(file.endsWith("<!--SW_VERSION = 1.701-->"));
}

TEST(SetAccess, VersionCommentPerProduct)
{
    const std::pair<int, const char*> cases[] = {{4, "1.817"}, {2004, "1.817"}, {18, "1.701"}, {1018, "1.701"},
                                                 {25, "1.003"}, {30, "1.002"},  {3004, "1.001"}};
    for (const auto& [product, version] : cases) {
        // A fresh project per product keeps one file from being loaded by the next case. No row is
        // used, so the check has nothing to refuse and both groups are saved as empty elements.
        Polls p(product);
        ASSERT_TRUE(p.editor->ok()) << product;
        EXPECT_EQ(Project::read(p.path()),
                  QByteArray("<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write/></EtherNetIP_to_Modbus>"
                             "<!--SW_VERSION = ") + version + "-->")
            << product;
    }
}

TEST(SetAccess, LoadTakesDefaultsAndStopsAtAWriteRowWithoutOnChange)
{
    Polls p(3004);
    // The fixture has already shown the editor without a file, so the text written here is seen
    // only after the second show below. The first write row is whole, while the second lacks
    // OnChange, which has no default.
    p.write(p.path(),
            "<EtherNetIP_to_Modbus><Modbus_Read>"
            "<row Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"8\" PollTime=\"1\" MaxError=\"0\" "
            "Position=\"0\" Bit=\"0\" Format_SNMP=\"Int 1 byte\" Mnemonic=\"\"/>"
            "</Modbus_Read><Modbus_Write>"
            "<row Slave_ID=\"2\" Type=\"Coil Status\" Address=\"0\" NPoint=\"8\" PollTime=\"1\" OnChange=\"Y\" "
            "MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>"
            "<row Slave_ID=\"3\" Type=\"Coil Status\" Address=\"0\" NPoint=\"8\" PollTime=\"1\" "
            "MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>"
            "</Modbus_Write></EtherNetIP_to_Modbus>");
    p.editor->show();
    EXPECT_EQ(p.read().cell(1, R_Enable), "Y");
    EXPECT_EQ(p.read().cell(1, R_Swap), "N");
    EXPECT_EQ(p.read().cell(1, R_Swap_Word), "N");
    EXPECT_EQ(p.read().cell(1, R_Format_SNMP), "");  // not read for this product
    EXPECT_EQ(p.wr().cell(1, W_Force_F16), "N");
    EXPECT_EQ(p.wr().cell(1, W_Slave_ID), "2");
    // Loading stops at the row that lacks the attribute and keeps the row before it, so one box is
    // expected and row 2 stays empty rather than half filled.
    EXPECT_EQ(p.wr().cell(2, W_Slave_ID), "");
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_TRUE(p.ui.errors()[0].contains("OnChange"));
}

// A file of one read poll without Format_SNMP and without the write group, shown without a box.
void showReadGroupOnly(Polls& p)
{
    // Swap, Swap_Word and Enable are left out too and take their defaults, so the row loads whole.
    // Eight coils from bit 0 fill exactly one byte, which lets a test save this row again without
    // changing it.
    p.write(p.path(),
            "<EtherNetIP_to_Modbus><Modbus_Read>"
            "<row Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"8\" PollTime=\"1\" MaxError=\"0\" "
            "Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>"
            "</Modbus_Read></EtherNetIP_to_Modbus>");
    // The constructor's show ran before the file existed, so it has to be read now. A missing
    // group is no fault, hence no box.
    p.editor->show();
    EXPECT_TRUE(p.ui.shown.empty());
}

TEST(SetAccess, AbsentGroupLeavesItsTablePreparedAndOkWritesBothGroups)
{
    Polls p(3004);
    showReadGroupOnly(p);
    EXPECT_EQ(p.read().cell(1, R_Slave_ID), "1");
    EXPECT_EQ(p.wr().cell(1, W_Slave_ID), "");
    EXPECT_EQ(p.wr().cell(1, W_Enable), "Y");
    // The loaded read row passes the checks, and the write table has ticks but no key, so it is
    // saved as an empty group although the file had none.
    ASSERT_TRUE(p.editor->ok());
    const QByteArray file = Project::read(p.path());
    EXPECT_TRUE(file.contains("</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>"));
}

TEST(SetAccess, FormatSnmpReadWithItsDefaultForSnmpProducts)
{
    Polls p(30);
    showReadGroupOnly(p);
    // Format SNMP is hidden for product 30, yet the attribute belongs to its file. The default
    // therefore has to land in the hidden cell, or the next save would write an empty text.
    EXPECT_EQ(p.read().cell(1, R_Format_SNMP), "Byte");
}

TEST(SetAccess, ByteBudgetsAndPositionLists)
{
    struct Case {
        int product;
        QByteArray parGen;
        int in, out;
    };
    // The directions cross over: MODBUS_MASTER_NB_IN sets NByte_OUT, the budget of the write
    // table, and MODBUS_MASTER_NB_OUT sets NByte_IN, that of the read table. In the first case 100
    // and 200 thus come back as 200 in and 100 out. For products 4 and 25 an absent key gives 512,
    // and $10 is read as 16. Products 18 and 3004 keep 1024 even with the key present.
    const Case cases[] = {
        {4, "<Par_Gen><MODBUS_MASTER_NB_IN>100</MODBUS_MASTER_NB_IN><MODBUS_MASTER_NB_OUT>200</MODBUS_MASTER_NB_OUT></Par_Gen>",
         200, 100},
        {25, "<Par_Gen><MODBUS_MASTER_NB_IN>$10</MODBUS_MASTER_NB_IN></Par_Gen>", 512, 16},
        {4, {}, 512, 512},
        {18, "<Par_Gen><MODBUS_MASTER_NB_IN>100</MODBUS_MASTER_NB_IN></Par_Gen>", 1024, 1024},
        {30, {}, 1024, 1024},
        {1018, {}, 1024, 1024},
        {2004, {}, 1024, 1024},
        {3004, "<Par_Gen><MODBUS_MASTER_NB_IN>100</MODBUS_MASTER_NB_IN></Par_Gen>", 1024, 1024},
    };
    for (const Case& c : cases) {
        Polls p(c.product, c.parGen);
        EXPECT_EQ(p.editor->NByte_IN(), c.in) << c.product;
        EXPECT_EQ(p.editor->NByte_OUT(), c.out) << c.product;
        const QStringList readItems = p.read().items(R_Position);
        const QStringList writeItems = p.wr().items(W_Position);
        ASSERT_EQ(readItems.size(), c.in);
        ASSERT_EQ(writeItems.size(), c.out);
        EXPECT_EQ(readItems.first(), "0");
        // Positions count from 0, so a budget of 200 offers 0 to 199. Each table lists its own
        // budget, which differs in the first two cases.
        EXPECT_EQ(readItems.last(), QString::number(c.in - 1));
        EXPECT_EQ(writeItems.last(), QString::number(c.out - 1));
    }
}

TEST(SetAccess, FormatSnmpColumnsByProductAndMapType)
{
    struct Case {
        int product;
        QByteArray parGen;
        int map;
        bool hidden;
        int width;
    };
    // Two things decide the columns: the product and the map type. For product 18 a file that can
    // be read but has no usable number gives 0 and shows them, while no file or a broken one gives
    // 1 and hides them. Product 30 stays at 1 even with a 0 in the file. Products 4 and 3004 have
    // map type 0 and still hide the columns, so the map type alone must not be used to decide.
    const Case cases[] = {
        {18, "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>", 0, false, 1132},
        {18, "<Par_Gen><SNMP_MapType>1</SNMP_MapType></Par_Gen>", 1, true, 992},
        {18, "<Par_Gen><SNMP_MapType>two</SNMP_MapType></Par_Gen>", 0, false, 1132},
        {18, "<Par_Gen/>", 0, false, 1132},
        {18, {}, 1, true, 992},
        {18, "<Par_Gen><SNMP_MapType>0</Par_Gen>", 1, true, 992},  // a failing read leaves 1
        {30, "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>", 1, true, 992},
        {1018, {}, 1, true, 992},
        {4, {}, 0, true, 1020},
        {3004, {}, 0, true, 1020},
    };
    for (const Case& c : cases) {
        Polls p(c.product, c.parGen);
        EXPECT_EQ(p.editor->Select_Type_Map(), c.map) << c.product << " " << c.parGen.constData();
        EXPECT_EQ(p.read().isHidden(R_Format_SNMP), c.hidden) << c.product;
        EXPECT_EQ(p.wr().isHidden(W_Format_SNMP), c.hidden) << c.product;
        EXPECT_FALSE(p.wr().isHidden(W_Force_F16));
        // The width does not follow from the hidden flag alone: product 18 goes from 1132 to 992
        // when the columns are hidden, whereas products 4 and 3004 hide them at 1020.
        EXPECT_EQ(p.editor->clientWidth(), c.width) << c.product;
    }
}

// One field of a good poll changed, and the box it must give ("" = passes).
struct FieldCase {
    int table;
    // A case may need several cells, since a change of type brings another limit for NPoint and a
    // need for Bit. They are set in list order on a row that passed before.
    std::vector<std::pair<int, QString>> cells;
    // The text after the row number; the runner puts Error row 1 in front of it.
    QString message;
    int product = 3004;
    QByteArray parGen = {};
};

// Both tables get a good row first, so the changed cells are the one reason a check can fail and
// exactly one box is expected. The write row must pass as well, because a read case that should
// succeed goes on to the write table before it is saved.
void runCase(const FieldCase& c)
{
    Polls p(c.product, c.parGen);
    p.goodRead(1);
    p.goodWrite(1);
    TableModel& t = c.table == kReadTable ? p.read() : p.wr();
    for (const auto& [column, text] : c.cells) t.setCell(1, column, text);
    const bool ok = p.editor->ok();
    const QString where = QString("table %1, %2").arg(c.table).arg(c.message);
    if (c.message.isEmpty()) {
        EXPECT_TRUE(ok) << where.toStdString() << " " << p.ui.texts().join("|").toStdString();
        return;
    }
    EXPECT_FALSE(ok) << where.toStdString();
    // This assertion guards the indexing below. In a helper it leaves just the helper, so the
    // remaining cases of the calling test still run.
    ASSERT_EQ(p.ui.errors().size(), 1) << where.toStdString();
    EXPECT_EQ(p.ui.errors()[0], "Error row 1" + c.message);
    // The project is new and had no such file, so its absence shows that a failed check stops ok
    // before anything is written.
    EXPECT_FALSE(QFile::exists(p.path()));
}

TEST(SetAccess, ReadTableChecks)
{
    const QByteArray mapType0 = "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>";
    // NPoint has a limit by type, 2000 for coils and input status and 125 for registers, and the
    // type is compared without regard to case or outer blanks. The byte check then adds the length
    // to Position. Two registers at 1022 take 4 bytes, 1022 to 1025, and pass a budget of 1024.
    // The upper bound in the Position message is the budget less one, so a budget of 2 reads as 0
    // to 1.
    const FieldCase cases[] = {
        {kReadTable, {{R_Slave_ID, "0"}}, "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {kReadTable, {{R_Slave_ID, "248"}}, "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {kReadTable, {{R_Slave_ID, "$F7"}}, ""},
        // Hexadecimal is read with its value: 0xF8 is 248.
        {kReadTable, {{R_Slave_ID, "0xF8"}}, "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {kReadTable, {{R_Slave_ID, "$f8"}}, "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {kReadTable, {{R_Slave_ID, "0XF7"}}, ""},
        {kReadTable, {{R_Address, "$10000"}}, "!! [Modbus Read] Address must be between 0 and 65535"},
        {kReadTable, {{R_Slave_ID, "12 "}}, "!! [Modbus Read] Slave ID must be between 1 and 247"},
        {kReadTable, {{R_Type, ""}}, "!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register or Input Register"},
        {kReadTable, {{R_Address, "65536"}}, "!! [Modbus Read] Address must be between 0 and 65535"},
        {kReadTable, {{R_Address, "0xFFFF"}}, ""},
        {kReadTable, {{R_Address, "-1"}}, "!! [Modbus Read] Address must be between 0 and 65535"},
        {kReadTable, {{R_Type, "Coil Status"}, {R_Bit, "0"}, {R_NPoint, "2000"}}, ""},
        {kReadTable, {{R_Type, "input status "}, {R_Bit, "0"}, {R_NPoint, "2001"}}, "!! [Modbus Read] NPoint must be between 1 and 2000"},
        {kReadTable, {{R_Type, "Input Register"}, {R_NPoint, "125"}}, ""},
        {kReadTable, {{R_Type, "Input Register"}, {R_NPoint, "126"}}, "!! [Modbus Read] NPoint must be between 1 and 125"},
        {kReadTable, {{R_NPoint, "0"}}, "!! [Modbus Read] NPoint must be between 1 and 125"},
        {kReadTable, {{R_PollTime, "0"}}, "!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {kReadTable, {{R_PollTime, "100000000"}}, ""},
        {kReadTable, {{R_PollTime, "100000001"}}, "!! [Modbus Read] Poll Time must be between 1 and 100000000"},
        {kReadTable, {{R_MaxError, "0"}}, ""},
        {kReadTable, {{R_MaxError, "100000001"}}, "!! [Modbus Read] Max Error must be between 0 and 100000000"},
        {kReadTable, {{R_Position, "1024"}}, "!! [Modbus Read] Position must be between 0 and 1023"},
        {kReadTable, {{R_Position, ""}}, "!! [Modbus Read] Position must be between 0 and 1023"},
        {kReadTable, {{R_Type, "Coil Status"}, {R_Bit, ""}}, "!! [Modbus Read] Bit must be between 0 and 7"},
        // Holding registers at 1022: one register ends at byte 1023, two pass the end.
        {kReadTable, {{R_Position, "1022"}, {R_NPoint, "1"}}, ""},
        {kReadTable, {{R_Position, "1022"}, {R_NPoint, "2"}}, "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
        // 16 coils from bit 1 use bytes 0 to 2: (16 + 1 - 1) div 8 = 2.
        {kReadTable, {{R_Type, "Coil Status"}, {R_NPoint, "16"}, {R_Bit, "1"}}, "", 4,
         "<Par_Gen><MODBUS_MASTER_NB_OUT>3</MODBUS_MASTER_NB_OUT></Par_Gen>"},
        {kReadTable, {{R_Type, "Coil Status"}, {R_NPoint, "16"}, {R_Bit, "1"}},
         "!! [Modbus Read] Too many bytes to save starting from the Position indicate", 4,
         "<Par_Gen><MODBUS_MASTER_NB_OUT>2</MODBUS_MASTER_NB_OUT></Par_Gen>"},
        // A start bit that is not a number counts as 0: 16 coils then fit two bytes.
        {kReadTable, {{R_Type, "Coil Status"}, {R_NPoint, "16"}, {R_Bit, "x"}}, "", 4,
         "<Par_Gen><MODBUS_MASTER_NB_OUT>2</MODBUS_MASTER_NB_OUT></Par_Gen>"},
        {kReadTable, {{R_Position, "2"}}, "!! [Modbus Read] Position must be between 0 and 1", 4,
         "<Par_Gen><MODBUS_MASTER_NB_OUT>2</MODBUS_MASTER_NB_OUT></Par_Gen>"},
        {kReadTable, {{R_Format_SNMP, " "}}, "!! [Modbus Read] Select a Format SNMP from the list", 18, mapType0},
        {kReadTable, {{R_Format_SNMP, "Byte"}}, "", 18, mapType0},
        {kReadTable, {{R_Format_SNMP, ""}}, "", 18, "<Par_Gen><SNMP_MapType>1</SNMP_MapType></Par_Gen>"},
        {kReadTable, {{R_Format_SNMP, ""}}, "", 30},
        {kReadTable, {{R_Format_SNMP, ""}}, "", 3004},
    };
    for (const FieldCase& c : cases) runCase(c);
}

TEST(SetAccess, WriteTableChecks)
{
    const QByteArray mapType0 = "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>";
    // The write limits differ from the read ones: Slave ID and Poll Time may be 0, and NPoint
    // stops at 1968 coils or 123 registers. A type that is not a coil gets the register limit, as
    // the Input Status case with 124 shows. A register at 1023 needs bytes 1023 and 1024 and
    // fails, while one coil at 99 fits a budget of 100.
    const FieldCase cases[] = {
        {kWriteTable, {{W_Slave_ID, "0"}}, ""},  // broadcast
        {kWriteTable, {{W_Slave_ID, "248"}}, "!! [Modbus Write] Slave ID must be between 0 and 247"},
        {kWriteTable, {{W_Type, ""}}, "!! [Modbus Write] Type must be Coil Status or Holding Register"},
        {kWriteTable, {{W_Address, "70000"}}, "!! [Modbus Write] Address must be between 0 and 65535"},
        {kWriteTable, {{W_Type, "Coil Status"}, {W_Bit, "0"}, {W_NPoint, "1968"}}, ""},
        {kWriteTable, {{W_Type, "COIL STATUS"}, {W_Bit, "0"}, {W_NPoint, "1969"}}, "!! [Modbus Write] NPoint must be between 1 and 1968"},
        {kWriteTable, {{W_NPoint, "123"}}, ""},
        {kWriteTable, {{W_NPoint, "124"}}, "!! [Modbus Write] NPoint must be between 1 and 123"},
        {kWriteTable, {{W_Type, "Input Status"}, {W_NPoint, "124"}}, "!! [Modbus Write] NPoint must be between 1 and 123"},
        {kWriteTable, {{W_PollTime, "0"}}, ""},
        {kWriteTable, {{W_PollTime, "-1"}}, "!! [Modbus Write] Poll Time must be between 0 and 100000000"},
        {kWriteTable, {{W_MaxError, "x"}}, "!! [Modbus Write] Max Error must be between 0 and 100000000"},
        {kWriteTable, {{W_Position, "1024"}}, "!! [Modbus Write] Position must be between 0 and 1023"},
        {kWriteTable, {{W_Type, "Coil Status"}, {W_Bit, ""}}, "!! [Modbus Write] Bit must be between 0 and 7"},
        {kWriteTable, {{W_Position, "1023"}, {W_NPoint, "1"}}, "!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
        {kWriteTable, {{W_Position, "1022"}, {W_NPoint, "1"}}, ""},
        {kWriteTable, {{W_Position, "99"}, {W_Type, "Coil Status"}, {W_Bit, "0"}}, "", 4, "<Par_Gen><MODBUS_MASTER_NB_IN>100</MODBUS_MASTER_NB_IN></Par_Gen>"},
        {kWriteTable, {{W_Position, "100"}}, "!! [Modbus Write] Position must be between 0 and 99", 4,
         "<Par_Gen><MODBUS_MASTER_NB_IN>100</MODBUS_MASTER_NB_IN></Par_Gen>"},
        {kWriteTable, {{W_Format_SNMP, ""}}, "!! [Modbus Write] Select a Format SNMP from the list", 18, mapType0},
        {kWriteTable, {{W_Format_SNMP, ""}}, "", 1018},
    };
    for (const FieldCase& c : cases) runCase(c);
}

TEST(SetAccess, MessagesComeFromTheMessageTable)
{
    Polls p;
    p.goodRead(1);
    p.read().setCell(1, R_Slave_ID, "0");
    EXPECT_FALSE(p.editor->ok());
    ASSERT_EQ(p.ui.errors().size(), 1);
    // The box is the prefix string, the row number and the string of the check joined without
    // blanks, so the spacing has to be inside the table's own texts.
    EXPECT_EQ(p.ui.errors()[0], p.state.Lang_Strings[276] + "1" + p.state.Lang_Strings[277]);
}

TEST(SetAccess, ReadTableIsCheckedBeforeTheWriteTableAndFirstFieldFirst)
{
    Polls p;
    p.goodRead(1);
    p.goodRead(2);
    // Row 2 breaks two rules and the write table a third. One box is expected, for Address,
    // because checking stops at the first failure and goes through the read table before the write
    // table.
    p.read().setCell(2, R_Address, "-5");
    p.read().setCell(2, R_PollTime, "0");
    p.goodWrite(1);
    p.wr().setCell(1, W_Slave_ID, "300");
    EXPECT_FALSE(p.editor->ok());
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_EQ(p.ui.errors()[0], "Error row 2!! [Modbus Read] Address must be between 0 and 65535");
    ASSERT_TRUE(p.editor->failure());
    EXPECT_EQ(p.editor->failure()->table, kReadTable);
    EXPECT_EQ(p.editor->failure()->column, R_Address);
}

TEST(SetAccess, DisabledRowIsSavedUncheckedUntilEnabled)
{
    Polls p;
    p.goodRead(1);
    p.read().setCell(1, R_Enable, "N");
    p.read().setCell(1, R_Slave_ID, "999");
    p.read().setCell(1, R_NPoint, "0");
    // Slave ID 999 and NPoint 0 are both out of range, but the row is switched off, so it is saved
    // as typed. A user can park an unfinished poll this way without losing it.
    ASSERT_TRUE(p.editor->ok());
    EXPECT_TRUE(Project::read(p.path()).contains("<row Enable=\"N\" Slave_ID=\"999\""));
    p.read().setCell(1, R_Enable, "Y");
    EXPECT_FALSE(p.editor->ok());
    // Ticking Enable brings the same cells under the checks. Slave ID is reported and NPoint is
    // not, as it comes first in check order.
    EXPECT_EQ(p.ui.errors().last(), "Error row 1!! [Modbus Read] Slave ID must be between 1 and 247");
}

TEST(SetAccess, InsertedRowHasEnableTicked)
{
    Polls p;
    p.goodRead(1);
    p.read().setCell(1, R_Enable, "N");
    // Inserting at row 1 moves the old row down with its own N, and the new row gets the prepared
    // tick instead of a copy of its neighbour's cell.
    p.editor->insertRow(kReadTable, 1);
    EXPECT_EQ(p.read().cell(1, R_Enable), "Y");
    EXPECT_EQ(p.read().cell(1, R_Slave_ID), "");
    EXPECT_EQ(p.read().cell(2, R_Enable), "N");
    EXPECT_EQ(p.read().cell(2, R_Slave_ID), "1");
}

TEST(SetAccess, CopyFlagBelongsToTheGridCopiedFrom)
{
    Polls p;
    p.goodRead(1);
    p.editor->copyRow(kReadTable, 1);
    // The clipboard does hold a row, but it was copied from the read grid, whose columns differ
    // from those of the write grid. The write grid's own flag is not set, so the paste is refused
    // as if nothing had been copied.
    p.editor->pasteRow(kWriteTable, 2);
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_EQ(p.ui.errors()[0], "Error!!! Copy a valid row before Paste it");
    // The refused paste has left the read grid's flag in place, so the row can still be pasted
    // where it belongs.
    p.editor->pasteRow(kReadTable, 2);
    EXPECT_EQ(p.read().cell(2, R_Type), "Holding Register");
    p.goodWrite(1);
    // Copying in one grid takes the flag from the other, because the clipboard now holds a row of
    // the write table's shape.
    p.editor->copyRow(kWriteTable, 1);
    EXPECT_FALSE(p.editor->copied(kReadTable));
    EXPECT_TRUE(p.editor->copied(kWriteTable));
}

} // namespace
