#pragma once
// A grid's fixed cells (a row-number column) are cells its model does not enable: no key, Tab or
// click makes one the current cell, as a grid with a fixed column behaves. What that would change
// beyond this is undone here: they are drawn as the grid's other cells, and a grid that has no
// current cell yet enters at its first cell that can be current.
#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <type_traits>
#include <utility>

namespace shell {

class FixedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// A table view whose model has fixed cells, drawn by a FixedCellDelegate unless it is given another.
template <class View>
class FixedCellView : public View {
public:
    template <class... Args>
        requires std::is_constructible_v<View, Args...>
    explicit FixedCellView(Args&&... args) : View(std::forward<Args>(args)...)
    {
        this->setItemDelegate(new FixedCellDelegate(this));
    }

protected:
    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex to = View::moveCursor(action, modifiers);
        // Without a current cell Qt offers the first cell, a fixed one: the first of its row that can be
        // current instead.
        if (this->currentIndex().isValid()) return to;
        for (QModelIndex i = to; i.isValid(); i = i.siblingAtColumn(i.column() + 1))
            if (!this->isColumnHidden(i.column()) && (i.flags() & Qt::ItemIsEnabled)) return i;
        return to;
    }
};

} // namespace shell
