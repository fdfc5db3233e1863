// The CANopen windows offscreen: captions, OK through the window, Select All / Clear All.
#include "editors/ui/canopen/canopen_windows.h"

#include "tests/editors/editor_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

using namespace editors;
using namespace editors::canopen;
using editors_testing::Project;

// None of the windows is shown and FormShow is not called, so the captions, sheet titles and
// button texts must all be in place after construction.
TEST(CanopenWindows, CaptionsAndSheets)
{
    Project p(8);
    TFSet_SDO_Server_Access server(p.state);
    EXPECT_EQ(server.windowTitle(), "Set SDO Server Access");
    EXPECT_EQ(server.PageControl1->tabText(0), "SDO in Read");
    EXPECT_EQ(server.PageControl1->tabText(1), "SDO in Write");
    EXPECT_EQ(server.L_SW_Code->text(), p.state.SW_Code);
    TFSet_SDO_Client_Access client(p.state);
    EXPECT_EQ(client.windowTitle(), "Set SDO Client Access");
    EXPECT_EQ(client.PageControl1->tabText(1), "SDO Write");
    TFSet_PDO_Access pdo(p.state);
    EXPECT_EQ(pdo.windowTitle(), "Set PDO Access");
    EXPECT_EQ(pdo.PageControl1->tabText(0), "Receive PDO");
    TFNodeGuard guard(p.state);
    EXPECT_EQ(guard.windowTitle(), "Node Guarding Access");
    EXPECT_EQ(guard.L_SW_Desc->text(), "Node Guarding Access Definition");
    TFReStart_Devices restart(p.state);
    EXPECT_EQ(restart.windowTitle(), "ReStart CANopen Devices");
    EXPECT_EQ(restart.Btn_SelectAll->text(), "Select All");
    EXPECT_EQ(restart.Btn_ClearAll->text(), "Clear All");
}

TEST(CanopenWindows, ServerOkChecksWithTheBudgetsOfTheShow)
{
    Project p(8);
    p.write(p.state.files.FileName_ParGen, "<Par_Gen><PROFINET_NB_IN>16</PROFINET_NB_IN><PROFINET_NB_OUT>8</PROFINET_NB_OUT></Par_Gen>");
    TFSet_SDO_Server_Access w(p.state);
    // Reads ParGen and keeps its sizes for the later OK: 16 bytes in, 8 bytes out.
    w.FormShow();
    EXPECT_EQ(w.PROFINET_NByte_IN(), 16);
    EXPECT_EQ(w.PROFINET_NByte_OUT(), 8);
    TableModel& write = w.editor().table(kSecondTable);
    // The fourth cell is the first address. 12 would fit the 16 input bytes, but the write table
    // is held to the 8 output bytes, so the highest address is 7.
    const QStringList cells = {"0x2000", "0", "1", "12", "", "", "", ""};
    for (int c = 1; c <= cells.size(); ++c) write.setCell(1, c, cells[c - 1]);
    w.Btn_OKClick();
    ASSERT_EQ(p.ui.errors().size(), 1);
    EXPECT_EQ(p.ui.errors()[0], "Error row 1!! [SDO in Write] Address Byte1 must be between 0 and 7");
    // A refused OK must leave the disk untouched.
    EXPECT_FALSE(QFile::exists(p.state.files.FileName_SDO_Server_CANopen));
    // 7 is the last address within 8 bytes, and the same window accepts it without another
    // FormShow.
    write.setCell(1, SV_B1, "7");
    w.Btn_OKClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(p.state.files.FileName_SDO_Server_CANopen));
}

// Gives the three window classes one function type that returns their common base, so that they
// can stand in a table of plain function pointers.
template <class W>
std::unique_ptr<BudgetDialog> window(state::AppState& state)
{
    return std::make_unique<W>(state);
}

// ParGen.xml stopped the show before the file was read: OK asks, and only Yes replaces the file.
TEST(CanopenWindows, OkAfterABrokenParGenAsksBeforeReplacingTheFile)
{
    struct Case {
        const char* name;
        std::unique_ptr<BudgetDialog> (*make)(state::AppState&);
        QString products::ProjectFiles::*file;
    };
    const Case cases[] = {
        {"SDO server", &window<TFSet_SDO_Server_Access>, &products::ProjectFiles::FileName_SDO_Server_CANopen},
        {"SDO client", &window<TFSet_SDO_Client_Access>, &products::ProjectFiles::FileName_SDO_Client_CANopen},
        {"PDO", &window<TFSet_PDO_Access>, &products::ProjectFiles::FileName_PDO_CANopen},
    };
    // Holds a row under an element that is neither an SDO nor a PDO group, which makes it easy to
    // tell the kept file from one the editor has written.
    const QByteArray kept = "<EtherNetIP_to_SDO_CANopen><first><row COB-ID=\"0x181\"/></first></EtherNetIP_to_SDO_CANopen>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p(8);
        const QString& file = p.state.files.*c.file;
        p.write(p.state.files.FileName_ParGen, "<Par_Gen><PROFINET_NB_IN>1");
        p.write(file, kept);
        const std::unique_ptr<BudgetDialog> w = c.make(p.state);
        w->FormShow();
        // FormShow reports the broken ParGen itself, in one box. That box is cleared next, so the
        // count after OK covers what OK shows.
        ASSERT_EQ(p.ui.errors().size(), 1);
        p.ui.clear();
        p.ui.answers = {platform::Answer::No};
        w->Btn_OKClick();
        ASSERT_EQ(p.ui.shown.size(), 1u);
        EXPECT_TRUE(p.ui.shown[0].question);
        EXPECT_NE(w->result(), QDialog::Accepted);
        // After No the file is the same byte for byte and the window is not accepted, so the user
        // can still back out.
        EXPECT_EQ(Project::read(file), kept);
        p.ui.answers = {platform::Answer::Yes};
        w->Btn_OKClick();
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(Project::read(file).startsWith("<EtherNetIP_to_SDO_CANopen><")) << Project::read(file).toStdString();
        // The show stopped before any row was loaded, so Yes saves empty tables and the old row is
        // gone.
        EXPECT_FALSE(Project::read(file).contains("<row"));
    }
}

// Goes through the real button clicks. The mnemonic in row 5 must survive both, and the saved file
// has one "N" for each of the 127 rows, including those nobody filled.
TEST(CanopenWindows, SelectAllAndClearAllByTheirButtons)
{
    Project p(33);
    TFReStart_Devices w(p.state);
    w.FormShow();
    w.editor().table(0).setCell(5, RS_Mnemonic, "pump");
    w.Btn_SelectAll->click();
    EXPECT_EQ(w.editor().table(0).cell(127, RS_Enable), "Y");
    w.Btn_ClearAll->click();
    EXPECT_EQ(w.editor().table(0).cell(1, RS_Enable), "N");
    EXPECT_EQ(w.editor().table(0).cell(5, RS_Mnemonic), "pump");
    w.Btn_OKClick();
    EXPECT_EQ(Project::read(p.state.files.FileName_ReStart_CANopen).count("Enable_ReStart=\"N\""), 127);
}

} // namespace
