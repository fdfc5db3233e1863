#pragma once
// The grid every editor table is edited in: a QTableView over the table's model. Drop-down cells
// get a combo box only while edited and check cells are drawn by the delegate, so no widget or
// item exists per cell.
#include "editors/table_model.h"
#include "widgets/fixed_cells.h"

#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <type_traits>
#include <utility>

namespace editors {

// Column 0, the row numbers, is fixed (`widgets/fixed_cells.h`). A drop-down cell left without a
// choice keeps its text, one that is no item too; an editable one takes its line's text as it stands,
// completed by nothing.
class GridDelegate : public widgets::FixedCellDelegate {
    Q_OBJECT
public:
    using FixedCellDelegate::FixedCellDelegate;
    // Whether the cell's editor is a drop-down list.
    virtual bool dropsDown(const QModelIndex& index) const;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Alt+Down or F4, the keys that drop a drop-down list.
bool isDropKey(const QKeyEvent& key);
// Drops the list of a cell's editor, when it is a drop-down one.
void dropList(QWidget* editor);

// A grid as the windows' handlers know it: its click handler runs for a click into a cell and also
// whenever the keyboard moves the current cell (arrows, Home/End, page keys, Tab, Enter), and a grid
// that selects whole rows goes to its first or last row on Home and End. A fixed cell never becomes
// the current one, and a click on it runs no handler. Alt+Down and F4 on a drop-down cell open it
// with its list dropped down, as they drop the list of one being edited.
template <class View>
class ClickGrid : public widgets::FixedCellView<View> {
public:
    template <class... Args>
        requires std::is_constructible_v<View, Args...>
    explicit ClickGrid(Args&&... args) : widgets::FixedCellView<View>(std::forward<Args>(args)...)
    {
        QObject::connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { click(i); });
    }

    // The model's row and column of the cell clicked or moved to.
    std::function<void(int row, int column)> onClick;

protected:
    void keyPressEvent(QKeyEvent* event) final
    {
        if (dropDown(*event)) return;
        const QPersistentModelIndex before = this->currentIndex();
        keyPress(event);
        const QModelIndex now = this->currentIndex();
        if (now.isValid() && before != now) click(now);
    }
    // The key as the grid takes it.
    virtual void keyPress(QKeyEvent* event) { widgets::FixedCellView<View>::keyPressEvent(event); }

    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const bool rows = this->selectionBehavior() == QAbstractItemView::SelectRows;
        if (rows && (action == QAbstractItemView::MoveHome || action == QAbstractItemView::MoveEnd))
            modifiers |= Qt::ControlModifier;
        return widgets::FixedCellView<View>::moveCursor(action, modifiers);
    }

private:
    void click(const QModelIndex& i)
    {
        if (onClick && (i.flags() & Qt::ItemIsEnabled)) onClick(i.row(), i.column());
    }
    // The cell is opened as F2 opens it, then its list dropped.
    bool dropDown(QKeyEvent& key)
    {
        const QModelIndex i = this->currentIndex();
        const auto* delegate = qobject_cast<const GridDelegate*>(this->itemDelegateForIndex(i));
        if (!isDropKey(key) || !delegate || !delegate->dropsDown(i)) return false;
        this->endClickWait();
        if (!this->edit(i, QAbstractItemView::EditKeyPressed, nullptr)) return false;
        dropList(this->indexWidget(i));
        key.accept();
        return true;
    }
};

class EditorGrid : public ClickGrid<QTableView> {
    Q_OBJECT
public:
    explicit EditorGrid(TableModel& model, QWidget* parent = nullptr);

    TableModel& table() const { return model_; }
    // The current data row (1 ..), row 1 when nothing is selected, as the grids always have a cell.
    int selectedRow() const;
    void selectCell(int row, int column);
    // An open cell editor hands its text to the model (before a check reads the cells).
    void commitEdit();
    // The last column takes the width the others leave.
    void stretchLastColumn();

    // The window's key-press handler: Enter comes as 13, and setting it to 0 consumes it.
    std::function<void(int& Key)> onKeyPress;
    // The window's double-click handler; a header cell is row 0.
    std::function<void(int ARow, int ACol)> onDblClickCell;

protected:
    void keyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHidden();
    void pinMinimumSectionSize();

    TableModel& model_;
};

// Sizes a column to its widest text when the option is on and a header cell was double-clicked.
void Grid_DblClick_AutoSize(EditorGrid& grid, int ARow, int ACol, bool Opt_Double_Click_Auto_Size);
// Enter moves to the next cell when the option is on; returns true when the key was consumed.
bool Grid_Enter_Next_Cell(EditorGrid& grid, int& Key, bool Opt_Jump_Field_Tables);

} // namespace editors
