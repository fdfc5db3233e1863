// The Modbus master poll window offscreen: captions, grids, buttons on the active sheet, OK.
#include "editors/ui/modbus/tf_set_access.h"

#include "tests/editors/editor_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace editors;
using namespace editors::modbus;
using editors_testing::Project;
using platform::Answer;

// One enabled row for each table. The tests compare the saved file with this text byte for byte,
// so attribute order, empty attributes and the closing version comment must match what a save
// writes. The mixed notations ($0A, 0x10, plain 7) show that numbers are kept as typed and not
// normalised.
const QByteArray kOnePollEach =
    "<EtherNetIP_to_Modbus><Modbus_Read>"
    "<row Enable=\"Y\" Slave_ID=\"$0A\" Type=\"Input Register\" Address=\"0x10\" NPoint=\"2\" PollTime=\"100\" "
    "MaxError=\"3\" Position=\"4\" Bit=\"\" Swap=\"N\" Swap_Word=\"Y\" Mnemonic=\"temp\"/>"
    "</Modbus_Read><Modbus_Write>"
    "<row Enable=\"Y\" Slave_ID=\"0\" Type=\"Coil Status\" Address=\"7\" NPoint=\"9\" PollTime=\"0\" OnChange=\"Y\" "
    "MaxError=\"0\" Position=\"1\" Bit=\"7\" Swap=\"N\" Swap_Word=\"N\" Force_F16=\"Y\" Mnemonic=\"\"/>"
    "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.001-->";

// The project is the base class because the window's constructor takes its state: bases are built
// before members and destroyed after them, so the state outlives the window.
struct Window : Project {
    explicit Window(int product = 3004) : Project(product), w(state) {}
    TableModel& read() { return w.editor().table(kReadTable); }
    TableModel& wr() { return w.editor().table(kWriteTable); }
    QString path() const { return state.files.FileName_ModbusM_SetAccess; }
    TFSetAccess w;
};

TEST(TFSetAccess, CaptionsFromTheMessageTable)
{
    Window win;
    TFSetAccess& w = win.w;
    EXPECT_EQ(w.windowTitle(), "Set Modbus Access");
    EXPECT_EQ(w.L_SW_Desc->text(), "Set Modbus Access");
    EXPECT_EQ(w.L_SW_Code->text(), win.state.SW_Code);
    EXPECT_EQ(w.Btn_OK->text(), "OK");
    EXPECT_EQ(w.Btn_Cancel->text(), "Cancel");
    EXPECT_EQ(w.Btn_DelRow->text(), "Delete Row");
    EXPECT_EQ(w.Btn_InsRow->text(), "Insert Row");
    EXPECT_EQ(w.Btn_CopyRow->text(), "Copy Row");
    EXPECT_EQ(w.Btn_PasteRow->text(), "Paste Row");
    EXPECT_EQ(w.Btn_Export_CSV->text(), "Export CSV");
    EXPECT_EQ(w.PageControl1->tabText(0), "Modbus Read");
    EXPECT_EQ(w.PageControl1->tabText(1), "Modbus Write");
    const QStringList readHeaders = {"N", "Enable", "Slave ID", "Type", "Address", "NPoint", "Poll Time",
                                     "Max Error", "Position", "Start Bit", "Swap", "Swap Word", "Format SNMP",
                                     "Mnemonic"};
    const QStringList writeHeaders = {"N", "Enable", "Slave ID", "Type", "Address", "NPoint", "Poll Time",
                                      "On Change", "Max Error", "Position", "Start Bit", "Swap", "Swap Word",
                                      "Format SNMP", "Force F16", "Mnemonic"};
    // Streaming the column index into the check makes a failure name the column that differs.
    for (int c = 0; c < readHeaders.size(); ++c)
        EXPECT_EQ(win.read().headerData(c, Qt::Horizontal).toString(), readHeaders[c]) << c;
    for (int c = 0; c < writeHeaders.size(); ++c)
        EXPECT_EQ(win.wr().headerData(c, Qt::Horizontal).toString(), writeHeaders[c]) << c;
}

TEST(TFSetAccess, ShowLoadsTheFileIntoBothGrids)
{
    Window win;
    win.write(win.path(), kOnePollEach);
    win.w.show();  // the show runs FormShow
    EXPECT_EQ(win.read().cell(1, R_Slave_ID), "$0A");
    EXPECT_EQ(win.wr().cell(1, W_Force_F16), "Y");
    EXPECT_EQ(win.w.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(win.w.ACG_Modbus_Read->isColumnHidden(R_N));
    EXPECT_TRUE(win.w.ACG_Modbus_Read->isColumnHidden(R_Format_SNMP));
    EXPECT_TRUE(win.w.ACG_Modbus_Write->isColumnHidden(W_Format_SNMP));
    EXPECT_FALSE(win.w.ACG_Modbus_Write->isColumnHidden(W_Force_F16));
    EXPECT_EQ(win.w.width(), 1020);
    EXPECT_EQ(win.w.height(), 337);
    // Model indexes count rows from 0 while cell() counts them from 1, so index(0, ...) here and
    // cell(1, ...) above are the same row.
    EXPECT_EQ(win.w.ACG_Modbus_Read->model()->data(win.read().index(0, 0)).toString(), "1");
    EXPECT_EQ(win.w.ACG_Modbus_Read->model()->data(win.read().index(0, R_Swap_Word), Qt::CheckStateRole),
              Qt::Checked);
    win.w.hide();

    // OK keeps every text as loaded.
    win.w.FormShow();
    // The loaded rows pass the checks unchanged, so OK shows no box, accepts the dialog and writes
    // back the same bytes.
    win.w.bitbtn1Click();
    EXPECT_TRUE(win.ui.shown.empty()) << win.ui.texts().join("|").toStdString();
    EXPECT_EQ(win.w.result(), QDialog::Accepted);
    EXPECT_EQ(Project::read(win.path()), kOnePollEach);
}

// Another program replaces the file (written beside it, renamed over it) again and again while the
// window opens: each show holds the whole table or says its load is incomplete, never an empty table
// with a complete load. The other files of the folder make a reading of its names take longer.
TEST(TFSetAccess, AFileReplacedWhileTheWindowOpensIsShownWholeOrIncomplete)
{
    Window win;
    for (int i = 0; i < 200; ++i) win.write(win.file(QStringLiteral("other%1.xml").arg(i)), "<R/>");
    win.write(win.path(), kOnePollEach);
    // Both names are turned into bytes before the thread starts, so the thread uses only these
    // constants, the constant text and the atomic flag, and never the window or its state.
    const QByteArray target = QFile::encodeName(win.path()), part = QFile::encodeName(win.file(".replacing.part"));
    std::atomic<bool> done{false};
    std::thread replacer([&] {
        while (!done) {
            const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) return;
            // A short or failed write makes this false, and the thread then ends before the
            // rename. The real name therefore only ever receives the full text.
            const bool whole = ::write(fd, kOnePollEach.constData(), size_t(kOnePollEach.size())) == kOnePollEach.size();
            ::close(fd);
            // On POSIX a rename over an existing name is atomic: the name refers to the old file
            // or to the new one, with no moment in between where it is absent.
            if (!whole || ::rename(part.constData(), target.constData()) != 0) return;
        }
    });
    int emptyButComplete = 0, incomplete = 0;
    for (int i = 0; i < 3000; ++i) {
        win.w.FormShow();
        // An incomplete load is an accepted outcome and is only counted. A load that claims to be
        // complete must have exactly one used row in each table; any other count is the failure
        // looked for.
        if (!win.w.editor().lastLoad().complete)
            ++incomplete;
        else if (usedRows(win.read()) != 1 || usedRows(win.wr()) != 1)
            ++emptyButComplete;
    }
    // The flag must be set before the join, or the thread would loop on and the join would not
    // return. The loop above only counts and makes no fatal check, because leaving the test with
    // the thread still joinable would terminate the whole program.
    done = true;
    replacer.join();
    EXPECT_EQ(emptyButComplete, 0) << incomplete << " shows incomplete";
}

// Product 18 with map type 0 shows the format column in both grids, and the window is 1132 wide
// instead of the 1020 of the default product.
TEST(TFSetAccess, SnmpProductShowsFormatColumnsWithTheMapTypeZero)
{
    Project project(18);
    project.write(project.state.files.FileName_ParGen, "<Par_Gen><SNMP_MapType>0</SNMP_MapType></Par_Gen>");
    TFSetAccess w(project.state);
    w.FormShow();
    EXPECT_FALSE(w.ACG_Modbus_Read->isColumnHidden(R_Format_SNMP));
    EXPECT_FALSE(w.ACG_Modbus_Write->isColumnHidden(W_Format_SNMP));
    EXPECT_EQ(w.width(), 1132);
    EXPECT_EQ(w.Select_Type_Map(), 0);
}

TEST(TFSetAccess, RowButtonsWorkOnTheActiveSheet)
{
    Window win;
    win.write(win.path(), kOnePollEach);
    win.w.FormShow();
    // The write sheet is made active first, as the row buttons pick their grid from the active
    // tab. The read grid is checked after the insert to show that it was left alone.
    win.w.PageControl1->setCurrentIndex(1);
    win.w.ACG_Modbus_Write->selectCell(1, W_Slave_ID);
    // The new row takes row 1 with Enable preset to "Y" and an empty Slave ID, and the loaded row
    // with Slave ID "0" moves to row 2.
    win.w.Btn_InsertRowClick();
    EXPECT_EQ(win.wr().cell(1, W_Slave_ID), "");
    EXPECT_EQ(win.wr().cell(1, W_Enable), "Y");
    EXPECT_EQ(win.wr().cell(2, W_Slave_ID), "0");
    EXPECT_EQ(win.read().cell(1, R_Slave_ID), "$0A");

    // The answer is queued before the click because the delete asks its question before it
    // returns. After Yes the inserted row is gone and the loaded row is back in row 1.
    win.ui.answers = {Answer::Yes};
    win.w.Btn_DelRowClick();
    ASSERT_EQ(win.ui.shown.size(), 1);
    EXPECT_EQ(win.ui.shown[0].text, "Are you sure to delete the Row number 1");
    EXPECT_EQ(win.wr().cell(1, W_Slave_ID), "0");

    win.w.ACG_Modbus_Write->selectCell(1, W_Address);
    win.w.Btn_CopyRowClick();
    // Row 3 is the target so that the pasted "7" cannot be confused with the source in row 1.
    win.w.ACG_Modbus_Write->selectCell(3, W_Address);
    win.w.Btn_PasteRowClick();
    EXPECT_EQ(win.wr().cell(3, W_Address), "7");

    win.ui.clear();
    win.ui.files = {win.file("write.csv")};
    win.w.Btn_Export_CSVClick();
    const QByteArray csv = Project::read(win.file("write.csv"));
    // The export leaves out the N column and the hidden Format SNMP column, and puts a semicolon
    // after the last field too.
    EXPECT_TRUE(csv.startsWith("Enable;Slave ID;Type;Address;NPoint;Poll Time;On Change;Max Error;Position;"
                               "Start Bit;Swap;Swap Word;Force F16;Mnemonic;\n"));
    // The line breaks at both ends make this match a whole line. The last field, Mnemonic, is
    // empty, so its separator follows the one after Force F16 and the line ends in two semicolons.
    EXPECT_TRUE(csv.contains("\nY;0;Coil Status;7;9;0;Y;0;1;7;N;N;Y;;\n"));
}

TEST(TFSetAccess, FailingCheckShowsItsBoxOnlyAndKeepsTheWindowOpen)
{
    Window win;
    win.write(win.path(), kOnePollEach);
    win.w.FormShow();
    // 1969 is one more than the largest NPoint allowed here, 1968.
    win.wr().setCell(1, W_NPoint, "1969");
    win.w.ACG_Modbus_Read->selectCell(1, R_Address);
    // Both grids get a selection outside the failing NPoint column, so that a jump to the bad
    // field would show up in the checks below.
    win.w.ACG_Modbus_Write->selectCell(1, W_Address);
    EXPECT_FALSE(win.w.Controllo_dati());
    // This drops what the direct check reported, so the count after OK covers only the box that OK
    // itself raises.
    win.ui.clear();
    win.w.bitbtn1Click();
    ASSERT_EQ(win.ui.errors().size(), 1);
    EXPECT_EQ(win.ui.errors()[0], "Error row 1!! [Modbus Write] NPoint must be between 1 and 1968");
    EXPECT_NE(win.w.result(), QDialog::Accepted);
    // Neither the tab nor the selection moves to the failing field.
    EXPECT_EQ(win.w.PageControl1->currentIndex(), 0);
    EXPECT_EQ(win.w.ACG_Modbus_Read->currentIndex().column(), R_Address);
    EXPECT_EQ(win.w.ACG_Modbus_Write->currentIndex().column(), W_Address);
    EXPECT_EQ(Project::read(win.path()), kOnePollEach);
}

TEST(TFSetAccess, CellsAreDrawnNotWidgets)
{
    Window win;
    win.w.FormShow();
    win.w.show();
    // No widget per cell: the viewport holds no index widget, whatever the row count.
    EXPECT_TRUE(win.w.ACG_Modbus_Read->viewport()->findChildren<QWidget*>().isEmpty());
    // The check box is an item flag of the model, not a widget. Setting its check state writes the
    // text "Y" or "N" into the cell, and that text is what cell() returns.
    EXPECT_EQ(win.read().flags(win.read().index(0, R_Swap)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    EXPECT_TRUE(win.read().setData(win.read().index(0, R_Swap), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(win.read().cell(1, R_Swap), "Y");
    EXPECT_TRUE(win.read().setData(win.read().index(0, R_Swap), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(win.read().cell(1, R_Swap), "N");

    // A drop-down cell gets its combo only while edited, with the column's items.
    GridDelegate delegate;
    QStyleOptionViewItem option;
    // The editor is created without a parent, so no widget owns it and the smart pointer has to
    // delete it.
    std::unique_ptr<QWidget> editor(delegate.createEditor(nullptr, option, win.read().index(0, R_Type)));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(2), "Holding Register");
    combo->setCurrentIndex(2);
    // Choosing an item in the combo does not touch the table by itself; this call, made by the
    // view in normal use, copies the chosen text into the cell.
    delegate.setModelData(combo, &win.read(), win.read().index(0, R_Type));
    EXPECT_EQ(win.read().cell(1, R_Type), "Holding Register");
    std::unique_ptr<QWidget> positions(delegate.createEditor(nullptr, option, win.read().index(0, R_Position)));
    EXPECT_EQ(qobject_cast<QComboBox*>(positions.get())->count(), 1024);
    win.w.hide();
}

// The Enter option serves the SNMP access grids only: here Enter never moves. The helper skips the
// hidden columns and wraps to the next row.
TEST(TFSetAccess, EnterDoesNotMoveEvenWithTheOptionOn)
{
    Window win;
    win.w.FormShow();
    EditorGrid* g = win.w.ACG_Modbus_Read;
    g->selectCell(1, R_Swap_Word);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    win.state.Opt_Jump_Field_Tables = true;
    // The event goes straight to the grid and not through the focus, so the result doesn't depend
    // on which widget is active.
    QApplication::sendEvent(g, &enter);
    EXPECT_EQ(g->currentIndex().column(), R_Swap_Word);

    int key = 13;
    EXPECT_TRUE(Grid_Enter_Next_Cell(*g, key, true));
    // The helper takes the key by reference and sets it to 0 once it has handled it, which is why
    // it is set to 13 again before the second call.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(g->currentIndex().column(), R_Mnemonic);  // Format SNMP is hidden
    key = 13;
    EXPECT_TRUE(Grid_Enter_Next_Cell(*g, key, true));
    // From Mnemonic, the last column, the move wraps to index row 1, the second row, and lands on
    // Enable, passing over the N column.
    EXPECT_EQ(g->currentIndex().row(), 1);
    EXPECT_EQ(g->currentIndex().column(), R_Enable);
}

} // namespace
