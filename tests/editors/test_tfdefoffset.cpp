// The DeviceNet offsets window offscreen: slave switching keeps edits, OK saves, a duplicate keeps it open.
#include "editors/ui/devicenet/tfdefoffset.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/mouse.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStyleHints>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <string>

namespace {

using namespace editors::devicenet;
using editors_testing::Project;

// The default network has slave 3 with one input and one output byte, and slave 5 with one output
// byte only. The window is built before the body writes the file, which works because the load
// happens in FormShow() and not in the constructor.
struct Window : Project {
    Window() : Project(1), w(state)
    {
        write(state.files.FileName_DNETM_Net,
              "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"a\"/><row ID=\"5\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"b\"/>"
              "</DNET_Net>");
        w.FormShow();
    }
    // Changes an offset as a finished cell edit would: column 1 holds the offset and rows count
    // from 0. The row must exist, since item() returns null for one that doesn't.
    void setOut(int row, const char* text) { w.ACG_ByteOUT->item(row, 1)->setText(QString::fromLatin1(text)); }
    TFDefOffset w;
};

TEST(TFDefOffset, CaptionsAndFirstSlaveShown)
{
    Window win;
    EXPECT_EQ(win.w.windowTitle(), "Define DeviceNet Offset");
    EXPECT_EQ(win.w.Label3->text(), "Use \"None\" to not pass the byte from DeviceNet to PROFINET array");
    EXPECT_EQ(win.w.ACG_DN_Slaves->rowCount(), 2);
    EXPECT_EQ(win.w.ACG_DN_Slaves->item(1, 0)->text(), "5");
    EXPECT_EQ(win.w.Slave_Before_Select, 0);
    EXPECT_EQ(win.w.ACG_ByteIN->rowCount(), 1);
    // With no offsets file, each byte starts as "None".
    EXPECT_EQ(win.w.ACG_ByteOUT->item(0, 1)->text(), "None");
}

// A show again fills the grids from the files as they are then: other slaves, texts and byte counts.
TEST(TFDefOffset, AShowAgainShowsTheFilesAsTheyAreThen)
{
    Window win;
    // This edit is never saved, so the second show must drop it. Slave 7 has no output bytes and
    // the grid ends up with no rows.
    win.setOut(0, "4");
    win.write(win.state.files.FileName_DNETM_Net, "<DNET_Net><row ID=\"7\" NB_IN=\"2\" NB_OUT=\"0\" Mnemonic=\"c\"/></DNET_Net>");
    // Slave 7 has two input bytes but the file holds one row. The first byte takes offset 9 and
    // the second falls back to "None" with an empty mnemonic.
    win.write(win.state.files.FileName_DNETM_DefOff,
              "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"9\" Mnemonic=\"x\"/></ByteIN></Nodo_DNET></Define_Offset>");
    win.w.FormShow();
    ASSERT_EQ(win.w.ACG_DN_Slaves->rowCount(), 1);
    EXPECT_EQ(win.w.ACG_DN_Slaves->item(0, 0)->text(), "7");
    EXPECT_EQ(win.w.ACG_DN_Slaves->item(0, 1)->text(), "2");
    EXPECT_EQ(win.w.ACG_DN_Slaves->item(0, 3)->text(), "c");
    ASSERT_EQ(win.w.ACG_ByteIN->rowCount(), 2);
    EXPECT_EQ(win.w.ACG_ByteIN->item(0, 1)->text(), "9");
    EXPECT_EQ(win.w.ACG_ByteIN->item(0, 2)->text(), "x");
    EXPECT_EQ(win.w.ACG_ByteIN->item(1, 1)->text(), "None");
    EXPECT_EQ(win.w.ACG_ByteIN->item(1, 2)->text(), "");
    EXPECT_EQ(win.w.ACG_ByteOUT->rowCount(), 0);
    // The slave list is for selection only, while the offset cells can be edited.
    EXPECT_FALSE(win.w.ACG_DN_Slaves->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(win.w.ACG_ByteIN->item(1, 1)->flags() & Qt::ItemIsEditable);
}

TEST(TFDefOffset, EditsSurviveSwitchingAndOkSaves)
{
    Window win;
    win.setOut(0, "4");
    // The click handler counts rows from 1, so 2 is slave 5. Before showing the new slave it
    // stores the grid's texts into the one left, and that is how the "4" of slave 3 survives.
    win.w.ACG_DN_SlavesClick(2);
    win.setOut(0, "6");
    win.w.ACG_DN_SlavesClick(1);
    EXPECT_EQ(win.w.ACG_ByteOUT->item(0, 1)->text(), "4");
    // At this point slave 3 is on display, while the "6" of slave 5 exists only in the stored
    // data. Both must reach the file.
    win.w.bitbtn1Click();
    EXPECT_EQ(win.w.result(), QDialog::Accepted);
    const QByteArray saved = Project::read(win.state.files.FileName_DNETM_DefOff);
    EXPECT_TRUE(saved.contains("<ByteOUT><row Offset=\"4\" Mnemonic=\"\"/></ByteOUT>")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<ByteOUT><row Offset=\"6\" Mnemonic=\"\"/></ByteOUT>")) << saved.toStdString();
}

TEST(TFDefOffset, DuplicateOutputOffsetKeepsTheWindowOpen)
{
    Window win;
    win.setOut(0, "4");
    win.w.ACG_DN_SlavesClick(2);
    win.setOut(0, "4");
    // The second "4" is still only in the grid, as no switch has stored it. OK has to take over
    // the slave on display before it looks for duplicates, or it would miss this one.
    win.w.bitbtn1Click();
    EXPECT_NE(win.w.result(), QDialog::Accepted);
    ASSERT_EQ(win.ui.errors().size(), 1);
    // The message gives slave IDs from the file but counts bytes from 0, so the first output byte
    // is Byte = 0.
    EXPECT_TRUE(win.ui.errors()[0].endsWith("(First ID = 3 Byte = 0, Second ID = 5 Byte = 0)"));
    EXPECT_FALSE(QFile::exists(win.state.files.FileName_DNETM_DefOff));
}

// The second slave has no NB_OUT and the load stops there. The slave already read stays listed,
// but none is selected: the index is -1 and the byte grid stays empty.
TEST(TFDefOffset, StoppedLoadSelectsNoSlave)
{
    Project p(1);
    p.write(p.state.files.FileName_DNETM_Net,
            "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"a\"/><row ID=\"5\" NB_IN=\"0\" Mnemonic=\"b\"/></DNET_Net>");
    TFDefOffset w(p.state);
    w.FormShow();
    EXPECT_EQ(p.ui.errors().size(), 1);
    EXPECT_EQ(w.ACG_DN_Slaves->rowCount(), 1);
    EXPECT_EQ(w.Slave_Before_Select, -1);
    EXPECT_EQ(w.ACG_ByteOUT->rowCount(), 0);
}

// After a load that stopped, OK asks as the table editors do; only Yes replaces the offsets with
// what was read.
TEST(TFDefOffset, OkAfterAStoppedLoadAsksBeforeReplacingTheOffsets)
{
    using platform::Answer;
    const QByteArray net = "<DNET_Net><row ID=\"3\" NB_IN=\"1\" NB_OUT=\"1\" Mnemonic=\"a\"/>"
                           "<row ID=\"5\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"b\"/></DNET_Net>";
    const QByteArray offsets = "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"1\" Mnemonic=\"i\"/></ByteIN>"
                               "<ByteOUT><row Offset=\"2\" Mnemonic=\"o\"/></ByteOUT></Nodo_DNET>"
                               "<Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"3\"/></ByteOUT></Nodo_DNET></Define_Offset>";
    QByteArray shortNet = net;
    // Mnemonic "b" is part of the search text because both slaves have the same NB_OUT. Without it
    // the first slave would lose its attribute as well.
    shortNet.replace(" NB_OUT=\"1\" Mnemonic=\"b\"", " Mnemonic=\"b\"");
    const struct {
        QByteArray net;
        QByteArray agreed;  // the offsets file after Yes
    } cases[] = {
        // The second slave has no NB_OUT: one slave, no offset read.
        {shortNet, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"None\" Mnemonic=\"\"/></ByteIN>"
                   "<ByteOUT><row Offset=\"None\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET></Define_Offset>"
                   "<!--SW_VERSION = 1.103-->"},
        // The second slave's output row has no Mnemonic: what came before it was read.
        {net, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"1\" Mnemonic=\"i\"/></ByteIN>"
              "<ByteOUT><row Offset=\"2\" Mnemonic=\"o\"/></ByteOUT></Nodo_DNET>"
              "<Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"3\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET></Define_Offset>"
              "<!--SW_VERSION = 1.103-->"},
    };
    for (const auto& c : cases) {
        // Each answer gets a new project and window, since a Yes rewrites the offsets file that
        // the next run starts from.
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            SCOPED_TRACE(c.net.toStdString() + (answer == Answer::Yes ? " Yes" : " No"));
            Project p(1);
            p.write(p.state.files.FileName_DNETM_Net, c.net);
            p.write(p.state.files.FileName_DNETM_DefOff, offsets);
            TFDefOffset w(p.state);
            w.FormShow();
            ASSERT_EQ(p.ui.errors().size(), 1);
            // The load has already reported its own error. Clearing it lets the count after OK
            // cover the question alone.
            p.ui.clear();
            p.ui.answers = {answer};
            w.bitbtn1Click();
            ASSERT_EQ(p.ui.shown.size(), 1);
            EXPECT_TRUE(p.ui.shown[0].question);
            EXPECT_EQ(p.ui.shown[0].icon, platform::BoxIcon::Warning);
            EXPECT_TRUE(p.ui.shown[0].text.startsWith("The table file could not be read completely"));
            EXPECT_EQ(w.result() == QDialog::Accepted, answer == Answer::Yes);
            // The network file is only an input here and stays the same whichever answer is given.
            EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_Net), c.net);
            // After No the old offsets remain byte for byte. After Yes they are replaced even
            // where less was read: in the first case offsets 1 and 2 become "None", because the
            // load stopped before reaching them.
            EXPECT_EQ(Project::read(p.state.files.FileName_DNETM_DefOff), answer == Answer::Yes ? c.agreed : offsets);
        }
    }
}
// A screen of 1024x600, 400 output bytes, an offset of 200 in a cell near the screen's foot:
// click the cell, F2, click (the list drops), a second click at the same point 0.7 s later, OK: the
// file holds 200.
TEST(TFDefOffset, AnOffsetListOpenedAtTheScreensFootKeepsTheOffset)
{
    // The smaller the distance, the less room is left below the cell for the list to drop down.
    for (const int above : {20, 15, 10, 5}) {
        SCOPED_TRACE("the cell's foot " + std::to_string(above) + " px above the screen's");
        testing_support::ScreenSize screen({1024, 600});
        ASSERT_TRUE(screen.set());
        Project p(1);
        p.write(p.state.files.FileName_ParGen, "<Parametri_Generali><PROFINET_NB_OUT>400</PROFINET_NB_OUT></Parametri_Generali>");
        p.write(p.state.files.FileName_DNETM_Net, "<DNET_Net><row ID=\"3\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"a\"/></DNET_Net>");
        p.write(p.state.files.FileName_DNETM_DefOff,
                "<Define_Offset><Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"200\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET></Define_Offset>");
        TFDefOffset w(p.state);
        w.FormShow();
        ASSERT_TRUE(testing_support::showActive(w));
        w.PageControl1->setCurrentWidget(w.ACG_ByteOUT);
        QTableWidget* g = w.ACG_ByteOUT;
        const QModelIndex cell = g->model()->index(0, 1);
        // A function and not a stored rectangle, because the position on the screen changes with
        // each move of the window.
        const auto cellRect = [&] { return QRect(g->viewport()->mapToGlobal(g->visualRect(cell).topLeft()), g->visualRect(cell).size()); };
        // The platform may put the window a little off where it is moved to: moved again by that.
        for (int tries = 0; tries < 3 && cellRect().bottom() != 600 - above - 1; ++tries) {
            // Moves the window by the distance still missing. With 20 px wanted, the cell's last
            // pixel row must be 600 - 20 - 1 = 579, so a cell that ends at 500 is moved down by
            // 79.
            w.move(w.pos() + QPoint(0, 600 - above - 1 - cellRect().bottom()));
            // Lets the move take effect before the cell's position is read again by the loop's
            // condition.
            QApplication::processEvents();
        }
        ASSERT_EQ(cellRect().bottom(), 600 - above - 1);
        // Taken only after the window has its final place; all three clicks use this same point.
        const QPoint at = cellRect().center();
        testing_support::Mouse mouse;
        testing_support::Openings openings;
        mouse.click(at);
        testing_support::press(Qt::Key_F2);
        // While a cell is being edited, indexWidget() returns its editor. Null would mean that F2
        // opened nothing.
        auto* box = qobject_cast<QComboBox*>(g->indexWidget(cell));
        ASSERT_NE(box, nullptr);
        // 400 output bytes give 400 offsets, and "None" is one entry more.
        ASSERT_EQ(box->count(), 401);
        mouse.click(at);
        ASSERT_TRUE(box->view()->isVisible());
        ASSERT_TRUE(openings.enter(box->view()->window(), at));
        // Without the pause the next click could count as the second half of a double-click on the
        // opening one.
        QTest::qWait(700);
        mouse.click(at);
        // The click picks the entry under the pointer and closes the list. That entry must be 200,
        // the one the cell had, or the saved file would show another offset.
        EXPECT_FALSE(box->view()->isVisible());
        w.bitbtn1Click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(Project::read(p.state.files.FileName_DNETM_DefOff).contains("<row Offset=\"200\" Mnemonic=\"\"/>"))
            << Project::read(p.state.files.FileName_DNETM_DefOff).toStdString();
    }
}

// The keyboard moves the slave grid's row as a click does: the byte grids show, and store into, the
// slave the row highlights.
TEST(TFDefOffset, KeyboardMovesOfTheSlaveGridAreClicks)
{
    // With three slaves, PageDown and PageUp reach the last and first row. Home and End change the
    // row too, where a plain Qt table would move along the columns. Tab starts in the last column,
    // 3, so its step leads to the next row.
    const struct {
        Qt::Key key;
        int fromRow, fromColumn, toRow;
    } cases[] = {
        {Qt::Key_Down, 0, 0, 1}, {Qt::Key_Up, 1, 0, 0},     {Qt::Key_PageDown, 0, 0, 2}, {Qt::Key_PageUp, 2, 0, 0},
        {Qt::Key_Home, 2, 1, 0}, {Qt::Key_End, 0, 1, 2},    {Qt::Key_Tab, 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        Project p(1);
        p.write(p.state.files.FileName_DNETM_Net,
                "<DNET_Net><row ID=\"3\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"a\"/><row ID=\"5\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"b\"/>"
                "<row ID=\"7\" NB_IN=\"0\" NB_OUT=\"1\" Mnemonic=\"c\"/></DNET_Net>");
        p.write(p.state.files.FileName_DNETM_DefOff,
                "<Define_Offset><Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"10\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
                "<Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"11\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET>"
                "<Nodo_DNET><ByteIN/><ByteOUT><row Offset=\"12\" Mnemonic=\"\"/></ByteOUT></Nodo_DNET></Define_Offset>");
        TFDefOffset w(p.state);
        // The show itself loads the files, so FormShow() is not called separately.
        w.show();
        // The handler counts rows from 1 and the grid from 0, hence the + 1. The click selects the
        // slave to start from, and the next line puts the cursor in the column the case asks for.
        w.ACG_DN_SlavesClick(c.fromRow + 1);
        w.ACG_DN_Slaves->setCurrentCell(c.fromRow, c.fromColumn);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(w.ACG_DN_Slaves, &press);
        EXPECT_EQ(w.ACG_DN_Slaves->currentRow(), c.toRow);
        EXPECT_EQ(w.Slave_Before_Select, c.toRow);
        // The offsets 10, 11 and 12 follow the row numbers, so the text shown identifies the
        // slave: row 2 must show "12".
        EXPECT_EQ(w.ACG_ByteOUT->item(0, 1)->text(), QString::number(10 + c.toRow));
        w.ACG_ByteOUT->item(0, 1)->setText("4");
        w.bitbtn1Click();
        const auto& slaves = w.model().List_Slaves_DN;
        EXPECT_EQ(slaves[size_t(c.toRow)].SL_ByteOUT[0], "4");
        // The slave left by the key must keep its own offset. If the highlight had moved without
        // the switch, the "4" would have been stored here.
        EXPECT_EQ(slaves[size_t(c.fromRow)].SL_ByteOUT[0], QString::number(10 + c.fromRow));
    }
}

} // namespace


// The offset list is longer than the screen: it opens with the cell's offset under the pointer, so a
// second click there, once the platform no longer takes it for the opening one, keeps that offset.
TEST(TFDefOffset, ASecondClickOnAnOpenedOffsetListKeepsTheOffset)
{
    // No offsets file is written, so the cell under test starts as "None".
    Window win;
    ASSERT_TRUE(testing_support::showActive(win.w));
    win.w.PageControl1->setCurrentWidget(win.w.ACG_ByteOUT);
    QTableWidget* g = win.w.ACG_ByteOUT;
    const QModelIndex cell = g->model()->index(0, 1);
    const QPoint at = g->viewport()->mapToGlobal(g->visualRect(cell).center());
    testing_support::Mouse mouse;
    mouse.doubleClick(at);  // the cell's editor opens
    auto* box = qobject_cast<QComboBox*>(g->indexWidget(cell));
    ASSERT_NE(box, nullptr);
    mouse.click(at);  // its list drops down
    QElapsedTimer opened;
    // Started once the opening click has returned, so the wait below cannot come out shorter than
    // the time since that click.
    opened.start();
    ASSERT_TRUE(box->view()->isVisible());
    // More than 1000 entries guarantee a list longer than the screen, which is the condition this
    // test is about.
    ASSERT_GT(box->count(), 1000);
    // The interval is read from the platform because it can differ between systems; the extra 50
    // ms keep the next click clear of the limit.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    testing_support::waitFor([&] { return opened.elapsed() > interval + 50; });
    mouse.click(at);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->currentText(), "None");
    win.w.bitbtn1Click();
    // The cell is checked after OK as well, since the combo could show the right text and still
    // hand over a different one.
    EXPECT_EQ(g->item(0, 1)->text(), "None");
}
