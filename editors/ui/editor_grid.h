#pragma once
// The grid every editor table is edited in: a QTableView over the table's model. Drop-down cells
// get a combo box only while edited and check cells are drawn by the delegate, so no widget or
// item exists per cell.
#include "editors/table_model.h"

#include <QStyledItemDelegate>
#include <QTableView>

namespace shell {
class AppState;
}

namespace editors {

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class EditorGrid : public QTableView {
    Q_OBJECT
public:
    EditorGrid(TableModel& model, const shell::AppState& state, QWidget* parent = nullptr);

    TableModel& table() const { return model_; }
    // The current data row (1 ..), row 1 when nothing is selected, as the grids always have a cell.
    int selectedRow() const;
    void selectCell(int row, int column);
    // An open cell editor hands its text to the model (before a check reads the cells).
    void commitEdit();
    // The last column takes the width the others leave.
    void stretchLastColumn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHidden();
    void pinMinimumSectionSize();

    TableModel& model_;
    const shell::AppState& state_;
};

// Sizes a column to its widest text when the option is on and a header cell was double-clicked.
void Grid_DblClick_AutoSize(EditorGrid& grid, int ARow, int ACol, bool Opt_Double_Click_Auto_Size);
// Enter moves to the next cell when the option is on; returns true when the key was consumed.
bool Grid_Enter_Next_Cell(EditorGrid& grid, int& Key, bool Opt_Jump_Field_Tables);

} // namespace editors
