// The table editors' grids: the header row and the row-number column are fixed, and no key, Tab or
// click makes a cell of column 0 the current one.
#include "editors/ui/modbus/tf_set_access.h"

#include "tests/editors/editor_fixture.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using namespace editors;
using namespace editors::modbus;
using editors_testing::Project;
using testing_support::press;
using testing_support::showActive;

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

} // namespace
