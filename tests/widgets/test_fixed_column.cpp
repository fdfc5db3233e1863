// Every grid with a row-number column keeps that column in view when it scrolls sideways, drawn as
// it was before the scroll, and after the window is closed and shown again. A grid that edits nothing
// takes no key as a search of its rows.
#include "advance/advance_commands.h"
#include "advance/ui/tf_advance_functions.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "mbus/ui/tf_scan_decode.h"
#include "tests/editors/editor_fixture.h"
#include "tests/support/window_keys.h"

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using editors_testing::Project;
using testing_support::press;
using testing_support::showActive;
using testing_support::type;

// Column 0 and its header cell as the grid shows them, the mouse away from them.
QImage rowNumbers(QTableView& grid)
{
    QTest::mouseMove(grid.window(), QPoint(0, 0));
    const QRect port = grid.viewport()->geometry();
    const int top = grid.horizontalHeader()->y();
    return grid.grab(QRect(port.left(), top, grid.columnWidth(0), port.bottom() - top + 1)).toImage();
}

int lastColumn(const QTableView& grid)
{
    int last = grid.model()->columnCount() - 1;
    while (grid.isColumnHidden(last)) --last;
    return last;
}

// What the grid makes of a click at a point of it, on whatever widget lies there: the cell clicked, the
// header section clicked, the current cell after it.
struct Heard {
    QModelIndex cell;
    int section = -1;
    QModelIndex current;
};

Heard clickAt(QTableView& grid, QPoint at)
{
    Heard heard;
    const auto cell = QObject::connect(&grid, &QAbstractItemView::clicked, [&](const QModelIndex& i) { heard.cell = i; });
    const auto section = QObject::connect(grid.horizontalHeader(), &QHeaderView::sectionClicked, [&](int s) { heard.section = s; });
    QWidget* under = grid.childAt(at);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&grid, at));
    QObject::disconnect(cell);
    QObject::disconnect(section);
    heard.current = grid.currentIndex();
    return heard;
}

// A point of the grid's first row number, and of the header cell above it.
QPoint rowNumber(const QTableView& grid) { return grid.viewport()->pos() + QPoint(2, grid.rowViewportPosition(0) + 2); }
QPoint numberHeader(const QTableView& grid) { return {grid.viewport()->x() + 2, grid.horizontalHeader()->y() + 2}; }

struct Grid {
    const char* name;
    int product;
    std::function<std::unique_ptr<QDialog>(Project&)> open;
    // After each show: the grid, given a column wider than it where its own columns fit.
    std::function<QTableView*(QDialog&)> grid;
    // A grid that edits nothing: its rows 1 to 3 given "10", "20" and "100" in column 1.
    std::function<void(QTableView&)> rows = {};
};

const QStringList kRowTexts = {"10", "20", "100"};

const Grid kGrids[] = {
    {"table editor", 3004, [](Project& p) { return std::make_unique<editors::modbus::TFSetAccess>(p.state); },
     [](QDialog& w) -> QTableView* { return static_cast<editors::modbus::TFSetAccess&>(w).ACG_Modbus_Read; }},
    {"DeviceNet bytes", 1,
     [](Project& p) {
         p.write(p.state.files.FileName_DNETM_Net, R"(<DNET_Net><row ID="3" NB_IN="2" NB_OUT="0" Mnemonic="a"/></DNET_Net>)");
         return std::make_unique<editors::devicenet::TFDefOffset>(p.state);
     },
     [](QDialog& w) -> QTableView* {
         QTableWidget* g = static_cast<editors::devicenet::TFDefOffset&>(w).ACG_ByteIN;
         g->setColumnWidth(2, 1000);  // a mnemonic column wider than the grid
         return g;
     }},
    {"advanced functions", 4, [](Project& p) { return std::make_unique<advance::TFAdvanceFunctions>(p.state, advance::Ports{0, 0}); },
     [](QDialog& w) -> QTableView* {
         auto& advance = static_cast<advance::TFAdvanceFunctions&>(w);
         for (auto* g : w.findChildren<QTableView*>())
             if (g->model() == advance.ACG) {
                 g->setColumnWidth(3, 1000);
                 return g;
             }
         return nullptr;
     },
     [](QTableView& g) {
         for (int r = 1; r <= 3; ++r) static_cast<advance::TextGrid*>(g.model())->setCell(r, 1, kRowTexts[r - 1]);
     }},
    {"wireless scan", 10, [](Project& p) { return std::make_unique<mbus::TFScanDecode>(p.state); },
     [](QDialog& w) -> QTableView* {
         auto& scan = static_cast<mbus::TFScanDecode&>(w);
         scan.Form_Style(4);
         return scan.ASG_Wireless;
     },
     [](QTableView& g) {
         auto& meters = static_cast<QTableWidget&>(g);
         meters.setRowCount(3);
         for (int r = 0; r < 3; ++r) {
             auto* number = new QTableWidgetItem(QString::number(r + 1));
             number->setFlags(Qt::NoItemFlags);
             meters.setItem(r, 0, number);
             meters.setItem(r, 1, new QTableWidgetItem(kRowTexts[r]));
         }
     }},
};

// The grid in its window shown over `project`, focused, with its rows when `withRows` and cell
// (row, 1) current.
QTableView* shownGrid(const Grid& g, Project& project, std::unique_ptr<QDialog>& w, bool withRows = false, int row = 0)
{
    w = g.open(project);
    if (!showActive(*w)) return nullptr;
    QTableView* grid = g.grid(*w);
    if (!grid) return nullptr;
    if (withRows) g.rows(*grid);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, 1));
    return grid;
}

TEST(FixedColumn, RowNumbersStayInViewWhenTheGridScrollsSideways)
{
    for (const Grid& g : kGrids) {
        SCOPED_TRACE(g.name);
        Project project(g.product);
        std::unique_ptr<QDialog> w;
        QTableView* grid = shownGrid(g, project, w);
        ASSERT_TRUE(grid);
        QApplication::processEvents();
        const QImage before = rowNumbers(*grid);
        const Heard clicked = clickAt(*grid, rowNumber(*grid));
        EXPECT_EQ(clicked.current, grid->model()->index(0, 1));

        const int last = lastColumn(*grid);
        for (int tabs = 0; grid->currentIndex().column() != last && tabs < 50; ++tabs) press(Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(grid->currentIndex().column(), last);
        ASSERT_GT(grid->horizontalHeader()->offset(), 0);  // scrolled sideways
        EXPECT_TRUE(rowNumbers(*grid) == before) << "scrolled";
        // The row number takes a click as before the scroll, and its header cell is the grid's first.
        const Heard scrolledClick = clickAt(*grid, rowNumber(*grid));
        EXPECT_EQ(scrolledClick.cell, clicked.cell);
        EXPECT_EQ(scrolledClick.current, grid->model()->index(0, last));
        EXPECT_EQ(clickAt(*grid, numberHeader(*grid)).section, 0);
        grid->setCurrentIndex(grid->model()->index(0, last));  // where a header click may have moved it

        w->reject();
        ASSERT_TRUE(showActive(*w));
        grid = g.grid(*w);
        grid->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(rowNumbers(*grid) == before) << "shown again";
        w->hide();
    }
}

TEST(GridKeys, AKeyInAGridThatEditsNothingLeavesTheCurrentCell)
{
    for (const Grid& g : kGrids) {
        if (!g.rows) continue;
        SCOPED_TRACE(g.name);
        Project project(g.product);
        std::unique_ptr<QDialog> w;
        QTableView* grid = shownGrid(g, project, w, true, 1);
        ASSERT_TRUE(grid);
        type("1");  // "100" in the row below begins with it
        EXPECT_EQ(grid->currentIndex().row(), 1);
        EXPECT_EQ(grid->currentIndex().column(), 1);
        w->hide();
    }
}

} // namespace
