// The editors' grids: the header row and the row-number column are fixed, and no key, Tab or click
// makes a cell of column 0 the current one; keys typed into a drop-down cell choose the item they spell,
// start an editable one's text anew, and a cell left without a choice keeps its text to the letter;
// Alt+Down and F4 drop a cell's list, and a paste keeps the typing limit.
#include "editors/mbus/snmp_access.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace editors;
using namespace editors::modbus;
using editors_testing::Project;
using testing_support::press;
using testing_support::showActive;
using testing_support::type;

struct Cell {
    int row, column;  // row 1 is the first data row
    bool operator==(const Cell&) const = default;
};

void PrintTo(const Cell& c, std::ostream* os) { *os << '(' << c.row << ", " << c.column << ')'; }

Cell current(const EditorGrid& g) { return {g.currentIndex().row() + 1, g.currentIndex().column()}; }

void mouse(QTableView& g, QPoint at, std::initializer_list<QEvent::Type> types)
{
    for (const QEvent::Type type : types) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(g.viewport(), &event);
    }
}

void click(EditorGrid& g, Cell cell)
{
    mouse(g, g.visualRect(g.model()->index(cell.row - 1, cell.column)).center(), {QEvent::MouseButtonPress, QEvent::MouseButtonRelease});
}

void doubleClick(QTableView& g, QPoint at)
{
    mouse(g, at, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
}

TEST(EditorGrid, KeysNeverMakeTheRowNumberCurrent)
{
    Project project;  // 3004: Format SNMP hidden, Mnemonic the last column shown
    TFSetAccess w(project.state);
    w.FormShow();
    ASSERT_TRUE(showActive(w));
    EditorGrid* g = w.ACG_Modbus_Read;
    ASSERT_TRUE(g->isColumnHidden(R_Format_SNMP));
    const struct {
        Cell from;
        int key;
        Cell to;
    } cases[] = {
        {{2, R_Mnemonic}, Qt::Key_Tab, {3, R_Enable}},
        {{3, R_Enable}, Qt::Key_Backtab, {2, R_Mnemonic}},
        {{3, R_Enable}, Qt::Key_Left, {3, R_Enable}},
        {{3, R_Address}, Qt::Key_Home, {3, R_Enable}},
        {{3, R_Swap_Word}, Qt::Key_Tab, {3, R_Mnemonic}},  // past the hidden column
    };
    for (const auto& c : cases) {
        g->setFocus();
        g->selectCell(c.from.row, c.from.column);
        press(c.key, {}, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), g) << c.key;
        EXPECT_EQ(current(*g), c.to) << c.key;
    }
    w.hide();
}

TEST(EditorGrid, AClickOnARowNumberLeavesTheCurrentCell)
{
    Project project;
    TFSetAccess w(project.state);
    w.FormShow();
    ASSERT_TRUE(showActive(w));
    EditorGrid* g = w.ACG_Modbus_Read;
    g->selectCell(1, R_Address);
    click(*g, {3, 0});
    EXPECT_EQ(current(*g), (Cell{1, R_Address}));
    click(*g, {3, R_Address});  // a cell beside it takes the click
    EXPECT_EQ(current(*g), (Cell{3, R_Address}));
    w.hide();
}

enum Grid {
    Position = 1,        // two columns of the Modbus poll table (3004)
    Type = 2,
    Offset = 4,          // the DeviceNet offsets (1), 0 to 99 offered
    Community = 8,       // the editable list of "Set SNMP Access" (30)
    MBusCommunity = 16,  // that of the M-Bus editor's "SNMP Access" dialog (21)
    Communities = Community | MBusCommunity,  // a row for both
};
enum class Open {
    Typed,        // the keys typed into the cell
    F2,           // F2, then the keys
    F4,           // F2 and F4, the keys into the dropped-down list
    AltDown,      // F2 and Alt+Down, the keys into the dropped-down list
    CellF4,       // F4 on the cell not being edited, the keys into the dropped-down list
    CellAltDown,  // Alt+Down on the cell not being edited, likewise
    F2End,        // F2 and End, then the keys
    Clicked,      // a double click and End, then the keys
    Pasted,       // F2 and Ctrl+A, then the keys pasted with Ctrl+V
};
enum class Leave {
    Ok,         // OK with the cell still open
    Enter,      // Enter (in a dropped-down list: the item chosen)
    Escape,     // Escape (in a dropped-down list: the list closed)
    EscapeTab,  // Escape, then Tab
    Escapes,    // Escape twice: the list closed, then the cell
    Click,      // a click on the next cell
};

// The window of the grid over a project whose cell holds `from`, driven by `keys` (the grid focused,
// that cell current) and left with OK: the file's text.
QByteArray saved(Grid grid, const QString& from, const std::function<void(QTableView&, int column)>& keys)
{
    Project project(grid == Offset ? 1 : grid == Community ? 30 : grid == MBusCommunity ? 21 : 3004);
    const auto run = [&](QDialog& w, QTableView* view, QPushButton* ok, int column) {
        EXPECT_TRUE(showActive(w));
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, column));
        keys(*view, column);
        EXPECT_TRUE(w.isVisible()) << "closed before OK";
        QTest::mouseClick(ok, Qt::LeftButton);
    };
    const QByteArray text = from.toLatin1();
    switch (grid) {
    case Position:
    case Type: {
        const QString row = QStringLiteral("<row Enable=\"Y\" Slave_ID=\"1\" Type=\"%1\" Address=\"0\" NPoint=\"2\" "
                                           "PollTime=\"100\" MaxError=\"3\" Position=\"%2\" Bit=\"\" Swap=\"N\" "
                                           "Swap_Word=\"N\" Mnemonic=\"\"/>")
                                .arg(grid == Type ? from : QStringLiteral("Input Register"), grid == Position ? from : QStringLiteral("4"));
        const QString& path = project.state.files.FileName_ModbusM_SetAccess;
        project.write(path, "<EtherNetIP_to_Modbus><Modbus_Read>" + row.toLatin1() + "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>");
        TFSetAccess w(project.state);
        run(w, w.ACG_Modbus_Read, w.Btn_OK, grid == Position ? R_Position : R_Type);
        return Project::read(path);
    }
    case Offset: {
        project.write(project.state.files.FileName_ParGen, "<Par_Gen><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>100</PROFINET_NB_OUT></Par_Gen>");
        project.write(project.state.files.FileName_DNETM_Net, R"(<DNET_Net><row ID="3" NB_IN="1" NB_OUT="0" Mnemonic="a"/></DNET_Net>)");
        const QString& path = project.state.files.FileName_DNETM_DefOff;
        project.write(path, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"" + text + "\" Mnemonic=\"\"/></ByteIN><ByteOUT/></Nodo_DNET></Define_Offset>");
        devicenet::TFDefOffset w(project.state);
        run(w, w.ACG_ByteIN, w.Btn_OK, 1);
        return Project::read(path);
    }
    case Community: {
        const QString& path = project.state.files.FileName_SNMP_Trap;
        project.write(path, "<SNMP_Trap><SNMP_Trap_Read><row Enable=\"Y\" Community_Name=\"" + text +
                                "\" Type=\"Int\" On_Change=\"N\" On_Command=\"N\" On_Timer=\"N\" Time=\"\" Position=\"0\" Bit=\"0\" "
                                "NumBits=\"8\" Description=\"temp\" IP_Address=\"10.0.0.1\" Conversion=\"None\" Mnemonic=\"\"/>"
                                "</SNMP_Trap_Read><SNMP_Trap_Write/></SNMP_Trap>");
        snmp::TFSNMP_Trap_Access w(project.state);
        run(w, w.ACG_SNMP_Read, w.Btn_OK, snmp::R_Community_Name);
        return Project::read(path);
    }
    case MBusCommunity: {
        const QString& path = project.state.files.FileName_M_Bus;
        project.write(path, "<M-Bus_Network><Nodo Descrizione=\"a\" ID_Primary=\"5\" Node_State=\"1\" NS_Community_Name=\"" + text +
                                "\" NS_OnTimer=\"0\" NS_IP_Add=\"10.0.0.1\"/></M-Bus_Network>");
        mbus::TFMeter_Bus w(project.state);
        EXPECT_TRUE(showActive(w));
        w.runDialog = [&](QDialog& d) {
            auto& dialog = static_cast<mbus::TFSNMP_Trap_Access_MBus&>(d);
            run(dialog, dialog.ACG_SNMP_Read, dialog.Btn_OK, mbus::kColCommunity);
            dialog.hide();
            return dialog.result() == QDialog::Accepted;
        };
        w.Btn_SNMPClick();
        w.LbButton2Click();
        EXPECT_TRUE(project.ui.errors().isEmpty()) << project.ui.errors().join('|').toStdString();
        return Project::read(path);
    }
    case Communities: break;  // one grid at a time
    }
    return {};
}

// Keys typed into a drop-down cell, then OK: the saved cell holds the item the keys chose, what was
// typed into an editable one, and the text it held when nothing was chosen, even one that is no item,
// to the letter.
TEST(EditorGrid, KeysTypedIntoADropDownCellChooseTheItemTheySpell)
{
    const int quick = QApplication::keyboardInputInterval() / 4, apart = QApplication::keyboardInputInterval() + 1;
    const struct {
        Grid grid;
        const char* from;
        const char* keys;
        int ms;  // from one key to the next
        const char* chosen;
        Open open = Open::Typed;
        Leave leave = Leave::Ok;
        const char* before = "";  // typed into the cell and left with Enter before it is opened
    } cases[] = {
        {Position, "10", "11", quick, "11"},  // the item they begin, the current one counting
        {Position, "10", "11", apart, "12"},  // one at a time: each goes on to the next item with it
        {Position, "10", "1", quick, "11"},
        {Position, "10", "2", quick, "20"},
        {Position, "10", "2", quick, "20", Open::CellAltDown, Leave::Enter},
        {Position, "10", "2", quick, "10", Open::CellF4, Leave::Escapes},
        {Type, "Coil Status", "ho", quick, "Holding Register"},
        {Type, "Holding Register", "i", quick, "Input Register"},
        {Offset, "10", "11", quick, "11"},
        {Offset, "10", "11", apart, "12"},
        {Offset, "10", "1", quick, "11"},
        {Offset, "10", "2", quick, "20"},
        {Offset, "10", "n", quick, "None"},
        {Offset, "10", "11", quick, "11", Open::F4, Leave::Enter},
        {Offset, "10", "11", quick, "11", Open::CellF4, Leave::Enter},
        {Offset, "10", "11", quick, "11", Open::CellAltDown, Leave::Enter},
        // 150 is no offset of the list: opened and left without choosing, it stays.
        {Offset, "150", "", quick, "150", Open::F2, Leave::Click},
        {Offset, "150", "", quick, "150", Open::F2},
        {Offset, "150", "x", quick, "150"},
        {Offset, "150", "x", quick, "150", Open::F2, Leave::Click},
        {Offset, "150", "", quick, "150", Open::F4, Leave::Escape},
        {Offset, "150", "x", quick, "150", Open::F4, Leave::Escape},
        {Offset, "150", "", quick, "150", Open::CellAltDown, Leave::Escape},
        {Offset, "150", "", quick, "2", Open::CellF4, Leave::Escapes, "2"},  // the window stays, and the edit
        {Offset, "150", "2", quick, "2"},  // a key that matches chooses, from the first item on
        // An editable list: the first key starts the text anew, the others go on with it however slow;
        // nothing completes what is typed, and a cell left without a choice keeps its case.
        {Communities, "public", "Private", quick, "Private"},
        {Communities, "public", "Private", apart, "Private"},
        {Communities, "public", "Mine1", quick, "Mine1"},
        {Communities, "public", "Mine1", apart, "Mine1"},
        {Communities, "public", "Pu", quick, "Pu"},
        {Communities, "PUBLIC", "public", quick, "public", Open::Typed, Leave::Enter},
        {Communities, "public", "", quick, "public", Open::F2, Leave::Enter},
        {Communities, "PUBLIC", "", quick, "PUBLIC", Open::F2, Leave::Enter},
        {Communities, "private", "", quick, "private", Open::AltDown, Leave::EscapeTab},
        {Communities, "PUBLIC", "", quick, "PUBLIC", Open::F4, Leave::EscapeTab},
        {Communities, "public", "", quick, "public", Open::CellAltDown, Leave::Escape},
        {Communities, "PUBLIC", "", quick, "PUBLIC", Open::CellF4, Leave::Escape},
        {Communities, "public", "", quick, "Mine1", Open::CellF4, Leave::Escapes, "Mine1"},
        {Communities, "public", "pr", quick, "Private", Open::CellAltDown, Leave::Enter},  // chosen in the list
        {Communities, "public", "2", quick, "public2", Open::F2End},  // F2 and a double click edit in place
        {Communities, "public", "2", quick, "public2", Open::Clicked},
        {Communities, "public", "abcdefghijklmnopq", quick, "abcdefghijklmno"},  // up to 15 characters
        {Communities, "abcdefghijklmnopqrst", "", quick, "abcdefghijklmnopqrst", Open::F2, Leave::Click},  // a longer one stays
        {Communities, "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST", quick, "ABCDEFGHIJKLMNO", Open::Pasted},  // a paste keeps the limit
        // A character of two units where one is left is left out whole, never cut in half.
        {Communities, "public", "abcdefghijklmn😀", quick, "abcdefghijklmn"},
        {Communities, "public", "abcdefghijklmn😀xyz", quick, "abcdefghijklmn", Open::Pasted},
    };
    for (const auto& c : cases) {
        for (const Grid g : {Position, Type, Offset, Community, MBusCommunity}) {
            if (!(c.grid & g)) continue;
            SCOPED_TRACE(std::string(c.keys) + " from " + c.from + " (grid " + std::to_string(g) + ", " + std::to_string(int(c.open)) +
                         ", " + std::to_string(int(c.leave)) + ")");
            const QByteArray file = saved(g, QString::fromLatin1(c.from), [&](QTableView& grid, int column) {
                const QPoint next = grid.visualRect(grid.model()->index(0, column + 1)).center();
                if (*c.before) {
                    type(QString::fromLatin1(c.before));
                    press(Qt::Key_Return);
                    // The cell is stored and closed once the key is handled.
                    EXPECT_TRUE(testing_support::waitFor([&] { return !grid.indexWidget(grid.currentIndex()); }, 5000));
                }
                switch (c.open) {
                case Open::Clicked: doubleClick(grid, grid.visualRect(grid.currentIndex()).center()); break;
                case Open::CellF4: press(Qt::Key_F4); break;
                case Open::CellAltDown: press(Qt::Key_Down, {}, Qt::AltModifier); break;
                case Open::Typed: break;
                default: press(Qt::Key_F2);
                }
                if (c.open == Open::F4) press(Qt::Key_F4);
                if (c.open == Open::AltDown) press(Qt::Key_Down, {}, Qt::AltModifier);
                if (c.open == Open::F2End || c.open == Open::Clicked) press(Qt::Key_End);
                if (c.open == Open::F4 || c.open == Open::AltDown || c.open == Open::CellF4 || c.open == Open::CellAltDown) {
                    EXPECT_TRUE(QApplication::activePopupWidget()) << "no list dropped down";
                }
                if (c.open == Open::Pasted) {
                    press(Qt::Key_A, {}, Qt::ControlModifier);
                    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.keys));
                    press(Qt::Key_V, {}, Qt::ControlModifier);
                } else {
                    type(QString::fromUtf8(c.keys), 1000, c.ms);
                }
                switch (c.leave) {
                case Leave::Ok: break;
                case Leave::Enter: press(Qt::Key_Return); break;
                case Leave::Click: QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, next); break;
                case Leave::Escapes: press(Qt::Key_Escape); [[fallthrough]];
                case Leave::Escape:
                case Leave::EscapeTab: press(Qt::Key_Escape); break;
                }
                if (c.leave == Leave::EscapeTab) press(Qt::Key_Tab);
            });
            const char* attribute = g == Position        ? "Position"
                                    : g == Type          ? "Type"
                                    : g == Offset        ? "Offset"
                                    : g == Community     ? "Community_Name"
                                                         : "NS_Community_Name";
            EXPECT_TRUE(file.contains(QByteArray(" ") + attribute + "=\"" + c.chosen + '"')) << file.toStdString();
        }
    }
}

} // namespace
