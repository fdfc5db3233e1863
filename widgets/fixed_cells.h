#pragma once
// A grid's fixed cells (a row-number column) are cells its model does not enable: no key, Tab or
// click makes one the current cell, as a grid with a fixed column behaves. What that would change
// beyond this is undone here: they are drawn as the grid's other cells, and a grid that has no
// current cell yet enters at its first cell that can be current. A fixed column 0 also stays in view
// when the grid scrolls sideways (`FixedColumn`). Its keys are every grid's (`KeyedGrid`).
#include "widgets/grid_keys.h"

#include <QAbstractItemView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <type_traits>
#include <utility>

namespace widgets {

class FixedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Keeps a grid's fixed column 0 (with its header) at the grid's left edge while the grid is scrolled
// sideways: a view of its own lies over that edge, on the grid's model and selection, drawn with the
// grid's options and delegates, and hands the mouse on to the grid. Horizontal scrolling is by pixel,
// so that no cell lies half under it once scrolled to. Made on the first sideways scroll, shown only
// while the grid is scrolled.
class FixedColumn : public QObject {
public:
    using Options = std::function<void(QStyleOptionViewItem*)>;
    FixedColumn(QTableView* grid, Options gridOptions);
    ~FixedColumn() override;

    // After the grid's layout or its sideways scroll changed.
    void update();
    // After the grid scrolled to `index`: scrolls on so that the cell does not lie under column 0.
    void uncover(const QModelIndex& index);
    // The cell of column 0 shown at a point of the grid's viewport; invalid where column 0 is not
    // shown over the grid.
    QModelIndex at(const QPoint& point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fixed() const;
    void make();

    QTableView* grid_;
    Options gridOptions_;
    QPointer<QTableView> view_;
};

// A table view whose model has fixed cells, drawn by a FixedCellDelegate unless it is given another.
template <class View>
class FixedCellView : public KeyedGrid<View> {
public:
    template <class... Args>
        requires std::is_constructible_v<View, Args...>
    explicit FixedCellView(Args&&... args)
        : KeyedGrid<View>(std::forward<Args>(args)...), fixed_(new FixedColumn(this, [this](QStyleOptionViewItem* o) { this->initViewItemOption(o); }))
    {
        this->setItemDelegate(new FixedCellDelegate(this));
        this->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }

    QModelIndex indexAt(const QPoint& point) const override
    {
        const QModelIndex fixed = fixed_->at(point);
        return fixed.isValid() ? fixed : View::indexAt(point);
    }
    void scrollTo(const QModelIndex& index, QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible) override
    {
        View::scrollTo(index, hint);
        fixed_->uncover(index);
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
    void updateGeometries() override
    {
        View::updateGeometries();
        fixed_->update();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        View::scrollContentsBy(dx, dy);
        if (dx != 0) fixed_->update();
    }

private:
    FixedColumn* fixed_;
};

} // namespace widgets
