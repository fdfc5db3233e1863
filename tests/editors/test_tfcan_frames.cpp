// The CAN frame windows offscreen: captions, headers, size, OK.
#include "editors/ui/can/tfcan_frames.h"

#include "tests/editors/editor_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace editors;
using namespace editors::can;
using editors_testing::Project;

// Builds both windows on one project. Headers are compared before the show and widths after it, so
// the captions must not depend on a load.
TEST(TFCanFrames, CaptionsHeadersAndSize)
{
    Project p(0);
    TFCAN_Rec_Frames rec(p.state);
    TFCAN_Send_Frame send(p.state);
    EXPECT_EQ(rec.windowTitle(), "Receive CAN Frames");
    EXPECT_EQ(rec.L_SW_Desc->text(), "Receive CAN Frames");
    EXPECT_EQ(send.windowTitle(), "Send CAN Frames");
    EXPECT_EQ(send.Btn_DelRow->text(), "Delete Row");
    EXPECT_EQ(send.Btn_InsRow->text(), "Insert Row");
    const QStringList recHeaders = {"N°", "Cob-ID", "Type", "Dimension", "TimeOut", "Mnemonic"};
    const QStringList sendHeaders = {"N°", "Cob-ID", "Type", "Dimension", "RTR", "Send Frame Type", "Timer Send", "Mnemonic"};
    for (int c = 0; c < recHeaders.size(); ++c)
        EXPECT_EQ(rec.editor().table(kFramesTable).headerData(c, Qt::Horizontal).toString(), recHeaders[c]) << c;
    for (int c = 0; c < sendHeaders.size(); ++c)
        EXPECT_EQ(send.editor().table(kFramesTable).headerData(c, Qt::Horizontal).toString(), sendHeaders[c]) << c;
    rec.show();
    send.show();
    EXPECT_EQ(rec.width(), 759);
    EXPECT_EQ(send.width(), 790);
    EXPECT_EQ(rec.editor().table(kFramesTable).rows(), 500);
}

TEST(TFCanFrames, OkSavesAndABadRowKeepsTheWindowOpen)
{
    Project p(34);
    TFCAN_Send_Frame w(p.state);
    w.FormShow();
    TableModel& t = w.editor().table(kFramesTable);
    const QStringList cells = {"0x181", "2.0A (11 bits)", "2", "Y", "On Timer", "100", "a"};
    // Column 0 is the row number, so the list's entry 0 goes to column 1. "100" is entry 5 and
    // lands in column 6, Timer Send.
    for (int c = 1; c <= cells.size(); ++c) t.setCell(1, c, cells[c - 1]);
    // Only the timer is made invalid, so the single error can come from no other field. The row is
    // sent "On Timer" and -5 lies below the lower limit of 0.
    t.setCell(1, S_Timer_Send, "-5");
    w.bitbtn1Click();
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_EQ(p.ui.errors()[0], "Error row 1!! TimeOut must be between 0 and 10000000 ms");
    EXPECT_NE(w.result(), QDialog::Accepted);
    // The checks come before any writing, so a refused OK leaves no file behind.
    EXPECT_FALSE(QFile::exists(p.state.files.FileName_CAN_Send_Frames));

    // The same window is used again: a refused OK must leave the other cells as they were, or the
    // file compared below would not match.
    t.setCell(1, S_Timer_Send, "100");
    w.bitbtn1Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(Project::read(p.state.files.FileName_CAN_Send_Frames),
              QByteArray("<PROFINET_to_Send_CAN><Send_Frames><row Cob_Id=\"0x181\" Type=\"2.0A (11 bits)\" Dimension=\"2\""
                         " RTR=\"Y\" Send_Type=\"On Timer\" Timer_Send=\"100\" Mnemonic=\"a\"/></Send_Frames>"
                         "</PROFINET_to_Send_CAN><!--SW_VERSION = 1.000-->"));
}

TEST(TFCanFrames, RowShiftsWithoutAQuestion)
{
    Project p(0);
    TFCAN_Rec_Frames w(p.state);
    w.FormShow();
    TableModel& t = w.editor().table(kFramesTable);
    t.setCell(1, R_Cob_Id, "1");
    t.setCell(2, R_Cob_Id, "2");
    // Rows 1 and 2 hold "1" and "2". The insert gives blank, "1", "2"; the first delete removes
    // the blank and the second removes "1", which leaves "2" in row 1.
    w.Insert_Row(1);
    EXPECT_EQ(t.cell(1, R_Cob_Id), "");
    EXPECT_EQ(t.cell(2, R_Cob_Id), "1");
    w.Delete_Row(1);
    w.Delete_Row(1);
    EXPECT_EQ(t.cell(1, R_Cob_Id), "2");
    // Unlike the delete button of the Modbus window, Delete_Row() asks nothing.
    EXPECT_TRUE(p.ui.shown.empty());
}

// The Enter and header double-click options serve the SNMP access grids only.
TEST(TFCanFrames, EnterAndAHeaderDoubleClickDoNothingWithTheOptionsOn)
{
    Project p(0);
    // Both options are on before the window is built, so the missing reaction cannot come from
    // setting them too late.
    p.state.Opt_Jump_Field_Tables = true;
    p.state.Opt_Double_Click_Auto_Size = true;
    TFCAN_Rec_Frames w(p.state);
    w.FormShow();
    EditorGrid* g = w.grid(kFramesTable);
    g->selectCell(1, 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(g, &enter);
    EXPECT_EQ(g->currentIndex().row(), 0);
    EXPECT_EQ(g->currentIndex().column(), 1);
    g->setColumnWidth(1, 300);
    emit g->horizontalHeader()->sectionDoubleClicked(1);
    // The width stays at exactly 300, where the SNMP grids would shrink the column to fit.
    EXPECT_EQ(g->columnWidth(1), 300);
}

} // namespace
