// The editors' grids: the header row and the row-number column are fixed, and no key, Tab or click
// makes a cell of column 0 the current one; keys typed into a drop-down cell choose the item they spell.
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/modbus/tf_set_access.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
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

void click(EditorGrid& g, Cell cell)
{
    const QPoint at = g.visualRect(g.model()->index(cell.row - 1, cell.column)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, g.viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(g.viewport(), &event);
    }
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

// Keys typed into a drop-down cell, then OK: the saved cell holds the item the keys chose.
TEST(EditorGrid, KeysTypedIntoADropDownCellChooseTheItemTheySpell)
{
    enum Grid { Position, Type, Offset };  // two columns of the Modbus poll table, the DeviceNet offsets
    const int quick = QApplication::keyboardInputInterval() / 4, apart = QApplication::keyboardInputInterval() + 1;
    const struct {
        Grid grid;
        const char* from;
        const char* keys;
        int ms;  // from one key to the next
        const char* chosen;
        bool dropped = false;  // typed into the dropped-down list, chosen with Enter
    } cases[] = {
        {Position, "10", "11", quick, "11"},  // the item they begin, the current one counting
        {Position, "10", "11", apart, "12"},  // one at a time: each goes on to the next item with it
        {Position, "10", "1", quick, "11"},
        {Position, "10", "2", quick, "20"},
        {Type, "Coil Status", "ho", quick, "Holding Register"},
        {Type, "Holding Register", "i", quick, "Input Register"},
        {Offset, "10", "11", quick, "11"},
        {Offset, "10", "11", apart, "12"},
        {Offset, "10", "1", quick, "11"},
        {Offset, "10", "2", quick, "20"},
        {Offset, "10", "n", quick, "None"},
        {Offset, "10", "11", quick, "11", true},
    };
    for (const auto& c : cases) {
        const QString from = QString::fromLatin1(c.from);
        const bool modbus = c.grid != Offset;
        Project project(modbus ? 3004 : 1);
        const QString path = modbus ? project.state.files.FileName_ModbusM_SetAccess : project.state.files.FileName_DNETM_DefOff;
        if (modbus) {
            const QString row = QStringLiteral("<row Enable=\"Y\" Slave_ID=\"1\" Type=\"%1\" Address=\"0\" NPoint=\"2\" "
                                               "PollTime=\"100\" MaxError=\"3\" Position=\"%2\" Bit=\"\" Swap=\"N\" "
                                               "Swap_Word=\"N\" Mnemonic=\"\"/>")
                                    .arg(c.grid == Type ? from : QStringLiteral("Input Register"), c.grid == Position ? from : QStringLiteral("4"));
            project.write(path, "<EtherNetIP_to_Modbus><Modbus_Read>" + row.toLatin1() + "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>");
        } else {
            project.write(project.state.files.FileName_DNETM_Net, R"(<DNET_Net><row ID="3" NB_IN="1" NB_OUT="0" Mnemonic="a"/></DNET_Net>)");
            project.write(path, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"" + from.toLatin1() + "\" Mnemonic=\"\"/></ByteIN>"
                                "<ByteOUT/></Nodo_DNET></Define_Offset>");
        }
        std::unique_ptr<QDialog> w;
        QTableView* grid;
        QPushButton* ok;
        if (modbus) {
            auto* access = new TFSetAccess(project.state);
            w.reset(access);
            grid = access->ACG_Modbus_Read;
            ok = access->Btn_OK;
        } else {
            auto* offsets = new devicenet::TFDefOffset(project.state);
            w.reset(offsets);
            grid = offsets->ACG_ByteIN;
            ok = offsets->Btn_OK;
        }
        ASSERT_TRUE(showActive(*w));
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, c.grid == Position ? R_Position : c.grid == Type ? R_Type : 1));
        if (c.dropped) {
            press(Qt::Key_F2);
            press(Qt::Key_F4);
        }
        type(QString::fromLatin1(c.keys), 1000, c.ms);
        if (c.dropped) press(Qt::Key_Return);
        QTest::mouseClick(ok, Qt::LeftButton);
        const char* attribute = c.grid == Position ? "Position" : c.grid == Type ? "Type" : "Offset";
        const QByteArray saved = Project::read(path);
        EXPECT_TRUE(saved.contains(QByteArray(attribute) + "=\"" + c.chosen + '"')) << c.keys << " from " << c.from << ": " << saved.toStdString();
    }
}

} // namespace
