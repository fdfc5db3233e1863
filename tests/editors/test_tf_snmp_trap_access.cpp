// The SNMP object window offscreen: captions, layout by product, object numbers, OK.
#include "editors/ui/snmp/tf_snmp_trap_access.h"

#include "tests/editors/editor_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

using namespace editors;
using namespace editors::snmp;
using editors_testing::Project;

// Two reads, the first enabled and the second not, to show that only enabled rows get a number.
// The write table is the empty element that a save produces for no rows, since the saved file is
// compared with this text byte for byte.
const QByteArray kTwoReads =
    "<SNMP_Trap><SNMP_Trap_Read>"
    "<row Enable=\"Y\" Community_Name=\"Public\" Type=\"Int\" On_Change=\"N\" On_Command=\"N\" On_Timer=\"N\" Time=\"\""
    " Position=\"0\" Bit=\"0\" NumBits=\"8\" Description=\"temp\" IP_Address=\"10.0.0.1\" Conversion=\"None\" Mnemonic=\"\"/>"
    "<row Enable=\"N\" Community_Name=\"Public\" Type=\"Int\" On_Change=\"N\" On_Command=\"N\" On_Timer=\"N\" Time=\"\""
    " Position=\"1\" Bit=\"0\" NumBits=\"8\" Description=\"off\" IP_Address=\"10.0.0.1\" Conversion=\"None\" Mnemonic=\"\"/>"
    "</SNMP_Trap_Read><SNMP_Trap_Write/></SNMP_Trap><!--SW_VERSION = 1.002-->";

// The window is a member and the project a base, so the state that the window is built on exists
// before it and is destroyed after it.
struct Window : Project {
    explicit Window(int product = 30) : Project(product), w(state) {}
    TableModel& read() { return w.editor().table(kReadTable); }
    TFSNMP_Trap_Access w;
};

TEST(TFSNMP_Trap_Access, CaptionsAndHeaders)
{
    Window win;
    EXPECT_EQ(win.w.windowTitle(), "Set SNMP Trap Access");
    EXPECT_EQ(win.w.Btn_CopyRow->text(), "Copy Row");
    EXPECT_EQ(win.w.PageControl1->tabText(0), "SNMP Read");
    EXPECT_EQ(win.w.PageControl1->tabText(1), "SNMP Write");
    EXPECT_EQ(win.read().headerData(12, Qt::Horizontal).toString(), "IP Address");
    EXPECT_EQ(win.read().headerData(13, Qt::Horizontal).toString(), "Conversion");
    const std::pair<QPushButton*, const char*> hints[] = {
        {win.w.Btn_OK, "Confirm and save the SNMP Trap List"},
        {win.w.Btn_Cancel, "Exit without save the SNMP Trap List"},
        {win.w.Btn_DelRow, "Delete the selected Row in the table"},
        {win.w.Btn_InsRow, "Insert a Row in the Table"},
        {win.w.Btn_CopyRow, "Copy all Fields of the Selected Row"},
        {win.w.Btn_PasteRow, "Paste the Copied Fields in the Selected Row"},
    };
    // The object name is printed on failure, as the tooltip alone would not tell which button is
    // wrong.
    for (const auto& [button, hint] : hints) EXPECT_EQ(button->toolTip(), hint) << button->objectName().toStdString();
    EXPECT_EQ(win.w.Btn_Export_CSV, nullptr);
    // The null pointer alone would not rule out a button that exists in the window but was never
    // assigned, so the children are searched by name as well.
    EXPECT_EQ(win.w.findChild<QPushButton*>(QStringLiteral("Btn_Export_CSV")), nullptr);
}

TEST(TFSNMP_Trap_Access, ShowNumbersEnabledRowsAndSaves)
{
    Window win;
    win.write(win.state.files.FileName_SNMP_Trap, kTwoReads);
    win.w.show();
    EXPECT_EQ(win.w.width(), 1256);
    EXPECT_EQ(win.w.PageControl1->currentIndex(), 0);
    EXPECT_TRUE(win.w.ACG_SNMP_Read->isColumnHidden(R_On_Command));
    EXPECT_FALSE(win.w.ACG_SNMP_Read->isColumnHidden(R_Conversion));
    // Takes a row counted from 1 and reads column 0 as the grid shows it, so the numbers are
    // checked as displayed.
    const auto number = [&](int row) { return win.w.ACG_SNMP_Read->model()->data(win.read().index(row - 1, 0)).toString(); };
    EXPECT_EQ(number(1), "1");
    EXPECT_EQ(number(2), "");
    win.read().setCell(2, R_Enable, "Y");
    // Setting the cell from code is not a click, so the handler of the check box is called by hand
    // to renumber the rows. Row 2 then shows "2" where it was blank.
    win.w.ACG_SNMP_ReadCheckBoxClick(kReadTable, R_Enable);
    EXPECT_EQ(number(2), "2");
    // Row 2 goes back to its loaded value, or the saved file would differ from the one written at
    // the start.
    win.read().setCell(2, R_Enable, "N");
    win.w.Btn_OKClick();
    EXPECT_TRUE(win.ui.errors().isEmpty()) << win.ui.errors().join("|").toStdString();
    EXPECT_EQ(Project::read(win.state.files.FileName_SNMP_Trap), kTwoReads);
}

TEST(TFSNMP_Trap_Access, TabKeptFromOneOpeningToTheNextAndMnemonicFillsTheGrid)
{
    Window win;
    win.w.show();
    EXPECT_EQ(win.w.PageControl1->currentIndex(), kReadTable);
    win.w.PageControl1->setCurrentIndex(kWriteTable);
    win.w.hide();
    win.w.show();
    EXPECT_EQ(win.w.PageControl1->currentIndex(), kWriteTable);
    // The insert acts on the write tab, which is the active one. The new row there starts with an
    // empty Enable, while row 1 of the read grid holds "Y" although this test writes no file.
    win.w.Btn_InsRowClick();  // on the write grid
    EXPECT_EQ(win.w.editor().table(kWriteTable).cell(1, W_Enable), "");
    EXPECT_EQ(win.read().cell(1, R_Enable), "Y");
    // The write grid's columns leave room: Mnemonic takes it.
    EditorGrid* g = win.w.ACG_SNMP_Write;
    // Left edge plus width gives the right edge of the column. When it equals the viewport's
    // width, the last column ends exactly at the border, with no gap and no scrolling.
    const int last = g->columnViewportPosition(W_Mnemonic) + g->columnWidth(W_Mnemonic);
    EXPECT_EQ(last, g->viewport()->width());
    EXPECT_GT(g->columnWidth(W_Mnemonic), g->columnWidth(W_Description));
}

// The least width the stretched layout leaves a column is the one the header's font gives, after a
// change of the font too.
TEST(TFSNMP_Trap_Access, LeastColumnWidthFollowsTheHeaderFont)
{
    Window win;
    QHeaderView* h = win.w.ACG_SNMP_Read->horizontalHeader();
    // A fresh header with the same parent and the given font yields the minimum that Qt itself
    // derives. The expected width is therefore computed on the running platform and not written as
    // a number that would change with style and fonts.
    const auto fromFont = [&](const QFont& font) {
        QHeaderView plain(Qt::Horizontal, h->parentWidget());
        plain.setFont(font);
        return plain.minimumSectionSize();
    };
    // Read before the font changes, since the last check needs the old value to prove that the
    // minimum grew.
    const int before = h->minimumSectionSize();
    EXPECT_EQ(before, fromFont(h->font()));
    QFont big = h->font();
    big.setPointSize(big.pointSize() * 4);
    h->setFont(big);
    EXPECT_EQ(h->minimumSectionSize(), fromFont(big));
    EXPECT_GT(h->minimumSectionSize(), before);
}

// Product 21 hides the write tab. Product 15 is the counterpart: it keeps the tab, and its read
// grid shows On Command and hides Conversion, the reverse of the default product 30.
TEST(TFSNMP_Trap_Access, Product21HasNoWriteTab)
{
    Window win(21);
    win.w.show();
    EXPECT_FALSE(win.w.PageControl1->isTabVisible(kWriteTable));
    Window other(15);
    other.w.show();
    EXPECT_TRUE(other.w.PageControl1->isTabVisible(kWriteTable));
    EXPECT_FALSE(other.w.ACG_SNMP_Read->isColumnHidden(R_On_Command));
    EXPECT_TRUE(other.w.ACG_SNMP_Read->isColumnHidden(R_Conversion));
}

// With the options on, Enter moves to the next cell and a header double-click sizes its column.
TEST(TFSNMP_Trap_Access, EnterAndAHeaderDoubleClickFollowTheOptions)
{
    Window win;
    win.state.Opt_Jump_Field_Tables = true;
    win.state.Opt_Double_Click_Auto_Size = true;
    win.w.FormShow();
    // The loop below uses the read grid's column constants for both grids. This stops the build if
    // the two tables ever place these columns differently.
    static_assert(int(R_Community_Name) == int(W_Community_Name) && int(R_Type) == int(W_Type));
    for (EditorGrid* g : {win.w.ACG_SNMP_Read, win.w.ACG_SNMP_Write}) {
        g->selectCell(1, R_Community_Name);
        // Each grid gets its own event because delivery changes the accepted state. A local object
        // is enough, as sendEvent does not take ownership.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(g, &enter);
        EXPECT_EQ(g->currentIndex().row(), 0);
        EXPECT_EQ(g->currentIndex().column(), R_Type);
        // 300 is set wider than the column needs, so fitting it to its contents must make it
        // narrower. The signal is emitted directly, which spares the test from aiming a mouse at
        // the header.
        g->setColumnWidth(R_Community_Name, 300);
        emit g->horizontalHeader()->sectionDoubleClicked(R_Community_Name);
        EXPECT_LT(g->columnWidth(R_Community_Name), 300);
    }
}

} // namespace
